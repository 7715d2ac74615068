// Full-screen quad at half resolution. corners holds the four frustum corner rays (world-space
// directions from the camera to the far-plane corners, scaled so that their view-space depth
// is 1), in the order bottom-left, bottom-right, top-right, top-left of the texture; the
// interpolated ray, turned into view space, times the view distance gives the view position.
in float2 in_position;
in float2 in_texcoord0_;
out float2 v_uv;
out float3 v_ray;
uniform float4 corners[4];
uniform float4x4 view;

void main()
{
    v_uv = in_texcoord0_;
    float4 bottom = mix(corners[0], corners[1], in_texcoord0_.x);
    float4 top = mix(corners[3], corners[2], in_texcoord0_.x);
    float4 ray = mix(bottom, top, in_texcoord0_.y);
    v_ray = (view * float4(ray.xyz, 0.0)).xyz;
    gl_Position = float4(in_position, 0.0, 1.0);
}
