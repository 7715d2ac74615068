// Multiplies "lighting" by the ambient occlusion (the forward job draws it with multiply
// blending and no depth test).
in float2 v_uv;
out float4 out_lighting { color(0) };
uniform sampler2D<float> ssao_texture;

void main()
{
    float occlusion = texture(ssao_texture, v_uv).x;
    out_lighting = float4(occlusion, occlusion, occlusion, 1.0);
}
