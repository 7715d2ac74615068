

layout( std430, binding = 0 ) readonly buffer weights
{
   highp vec4 weights_inner_data_[];
};

layout( std430, binding = 1 ) buffer history
{
   highp vec4 history_inner_data_[];
};

layout( rgba16f, binding = 0 )  uniform readonly highp image2D source_image;
layout( rgba16f, binding = 1 )  uniform writeonly highp image2D target;
layout( rgba8, binding = 2 )  uniform writeonly highp image2D mask;
shared highp vec4 row[64];
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

highp vec4 weighted(highp uint i)
{
   return row[i]*weights_inner_data_[gl_LocalInvocationIndex].x;
}

void main()
{
   row[gl_LocalInvocationIndex] = history_inner_data_[gl_GlobalInvocationID.x];
   groupMemoryBarrier();
   barrier();
   highp vec4 sum = weighted(gl_LocalInvocationIndex);
   history_inner_data_[gl_GlobalInvocationID.x] = sum;
   imageStore(target,ivec2(gl_GlobalInvocationID.xy),sum);
   imageStore(mask,ivec2(gl_WorkGroupID.xy),sum);
}

