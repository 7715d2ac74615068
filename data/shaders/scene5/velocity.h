// Screen-space motion of the G-buffer: the vertex stage hands on the clip position of this and
// of the previous frame, the fragment stage writes their NDC difference times 0.5 (texture
// units). velocity_min_max_scale_factor is the motion blur's (half a pixel, the longest motion,
// samples per unit, enabled): the motion is clamped to the longest, motions under half a pixel
// are written as none, and nothing is written while the motion blur is disabled.
//
// The motion blur's own passes (they define SAMPLE_COUNT or the neighbour-max size) take only
// the tile helpers at the end: the longer of two velocities, and the neighbour-max texture's
// encoding of a velocity as unorm, v / longest * 0.5 + 0.5 per axis.
#if !defined(SAMPLE_COUNT) && !defined(NEIGHBOR_MAX_TEX_WIDTH)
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
#endif

#if defined(SAMPLE_COUNT) || defined(NEIGHBOR_MAX_TEX_WIDTH)
float2 LongerVelocity(float2 a, float2 b)
{
    return dot(b, b) > dot(a, a) ? b : a;
}

float4 EncodeTileVelocity(float2 velocity, float longest)
{
    float2 unit = velocity / longest;
    return float4(clamp(unit.x, -1.0, 1.0) * 0.5 + 0.5, clamp(unit.y, -1.0, 1.0) * 0.5 + 0.5, 0.0, 1.0);
}

float2 DecodeTileVelocity(float4 texel, float longest)
{
    return (texel.xy * 2.0 - 1.0) * longest;
}
#endif
