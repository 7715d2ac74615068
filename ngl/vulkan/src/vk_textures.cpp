// Textures: the format table, creation or rebuild with uploads, views and shared samplers, and
// the read-back of colour textures and the swap chain.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "vk_errors.h"
#include "vk_instance.h"
#include "vk_jobs.h"
#include "vk_memory.h"
#include "vk_resources.h"

namespace VULKAN {

namespace {

const char* const kGenTexture = "VULKAN::GenTexture";

// Halves a size once per level but never below 1, since the two axes of a mip chain can run out at
// different levels: a 256 x 16 texture has level 6 at 4 x 1, because 16 >> 6 is 0.
uint32_t LevelSize(uint32_t size, uint32_t level)
{
    return std::max(1u, size >> level);
}

// Length of the full mip chain, set by the longer side: 256 x 64 is halved eight times to reach 1,
// which gives 9 levels.
uint32_t MaxLevels(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

// The image usage the texture needs.
VkImageUsageFlags TextureUsage(const NGL_texture_descriptor& descriptor, const VK_format& format, bool upload)
{
    // Transfer destination for the upload, or for the zeros a texture without data starts with.
    VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // An image filled from caller data is just sampled, so it gets none of these flags.
    // BuildTexture turns upload off for renderable, unordered-access and depth textures, so their
    // flags are not lost here.
    if (!upload) {
        if (descriptor.m_unordered_access)
            usage |= VK_IMAGE_USAGE_STORAGE_BIT;
        if (descriptor.m_subpass_input)
            usage |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
        if (descriptor.m_is_renderable)
            usage |= format.depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    // GetTextureContent copies out of the image and refuses textures whose descriptor lacks this
    // flag.
    if (descriptor.m_readable)
        usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    return usage;
}

// Creates the image and gives it a device-local allocation of its own. On failure it returns false
// and leaves whatever was already created in the texture, where VK_texture::Release can free it.
bool CreateImage(VK_instance& instance, VK_texture& texture, VkExtent3D extent, uint32_t levels, uint32_t layers,
                 VkImageUsageFlags usage, VkImageCreateFlags flags)
{
    const char* func = "VULKAN::VK_instance::CreateImage";
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = flags;
    info.imageType = texture.m_image_type;
    info.format = texture.m_format;
    info.extent = extent;
    info.mipLevels = levels;
    info.arrayLayers = layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Upload and ClearNewImage name this same layout as the old one in their first barrier; the
    // three have to change together.
    info.initialLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
    if (!VK_CHECK(vkCreateImage(instance.m_device, &info, nullptr, &texture.m_image), func)) {
        // Vulkan leaves the handle undefined after a failed create. Null keeps a later Release
        // harmless, as destroying a null handle does nothing.
        texture.m_image = VK_NULL_HANDLE;
        return false;
    }
    // Size and allowed memory types depend on the driver's tiling, so they can be asked for only
    // once the image exists.
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(instance.m_device, texture.m_image, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex =
        instance.MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, func);
    if (!VK_CHECK(vkAllocateMemory(instance.m_device, &allocate, nullptr, &texture.m_memory), func)) {
        texture.m_memory = VK_NULL_HANDLE;
        return false;
    }
    // Offset 0, because the allocation is not shared with another image. Binding has to come
    // before any view is made or any command uses the image.
    return VK_CHECK(vkBindImageMemory(instance.m_device, texture.m_image, texture.m_memory, 0), func);
}

// The bytes of one subresource as the image stores them: three-byte pixels widened to four, a
// missing block as zeros, a short one completed with zeros.
std::vector<uint8_t> SubresourceBytes(const NGL_texture_descriptor& descriptor, const VK_format& format,
                                      const std::vector<std::vector<uint8_t>>& blocks, size_t index, uint32_t width,
                                      uint32_t height, uint32_t level, uint32_t layer)
{
    // Sizes are counted in blocks and rounded up, so a partly covered block still counts whole.
    // For a format with 4-texel blocks a 10 x 10 level is 3 x 3 blocks; uncompressed formats have
    // a block of 1.
    const uint32_t across = (width + format.block - 1) / format.block;
    const uint32_t down = (height + format.block - 1) / format.block;
    const uint32_t bits = format.widened ? 32 : format.bits;
    // The row size is taken in bits and then divided by 8: at 64 bits per block, 3 x 3 blocks are
    // 64 * 3 / 8 * 3 = 72 bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(bits) * across / 8 * down, 0);
    if (index >= blocks.size() || blocks[index].empty())
        return bytes;
    const std::vector<uint8_t>& source = blocks[index];
    // Widened formats arrive as three bytes per pixel, so their input is measured before widening:
    // 4 x 4 pixels are expected as 48 bytes although 64 are returned.
    const size_t expected = format.widened ? static_cast<size_t>(width) * height * 3 : bytes.size();
    if (source.size() < expected)
        NGL_log_callback("!!!error: GenTexture: %s: level %u layer %u holds %zu of %zu bytes; the rest is zero.",
                         descriptor.m_name.c_str(), level, layer, source.size(), expected);
    if (!format.widened) {
        // Copies the shorter of the two lengths: surplus input is dropped, and after short input
        // the zeros from the constructor stay.
        std::memcpy(bytes.data(), source.data(), std::min(source.size(), bytes.size()));
        return bytes;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
        for (size_t channel = 0; channel < 3; ++channel) {
            // Checked per channel, so input that ends in the middle of a pixel keeps the channels
            // it has and gets zeros for the others.
            const size_t from = pixel * 3 + channel;
            bytes[pixel * 4 + channel] = from < source.size() ? source[from] : 0;
        }
        // The added fourth channel is opaque, also in pixels that the input did not reach; a block
        // that is missing altogether returned earlier with alpha 0.
        bytes[pixel * 4 + 3] = 255;
    }
    return bytes;
}

// Packs all subresources into one staging buffer, copies them with a single command and leaves the
// image ready for sampling. It expects a colour image fresh from CreateImage, still in its initial
// layout.
bool Upload(VK_instance& instance, VK_texture& texture, const VK_format& format,
            const std::vector<std::vector<uint8_t>>& blocks)
{
    const NGL_texture_descriptor& descriptor = texture.m_descriptor;
    const uint32_t levels = descriptor.m_num_levels;
    // Copy offsets must be multiples of 4 and of the texel or block size.
    const VkDeviceSize alignment = std::lcm<VkDeviceSize>(4, (format.widened ? 32 : format.bits) / 8);
    std::vector<uint8_t> staged;
    std::vector<VkBufferImageCopy> copies;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t width = LevelSize(descriptor.m_width, level);
        const uint32_t height = LevelSize(descriptor.m_height, level);
        for (uint32_t layer = 0; layer < texture.m_layer_count; ++layer) {
            // The number of copies so far doubles as the block index, which fixes the order
            // callers must supply: all layers of level 0, then all layers of level 1, and so on.
            // With 6 layers, level 1 layer 2 is block 8.
            const std::vector<uint8_t> bytes = SubresourceBytes(descriptor, format, blocks, copies.size(), width, height,
                                                                level, layer);
            VkBufferImageCopy copy{};
            // Rounds the end of the data up to the alignment. With 6-byte texels the alignment is
            // 12, so after a 3 x 3 level of 54 bytes the next copy starts at 60; the resize below
            // fills the gap with zeros.
            copy.bufferOffset = (staged.size() + alignment - 1) / alignment * alignment;
            copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
            // Given in texels also for block formats. Vulkan accepts an extent that is no multiple
            // of the block size when it reaches the edge of the level, as the small levels of a
            // compressed texture do.
            copy.imageExtent = {width, height, 1};
            staged.resize(copy.bufferOffset);
            staged.insert(staged.end(), bytes.begin(), bytes.end());
            copies.push_back(copy);
        }
    }

    VK_staging_buffer staging;
    if (!CreateStagingBuffer(instance, staging, staged.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT))
        return false;
    void* mapped = nullptr;
    if (!VK_CHECK(vkMapMemory(instance.m_device, staging.m_memory, 0, VK_WHOLE_SIZE, 0, &mapped), kGenTexture)) {
        // The staging buffer belongs to this function, so each way out after its creation has to
        // destroy it.
        DestroyStagingBuffer(instance, staging);
        return false;
    }
    std::memcpy(mapped, staged.data(), staged.size());
    const VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, staging.m_memory, 0, VK_WHOLE_SIZE};
    // Makes the written bytes visible to the device when the memory is not host-coherent, so it
    // has to come after the memcpy and before the copy is submitted.
    VK_CHECK(vkFlushMappedMemoryRanges(instance.m_device, 1, &range), kGenTexture);
    vkUnmapMemory(instance.m_device, staging.m_memory);

    VkCommandBuffer command_buffer = instance.BeginTemporaryCmdBuffer();
    // The copy needs the transfer layout on every level and layer it writes, and the second
    // transition makes the written texels available to shaders.
    instance.TransitionImageLayout(command_buffer, texture.m_image, VK_IMAGE_LAYOUT_PREINITIALIZED,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, texture.m_aspect, 0, levels, 0,
                                   texture.m_layer_count);
    vkCmdCopyBufferToImage(command_buffer, staging.m_buffer, texture.m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           static_cast<uint32_t>(copies.size()), copies.data());
    instance.TransitionImageLayout(command_buffer, texture.m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, texture.m_aspect, 0, levels, 0,
                                   texture.m_layer_count);
    // The staging buffer is destroyed straight after this call, which is valid only once the
    // device has finished the copy. Keep that order, and do not replace the call with one that
    // returns earlier.
    instance.EndTemporaryCmdBuffer(command_buffer);
    DestroyStagingBuffer(instance, staging);
    // Has to match the last barrier recorded above, because the texture's stored layout is what
    // later code takes as the image's current one.
    texture.m_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    return true;
}

// Every level and layer of a new image set to zeros (depth 0) and moved to the layout. A texture
// made without data reads as zeros, not as whatever its memory held before: a pass that reads it
// before anything wrote it sees the same texels in every run.
void ClearNewImage(VkCommandBuffer command_buffer, const VK_texture& texture, VkImageLayout layout)
{
    // The remaining-count constants cover the whole image without needing its level and layer
    // counts.
    const VkImageSubresourceRange range = {texture.m_aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    // Both family indices are ignored, so the barrier changes the layout without moving the image
    // between queue families.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = texture.m_image;
    barrier.subresourceRange = range;
    barrier.oldLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // Nothing has used the image yet, so there is no earlier stage to wait for and no source
    // access to name. The barrier only has to finish its layout change before the clear writes.
    vkCmdPipelineBarrier(command_buffer, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
    // Vulkan has separate clear commands for colour and for depth images, and each accepts just
    // its own kind of aspect.
    if (texture.m_is_color) {
        const VkClearColorValue zero = {};
        vkCmdClearColorImage(command_buffer, texture.m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    } else {
        const VkClearDepthStencilValue zero = {};
        vkCmdClearDepthStencilImage(command_buffer, texture.m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1,
                                    &range);
    }
    barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barrier.newLayout = layout;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // The first use of the texture is not known here, so the cleared contents are made visible to
    // all later stages, for reads and writes alike.
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(command_buffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
}

// Makes one view over a range of levels and layers. On failure the output is set to null, so that
// Release can pass over it like an unused handle.
bool CreateView(VK_instance& instance, VK_texture& texture, VkImageViewType type, uint32_t first_level,
                uint32_t level_count, uint32_t first_layer, uint32_t layer_count, VkImageView& view)
{
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = texture.m_image;
    info.viewType = type;
    info.format = texture.m_format;
    info.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_A};
    info.subresourceRange = {texture.m_aspect, first_level, level_count, first_layer, layer_count};
    if (VK_CHECK(vkCreateImageView(instance.m_device, &info, nullptr, &view), kGenTexture))
        return true;
    view = VK_NULL_HANDLE;
    return false;
}

// Makes the view of the whole texture, one view per level over all layers, and for renderable
// textures a 2D view per level and layer. The result is true only when all of them were created.
bool CreateViews(VK_instance& instance, VK_texture& texture)
{
    const NGL_texture_descriptor& descriptor = texture.m_descriptor;
    const uint32_t levels = descriptor.m_num_levels;
    bool created = CreateView(instance, texture, texture.m_view_type, 0, levels, 0, texture.m_layer_count, texture.m_view);
    // Sized with null handles before the loop, so the vector has an entry per level even when some
    // views fail.
    texture.m_level_views.assign(levels, VK_NULL_HANDLE);
    // The call stands to the left of && so that it runs for each level; the other way round, the
    // first failure would skip the remaining views. The subresource loop below does the same.
    for (uint32_t level = 0; level < levels; ++level)
        created = CreateView(instance, texture, texture.m_view_type, level, 1, 0, texture.m_layer_count,
                             texture.m_level_views[level]) && created;
    if (!descriptor.m_is_renderable)
        return created;
    // Plain 2D textures have one layer to render to and cubes six faces; arrays get views for each
    // of their layers.
    const uint32_t layers = descriptor.m_type == NGL_TEXTURE_2D ? 1 : descriptor.m_type == NGL_TEXTURE_CUBE ? 6 : texture.m_layer_count;
    texture.m_subresource_views.assign(static_cast<size_t>(levels) * layers, VK_NULL_HANDLE);
    // Views are stored layer by layer, with the levels of a layer side by side: the view of a
    // level and layer is at layer * levels + level. With 4 levels, i = 9 is level 1 of layer 2.
    for (uint32_t i = 0; i < texture.m_subresource_views.size(); ++i)
        created = CreateView(instance, texture, VK_IMAGE_VIEW_TYPE_2D, i % levels, 1, i / levels, 1,
                             texture.m_subresource_views[i]) && created;
    return created;
}

// Returns the instance's sampler for these settings and creates it on first use. Textures with
// equal settings share one handle, so the instance keeps it and VK_texture::Release leaves it
// alone.
VkSampler GetSampler(VK_instance& instance, const VkSamplerCreateInfo& info)
{
    // The key is the raw bytes of the record, so two records match only if their padding is equal
    // too. Callers must zero the record before filling it in.
    std::array<uint8_t, sizeof(VkSamplerCreateInfo)> key;
    std::memcpy(key.data(), &info, sizeof info);
    auto found = instance.m_samplers.find(key);
    if (found != instance.m_samplers.end())
        return found->second;
    VkSampler sampler = VK_NULL_HANDLE;
    // A failure is not stored in the cache, so the next texture with the same settings tries
    // again.
    if (!VK_CHECK(vkCreateSampler(instance.m_device, &info, nullptr, &sampler), "VULKAN::VK_instance::GetSampler"))
        return VK_NULL_HANDLE;
    instance.m_samplers.emplace(key, sampler);
    return sampler;
}

// Fills one sampler record from the descriptor's filter and wrap mode, and for depth textures
// reuses it for a second, comparing sampler. A sampler that cannot be created is left null and
// does not fail the texture.
void CreateSamplers(VK_instance& instance, VK_texture& texture, int32_t ngl_format)
{
    const NGL_texture_descriptor& descriptor = texture.m_descriptor;
    VkSamplerCreateInfo info;
    std::memset(&info, 0, sizeof info);  // the whole record, padding included, is the cache key
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    info.minLod = 0.0f;
    info.maxAnisotropy = 1.0f;
    const float levels = static_cast<float>(descriptor.m_num_levels);
    switch (descriptor.m_filter) {
    // For filters 0 and 1 maxLod keeps the 0 from the memset, so sampling stays on level 0 however
    // many levels the texture has.
    case 0: info.magFilter = info.minFilter = VK_FILTER_NEAREST; break;
    case 1: info.magFilter = info.minFilter = VK_FILTER_LINEAR; break;
    case 2:
        info.magFilter = info.minFilter = VK_FILTER_NEAREST;
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        // Lets sampling reach the whole chain: with 9 levels the smallest is level 8, and a limit
        // of 9 does not cut it off.
        info.maxLod = levels;
        break;
    case 3:
    case 4:
        info.magFilter = info.minFilter = VK_FILTER_LINEAR;
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
        info.maxLod = levels;
        // Anisotropy needs the feature, which the device is created with when it has it.
        if (descriptor.m_filter == 4 && instance.m_features.samplerAnisotropy) {
            // Filter 4 is filter 3 plus anisotropy. Without the device feature it falls back to
            // plain trilinear filtering, because enabling it then would be invalid.
            info.anisotropyEnable = VK_TRUE;
            info.maxAnisotropy = 4.0f;
        }
        break;
    // The zeroed record stands for nearest filtering on level 0, so an unknown filter still yields
    // a usable sampler.
    default: NGL_log_callback("Unkown texture filter type: %d", static_cast<int>(descriptor.m_filter)); break;
    }
    switch (descriptor.m_wrap_mode) {
    case 0:
        info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
        break;
    case 1:
        info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        break;
    // The zeroed address modes mean repeat, so an unknown wrap mode behaves like mode 0 after the
    // log line.
    default: NGL_log_callback("Unkown texture wrap mode: %d", static_cast<int>(descriptor.m_wrap_mode)); break;
    }
    texture.m_sampler = GetSampler(instance, info);
    if (texture.m_is_color)
        return;
    // From here the record describes the comparing sampler of a depth texture. It keeps the wrap
    // mode and level range set above, and a lookup passes where the reference value is less than
    // the stored depth.
    info.compareEnable = VK_TRUE;
    info.compareOp = VK_COMPARE_OP_LESS;
    // Linear filtering of depth is a device property asked for per format. D16 has its own; other
    // depth formats use the D24 one. Without support, or unless the descriptor asks for it with
    // depth filter 1, comparisons use nearest.
    const int32_t linear_property = ngl_format == NGL_D16_UNORM ? NGL_D16_LINEAR_FILTER : NGL_D24_LINEAR_FILTER;
    const bool linear = instance.Integer(linear_property) && descriptor.m_depth_filter == 1;
    info.magFilter = info.minFilter = linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    texture.m_compare_sampler = GetSampler(instance, info);
}

// Builds the texture from the descriptor; false, after a log line, when the device cannot hold it.
// Released tells whether an image the texture held before was destroyed. A new image without
// data starts in `start_layout` when that is given (a resize keeps the layout the old image was
// last given), else in the layout of its kind.
bool BuildTexture(VK_instance& instance, VK_texture& texture, NGL_texture_descriptor& descriptor,
                  const std::vector<std::vector<uint8_t>>* subresources, bool& released,
                  VkImageLayout start_layout = VK_IMAGE_LAYOUT_UNDEFINED)
{
    // All checks that can refuse the descriptor come before the old image is touched, so a refused
    // rebuild leaves the texture as it was. After that point a failure leaves a partly built
    // texture without its old contents.
    VkImageViewType view_type = VK_IMAGE_VIEW_TYPE_2D;
    VkImageCreateFlags flags = 0;
    uint32_t layers = 1;
    switch (descriptor.m_type) {
    case NGL_TEXTURE_2D: break;
    case NGL_TEXTURE_CUBE:
        view_type = VK_IMAGE_VIEW_TYPE_CUBE;
        flags = VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
        // Counted in faces: an array count of 2 gives 12 layers. A count of 0 gives no layers and
        // is refused below, for cubes and arrays alike; plain 2D textures ignore the count.
        layers = 6 * descriptor.m_num_array;
        break;
    case NGL_TEXTURE_2D_ARRAY:
        view_type = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        layers = descriptor.m_num_array;
        break;
    default:
        NGL_log_callback("Unknown texture type: %d\n", static_cast<int>(descriptor.m_type));
        return false;
    }
    VK_format format;
    if (!TextureFormat(descriptor.m_format, instance.m_depth24_format, format)) {
        NGL_log_callback("ERROR: unhandled texture format: %s - %u\n", descriptor.m_name.c_str(),
                         static_cast<unsigned>(descriptor.m_format));
        return false;
    }
    if (descriptor.m_width == 0 || descriptor.m_height == 0 || layers == 0) {
        NGL_log_callback("!!!error: GenTexture: %s: %u x %u with %u layers holds nothing.", descriptor.m_name.c_str(),
                         descriptor.m_width, descriptor.m_height, layers);
        return false;
    }
    // Written back to the caller's descriptor, so the caller sees the count in use: 0 becomes 1,
    // and 20 levels asked for at 256 x 64 become 9.
    descriptor.m_num_levels = std::clamp(descriptor.m_num_levels, 1u, MaxLevels(descriptor.m_width, descriptor.m_height));

    // Only plain colour textures take their contents from the caller; everything else goes through
    // the clear below.
    const bool upload = subresources && !format.depth && !descriptor.m_is_renderable && !descriptor.m_unordered_access;
    const VkImageUsageFlags usage = TextureUsage(descriptor, format, upload);
    VkImageFormatProperties limits;
    // The limits hold for this exact combination of format, usage and flags, so the usage must be
    // settled first and must be the same one that CreateImage is given.
    const VkResult supported = vkGetPhysicalDeviceImageFormatProperties(
        instance.m_physical_device, format.format, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL, usage, flags, &limits);
    if (supported != VK_SUCCESS || descriptor.m_width > limits.maxExtent.width ||
        descriptor.m_height > limits.maxExtent.height || layers > limits.maxArrayLayers ||
        descriptor.m_num_levels > limits.maxMipLevels) {
        NGL_log_callback("ERROR: the device does not support texture %s: format %u, %u x %u, %u levels, %u layers\n",
                         descriptor.m_name.c_str(), static_cast<unsigned>(descriptor.m_format), descriptor.m_width,
                         descriptor.m_height, descriptor.m_num_levels, layers);
        return false;
    }

    if (texture.m_image) {
        // Submitted command buffers may still render into or sample the old image.
        instance.WaitIdle();
        // Set before the new image exists, so GenTexture rebuilds the jobs on this texture even
        // when a later step here fails; their old views are gone in either case.
        released = true;
    }
    ++instance.m_resource_generation;
    // Frees the old handles before the record is overwritten; resetting it first would leak them.
    // On a new texture they are null and this does nothing.
    texture.Release(instance.m_device);
    // Clears every field left from the previous build. The descriptor passed in must therefore not
    // be the texture's own, or it would be wiped before the next line copies it; ResizeTexture
    // passes a copy.
    texture = VK_texture();
    texture.m_descriptor = descriptor;
    texture.m_is_color = !format.depth;
    texture.m_aspect = format.depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    texture.m_format = format.format;
    texture.m_image_type = VK_IMAGE_TYPE_2D;
    texture.m_view_type = view_type;
    texture.m_layer_count = layers;

    if (!CreateImage(instance, texture, {descriptor.m_width, descriptor.m_height, 1}, descriptor.m_num_levels, layers,
                     usage, flags))
        return false;
    if (upload) {
        if (!Upload(instance, texture, format, *subresources))
            return false;
    } else {
        // The layout depends on the kind of texture, and unordered access wins over renderable: a
        // target that compute shaders also write starts in the general layout.
        VkImageLayout layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        if (descriptor.m_unordered_access)
            layout = VK_IMAGE_LAYOUT_GENERAL;
        else if (descriptor.m_is_renderable)
            layout = format.depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        // Both excluded values mean that no usable layout was given; Vulkan also forbids them as
        // the target of a transition.
        if (start_layout != VK_IMAGE_LAYOUT_UNDEFINED && start_layout != VK_IMAGE_LAYOUT_PREINITIALIZED)
            layout = start_layout;
        VkCommandBuffer command_buffer = instance.BeginTemporaryCmdBuffer();
        ClearNewImage(command_buffer, texture, layout);
        instance.EndTemporaryCmdBuffer(command_buffer);
        texture.m_layout = layout;
    }
    if (!CreateViews(instance, texture))
        return false;
    // Comes last and has no result to check: a missing sampler leaves a null handle in the
    // texture, and the build still counts as done.
    CreateSamplers(instance, texture, descriptor.m_format);
    return true;
}

// An unsigned float of `mantissa_bits` mantissa bits and a 5-bit exponent (bias 15), as in the
// packed 11- and 10-bit formats.
float SmallFloatToFloat(uint32_t bits, uint32_t mantissa_bits)
{
    // There is no sign bit, so what lies above the mantissa is the exponent. With 6 mantissa bits,
    // 0x3E0 splits into exponent 15 and mantissa 32, which gives (1 + 32/64) * 2^0 = 1.5.
    const uint32_t exponent = bits >> mantissa_bits;
    const uint32_t mantissa = bits & ((1u << mantissa_bits) - 1u);
    const float fraction = static_cast<float>(mantissa) / static_cast<float>(1u << mantissa_bits);
    // An exponent of all ones marks the special values: infinity with an empty mantissa, otherwise
    // not a number.
    if (exponent == 0x1Fu)
        return mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    // Subnormal values have no implicit leading 1 and a fixed exponent of -14. A mantissa of 0
    // gives 0, and with 6 bits a mantissa of 1 gives 2^-20.
    if (exponent == 0)
        return std::ldexp(fraction, -14);
    return std::ldexp(1.0f + fraction, static_cast<int>(exponent) - 15);
}

// A B10G11R11 texel (red in the low 11 bits) as red, green, blue and alpha 1.
void UnpackB10G11R11(uint32_t packed, float* rgba)
{
    rgba[0] = SmallFloatToFloat(packed & 0x7FFu, 6);
    rgba[1] = SmallFloatToFloat((packed >> 11) & 0x7FFu, 6);
    // Blue is the short channel: the top 10 bits with a 5-bit mantissa. The shift leaves nothing
    // above them, so no mask is needed.
    rgba[2] = SmallFloatToFloat(packed >> 22, 5);
    rgba[3] = 1.0f;
}

// An IEEE 754 half-precision value as a float.
float HalfToFloat(uint16_t half)
{
    // Moves the sign from bit 15 to bit 31. It is kept in each branch below, so negative zero and
    // negative infinity survive.
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits = 0;
    if (exponent == 0x1Fu) {
        // Infinity and NaN: the float's exponent is all ones as well, and the mantissa moves up by
        // 13 bits, so a NaN keeps its payload.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // The bias changes from 15 to 127, hence 112, and the mantissa grows from 10 to 23 bits,
        // hence the shift by 13. 0x3C00 has exponent 15, which becomes 127, and the result is 1.0.
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // Subnormal: normalise into the float's range.
        uint32_t shifted_exponent = 113;
        // Shifts until the leading 1 reaches bit 10, lowering the exponent by one each time.
        // 0x0001 takes ten shifts and ends at 103, which is 2^(103 - 127) = 2^-24, the smallest
        // half.
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --shifted_exponent;
        }
        // The mask removes the leading 1, which a normal float implies rather than stores.
        bits = sign | (shifted_exponent << 23) | ((mantissa & 0x3FFu) << 13);
    } else {
        bits = sign;
    }
    float value = 0.0f;
    // Reinterprets the bits through a copy, since reading them through a float pointer would break
    // C++ aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

// Gives the Vulkan format and, in order, the bits per texel or per block, the block's edge in
// texels, and the flags for widened and depth formats. It returns false and leaves the output
// untouched for a format it does not list.
bool TextureFormat(int32_t format, VkFormat depth24_format, VK_format& vk_format)
{
    switch (format) {
    case NGL_R10_G10_B10_A2_UINT: vk_format = {VK_FORMAT_A2R10G10B10_UINT_PACK32, 32}; return true;
    case NGL_R8_UNORM: vk_format = {VK_FORMAT_R8_UNORM, 8}; return true;
    // The 24 bits describe the caller's data, while the image itself has four channels. The
    // widened flag makes SubresourceBytes and Upload count 32 bits instead.
    case NGL_R8_G8_B8_UNORM: vk_format = {VK_FORMAT_R8G8B8A8_UNORM, 24, 1, true}; return true;
    case NGL_R8_G8_B8_SRGB: vk_format = {VK_FORMAT_R8G8B8A8_SRGB, 24, 1, true}; return true;
    case NGL_R8_G8_B8_A8_UNORM: vk_format = {VK_FORMAT_R8G8B8A8_UNORM, 32}; return true;
    case NGL_R8_G8_B8_A8_SRGB: vk_format = {VK_FORMAT_R8G8B8A8_SRGB, 32}; return true;
    case NGL_R10_G10_B10_A2_UNORM: vk_format = {VK_FORMAT_A2R10G10B10_UNORM_PACK32, 32}; return true;
    case NGL_R32_FLOAT: vk_format = {VK_FORMAT_R32_SFLOAT, 32}; return true;
    case NGL_R16_FLOAT: vk_format = {VK_FORMAT_R16_SFLOAT, 16}; return true;
    case NGL_R32_G32_B32_FLOAT: vk_format = {VK_FORMAT_R32G32B32_SFLOAT, 96}; return true;
    case NGL_R32_G32_B32_A32_FLOAT: vk_format = {VK_FORMAT_R32G32B32A32_SFLOAT, 128}; return true;
    case NGL_R16_G16_FLOAT: vk_format = {VK_FORMAT_R16G16_SFLOAT, 32}; return true;
    case NGL_R16_G16_B16_FLOAT: vk_format = {VK_FORMAT_R16G16B16_SFLOAT, 48}; return true;
    case NGL_R16_G16_B16_A16_FLOAT: vk_format = {VK_FORMAT_R16G16B16A16_SFLOAT, 64}; return true;
    case NGL_R11_G11_B10_FLOAT: vk_format = {VK_FORMAT_B10G11R11_UFLOAT_PACK32, 32}; return true;
    case NGL_D16_UNORM: vk_format = {VK_FORMAT_D16_UNORM, 16, 1, false, true}; return true;
    // The caller passes the format to use for 24-bit depth, because devices differ in which one
    // they support.
    case NGL_D24_UNORM: vk_format = {depth24_format, 32, 1, false, true}; return true;
    case NGL_R9_G9_B9_E5_SHAREDEXP: vk_format = {VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, 32}; return true;
    case NGL_ETC2_RGB8: vk_format = {VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK, 64, 4}; return true;
    case NGL_ETC2_SRGB8: vk_format = {VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK, 64, 4}; return true;
    case NGL_ETC2_RGBA8: vk_format = {VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK, 128, 4}; return true;
    case NGL_ETC2_SRGB8_A8: vk_format = {VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK, 128, 4}; return true;
    case NGL_DXT1_RGB: vk_format = {VK_FORMAT_BC1_RGB_UNORM_BLOCK, 64, 4}; return true;
    case NGL_DXT1_RGBA: vk_format = {VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 64, 4}; return true;
    case NGL_DXT1_SRGB: vk_format = {VK_FORMAT_BC1_RGB_SRGB_BLOCK, 64, 4}; return true;
    case NGL_DXT1_SRGB_A: vk_format = {VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 64, 4}; return true;
    case NGL_DXT5_RGBA: vk_format = {VK_FORMAT_BC3_UNORM_BLOCK, 128, 4}; return true;
    case NGL_DXT5_SRGB_A: vk_format = {VK_FORMAT_BC3_SRGB_BLOCK, 128, 4}; return true;
    case NGL_ASTC_4x4_RGBA: vk_format = {VK_FORMAT_ASTC_4x4_UNORM_BLOCK, 128, 4}; return true;
    case NGL_ASTC_4x4_SRGB: vk_format = {VK_FORMAT_ASTC_4x4_SRGB_BLOCK, 128, 4}; return true;
    // The block edge is 6 here, so level sizes are rounded up to multiples of 6: a level 8 texels
    // wide takes 2 blocks.
    case NGL_ASTC_6x6_RGBA: vk_format = {VK_FORMAT_ASTC_6x6_UNORM_BLOCK, 128, 6}; return true;
    case NGL_ASTC_6x6_SRGB: vk_format = {VK_FORMAT_ASTC_6x6_SRGB_BLOCK, 128, 6}; return true;
    default: return false;
    }
}

// Maps a resource state to the image layout that goes with it. States not listed map to the
// general layout, which permits every kind of access, though not always the fastest.
VkImageLayout LayoutForState(int32_t state)
{
    switch (state) {
    case NGL_COLOR_ATTACHMENT:
    case NGL_COLOR_ATTACHMENT_WRITE_ONLY: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case NGL_READ_ONLY_INPUT_ATTACHMENT:
    case NGL_SHADER_RESOURCE:
    case NGL_COMPUTE_SHADER_RESOURCE: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case NGL_DEPTH_ATTACHMENT: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case NGL_READ_ONLY_DEPTH_ATTACHMENT:
    case NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    default: return VK_IMAGE_LAYOUT_GENERAL;
    }
}

// Destroys views before the image and the image before its memory, as each depends on the next.
// Null handles are ignored, so a partly built texture can be released too. The device must be done
// with the image; BuildTexture waits for idle first. The samplers stay, because the instance
// shares them.
void VK_texture::Release(VkDevice device)
{
    for (VkImageView view : m_subresource_views)
        vkDestroyImageView(device, view, nullptr);
    for (VkImageView view : m_level_views)
        vkDestroyImageView(device, view, nullptr);
    vkDestroyImageView(device, m_view, nullptr);
    vkDestroyImage(device, m_image, nullptr);
    vkFreeMemory(device, m_memory, nullptr);
    // Clearing the handles makes a second Release harmless.
    m_subresource_views.clear();
    m_level_views.clear();
    m_view = VK_NULL_HANDLE;
    m_image = VK_NULL_HANDLE;
    m_memory = VK_NULL_HANDLE;
}

// Creates a texture, or rebuilds the one the id already names. The descriptor may come back
// changed, with its level count cut to what the size allows.
bool GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* subresources)
{
    VK_instance* instance = Instance();
    // Without data and without unordered access, nothing could ever fill a texture that is not a
    // render target, so that combination is refused, as is data for a render target.
    const bool accepted = descriptor.m_is_renderable ? !subresources : (subresources || descriptor.m_unordered_access);
    if (!instance || !instance->m_device || !accepted) {
        NGL_log_callback("!!!error: GenTexture: %s: a render target takes no data; any other texture needs data or "
                         "unordered access.", descriptor.m_name.c_str());
        id = NGL_REFUSED_ID;
        return false;
    }
    // Generate receives the id by reference, so the number the jobs know is copied before the
    // call.
    const uint32_t rebuilt_id = id;
    bool released = false;
    const bool built = instance->m_textures.Generate(
        id, [&](VK_texture& texture) { return BuildTexture(*instance, texture, descriptor, subresources, released); });
    // Framebuffers on the old views are gone with them.
    if (released)
        RebuildJobsUsing(rebuilt_id);
    return built;
}

// Gives the listed render targets and unordered-access textures a new width, height and depth,
// read from three integers at size. Ids that cannot be resized are passed over, so true means the
// size was acceptable, not that every texture took it.
bool ResizeTexture(uint32_t count, const uint32_t* ids, const int32_t* size)
{
    VK_instance* instance = Instance();
    if (!instance || !instance->m_device || !ids || !size)
        return false;
    const int32_t max_size = instance->Integer(NGL_MAX_TEXTURE_SIZE);
    // Checked once for the whole list, before any texture is touched, so an illegal size changes
    // nothing.
    if (size[0] <= 0 || size[1] <= 0 || size[0] > max_size || size[1] > max_size) {
        NGL_log_callback("VULKAN - ResizeTexture: Illegal size: %dx%d. Max supported is: %d!\n", size[0], size[1],
                         max_size);
        return false;
    }
    std::vector<uint32_t> rebuilt;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = ids[i];
        // Id 0 stands for the swap chain in GetTextureContent, so it is rejected here along with
        // unknown ids.
        VK_texture* texture = id == 0 ? nullptr : instance->m_textures.Find(id);
        if (!texture) {
            NGL_log_callback("VULKAN - ResizeTexture: Illegal texture id: %d!\n", id);
            continue;
        }
        // As on OpenGL, only 2D textures take the new size.
        if (texture->m_descriptor.m_type != NGL_TEXTURE_2D)
            continue;
        // A sampled texture holds its data, which a new size would lose.
        if (!texture->m_descriptor.m_is_renderable && !texture->m_descriptor.m_unordered_access) {
            NGL_log_callback("VULKAN - ResizeTexture: Can not resize texture: %d!\n", id);
            continue;
        }
        // A copy, because BuildTexture resets the texture's own descriptor along the way and
        // clamps the level count in the one it is given.
        NGL_texture_descriptor resized = texture->m_descriptor;
        resized.m_width = static_cast<uint32_t>(size[0]);
        resized.m_height = static_cast<uint32_t>(size[1]);
        resized.m_depth = size[2];
        // A texture that has the size already keeps its image, its content and its jobs.
        if (resized.m_width == texture->m_descriptor.m_width && resized.m_height == texture->m_descriptor.m_height) {
            texture->m_descriptor.m_depth = resized.m_depth;
            continue;
        }
        // The image the callers' barriers know: the new one starts where the old one was left.
        const VkImageLayout layout = texture->m_layout;
        bool released = false;
        // No data is passed, so the new image starts as zeros and the old contents are gone. The
        // level count can only shrink: 256 x 256 with 9 levels resized to 64 x 64 keeps 7, and
        // growing back does not restore the other two.
        if (!BuildTexture(*instance, *texture, resized, nullptr, released, layout)) {
            NGL_log_callback("VULKAN - ResizeTexture: Can not resize texture: %d!\n", id);
            continue;
        }
        rebuilt.push_back(id);
    }
    // Once every texture has its new size, so that a job on several of them is rebuilt on sizes
    // that match.
    for (uint32_t id : rebuilt)
        RebuildJobsUsing(id);
    return true;
}

// Rounds the width down to a multiple of 8 and derives the height from the original ratio,
// truncated: 1366 x 768 gives 1360 x 764. A width below 8 gives 0 x 0. The height must not be 0,
// as the ratio divides by it.
void CroppedSize(uint32_t width, uint32_t height, uint32_t& cropped_width, uint32_t& cropped_height)
{
    cropped_width = width / 8 * 8;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    cropped_height = static_cast<uint32_t>(static_cast<float>(cropped_width) / aspect);
}

// Copies one level of one layer, or the current swap chain image for id 0, through a staging
// buffer into data. The calling thread does the conversion and the vertical flip. A refused
// request returns false with both sizes at 0.
bool GetTextureContent(uint32_t id, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                       NGL_resource_state state, uint32_t* width_out, uint32_t* height_out, std::vector<uint8_t>* data)
{
    const char* func = "VULKAN::GetTextureContent";
    if (width_out)
        *width_out = 0;
    if (height_out)
        *height_out = 0;
    VK_instance* instance = Instance();
    // Id 0 is looked up like any other, so the table has to hold an entry for it even though its
    // image is taken from the swap chain below.
    VK_texture* texture = instance && instance->m_device ? instance->m_textures.Find(id) : nullptr;
    if (!texture || !width_out || !height_out || !data) {
        NGL_log_callback("!!!error: GetTextureContent: texture id %u names no texture.", id);
        return false;
    }

    VkImage image = VK_NULL_HANDLE;
    // Used for id 0, whose image is taken to be in the present layout; the state argument counts
    // only for real textures.
    VkImageLayout layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    VkFormat source_format = VK_FORMAT_UNDEFINED;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t image_layer = layer;
    if (id == 0) {
        if (!instance->m_context_descriptor.m_system_color_buffer_readable) {
            NGL_log_callback("GetTextureContent(): System attachment is not a transfer source");
            return false;
        }
        if (instance->m_swapchain_images.empty()) {
            NGL_log_callback("GetTextureContent(): there is no swap chain to read");
            return false;
        }
        // The image index is not the back buffer number: the swap chain hands out images in its
        // own order, so the current back buffer's record is asked which one it holds.
        image = instance->m_swapchain_images[instance->m_backbuffers[instance->m_current_backbuffer].m_image_index];
        source_format = instance->m_color_format;
        width = instance->m_swapchain_extent.width;
        height = instance->m_swapchain_extent.height;
        // The swap chain image has one level and one layer here, so whatever the caller asked for
        // is replaced.
        level = 0;
        image_layer = 0;
    } else {
        const NGL_texture_descriptor& descriptor = texture->m_descriptor;
        if (!descriptor.m_readable) {
            NGL_log_callback("GetTextureContent(): Texture is not a transfer source");
            return false;
        }
        // A cube's faces are layers of the image: six per cube.
        if (descriptor.m_type == NGL_TEXTURE_CUBE)
            image_layer = layer * 6 + face;
        if (level >= descriptor.m_num_levels || image_layer >= texture->m_layer_count) {
            NGL_log_callback("!!!error: GetTextureContent: %s has no level %u, layer %u, face %u.",
                             descriptor.m_name.c_str(), level, layer, face);
            return false;
        }
        image = texture->m_image;
        // The caller's state becomes the old layout of the first barrier, so it must name the
        // state the image is really in; with a wrong one the contents may be lost.
        layout = LayoutForState(state);
        source_format = texture->m_format;
        width = LevelSize(descriptor.m_width, level);
        height = LevelSize(descriptor.m_height, level);
    }
    // Float textures are read whole as four 32-bit floats per texel, asked for in their own format
    // or as NGL_R32_G32_B32_A32_FLOAT (three-channel ones get alpha 1).
    NGL_format own = NGL_R8_G8_B8_A8_UNORM;
    uint32_t texel_bytes = 4;
    switch (source_format) {
    case VK_FORMAT_R16G16B16A16_SFLOAT: own = NGL_R16_G16_B16_A16_FLOAT; texel_bytes = 8; break;
    case VK_FORMAT_R32G32B32A32_SFLOAT: own = NGL_R32_G32_B32_A32_FLOAT; texel_bytes = 16; break;
    // A packed texel has 4 bytes like the 8-bit formats, so only the format changes here, not the
    // texel size.
    case VK_FORMAT_B10G11R11_UFLOAT_PACK32: own = NGL_R11_G11_B10_FLOAT; break;
    default: break;
    }
    // Source formats outside the switch keep the 8-bit value of own and count as non-float; the
    // next branch then refuses all but the two plain 8-bit layouts, sRGB ones included.
    const bool float_source = own != NGL_R8_G8_B8_A8_UNORM;
    if (float_source) {
        if (format != own && format != NGL_R32_G32_B32_A32_FLOAT) {
            NGL_log_callback("GetTextureContent(): a float texture is read as floats");
            return false;
        }
    } else if (source_format != VK_FORMAT_R8G8B8A8_UNORM && source_format != VK_FORMAT_B8G8R8A8_UNORM) {
        NGL_log_callback("staging_texture.m_format != VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM");
        return false;
    } else if (format != NGL_R8_G8_B8_A8_UNORM) {
        NGL_log_callback("format != NGL_R8_G8_B8_A8_UNORM");
        return false;
    }

    VK_staging_buffer staging;
    // The copy has no row padding, so the rows below are found by width * texel_bytes alone. The
    // product is formed in 64 bits.
    const VkDeviceSize size = static_cast<VkDeviceSize>(width) * height * texel_bytes;
    if (!CreateStagingBuffer(*instance, staging, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT))
        return false;
    VkCommandBuffer command_buffer = instance->BeginTemporaryCmdBuffer();
    // Moves just the subresource that is read; the other levels and layers keep their layouts.
    instance->TransitionImageLayout(command_buffer, image, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                    VK_IMAGE_ASPECT_COLOR_BIT, level, 1, image_layer, 1);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, image_layer, 1};
    copy.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(command_buffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, staging.m_buffer, 1, &copy);
    // Puts the image back into the layout it came from, so that callers and the stored layout stay
    // right after a read.
    instance->TransitionImageLayout(command_buffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, layout,
                                    VK_IMAGE_ASPECT_COLOR_BIT, level, 1, image_layer, 1);
    // The buffer is mapped and read next, so the copy has to be complete when this call returns.
    instance->EndTemporaryCmdBuffer(command_buffer);

    void* mapped = nullptr;
    if (!VK_CHECK(vkMapMemory(instance->m_device, staging.m_memory, 0, VK_WHOLE_SIZE, 0, &mapped), func) || !mapped) {
        DestroyStagingBuffer(*instance, staging);
        return true;
    }
    const VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, staging.m_memory, 0, VK_WHOLE_SIZE};
    // Makes the device's writes visible to the CPU when the memory is not host-coherent. It must
    // come after the copy and before the first read.
    VK_CHECK(vkInvalidateMappedMemoryRanges(instance->m_device, 1, &range), func);

