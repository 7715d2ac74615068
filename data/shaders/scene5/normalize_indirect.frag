// Divides the accumulated indirect light by the accumulated probe weight where probe boxes
// overlap (weight above 1); drawn with multiply blending onto "lighting". Where the weight is
// below 1 (the fading rim of a single probe) the light is kept as it is, so the rim still fades.
out float4 out_lighting { color(LIGHTING_RT_INDEX) };
uniform subpassInput<float> indirect_weight_texture { color(JOB_ATTACHMENT6) };

void main()
{
    float weight = subpassLoad(indirect_weight_texture).x;
    float scale = 1.0 / max(weight, 1.0);
    out_lighting = float4(scale, scale, scale, 1.0);
}
