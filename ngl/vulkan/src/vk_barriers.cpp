// Barrier: merging subresources into ranges and recording one pipeline barrier.
#include "vk_barriers.h"

#include "vk_instance.h"
#include "vk_render_pass.h"

namespace VULKAN {

namespace {

// An inclusive range test over the state enum: a value outside the two bounds counts as unknown,
// which makes TextureBarrier fall back to the recorded layout.
bool KnownState(int32_t state)
{
    return state >= NGL_COLOR_ATTACHMENT && state <= NGL_COMPUTE_SHADER_UNORDERED_ACCESS;
}

// Access and stages of a buffer in a state; false for the states buffers do not take.
bool BufferState(int32_t state, VkAccessFlags& access, VkPipelineStageFlags& stages)
{
    switch (state) {
    case NGL_SHADER_RESOURCE: access = VK_ACCESS_SHADER_READ_BIT; stages = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT; return true;
    case NGL_SHADER_RESOURCE_READ_WRITE:
        access = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
        stages = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
        return true;
    case NGL_COMPUTE_SHADER_RESOURCE: access = VK_ACCESS_SHADER_READ_BIT; stages = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT; return true;
    case NGL_COMPUTE_SHADER_UNORDERED_ACCESS:
        access = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
        stages = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        return true;
    default:
        // Both outputs are cleared as well as reported, so Barrier can OR the stages in without
        // looking at the result: an unhandled state adds no access and no stage, and the buffer's
        // barrier is still recorded.
        NGL_log_callback("Unhandled buffer resource state: %d", state);
        access = 0;
        stages = 0;
        return false;
    }
}

}  // namespace

// Only the last range is compared, so the order of the list decides how well it merges. Levels 0,
// 1, 2 of layer 0 followed by levels 0, 1, 2 of layer 1 give two ranges of three levels each;
// nothing joins those two afterwards.
std::vector<VK_barrier_range> MergeTextureBarriers(const std::vector<NGL_texture_barrier>& barriers,
                                                   const std::function<bool(int32_t texture)>& is_cube)
{
    std::vector<VK_barrier_range> ranges;
    for (const NGL_texture_barrier& barrier : barriers) {
        const auto level = uint32_t(barrier.m_level);
        // Vulkan counts cube faces as array layers, so face 2 of cube layer 1 becomes image layer
        // 2 + 6 * 1 = 8. For other textures the face is ignored.
        const auto layer = uint32_t(is_cube(barrier.m_texture) ? barrier.m_face + 6 * barrier.m_layer : barrier.m_layer);
        if (!ranges.empty()) {
            VK_barrier_range& last = ranges.back();
            const bool same = last.m_texture == barrier.m_texture && last.m_old_state == barrier.m_old_state &&
                              last.m_new_state == barrier.m_new_state;
            // Growing by levels requires a single layer, since a range is a full rectangle of
            // levels and layers: adding one level to a range of two layers would also cover a
            // subresource the list did not name.
            if (same && last.m_first_layer == layer && last.m_layer_count == 1 &&
                level == last.m_first_level + last.m_level_count) {
                ++last.m_level_count;
                continue;
            }
            // The same rule in the other direction. A range of one level and one layer can still
            // grow either way; after its first extension only that direction stays open.
            if (same && last.m_first_level == level && last.m_level_count == 1 &&
                layer == last.m_first_layer + last.m_layer_count) {
                ++last.m_layer_count;
                continue;
            }
        }
        ranges.push_back({barrier.m_texture, barrier.m_old_state, barrier.m_new_state, level, 1, layer, 1});
    }
    return ranges;
}

VkImageMemoryBarrier TextureBarrier(const VK_barrier_range& range, VK_texture& texture,
                                    VkPipelineStageFlags& source_stages, VkPipelineStageFlags& destination_stages)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = texture.m_image;
    barrier.subresourceRange = {texture.m_aspect, range.m_first_level, range.m_level_count, range.m_first_layer,
                                range.m_layer_count};
    // An unknown old state leaves the image in the layout the back end last gave it.
    barrier.oldLayout = KnownState(range.m_old_state) ? ResourceStateLayout(range.m_old_state) : texture.m_layout;
    barrier.srcAccessMask = ResourceStateAccess(range.m_old_state);
    barrier.newLayout = ResourceStateLayout(range.m_new_state);
    barrier.dstAccessMask = ResourceStateAccess(range.m_new_state);
    source_stages |= ResourceStateStages(range.m_old_state);
    destination_stages |= ResourceStateStages(range.m_new_state);
    // Only the shader-read bit is exchanged; other source bits, such as a shader write, stay in
    // the mask.
    if (texture.m_input_attachment_mark) {
        barrier.srcAccessMask =
            (barrier.srcAccessMask & ~VkAccessFlags(VK_ACCESS_SHADER_READ_BIT)) | VK_ACCESS_INPUT_ATTACHMENT_READ_BIT;
        texture.m_input_attachment_mark = false;
    }
    texture.m_layout = barrier.newLayout;
    return barrier;
}

