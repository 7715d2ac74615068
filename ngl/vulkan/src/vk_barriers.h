// Barrier (table slot 29): texture and buffer resource-state transitions as one pipeline barrier.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ngl/ngl.h"
#include "vk_resources.h"

namespace VULKAN {

// Consecutive subresources of one texture with the same transition, as one image range.
struct VK_barrier_range
{
    int32_t m_texture = 0;
    int32_t m_old_state = -1;
    int32_t m_new_state = 0;
    uint32_t m_first_level = 0;
    uint32_t m_level_count = 1;
    uint32_t m_first_layer = 0;  // image layer: face + 6 x layer for cubes
    uint32_t m_layer_count = 1;
};

// Walks the list in order: a record extends the previous range when it names the same texture
// and states and is the next level of a one-layer range or the next layer of a one-level range.
std::vector<VK_barrier_range> MergeTextureBarriers(const std::vector<NGL_texture_barrier>& barriers,
                                                   const std::function<bool(int32_t texture)>& is_cube);

// The image barrier of one range, its stages added to the masks: layouts, access and stages by
// state, an unknown old state from the texture's recorded layout; the texture's input-attachment
// mark turns shader read into input-attachment read on the source side and is cleared. The
// texture's recorded layout becomes the new one.
VkImageMemoryBarrier TextureBarrier(const VK_barrier_range& range, VK_texture& texture,
                                    VkPipelineStageFlags& source_stages, VkPipelineStageFlags& destination_stages);

// Records the transitions into command buffer n; textures take the new layout as their current
// one. Records naming no texture or buffer are skipped with a log line.
void Barrier(uint32_t n, std::vector<NGL_texture_barrier>& textures, std::vector<NGL_buffer_barrier>& buffers);

}  // namespace VULKAN
