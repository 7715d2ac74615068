// Forward-shaded meshes (drawn into "lighting" after the deferred passes).
in float3 in_position;
in float2 in_texcoord0_;
in float3 in_normal;
out float2 v_uv;
out float3 v_normal;
uniform float4x4 model;
uniform float4x4 mvp;

void main()
{
    v_uv = in_texcoord0_;
    v_normal = (model * float4(in_normal, 0.0)).xyz;
    gl_Position = mvp * float4(in_position, 1.0);
}
