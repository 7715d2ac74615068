

in highp vec3 v_world;
in highp vec3 v_view;
layout( location = 0 ) out highp vec4 frag_color;
uniform highp sampler2DShadow shadow_map;
uniform highp sampler2DArrayShadow cascade_map;
uniform highp samplerCubeShadow point_shadow;
uniform mediump samplerCube reflections;

const highp float kBias = 0.005;

void cascade(highp vec3 world, out highp float visibility, inout highp int samples)
{
   highp mat3 basis = mat3(vec3(1.0,0.0,0.0),vec3(0.0,1.0,0.0),vec3(0.0,0.0,1.0));
   highp vec3 q = basis*world;
   highp vec4 g = textureGather(shadow_map,q.xy,q.z-kBias);
   visibility = texture(cascade_map,vec4(q.xy,1.0,q.z))*texture(point_shadow,vec4(q,0.5));
   visibility *= (g.x+g.y+g.z+g.w)*0.25;
    ++samples;
}

void main()
{
   highp float visibility = 1.0;
   highp int samples = 0;
   cascade(v_world,visibility,samples);
   highp vec3 view = normalize(v_view);
   mediump vec4 sky = textureLod(reflections,reflect( -view,vec3(0.0,1.0,0.0)),2.0);
   lowp float shine = float(sky.w);
   highp vec3 color = vec3(sky.x,sky.y,sky.z)*visibility*float(samples)*float(shine);
   color -= vec3(0.01,0.01,0.01);
   frag_color = vec4(color,1.0);
}

