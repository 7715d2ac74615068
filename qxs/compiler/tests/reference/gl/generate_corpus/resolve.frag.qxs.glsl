

in highp vec2 v_uv;
layout( location = 0 ) out highp vec4 result;
uniform highp sampler2D gbuffer;
uniform mediump sampler2DArray layers;
uniform highp samplerCube sky;
uniform highp vec4 exposure;

void main()
{
   highp vec4 base = texelFetch(gbuffer, ivec2(gl_FragCoord.xy), 0);
   mediump vec4 layer = texture(layers,vec3(v_uv,1.0));
   highp vec4 env = texture(sky,vec3(v_uv,1.0));
   result = base*exposure.x+vec4(layer)+env;
}

