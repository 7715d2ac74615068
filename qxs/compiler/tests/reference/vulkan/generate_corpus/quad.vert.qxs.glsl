out gl_PerVertex
{
  vec4 gl_Position;
};

layout(std140, binding = 0, set = 0) uniform uniformObject0_0
{
   uniform highp vec4 tints[2];
} qxs_uniform_object_0_;

layout(push_constant) uniform uniformObject0_push
{
   layout( offset = 0 ) uniform highp mat4 mvp;
} qxs_push_constant_;

layout( location = 0 ) in highp vec3 position;
layout( location = 1 ) in highp vec2 uv;
layout( location = 0 ) out highp vec2 v_uv;
layout( location = 1 ) out highp vec3 v_tint;
highp vec3 pick(highp int index, bool flip)
{
   bvec2 mask = bvec2(flip, !flip);
   highp float weights[2] = float[2](0.25, 0.75);
   highp float w = weights[index];
   if (flip && w > 0.5)
      return qxs_uniform_object_0_.tints[0].xyz;
   else
      return qxs_uniform_object_0_.tints[1].xyz*w;
   
}

void main()
{
   highp int corner = gl_VertexIndex;
   highp vec3 tint = vec3(0.0,0.0,0.0);
   for (highp int i = 0; i < 2; i++ )
   {
      if (i == corner)
         break;
      
      tint += pick(i,corner > 1);
   }
   
   v_uv = uv;
   v_tint = tint;
   gl_Position = qxs_push_constant_.mvp*vec4(position,1.0);
}

