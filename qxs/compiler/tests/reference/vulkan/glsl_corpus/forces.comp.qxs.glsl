

layout( std430, binding = 0, set = 0 ) buffer bodies
{
   highp vec4 bodies_inner_data_[];
};

layout( std430, binding = 1, set = 0 ) readonly buffer masses
{
   highp vec4 masses_inner_data_[];
};

layout( std140, binding = 2, set = 0 ) uniform fields
{
   highp vec4 fields_inner_data_[4];
};

layout( rgba8, binding = 3, set = 0 )  uniform writeonly highp image2D pressure;
layout( rgba16f, binding = 4, set = 0 )  uniform readonly mediump image2D history;
shared highp vec4 tile[64];
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

struct Force
{
   highp vec4 direction;
   highp float strength;
};

Force gather_force(highp uint index)
{
   Force f;
   f.direction = vec4(0.0,0.0,0.0,0.0);
   f.strength = 0.0;
   for (highp int i = 0; i < 4; i++ )
   {
      if (fields_inner_data_[i].w < 0.0)
         break;
      
      f.direction += fields_inner_data_[i];
      f.strength += fields_inner_data_[i].w*float(index);
   }
   
   return f;
}

void main()
{
   highp uint index = gl_GlobalInvocationID.x+gl_GlobalInvocationID.y*64u;
   tile[gl_LocalInvocationIndex] = masses_inner_data_[index];
   memoryBarrierShared();
   barrier();
   Force f = gather_force(index);
   highp vec4 p = bodies_inner_data_[index]+tile[gl_LocalInvocationIndex]*fields_inner_data_[0].x+f.direction*f.strength;
   bodies_inner_data_[index] = p;
   groupMemoryBarrier();
   barrier();
   groupMemoryBarrier();
   barrier();
   mediump float h = float(gl_WorkGroupID.x);
   imageStore(pressure,ivec2(gl_GlobalInvocationID.xy),vec4(p.xyz,float(h)));
}