    // Rows bottom-up: row r is row height - 1 - r of the image.
    if (float_source) {
        const auto* pixels = static_cast<const uint8_t*>(mapped);
        // Four floats per texel whatever the source holds, so a half-float texture doubles in size
        // and a packed one grows fourfold.
        data->resize(static_cast<size_t>(width) * height * 16);
        auto* out = reinterpret_cast<float*>(data->data());
        for (uint32_t row = 0; row < height; ++row) {
            const uint8_t* source = pixels + static_cast<size_t>(height - 1 - row) * width * texel_bytes;
            float* destination = out + static_cast<size_t>(row) * width * 4;
            if (own == NGL_R32_G32_B32_A32_FLOAT) {
                std::memcpy(destination, source, static_cast<size_t>(width) * 16);
            } else if (own == NGL_R16_G16_B16_A16_FLOAT) {
                // Runs over channels, not texels: each half takes 2 bytes of source and fills one
                // float.
                for (uint32_t i = 0; i < width * 4; ++i) {
                    uint16_t half = 0;
                    std::memcpy(&half, source + i * 2, 2);
                    destination[i] = HalfToFloat(half);
                }
            } else {
                for (uint32_t x = 0; x < width; ++x) {
                    uint32_t packed = 0;
                    // Copied out of the byte buffer rather than read through a cast pointer, as
                    // the half values are too.
                    std::memcpy(&packed, source + x * 4, 4);
                    UnpackB10G11R11(packed, destination + x * 4);
                }
            }
        }
        vkUnmapMemory(instance->m_device, staging.m_memory);
        DestroyStagingBuffer(*instance, staging);
        *width_out = width;
        *height_out = height;
        return true;
    }

