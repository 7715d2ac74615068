

in highp vec3 position;
in highp vec2 uv;
out highp vec2 v_uv;
out highp vec3 v_tint;
uniform highp mat4 mvp;
uniform highp vec4 tints[2];

highp vec3 pick(highp int index, bool flip)
{
   bvec2 mask = bvec2(flip, !flip);
   highp float weights[2] = float[2](0.25, 0.75);
   highp float w = weights[index];
   if (flip && w > 0.5)
      return tints[0].xyz;
   else
      return tints[1].xyz*w;
   
}

void main()
{
   highp int corner = gl_VertexID;
   highp vec3 tint = vec3(0.0,0.0,0.0);
   for (highp int i = 0; i < 2; i++ )
   {
      if (i == corner)
         break;
      
      tint += pick(i,corner > 1);
   }
   
   v_uv = uv;
   v_tint = tint;
   gl_Position = mvp*vec4(position,1.0);
}