void Barrier(uint32_t n, std::vector<NGL_texture_barrier>& textures, std::vector<NGL_buffer_barrier>& buffers)
{
    VK_instance* instance = Instance();
    // Returning here leaves the recorded layouts of the textures untouched, as nothing will be
    // recorded for them.
    if (!instance || n >= kCommandBufferCount)
        return;
    // Vulkan's original barrier command needs a nonzero stage mask on both sides. These starting
    // bits add no real wait and keep the masks valid even when no record contributes a stage.
    VkPipelineStageFlags source_stages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    VkPipelineStageFlags destination_stages = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;

    // The scratch lists live in the instance and are cleared rather than rebuilt, so their storage
    // is reused between calls.
    std::vector<VkImageMemoryBarrier>& images = instance->m_scratch_image_barriers;
    images.clear();
    // An unknown id counts as not a cube; its range is dropped by the lookup in the loop below.
    const auto is_cube = [instance](int32_t id) {
        const VK_texture* texture = instance->m_textures.Find(uint32_t(id));
        return texture && texture->m_descriptor.m_type == NGL_TEXTURE_CUBE;
    };
    for (const VK_barrier_range& range : MergeTextureBarriers(textures, is_cube)) {
        VK_texture* texture = instance->m_textures.Find(uint32_t(range.m_texture));
        if (!texture || !texture->m_image) {
            NGL_log_callback("!!!error: barrier of texture %d: no such texture.", range.m_texture);
            continue;
        }
        // Stages are collected over all ranges and buffers, so the single command waits on the
        // union of what the separate transitions need.
        images.push_back(TextureBarrier(range, *texture, source_stages, destination_stages));
    }

    std::vector<VkBufferMemoryBarrier>& buffer_barriers = instance->m_scratch_buffer_barriers;
    buffer_barriers.clear();
    for (const NGL_buffer_barrier& record : buffers) {
        const VK_vertex_buffer* buffer = instance->m_vertex_buffers.Find(uint32_t(record.m_buffer));
        if (!buffer) {
            NGL_log_callback("!!!error: barrier of buffer %d: no such buffer.", record.m_buffer);
            continue;
        }
        VkBufferMemoryBarrier barrier = {};
        barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->m_buffer;
        barrier.offset = 0;
        barrier.size = VK_WHOLE_SIZE;
        // BufferState assigns this variable instead of adding to it, so it can serve the old state
        // and then the new one once each result has been merged.
        VkPipelineStageFlags stages = 0;
        BufferState(record.m_old_state, barrier.srcAccessMask, stages);
        source_stages |= stages;
        BufferState(record.m_new_state, barrier.dstAccessMask, stages);
        destination_stages |= stages;
        buffer_barriers.push_back(barrier);
    }

    // With every record skipped there is nothing to order, and the command is left out.
    if (images.empty() && buffer_barriers.empty())
        return;
    vkCmdPipelineBarrier(instance->m_command_buffers[n].m_command_buffer, source_stages, destination_stages, 0, 0,
                         nullptr, uint32_t(buffer_barriers.size()), buffer_barriers.data(), uint32_t(images.size()),
                         images.data());
}

}  // namespace VULKAN
