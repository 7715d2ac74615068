// Renderers of the Vulkan back end: the pipeline of one job for one key, with descriptor-set
// layouts and push-constant ranges from the shaders' reflection, descriptor sets handed out per
// command buffer 128 draws at a time, and the storing of uniform values for a draw.
#pragma once

#include <vulkan/vulkan.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // A data uniform's bytes: its type's size times its count; 0 for textures and buffers.
    uint32_t m_data_size = 0;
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
    // Info records change only through these, which count a change for the reuse of written sets.
    void SetImage(VK_descriptor_info& info, const VkDescriptorImageInfo& image)
    {
        if (info.m_image.sampler != image.sampler || info.m_image.imageView != image.imageView ||
            info.m_image.imageLayout != image.imageLayout) {
            info.m_image = image;
            ++m_infos_version;
        }
    }
    void SetBuffer(VK_descriptor_info& info, const VkDescriptorBufferInfo& buffer)
    {
        if (info.m_buffer.buffer != buffer.buffer || info.m_buffer.offset != buffer.offset ||
            info.m_buffer.range != buffer.range) {
            info.m_buffer = buffer;
            ++m_infos_version;
        }
    }

    std::vector<VkDescriptorSetLayoutBinding> m_bindings;
    VkDescriptorSetLayout m_layout = VK_NULL_HANDLE;
    std::vector<VkWriteDescriptorSet> m_writes;  // point into m_infos
    std::vector<VK_descriptor_info> m_infos;
    // Grows whenever an info record changes value.
    uint64_t m_infos_version = 0;
    // Per command buffer: the set last written in its current recording (null since its Begin),
    // and the infos' version and the instance's resource generation then. A draw with the same
    // infos in the same generation binds that set again.
    VkDescriptorSet m_written_sets[kCommandBufferCount] = {};
    uint64_t m_written_versions[kCommandBufferCount] = {};
    uint64_t m_written_generations[kCommandBufferCount] = {};
};

struct VK_stage_block
{
    uint32_t m_size = 0;  // bytes of the stage's uniform block
    // Where BindUniform stores a data value: the stage's block in the uniform ring, set by its
    // caller for the current draw (a draw places its blocks itself).
    uint8_t* m_write_pointer = nullptr;
    int32_t m_block_write = -1;  // descriptor write of the stage's block
    VkShaderStageFlags m_push_stages = 0;
    uint32_t m_push_offset = 0;
    uint32_t m_push_size = 0;
    VkShaderStageFlags m_push_range_stages = 0;  // of every push range its bytes overlap
    uint8_t m_push_data[kPushConstantStaging] = {};
};

// What a draw does with a binding set, worked out when the renderer is made.

// A stage block in the ring. A draw's blocks of one set lie one after the other from the ring's
// draw offset, each at an offset aligned for uniform buffers.
struct VK_ring_block
{
    uint8_t m_stage = 0;  // NGL_shader_type
    uint32_t m_info = 0;  // its descriptor info record
    uint32_t m_size = 0;
    uint32_t m_set_offset = 0;  // from the first block of the set
};

// Bytes of the set's ring blocks that no uniform with a value index fills: a draw zeroes them, so
// that they never read what an earlier recording left in the ring.
struct VK_zero_range
{
    uint32_t m_offset = 0;  // from the first block of the set
    uint32_t m_size = 0;
};

// One step of storing a draw's values, in the order of the uniform records (those with a value
// index): a data uniform's bytes for one stage, into its ring block or push-constant staging; a
// texture or buffer through BindUniform; or nothing, for a data uniform with no place to go.
struct VK_value_step
{
    enum Kind : uint8_t
    {
        kRing,
        kPush,
        kResource,
        kNothing,
    };
    Kind m_kind = kNothing;
    bool m_first = true;  // of its uniform's steps: a missing value is reported once
    uint8_t m_stage = 0;  // whose push-constant staging a kPush step fills
    int32_t m_value_index = 0;
    uint32_t m_record = 0;  // in the set's uniform records
    uint32_t m_offset = 0;  // from the set's first ring block (kRing) or in the staging (kPush)
    uint32_t m_size = 0;
};

// A value step that copies a given value into the ring, in the copy plan of a set whose steps are
// all such.
struct VK_ring_copy
{
    int32_t m_value_index = 0;
    uint32_t m_offset = 0;  // from the set's first ring block
    uint32_t m_size = 0;
};

// Copies of m_count values from m_first on, in a set's m_ring_copies.
struct VK_copy_run
{
    const VK_ring_copy* m_first = nullptr;
    uint32_t m_count = 0;
};

struct VK_copy_plan
{
    VK_copy_run m_of_64;  // of 64 bytes each
    VK_copy_run m_of_16;
    VK_copy_run m_others;  // each of its own size
};

struct VK_binding_set
{
    uint32_t m_total_size = 0;  // per draw: the stage blocks, each aligned
    VK_stage_block m_stages[NGL_NUM_SHADER_TYPES];
    VK_descriptor_set m_descriptor_set;
    // The stage blocks are dynamic uniform buffers at offset 0 of the ring: a draw gives their
    // ring offsets when it binds the set. Per dynamic binding in binding-number order, the stage
    // whose block it holds, or -1 (its offset is 0).
    std::vector<int32_t> m_dynamic_stages;
    // Per dynamic binding, the set offset of its block and an all-ones mask; offset and mask 0 for
    // a binding without a block and past the last binding.
    uint32_t m_dynamic_set_offsets[kMaxDynamicBlocksPerSet] = {};
    uint32_t m_dynamic_masks[kMaxDynamicBlocksPerSet] = {};
    int32_t m_first_ring_info = -1;  // the info record of the first ring block, or -1
    bool m_is_used = false;  // it has uniforms, bindings or push constants
    // Every value step copies into the ring, and no two of them write the same byte: a draw with
    // every value given makes the copies of m_ring_copies in its order instead of the steps.
    bool m_ring_steps_only = false;
    uint32_t m_layout_index = 0;  // in the pipeline layout, where empty sets are left out
    // The stages with push constants, in stage order.
    std::vector<int32_t> m_pushing_stages;
    std::vector<VK_ring_block> m_ring_blocks;  // in stage order
    std::vector<VK_zero_range> m_zero_ranges;
    std::vector<VK_value_step> m_value_steps;
    // With m_ring_steps_only, the steps as copies: first the 64-byte ones, then the 16-byte ones,
    // then the others, each group a run of the plan.
    std::vector<VK_ring_copy> m_ring_copies;
    VK_copy_plan m_copy_plan;
};

