// Debug view of one G-buffer channel or intermediate target, chosen by the DEBUG_VIEW_* define
// that is 1; with none of them set (the scene's debug view is off) it shows "lighting".
// The views of effect targets the scene does not bind to this pass show "lighting" too.
in float2 v_uv;
out float4 out_color { color(0) };
#if DEBUG_VIEW_ALBEDO || DEBUG_VIEW_ALPHA
uniform sampler2D<float> gbuffer_color_texture;
#elif DEBUG_VIEW_SPECULAR || DEBUG_VIEW_GLOSSNESS || DEBUG_VIEW_ROUGHNESS
uniform sampler2D<float> gbuffer_specular_texture;
#elif DEBUG_VIEW_NORMALS
uniform sampler2D<float> gbuffer_normal_texture;
#elif DEBUG_VIEW_VELOCITY
uniform sampler2D<float> gbuffer_velocity_texture;
#elif DEBUG_VIEW_DEPTH
uniform sampler2D<float> gbuffer_depth_texture;
#elif DEBUG_VIEW_DEPTH_LINEAR
uniform sampler2D<float> gbuffer_depth_texture;
uniform float4 depth_parameters;
#elif DEBUG_VIEW_SSAO
uniform sampler2D<float> ssao_texture;
#else
uniform sampler2D<float> lighting_texture;
#endif

float4 Grey(float value)
{
    return float4(value, value, value, 1.0);
}

void main()
{
#if DEBUG_VIEW_ALBEDO
    out_color = float4(texture(gbuffer_color_texture, v_uv).xyz, 1.0);
#elif DEBUG_VIEW_ALPHA
    out_color = Grey(texture(gbuffer_color_texture, v_uv).w);
#elif DEBUG_VIEW_SPECULAR
    out_color = float4(texture(gbuffer_specular_texture, v_uv).xyz, 1.0);
#elif DEBUG_VIEW_GLOSSNESS
    out_color = Grey(texture(gbuffer_specular_texture, v_uv).w);
#elif DEBUG_VIEW_ROUGHNESS
    out_color = Grey(1.0 - texture(gbuffer_specular_texture, v_uv).w);
#elif DEBUG_VIEW_NORMALS
    out_color = float4(texture(gbuffer_normal_texture, v_uv).xyz, 1.0);
#elif DEBUG_VIEW_VELOCITY
    float2 velocity = texture(gbuffer_velocity_texture, v_uv).xy;
    out_color = float4(abs(velocity.x) * 10.0, abs(velocity.y) * 10.0, 0.0, 1.0);
#elif DEBUG_VIEW_DEPTH
    out_color = Grey(texture(gbuffer_depth_texture, v_uv).x);
#elif DEBUG_VIEW_DEPTH_LINEAR
    float distance = LinearDepth(texture(gbuffer_depth_texture, v_uv).x, depth_parameters);
    out_color = Grey(distance / depth_parameters.w);
#elif DEBUG_VIEW_SSAO
    out_color = Grey(texture(ssao_texture, v_uv).x);
#else
    out_color = float4(texture(lighting_texture, v_uv).xyz, 1.0);
#endif
}
