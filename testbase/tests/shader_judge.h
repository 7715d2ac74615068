#pragma once
// glslang as the outside judge of the blit shader's generated texts. Each text carries its own
// version line, as the back end receives it.

#include <cstdint>
#include <string>
#include <vector>

struct ShaderStageText {
    int stage = 0;  // 0 vertex, 1 fragment
    std::string text;
    std::string entryPoint;  // HLSL only
};

struct ShaderVerdict {
    bool accepted = false;
    std::string log;
};

// OpenGL or OpenGL ES GLSL: every stage parses and the stages link.
ShaderVerdict JudgeGlslProgram(const std::vector<ShaderStageText>& stages);
// Vulkan GLSL: the linked stages become SPIR-V that spirv-val accepts for Vulkan 1.0.
ShaderVerdict JudgeVulkanProgram(const std::vector<ShaderStageText>& stages);
// The linked Vulkan GLSL stages as SPIR-V, one module per stage in the order given; empty with
// the log filled when glslang refuses them.
std::vector<std::vector<uint32_t>> VulkanSpirv(const std::vector<ShaderStageText>& stages, std::string& log);
// HLSL of one stage through glslang's HLSL front end, turned into SPIR-V that spirv-val accepts.
ShaderVerdict JudgeHlslStage(const ShaderStageText& stage);
