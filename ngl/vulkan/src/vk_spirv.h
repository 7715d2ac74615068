// GLSL (Vulkan dialect) to SPIR-V with glslang, and the reflection of the shaders' interface:
// vertex inputs, uniform and storage blocks with their members, samplers, images and subpass
// inputs with their bindings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl.h"

namespace VULKAN {

enum VK_reflection_class : int32_t
{
    VK_REFLECT_INPUT = 0,
    VK_REFLECT_BLOCK = 10,
    VK_REFLECT_MEMBER = 11,
    VK_REFLECT_IMAGE = 20,
};

enum VK_reflection_format : int32_t
{
    VK_REFLECT_MATRIX = 4,
    VK_REFLECT_INT = 10,  // + components - 1
    VK_REFLECT_UINT = 20,  // + components - 1
    VK_REFLECT_UNIFORM_BLOCK = 1000,
    VK_REFLECT_STORAGE_BLOCK = 1001,
    VK_REFLECT_READONLY_STORAGE_BLOCK = 1002,
    VK_REFLECT_SAMPLER = 2000,
    VK_REFLECT_SHADOW_SAMPLER = 2001,
    VK_REFLECT_SUBPASS_INPUT = 2002,
    VK_REFLECT_STORAGE_IMAGE = 2003,
};

constexpr int32_t VK_REFLECT_NO_BINDING = 255;
constexpr int32_t VK_REFLECT_PUSH_CONSTANT_SET = 3;
constexpr int32_t VK_REFLECT_INPUT_SET = -1;

struct VK_reflection
{
    std::string m_name;
    int32_t m_format = 0;  // VK_reflection_format, or 0-3 float components - 1 for inputs and members
    int32_t m_class = 0;  // VK_reflection_class
    int32_t m_slot = 0;  // input location, binding (255: none), or a member's byte offset
    int32_t m_count = 1;  // array size of an arrayed member
    int32_t m_stage = 0;  // glslang's numbering: 0 vertex, 1 tess control, 2 tess evaluation, 3 geometry, 4 fragment, 5 compute
    int32_t m_set = 0;  // declared descriptor set; 3 push constants, -1 inputs
    std::vector<VK_reflection> m_members;
};

struct VK_reflection_lists
{
    std::vector<VK_reflection> m_inputs;  // vertex stage inputs
    std::vector<VK_reflection> m_resources;  // blocks (with members), samplers, images
};

// glslang's stage i compiles the record of this NGL_shader_type.
constexpr int VK_compiler_stage_record[NGL_NUM_SHADER_TYPES] = {
    NGL_VERTEX_SHADER, NGL_TESS_CONTROL_SHADER, NGL_TESS_EVALUATION_SHADER,
    NGL_GEOMETRY_SHADER, NGL_FRAGMENT_SHADER, NGL_COMPUTE_SHADER};

// What one compile gives: the words per NGL_shader_type (empty for an absent stage) and the
// reflection of every stage.
struct VK_spirv_stages
{
    std::vector<uint32_t> m_words[NGL_NUM_SHADER_TYPES];
    VK_reflection_lists m_lists;
};

// The compile of the six records' texts and entry points, made once per process for each distinct
// set of them (a define in a text makes it another), from any thread; the words of an earlier
// run's compile come from the user's cache folder. Null after a failure, which
// is not kept: the next call compiles, dumps and logs again.
std::shared_ptr<const VK_spirv_stages> CompileGLSLToSpirvCached(const NGL_shader_source* sources);

// The words of every record, each preceded by its count, as the disk cache keeps them.
std::string SerializeSpirvStages(const VK_spirv_stages& stages);
// The stages of SerializeSpirvStages's bytes, each present stage reflected again; null for bytes
// of another shape.
std::shared_ptr<const VK_spirv_stages> DeserializeSpirvStages(const std::string& bytes);

// Compiles and links the six records (indexed by NGL_shader_type; an empty text is an absent
// stage) and writes each present stage's SPIR-V words into its record, reflecting every stage into
// the lists, through the cache above. A failed parse or link prints the six sources to standard
// output, logs glslang's messages and leaves every record's words as they were.
void CompileGLSLToSpirv(NGL_shader_source* sources, VK_reflection_lists& lists);

// Places one report: members join their block (same name, stage and set) in the resource list;
// blocks and images join the resource list; inputs join the input list for the vertex stage only.
void SpirvReflectionCallback(const char* parent, const char* name, int32_t class_code, int32_t format, int32_t count,
                             int32_t slot, int32_t stage, int32_t set, VK_reflection_lists& lists);

// Reports the interface variables of one stage's SPIR-V module in the order the module declares
// them (glslang's generator declares a variable at its first use), members after their block.
void ReflectSpirv(const std::vector<uint32_t>& words, int32_t stage, VK_reflection_lists& lists);

}  // namespace VULKAN
