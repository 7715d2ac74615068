

out highp vec2 v_uv;

void main()
{
   highp vec2 corner = vec2(float(gl_VertexID/2),float(gl_VertexID-2*(gl_VertexID/2)));
   v_uv = corner*2.0;
   gl_Position = vec4(corner*4.0-vec2(1.0,1.0),0.0,1.0);
}

