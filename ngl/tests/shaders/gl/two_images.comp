#version 430
layout(local_size_x = 1) in;
layout(rgba8) writeonly uniform image2D first;
layout(rgba8) writeonly uniform image2D second;
void main()
{
    imageStore(first, ivec2(0), vec4(1.0, 0.0, 0.0, 1.0));
    imageStore(second, ivec2(0), vec4(0.0, 0.0, 1.0, 1.0));
}