// What a draw of a ring-draws renderer (VK_renderer::m_ring_draws) reads of set 0, gathered when
// the renderer is made: its copy plan, its bytes per draw in ring 0 and the count of its dynamic
// offsets.
struct VK_ring_draw_plan
{
    VK_copy_plan m_copies;
    uint32_t m_size = 0;
    uint32_t m_dynamic_count = 0;
    bool m_zeroes = false;  // the set has bytes no value fills (m_zero_ranges)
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

    // Whether the renderer was built for the requested state's key, and whether two states ask
    // for the same renderer: their keys are equal.
    bool HasKey(const NGL_pipeline_state& requested) const;
    static bool SameKey(const NGL_pipeline_state& a, const NGL_pipeline_state& b);

    // What every draw reads comes first, together.
    VkPipeline m_pipeline = VK_NULL_HANDLE;
    VkPipelineLayout m_pipeline_layout = VK_NULL_HANDLE;
    // The renderer that a single key request from this one's key last led to, and that request:
    // the same request from this key always leads to the same key.
    VK_renderer* m_request_next = nullptr;
    uint64_t m_request_taken = VK_key_request::kNeverTaken;
    // Only set 0 has descriptors and nothing is pushed: a draw writes or binds that one set.
    bool m_set0_only = false;
    // Besides, set 0's descriptors are its ring blocks alone, one per dynamic binding, and every
    // value goes into them by a ring copy. Its descriptors then name nothing but command buffer
    // n's ring, which stays the same: written at the renderer's first draw in n (m_ring_sets),
    // the set serves every later draw in n, in any recording, which copies its values and binds
    // that set again with its ring offsets.
    bool m_ring_draws = false;
    VK_ring_draw_plan m_ring_plan;  // with m_ring_draws
    VkDescriptorSet m_ring_sets[kCommandBufferCount] = {};  // with m_ring_draws; null until written
    NGL_pipeline_state m_key;  // compared from the layout sum through the depth-write flag
    // The renderer of the same job that its draws last changed to from this one, tried first at
    // the next change: draws tend to change state in the same order frame after frame.
    VK_renderer* m_next = nullptr;
    std::vector<VK_uniform_record> m_uniforms[kBindingSetCount];
    VK_binding_set m_binding_sets[kBindingSetCount];
    uint32_t m_sets_per_draw = 0;
    std::vector<VkDescriptorSetLayout> m_set_layouts;  // of the non-empty sets, in set order
    std::vector<VkPushConstantRange> m_push_ranges;
    uint32_t m_descriptor_counters[kCommandBufferCount] = {};  // draws given sets since BeginCommandBuffer
    std::vector<VK_descriptor_block> m_descriptor_blocks[kCommandBufferCount];
};

// The renderer key: the state from the layout sum through the depth-write flag.
inline constexpr size_t kRendererKeyBytes = offsetof(NGL_pipeline_state, m_viewport);

// Whether bytes begin to end of two states are equal, compared in 16-byte pieces, the last one
// overlapping its neighbour when the length is no multiple of 16.
template <size_t begin, size_t end>
inline bool SameStateBytes(const NGL_pipeline_state& a, const NGL_pipeline_state& b)
{
    using Piece = uint64_t __attribute__((vector_size(16)));
    static_assert(end - begin >= sizeof(Piece) && end <= sizeof(NGL_pipeline_state));
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    Piece difference = {0, 0};
#pragma GCC unroll 8
    for (size_t i = begin; i < end; i += sizeof(Piece)) {
        const size_t at = std::min(i, end - sizeof(Piece));
        Piece p, q;
        std::memcpy(&p, x + at, sizeof p);
        std::memcpy(&q, y + at, sizeof q);
        difference |= p ^ q;
    }
    return (difference[0] | difference[1]) == 0;
}

// Whether two states ask for the same renderer: their keys are equal.
inline bool SameRendererKey(const NGL_pipeline_state& a, const NGL_pipeline_state& b)
{
    return SameStateBytes<0, kRendererKeyBytes>(a, b);
}

inline bool VK_renderer::HasKey(const NGL_pipeline_state& requested) const
{
    return SameRendererKey(m_key, requested);
}

inline bool VK_renderer::SameKey(const NGL_pipeline_state& a, const NGL_pipeline_state& b)
{
    return SameRendererKey(a, b);
}

// Fills the renderer's uniform records, binding sets, push-constant ranges and pipeline layout
// from the reflection and the uniform list; false after a log line when a layout cannot be made.
bool GetActiveResources3(VK_renderer& renderer, const VK_reflection_lists& reflection,
                         const std::vector<NGL_shader_uniform>& uniforms);

// Stores one uniform value of the current draw: data into the stage blocks or push-constant
// staging, textures and buffers into the descriptor info records.
void BindUniform(VK_binding_set& set, const VK_job& job, const VK_uniform_record& uniform, const void* value);

}  // namespace VULKAN
