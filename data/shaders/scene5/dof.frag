// Depth of field, apply: the sharp image (dof_input_texture) and its blur (input_texture) are
// blended by view distance. Everything up to dof_parameters.x (focus + focus range) is sharp;
// beyond it the blur grows over dof_parameters.z (range) to full, shaped by the exponent
// dof_parameters.w (function). With DOF_HALF_RES 1 the depth texture is the half-resolution
// chain, which already holds view distance; otherwise it is the window depth.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> dof_input_texture;
uniform sampler2D<float> input_texture;
uniform sampler2D<float> gbuffer_depth_texture;
#if !DOF_HALF_RES
uniform float4 depth_parameters;
#endif
uniform float4 dof_parameters;

void main()
{
    float depth = textureLod(gbuffer_depth_texture, v_uv, 0.0).x;
#if DOF_HALF_RES
    float view_distance = depth;
#else
    float view_distance = LinearDepth(depth, depth_parameters);
#endif
    float amount = pow(Saturate((view_distance - dof_parameters.x) / dof_parameters.z), dof_parameters.w);
    float3 sharp = textureLod(dof_input_texture, v_uv, 0.0).xyz;
    float3 blurred = textureLod(input_texture, v_uv, 0.0).xyz;
    out_color = float4(mix(sharp, blurred, amount), 1.0);
}
