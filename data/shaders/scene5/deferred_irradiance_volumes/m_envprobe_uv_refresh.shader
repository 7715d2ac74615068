// What an irradiance probe sees, as lightmap coordinates: one 16 x 16 cube face of the UV atlas
// per draw. Red and green hold the GI mesh's lightmap coordinates (texture set 0), blue 1 marks
// a texel that sees a mesh; the cleared atlas has blue 0 there, where the sky is seen.
#if defined(TYPE_vertex)
in float3 in_position;
in float2 in_texcoord0_;
out float2 v_uv;
uniform float4x4 mvp;

void main()
{
    gl_Position = mvp * float4(in_position, 1.0);
    v_uv = in_texcoord0_;
}
#else
in float2 v_uv;
out float4 out_uv { color(0) };

void main()
{
    out_uv = float4(v_uv, 1.0, 1.0);
}
#endif
