// The workload's Vulkan GLSL shaders: set 0 holds the vertex block (binding 0) and the fragment
// block or texture (binding 1).
#pragma once

namespace bench {

inline const char* const kVkVertexShader = R"(#version 450
layout(location = 0) in vec4 in_position;
layout(set = 0, binding = 0) uniform uniformObject0
{
    mat4 transform;
    vec4 shift;
} draw;
layout(location = 0) out vec2 uv;
void main()
{
    uv = in_position.xy * 0.5 + 0.5;
    gl_Position = draw.transform * in_position + draw.shift;
}
)";

inline const char* const kVkQuadFragmentShader = R"(#version 450
layout(location = 0) in vec2 uv;
layout(set = 0, binding = 1) uniform sampler2D colour_texture;
layout(location = 0) out vec4 colour;
void main()
{
    colour = texture(colour_texture, uv);
}
)";

inline const char* const kVkMeshFragmentShader = R"(#version 450
layout(location = 0) in vec2 uv;
layout(set = 0, binding = 1) uniform uniformObject1
{
    vec4 tint;
} fragment;
layout(location = 0) out vec4 colour;
void main()
{
    colour = fragment.tint;
}
)";

}  // namespace bench
