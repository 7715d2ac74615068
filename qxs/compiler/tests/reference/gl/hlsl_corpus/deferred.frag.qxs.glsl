

in highp vec2 v_uv;
in highp vec3 v_dir;
layout( location = 0 ) out highp vec4 result;
layout( location = 1 ) out highp vec4 glow;
uniform highp sampler2D gbuffer;
uniform mediump samplerCube sky;
uniform highp samplerCubeShadow point_shadow;
uniform highp sampler2D noise;
uniform highp vec4 exposure;
uniform highp mat4 view_rotation;
const highp float scale = 0.5;

highp vec4 gbufferTexel()
{
   return texelFetch(gbuffer, ivec2(gl_FragCoord.xy), 0);
}

highp vec3 edge(highp vec2 uv)
{
   highp vec4 g = textureGather(noise,uv);
   highp vec4 r = textureLod(noise,uv,0.0);
   highp vec4 f = texelFetch(noise,ivec2(gl_FragCoord.xy),0);
   return g.stp+r.rgb+f.xyz;
}

highp vec3 facing()
{
   return gl_FrontFacing ? vec3(1.0,1.0,1.0) : vec3(0.0,0.0,0.0);
}

void writeGlow(highp vec4 value)
{
   glow = value*vec4(v_uv.s,v_uv.t,1.0,1.0);
}

void main()
{
   highp vec4 base = gbufferTexel();
   highp vec3 dir = (view_rotation*vec4(v_dir,0.0)).xyz;
   mediump vec4 env = texture(sky,dir);
   highp float lit = texture(point_shadow,vec4(dir,base.w));
   highp mat3 rotation = mat3(view_rotation[0].xyz,view_rotation[1].xyz,view_rotation[2].xyz);
   highp vec3 turned = rotation*dir;
   highp vec4 column = view_rotation[1];
   writeGlow(column);
   result = vec4(base.xyz*lit*scale+vec3(env.xyz)+edge(v_uv)+facing()+turned,exposure.x);
}

