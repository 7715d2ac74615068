// glslang as the outside judge of generated GLSL. The generated text carries no version
// line; the judge puts the one for the profile in front.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// The Vulkan GLSL stages of one shader linked into one glslang program, as a pipeline's stages
// must fit together: block names, global names and the interface between the stages.
GlslVerdict LinkVulkanGlsl(const std::vector<std::pair<int32_t, std::string>>& stages);

// Descriptor kinds of a Vulkan shader interface.
enum class VulkanResourceKind
{
    UniformBuffer,
    CombinedSampler,
    StorageBuffer,
    StorageImage,
    InputAttachment,
};

// One descriptor that the linked program uses, as its text declares it.
struct VulkanResource
{
    std::string name;
    uint32_t set = 0;
    uint32_t binding = 0;
    VulkanResourceKind kind = VulkanResourceKind::UniformBuffer;
    uint32_t stage_mask = 0;  // bit n for stage n (0 vertex, 1 fragment, 5 compute)
    int32_t input_attachment = -1;
};

struct VulkanProgram
{
    bool accepted = false;
    std::string log;
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> spirv;  // per stage, in the order given
    std::vector<VulkanResource> resources;
    uint32_t push_constant_bytes = 0;  // end of the furthest push-constant member over all stages
    uint32_t push_constant_stage_mask = 0;
    uint32_t fragment_outputs = 0;
};

// Turns each Vulkan GLSL stage into SPIR-V and reflects the descriptors and push constants
// the texts declare, merged over the stages.
VulkanProgram CompileVulkanProgram(const std::vector<std::pair<int32_t, std::string>>& stages);
