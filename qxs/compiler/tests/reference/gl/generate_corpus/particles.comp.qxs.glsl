

layout( std430, binding = 0 ) buffer particles
{
   highp vec4 particles_inner_data_[];
};

layout( std430, binding = 1 ) readonly buffer velocities
{
   highp vec4 velocities_inner_data_[];
};

layout( std140, binding = 2 ) uniform settings
{
   highp vec4 settings_inner_data_[4];
};

layout( rgba8, binding = 0 )  uniform writeonly highp image2D density;
shared highp vec4 tile[64];
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

void main()
{
   highp uint index = gl_GlobalInvocationID.x+gl_GlobalInvocationID.y*64u;
   tile[gl_LocalInvocationIndex] = velocities_inner_data_[index];
   memoryBarrierShared();
   barrier();
   highp vec4 p = particles_inner_data_[index]+tile[gl_LocalInvocationIndex]*settings_inner_data_[0].x;
   particles_inner_data_[index] = p;
   groupMemoryBarrier();
   barrier();
   mediump float h = float(gl_WorkGroupID.x);
   imageStore(density,ivec2(gl_GlobalInvocationID.xy),vec4(p.xyz,float(h)));
}

