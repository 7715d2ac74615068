// Sky meshes: mvp carries no view translation, and the sky is put on the far plane (z = w) so
// that it only fills pixels where nothing was drawn (depth test less-or-equal, no write).
in float3 in_position;
in float2 in_texcoord0_;
out float2 v_uv;
uniform float4x4 mvp;

void main()
{
    v_uv = in_texcoord0_;
    float4 p = mvp * float4(in_position, 1.0);
    gl_Position = float4(p.x, p.y, p.w, p.w);
}
