// Motion blur, gather: the colour at the pixel and at SAMPLE_COUNT taps spread along the dominant
// velocity of its tile neighbourhood (the neighbour-max texture) are blended. A tap counts where
// its own motion reaches the pixel and it lies in front (Cone of the tap's velocity), where the
// pixel's motion reaches it and it lies behind (Cone of the pixel's velocity), and where both
// move alike (Cylinder of both). Below half a pixel of dominant motion the colour is kept.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> input_texture;
uniform sampler2D<float> gbuffer_velocity_texture;
uniform sampler2D<float> gbuffer_depth_texture;
uniform sampler2D<float> neighbor_max_texture;
uniform float4 tap_offsets[SAMPLE_COUNT];
uniform float4 velocity_min_max_scale_factor;
uniform float4 depth_parameters;

// Relative depth difference over which "in front" fades into "behind".
const float kSoftDepthScale = 0.02;

float Cone(float tap_distance, float reach)
{
    return Saturate(1.0 - tap_distance / reach);
}

float Cylinder(float tap_distance, float reach)
{
    return 1.0 - smoothstep(0.95 * reach, 1.05 * reach, tap_distance);
}

// 1 when view distance a is in front of b, fading to 0 behind it.
float InFront(float a, float b)
{
    return Saturate(1.0 - (a - b) / (kSoftDepthScale * max(a, b)));
}

float ViewDistance(float2 uv)
{
    return LinearDepth(textureLod(gbuffer_depth_texture, uv, 0.0).x, depth_parameters);
}

void main()
{
    float half_pixel = velocity_min_max_scale_factor.x;
    float3 center = textureLod(input_texture, v_uv, 0.0).xyz;
    float2 dominant = DecodeTileVelocity(textureLod(neighbor_max_texture, v_uv, 0.0), velocity_min_max_scale_factor.y);
    float dominant_length = length(dominant);
    if (dominant_length < half_pixel)
    {
        out_color = float4(center, 1.0);
        return;
    }

    float center_reach = max(length(textureLod(gbuffer_velocity_texture, v_uv, 0.0).xy), half_pixel);
    float center_depth = ViewDistance(v_uv);
    float total_weight = half_pixel / center_reach;
    float3 total = center * total_weight;
    for (int i = 0; i < SAMPLE_COUNT; i++)
    {
        float offset = tap_offsets[i].x;
        float2 uv = v_uv + dominant * offset;
        float tap_distance = abs(offset) * dominant_length;
        float reach = max(length(textureLod(gbuffer_velocity_texture, uv, 0.0).xy), half_pixel);
        float depth = ViewDistance(uv);
        float weight = InFront(depth, center_depth) * Cone(tap_distance, reach) +
                       InFront(center_depth, depth) * Cone(tap_distance, center_reach) +
                       Cylinder(tap_distance, reach) * Cylinder(tap_distance, center_reach) * 2.0;
        total += textureLod(input_texture, uv, 0.0).xyz * weight;
        total_weight += weight;
    }
    out_color = float4(total / total_weight, 1.0);
}