    // An 8-bit read-back keeps a width that is a multiple of 8 and the height of the same aspect
    // ratio (other back ends keep the full size).
    uint32_t cropped_width = 0;
    uint32_t cropped_height = 0;
    // From here two widths are in play: the staging rows have the full width, the output rows the
    // cropped one.
    CroppedSize(width, height, cropped_width, cropped_height);
    const bool bgra = source_format == VK_FORMAT_B8G8R8A8_UNORM;
    const auto* pixels = static_cast<const uint8_t*>(mapped);
    data->resize(static_cast<size_t>(cropped_width) * cropped_height * 4);
    for (uint32_t row = 0; row < cropped_height; ++row) {
        // The crop keeps the left columns and the top rows of the image, and the flip is made
        // within those rows. At width 1366 a source row is 5464 bytes long and an output row 5440,
        // so the two strides must not be mixed.
        const uint8_t* source = pixels + static_cast<size_t>(cropped_height - 1 - row) * width * 4;
        uint8_t* destination = data->data() + static_cast<size_t>(row) * cropped_width * 4;
        std::memcpy(destination, source, static_cast<size_t>(cropped_width) * 4);
        // Red and blue trade places in blue-first images, so the caller gets red, green, blue,
        // alpha whatever the swap chain uses.
        if (bgra) {
            for (uint32_t x = 0; x < cropped_width; ++x)
                std::swap(destination[x * 4], destination[x * 4 + 2]);
        }
    }
    vkUnmapMemory(instance->m_device, staging.m_memory);
    DestroyStagingBuffer(*instance, staging);
    *width_out = cropped_width;
    *height_out = cropped_height;
    return true;
}

}  // namespace VULKAN
