// Emissive meshes drawn again over the G-buffer's depth (depth test equal), same transform as
// the G-buffer pass of main.vert without skinning.
in float3 in_position;
in float2 in_texcoord0_;
out float2 v_uv;
uniform float4x4 mvp;

void main()
{
    v_uv = in_texcoord0_;
    gl_Position = mvp * float4(in_position, 1.0);
}
