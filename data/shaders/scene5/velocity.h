// Screen-space motion of the G-buffer: the vertex stage hands on the clip position of this and
// of the previous frame, the fragment stage writes their NDC difference times 0.5 (texture
// units). velocity_min_max_scale_factor is the motion blur's (half a pixel, the longest motion,
// samples per unit, enabled): the motion is clamped to the longest, motions under half a pixel
// are written as none, and nothing is written while the motion blur is disabled.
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
    float size = length(motion);
    if (velocity_min_max_scale_factor.w < 0.5 || size < velocity_min_max_scale_factor.x)
        return float2(0.0, 0.0);
    return motion * (min(size, velocity_min_max_scale_factor.y) / size);
}
#endif
