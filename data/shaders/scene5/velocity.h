// Screen-space motion of the G-buffer: the vertex stage hands on the clip position of this and
// of the previous frame, the fragment stage writes their NDC difference times 0.5, scaled by
// velocity_min_max_scale_factor.z and clamped to velocity_min_max_scale_factor.y (in the same
// units); the motion blur reads it.
#if defined(TYPE_vertex)
out float4 v_clip_current;
out float4 v_clip_previous;

void PassVelocity(float4 current, float4 previous)
{
    v_clip_current = current;
    v_clip_previous = previous;
}
#endif

#if defined(TYPE_fragment)
in float4 v_clip_current;
in float4 v_clip_previous;
uniform float4 velocity_min_max_scale_factor;

float2 Velocity()
{
    float2 motion = (v_clip_current.xy / v_clip_current.w - v_clip_previous.xy / v_clip_previous.w) * 0.5;
    motion = motion * velocity_min_max_scale_factor.z;
    float length_ndc = length(motion);
    float limit = velocity_min_max_scale_factor.y;
    if (length_ndc > limit)
        motion = motion * (limit / length_ndc);
    return motion;
}
#endif
