// Fire billboards (billboard.h).
in float3 in_position;
in float2 in_texcoord0_;
out float2 v_uv;
uniform float4x4 model;
uniform float4x4 vp;
uniform float4 view_dir;

void main()
{
    v_uv = in_texcoord0_;
    gl_Position = BillboardPosition(in_position, in_texcoord0_, model, vp, normalize(view_dir.xyz));
}
