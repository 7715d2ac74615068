// Scalable ambient occlusion in view space over the half-resolution linear depth: eight taps on
// a spiral whose screen radius is a fixed world radius (0.5) projected at the pixel's depth;
// each tap occludes by max(0, N.V - bias) / (V.V + epsilon). With MID_RANGE_SSAO_ENABLED a
// second ring of eight taps at four times the radius adds mid-range occlusion.
// inv_resolution = (2 / width, 2 / height, 0, 0), the half-resolution texel size;
// sao_projection_scale converts a world length at distance 1 into pixels of this resolution.
in float2 v_uv;
in float3 v_ray;
out float4 out_occlusion { color(0) };
uniform sampler2D<float> gbuffer_depth_texture;
uniform sampler2D<float> gbuffer_normal_texture;
uniform float4x4 view;
uniform float4 inv_resolution;
uniform float sao_projection_scale;

const float kRadius = 0.5;
const float kBias = 0.01;
const float2 kSpiral[8] = {float2(0.17, 0.1), float2(-0.26, 0.3), float2(-0.25, -0.45), float2(0.58, -0.2),
                           float2(0.1, 0.7), float2(-0.76, 0.1), float2(-0.3, -0.85), float2(0.92, -0.39)};

float3 ViewPosition(float2 uv, float3 ray)
{
    return ray * textureLod(gbuffer_depth_texture, uv, 0.0).x;
}

float Ring(float3 position, float3 normal, float2 uv, float radius_pixels, float radius)
{
    // The view ray is linear in the texture coordinates: its change per unit of u and v.
    float3 ray_du = dFdx(v_ray) / dFdx(v_uv.x);
    float3 ray_dv = dFdy(v_ray) / dFdy(v_uv.y);
    float occlusion = 0.0;
    [loop] for (int i = 0; i < 8; i++)
    {
        float2 tap_uv = uv + kSpiral[i] * radius_pixels * inv_resolution.xy;
        float2 shift = tap_uv - uv;
        float3 tap = ViewPosition(tap_uv, v_ray + ray_du * shift.x + ray_dv * shift.y);
        float3 to_tap = tap - position;
        float vv = dot(to_tap, to_tap);
        float vn = dot(to_tap, normal);
        float falloff = max(radius * radius - vv, 0.0) / (radius * radius);
        occlusion += falloff * max(vn / sqrt(vv + 0.0001) - kBias, 0.0);
    }
    return occlusion / 8.0;
}

void main()
{
    float3 position = ViewPosition(v_uv, v_ray);
    float3 world_normal = DecodeNormal(textureLod(gbuffer_normal_texture, v_uv, 0.0).xyz);
    float3 normal = normalize((view * float4(world_normal, 0.0)).xyz);
    float depth = max(textureLod(gbuffer_depth_texture, v_uv, 0.0).x, 0.01);
    float occlusion = Ring(position, normal, v_uv, kRadius * sao_projection_scale / depth, kRadius);
#if MID_RANGE_SSAO_ENABLED
    occlusion = occlusion * 0.6 + Ring(position, normal, v_uv, 4.0 * kRadius * sao_projection_scale / depth, 4.0 * kRadius) * 0.4;
#endif
    float visibility = Saturate(1.0 - 1.5 * occlusion);
    out_occlusion = float4(visibility, visibility, visibility, visibility);
}
