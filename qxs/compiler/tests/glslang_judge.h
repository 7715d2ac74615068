// glslang as the outside judge of generated GLSL. The generated text carries no version
// line; the judge puts the one for the profile in front.
#pragma once

#include <cstdint>
#include <string>

enum class GlslProfile
{
    Desktop450,  // OpenGL 4.5 core
    Es320,
};

struct GlslVerdict
{
    bool accepted = false;
    std::string log;
};

// stage: 0 vertex, 1 fragment, 5 compute.
GlslVerdict JudgeGlsl(int32_t stage, const std::string& text, GlslProfile profile);

// Vulkan GLSL: compiled to SPIR-V by glslang, then checked by the spirv-val tool.
GlslVerdict JudgeVulkanGlsl(int32_t stage, const std::string& text);
