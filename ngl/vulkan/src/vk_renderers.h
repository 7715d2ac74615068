// Renderers of the Vulkan back end: the pipeline of one job for one key, with descriptor-set
// layouts and push-constant ranges from the shaders' reflection, descriptor sets handed out per
// command buffer 128 draws at a time, and the storing of uniform values for a draw.
#pragma once

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl_objects.h"
#include "vk_instance.h"
#include "vk_spirv.h"

namespace VULKAN {

struct VK_job;

inline constexpr uint32_t kBindingSetCount = 3;
inline constexpr uint32_t kDrawsPerDescriptorBlock = 128;
inline constexpr uint32_t kPushConstantStaging = 256;
inline constexpr uint32_t kMaxDynamicBlocksPerSet = NGL_NUM_SHADER_TYPES;

enum VK_texture_binding : int32_t
{
    VK_BIND_SAMPLED = 0,
    VK_BIND_COMPARISON = 1,
    VK_BIND_INPUT_ATTACHMENT = 2,
    VK_BIND_STORAGE_IMAGE = 3,
};

struct VK_uniform_record
{
    std::string m_name;
    int32_t m_type = NGL_UNIFORM_UNDECLARED;  // NGL_uniform_type
    int32_t m_count = 1;
    uint32_t m_push_stages = 0;  // bit i: stage i reads it from push constants
    int32_t m_texture_binding = VK_BIND_SAMPLED;
    // Per NGL_shader_type: byte offset in the stage block, or the index of the descriptor write;
    // -1 when the stage does not use it.
    int32_t m_places[NGL_NUM_SHADER_TYPES] = {-1, -1, -1, -1, -1, -1};
    int32_t m_value_index = -1;  // into the draw's uniform values; -1 when the uniform list lacks it
    // The NGL_shader_type of each place that is not -1, in stage order.
    uint8_t m_used_stages[NGL_NUM_SHADER_TYPES] = {};
    uint8_t m_used_stage_count = 0;
};

struct VK_descriptor_info
{
    VkDescriptorBufferInfo m_buffer = {};
    VkDescriptorImageInfo m_image = {};
    VkBufferView m_texel_view = VK_NULL_HANDLE;
};

struct VK_descriptor_set
{
    // One write template and info record per binding; creates the set layout. False after a log
    // line when the layout cannot be made.
    bool CreateWriteDescriptorSets(VkDevice device);

    std::vector<VkDescriptorSetLayoutBinding> m_bindings;
    VkDescriptorSetLayout m_layout = VK_NULL_HANDLE;
    std::vector<VkWriteDescriptorSet> m_writes;  // point into m_infos
    std::vector<VK_descriptor_info> m_infos;
    // Per command buffer: the set last written in its current recording (null since its Begin),
    // the infos it was written with and the instance's resource generation then. A draw with the
    // same infos in the same generation binds that set again.
    VkDescriptorSet m_written_sets[kCommandBufferCount] = {};
    std::vector<VK_descriptor_info> m_written_infos[kCommandBufferCount];
    uint64_t m_written_generations[kCommandBufferCount] = {};
};

struct VK_stage_block
{
    uint32_t m_size = 0;  // bytes of the stage's uniform block
    uint8_t* m_write_pointer = nullptr;  // into the uniform ring, for the current draw
    int32_t m_block_write = -1;  // descriptor write of the stage's block
    VkShaderStageFlags m_push_stages = 0;
    uint32_t m_push_offset = 0;
    uint32_t m_push_size = 0;
    VkShaderStageFlags m_push_range_stages = 0;  // of every push range its bytes overlap
    uint8_t m_push_data[kPushConstantStaging] = {};
};

struct VK_binding_set
{
    uint32_t m_total_size = 0;  // per draw: the stage blocks, each aligned
    VK_stage_block m_stages[NGL_NUM_SHADER_TYPES];
    VK_descriptor_set m_descriptor_set;
    // The stage blocks are dynamic uniform buffers at offset 0 of the ring: a draw gives their
    // ring offsets when it binds the set. Per dynamic binding in binding-number order, the stage
    // whose block it holds.
    std::vector<int32_t> m_dynamic_stages;
    uint32_t m_layout_index = 0;  // in the pipeline layout, where empty sets are left out
    // The stages with a block in the ring, and those with push constants, in stage order.
    std::vector<int32_t> m_block_stages;
    std::vector<int32_t> m_pushing_stages;
};

struct VK_descriptor_block
{
    VkDescriptorPool m_pool = VK_NULL_HANDLE;
    std::vector<VkDescriptorSet> m_sets;  // sets per draw times the block's draws
};

struct VK_renderer : NGL_renderer
{
    ~VK_renderer() override;

    // Appends a block of descriptor sets for count draws to command buffer n; false after a log
    // line when the pool or the sets cannot be had.
    bool Alloc(uint32_t n, uint32_t count);
    // The sets of the next draw in command buffer n (sets per draw of them), or null when the
    // renderer has none or they cannot be had.
    const VkDescriptorSet* NextDescriptorSets(uint32_t n);

    NGL_pipeline_state m_key;  // compared from the layout sum through the depth-write flag
    size_t m_key_hash = 0;  // RendererKeyHash of the key
    std::vector<VK_uniform_record> m_uniforms[kBindingSetCount];
    VK_binding_set m_binding_sets[kBindingSetCount];
    uint32_t m_sets_per_draw = 0;
    std::vector<VkDescriptorSetLayout> m_set_layouts;  // of the non-empty sets, in set order
    std::vector<VkPushConstantRange> m_push_ranges;
    uint32_t m_descriptor_counters[kCommandBufferCount] = {};  // draws given sets since BeginCommandBuffer
    std::vector<VK_descriptor_block> m_descriptor_blocks[kCommandBufferCount];
    VkPipelineLayout m_pipeline_layout = VK_NULL_HANDLE;
    VkPipeline m_pipeline = VK_NULL_HANDLE;
    VkPipelineCache m_pipeline_cache = VK_NULL_HANDLE;
};

// Whether two states ask for the same renderer: equal from the layout sum through the depth-write
// flag.
bool SameRendererKey(const NGL_pipeline_state& a, const NGL_pipeline_state& b);
// A hash of the same fields: equal keys give equal hashes.
size_t RendererKeyHash(const NGL_pipeline_state& state);

// Fills the renderer's uniform records, binding sets, push-constant ranges and pipeline layout
// from the reflection and the uniform list; false after a log line when a layout cannot be made.
bool GetActiveResources3(VK_renderer& renderer, const VK_reflection_lists& reflection,
                         const std::vector<NGL_shader_uniform>& uniforms);

// Stores one uniform value of the current draw: data into the stage blocks or push-constant
// staging, textures and buffers into the descriptor info records.
void BindUniform(VK_binding_set& set, const VK_job& job, const VK_uniform_record& uniform, const void* value);

}  // namespace VULKAN
