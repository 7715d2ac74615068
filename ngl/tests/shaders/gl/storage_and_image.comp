#version 430
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Output
{
    uint values[];
};
layout(rgba8) writeonly uniform image2D target;
uniform uint scale;
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * scale;
    imageStore(target, ivec2(int(i), 0), vec4(float(i) / 4.0, 1.0, 0.0, 1.0));
}
