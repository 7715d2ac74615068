// Textures on lavapipe: uploads read back byte for byte, render and depth targets, views, the
// sampler cache, the cropped read-back and the refusals.
//
// lavapipe: BC formats are supported, ETC2 and ASTC are not (textureCompressionETC2 and
// textureCompressionASTC_LDR are off); X8_D24_UNORM_PACK32 is the 24-bit depth format.
#include <algorithm>

#include "vk_fixture.h"
#include "vk_readback.h"

namespace {

using VulkanTextureTest = VulkanBackendTest;
using Blocks = std::vector<std::vector<uint8_t>>;

// The common start of most descriptors here: readable, so that its texels can be copied back, with
// the fields not set here at their defaults. Tests change the copy they receive.
NGL_texture_descriptor Texture(const char* name, NGL_format format, uint32_t width, uint32_t height)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_format = format;
    descriptor.m_width = width;
    descriptor.m_height = height;
    descriptor.m_readable = true;
    return descriptor;
}

// Byte i is i * 13 + seed modulo 256, so seed 40 gives 40, 53, 66 and so on. As 13 is odd, the
// values repeat only after 256 bytes, which makes a shifted or swapped row show up.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

// For each format this checks three things: which Vulkan format was picked, in which layout the
// texture waits, and that the copies up and down keep the bytes.
TEST_F(VulkanTextureTest, UploadsReadBackByteForByte)
{
    struct Case
    {
        NGL_format format;
        // The data is tightly packed, so the block size is width * height * this; a 13 x 7 texture
        // of one byte per pixel takes 91 bytes.
        uint32_t bytes_per_pixel;
        // Vulkan names packed formats from the highest bits down, so R11_G11_B10 is stored as
        // B10G11R11 without any change to the bits.
        VkFormat stored;
    };
    // Float patterns are taken as raw bytes: the copies never convert them.
    const Case cases[] = {
        {NGL_R8_G8_B8_A8_UNORM, 4, VK_FORMAT_R8G8B8A8_UNORM},
        {NGL_R8_G8_B8_A8_SRGB, 4, VK_FORMAT_R8G8B8A8_SRGB},
        {NGL_R8_UNORM, 1, VK_FORMAT_R8_UNORM},
        {NGL_R32_FLOAT, 4, VK_FORMAT_R32_SFLOAT},
        {NGL_R16_FLOAT, 2, VK_FORMAT_R16_SFLOAT},
        {NGL_R16_G16_FLOAT, 4, VK_FORMAT_R16G16_SFLOAT},
        {NGL_R16_G16_B16_A16_FLOAT, 8, VK_FORMAT_R16G16B16A16_SFLOAT},
        {NGL_R32_G32_B32_A32_FLOAT, 16, VK_FORMAT_R32G32B32A32_SFLOAT},
        {NGL_R11_G11_B10_FLOAT, 4, VK_FORMAT_B10G11R11_UFLOAT_PACK32},
        {NGL_R9_G9_B9_E5_SHAREDEXP, 4, VK_FORMAT_E5B9G9R9_UFLOAT_PACK32},
        {NGL_R10_G10_B10_A2_UNORM, 4, VK_FORMAT_A2R10G10B10_UNORM_PACK32},
    };
    for (const Case& test : cases) {
        // An odd width, so that rows are not a multiple of four bytes for the narrow formats.
        NGL_texture_descriptor descriptor = Texture("round trip", test.format, 13, 7);
        // The format's number seeds the pattern, so consecutive cases upload different bytes.
        Blocks blocks = {Pattern(13 * 7 * test.bytes_per_pixel, static_cast<uint8_t>(test.format))};
        uint32_t id = 0;
        ASSERT_TRUE(::GenTexture(id, descriptor, &blocks)) << test.format;
        const VULKAN::VK_texture& texture = *Instance().m_textures.Find(id);
        EXPECT_EQ(texture.m_format, test.stored) << test.format;
        // After an upload the texture must already be in the layout that shaders sample from.
        EXPECT_EQ(texture.m_layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) << test.format;
        EXPECT_EQ(ReadSubresource(id, 0, 0), blocks[0]) << test.format;
    }
}

// Three-byte pixels are stored with four, so the read-back is longer than the upload: 16 pixels go
// in as 48 bytes and come out as 64.
TEST_F(VulkanTextureTest, RgbIsWidenedWithOpaqueAlpha)
{
    for (NGL_format format : {NGL_R8_G8_B8_UNORM, NGL_R8_G8_B8_SRGB}) {
        NGL_texture_descriptor descriptor = Texture("rgb", format, 8, 2);
        Blocks blocks = {Pattern(8 * 2 * 3, 40)};
        uint32_t id = 0;
        ASSERT_TRUE(::GenTexture(id, descriptor, &blocks));
        std::vector<uint8_t> expected;
        for (size_t pixel = 0; pixel < 16; ++pixel) {
            // Copies the three colour bytes of a pixel; the line after it adds the alpha of 255.
            expected.insert(expected.end(), blocks[0].begin() + pixel * 3, blocks[0].begin() + pixel * 3 + 3);
            expected.push_back(255);
        }
        EXPECT_EQ(ReadSubresource(id, 0, 0), expected) << format;
        // The table's read-back takes only the two UNORM formats named in its refusal text, so the
        // sRGB texture is checked through ReadSubresource alone.
        if (format == NGL_R8_G8_B8_UNORM) {
            // The table's read-back: rows bottom-up.
            uint32_t width = 0;
            uint32_t height = 0;
            std::vector<uint8_t> pixels;
            ASSERT_TRUE(::GetTextureContent(id, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &pixels));
            EXPECT_EQ(width, 8u);
            EXPECT_EQ(height, 2u);
            // A row is 8 * 4 = 32 bytes. The first row returned must be the second row of the
            // image, and the other way round.
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 32, expected.begin() + 32));
            EXPECT_TRUE(std::equal(pixels.begin() + 32, pixels.end(), expected.begin()));
        }
    }
}

TEST_F(VulkanTextureTest, MipChainCubeFacesAndArrayLayers)
{
    NGL_texture_descriptor chain = Texture("chain", NGL_R8_G8_B8_A8_UNORM, 16, 8);
    chain.m_num_levels = 9;  // more than 16 x 8 has: lowered to 5
    Blocks levels;
    // The levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1. In the last one 8 >> 4 is 0, and max
    // keeps the side at one pixel.
    for (uint32_t level = 0; level < 5; ++level)
        levels.push_back(Pattern(static_cast<size_t>(std::max(1u, 16u >> level)) * std::max(1u, 8u >> level) * 4,
                                 static_cast<uint8_t>(level * 50)));
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, chain, &levels));
    // GenTexture takes the descriptor by reference and writes the lowered count back into it.
    EXPECT_EQ(chain.m_num_levels, 5u);
    for (uint32_t level = 0; level < 5; ++level)
        EXPECT_EQ(ReadSubresource(id, level, 0), levels[level]) << "level " << level;
    // One view for each level that really exists, not for the nine asked for.
    EXPECT_EQ(Instance().m_textures.Find(id)->m_level_views.size(), 5u);

    NGL_texture_descriptor cube = Texture("cube", NGL_R8_G8_B8_A8_UNORM, 8, 8);
    cube.m_type = NGL_TEXTURE_CUBE;
    Blocks faces;
    // Each face has one value throughout, 1, 41, 81 and so on to 201. A face turned upside down
    // looks the same, so the bottom-up read-back can be compared with the upload directly.
    for (uint8_t face = 0; face < 6; ++face)
        faces.push_back(std::vector<uint8_t>(8 * 8 * 4, static_cast<uint8_t>(face * 40 + 1)));
    // Zero asks for a new texture. Keeping the old id would rebuild the one it names.
    id = 0;
    ASSERT_TRUE(::GenTexture(id, cube, &faces));
    EXPECT_EQ(Instance().m_textures.Find(id)->m_view_type, VK_IMAGE_VIEW_TYPE_CUBE);
    for (uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(ReadSubresource(id, 0, face), faces[face]) << "face " << face;
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> pixels;
        // The third argument is the layer and the fourth the face. A width of 8 is already a
        // multiple of 8, so nothing is cropped.
        ASSERT_TRUE(::GetTextureContent(id, 0, 0, face, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &pixels));
        EXPECT_EQ(pixels, faces[face]) << "face " << face << " through GetTextureContent";
    }

    NGL_texture_descriptor array = Texture("array", NGL_R16_FLOAT, 4, 4);
    array.m_type = NGL_TEXTURE_2D_ARRAY;
    array.m_num_array = 3;
    array.m_num_levels = 2;
    Blocks layers;  // level by level, layer by layer
    // Blocks 0 to 2 are the layers of level 0 with 4 * 4 * 2 = 32 bytes each; blocks 3 to 5 are
    // those of level 1 with 2 * 2 * 2 = 8 bytes.
    for (uint8_t block = 0; block < 6; ++block)
        layers.push_back(Pattern(block < 3 ? 4 * 4 * 2 : 2 * 2 * 2, static_cast<uint8_t>(block * 30)));
    id = 0;
    ASSERT_TRUE(::GenTexture(id, array, &layers));
    for (uint32_t level = 0; level < 2; ++level) {
        for (uint32_t layer = 0; layer < 3; ++layer)
            EXPECT_EQ(ReadSubresource(id, level, layer), layers[level * 3 + layer]) << level << " " << layer;
    }
}

// Data that falls short does not refuse the texture: the upload succeeds, and what was not given
// reads as zero.
TEST_F(VulkanTextureTest, MissingAndShortBlocksBecomeZeros)
{
    NGL_texture_descriptor descriptor = Texture("partial", NGL_R8_G8_B8_A8_UNORM, 4, 4);
    descriptor.m_num_levels = 3;
    Blocks blocks = {std::vector<uint8_t>(10, 7), {}};  // level 0 short, level 1 empty, level 2 missing
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, &blocks));
    // Level 0 needs 4 * 4 * 4 = 64 bytes. The ten given ones come first and the other 54 are zero.
    // Levels 1 and 2 need 16 and 4 bytes.
    std::vector<uint8_t> level0(64, 0);
    std::fill(level0.begin(), level0.begin() + 10, 7);
    EXPECT_EQ(ReadSubresource(id, 0, 0), level0);
    EXPECT_EQ(ReadSubresource(id, 1, 0), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(ReadSubresource(id, 2, 0), std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(Logged("!!!error: GenTexture: partial: level 0 layer 0 holds 10 of 64 bytes; the rest is zero."));
}

// The blocks are checked twice: their bytes must come back unchanged, and the device must decode
// them to the right colours in the right places. The second check finds blocks stored in a wrong
// order even if the read-back mirrors the mistake.
TEST_F(VulkanTextureTest, CompressedBlocks)
{
    // BC1 blocks of one colour each: both end points equal, every index 0.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint8_t> bc1;
    for (uint16_t colour : colours) {
        // BC1 end points are 5:6:5 colours with the low byte first, so 0xF800, pure red, is stored
        // as 00 F8. The last four bytes are the indices, and index 0 picks the first end point.
        const uint8_t block[8] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                  static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0};
        bc1.insert(bc1.end(), block, block + 8);
    }
    // 8 x 8 pixels are two by two blocks of 8 bytes, which are the 32 bytes built above.
    NGL_texture_descriptor descriptor = Texture("bc1", NGL_DXT1_RGBA, 8, 8);
    Blocks blocks = {bc1};
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, &blocks));
    EXPECT_EQ(ReadSubresource(id, 0, 0), bc1);

    // Decoded by the device: a nearest blit into an RGBA8 texture gives each block's colour.
    const VkFormatProperties& features = Instance().m_format_properties[VK_FORMAT_BC1_RGBA_UNORM_BLOCK];
    // Vulkan allows a blit only from a format with this feature, so the test stops here before it
    // would record an invalid command.
    ASSERT_TRUE(features.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_SRC_BIT) << "lavapipe blits from BC1";
    NGL_texture_descriptor decoded_descriptor = Texture("decoded", NGL_R8_G8_B8_A8_UNORM, 8, 8);
    // The blit overwrites these zeros. They are given because a texture that is neither a target
    // nor open to unordered access is refused without data.
    Blocks zeros = {std::vector<uint8_t>(8 * 8 * 4, 0)};
    uint32_t decoded = 0;
    ASSERT_TRUE(::GenTexture(decoded, decoded_descriptor, &zeros));
    VULKAN::VK_instance& instance = Instance();
    const VkImage source = instance.m_textures.Find(id)->m_image;
    const VkImage destination = instance.m_textures.Find(decoded)->m_image;
    VkCommandBuffer command_buffer = instance.BeginTemporaryCmdBuffer();
    // GenTexture left both images in the shader-read layout, and the blit needs them in the
    // transfer layouts named in its call.
    instance.TransitionImageLayout(command_buffer, source, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1);
    instance.TransitionImageLayout(command_buffer, destination, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // The first corner stays at zero from the initialiser, so the box is the whole image. Source
    // and destination are the same size, so each texel maps to one texel and nothing is blended.
    blit.srcOffsets[1] = {8, 8, 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[1] = {8, 8, 1};
    vkCmdBlitImage(command_buffer, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
    // Both images go back to the layout they had before the blit, so the next user of the textures
    // finds them as GenTexture left them.
    instance.TransitionImageLayout(command_buffer, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1);
    instance.TransitionImageLayout(command_buffer, destination, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1);
    instance.EndTemporaryCmdBuffer(command_buffer);
    const std::vector<uint8_t> pixels = ReadSubresource(decoded, 0, 0);
    const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t* pixel = &pixels[(y * 8 + x) * 4];
            // Pixel (5, 2) lies in block (2 / 4) * 2 + 5 / 4 = 1, which is green.
            const uint8_t* colour = expected[(y / 4) * 2 + x / 4];
            ASSERT_TRUE(std::equal(pixel, pixel + 4, colour)) << x << ", " << y;
        }
    }
}

TEST_F(VulkanTextureTest, Astc6x6UploadsSeventeenRowsOfSeventeenBlocks)
{
    // A 6 x 6 block format of 100 x 100: 17 rows of 17 blocks of 16 bytes.
    if (!Instance().m_features.textureCompressionASTC_LDR)
        GTEST_SKIP() << "ASTC 6x6: the device does not support ASTC LDR (lavapipe does not)";
    NGL_texture_descriptor astc = Texture("astc", NGL_ASTC_6x6_RGBA, 100, 100);
    // 100 / 6 rounds up to 17, as 16 blocks cover only 96 pixels. Rounding down would lose the
    // last row and column of blocks; the full size is 17 * 17 * 16 = 4624 bytes.
    Blocks astc_blocks = {Pattern(17 * 17 * 16, 3)};
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, astc, &astc_blocks));
    EXPECT_EQ(ReadSubresource(id, 0, 0), astc_blocks[0]);
}

// Clears the render target's first subresource view through a render pass of its own.
void ClearTarget(uint32_t id, const VkClearColorValue& colour)
{
    // A free function outside the fixture, so it goes to the global instance. The id must name a
    // renderable colour texture: others have no subresource view to attach.
    VULKAN::VK_instance& instance = *VULKAN::Instance();
    const VULKAN::VK_texture& texture = *instance.m_textures.Find(id);
    VkAttachmentDescription attachment{};
    attachment.format = texture.m_format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    // The clear is done by this load operation and kept by the store operation; no draw is needed.
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // The pass begins and ends in the layout in which GenTexture leaves a colour target, so the
    // layout recorded for the texture stays true.
    attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    const VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    VkRenderPassCreateInfo pass_info{};
    pass_info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    pass_info.attachmentCount = 1;
    pass_info.pAttachments = &attachment;
    pass_info.subpassCount = 1;
    pass_info.pSubpasses = &subpass;
    VkRenderPass pass = VK_NULL_HANDLE;
    // A failed assertion returns from this helper only, not from the test that called it.
    ASSERT_EQ(vkCreateRenderPass(instance.m_device, &pass_info, nullptr, &pass), VK_SUCCESS);
    VkFramebufferCreateInfo framebuffer_info{};
    framebuffer_info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    framebuffer_info.renderPass = pass;
    framebuffer_info.attachmentCount = 1;
    // The first view is a single level of a single layer, which agrees with the one layer and the
    // full size given below.
    framebuffer_info.pAttachments = &texture.m_subresource_views[0];
    framebuffer_info.width = texture.m_descriptor.m_width;
    framebuffer_info.height = texture.m_descriptor.m_height;
    framebuffer_info.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateFramebuffer(instance.m_device, &framebuffer_info, nullptr, &framebuffer), VK_SUCCESS);
    VkClearValue clear{};
    clear.color = colour;
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = pass;
    begin.framebuffer = framebuffer;
    begin.renderArea.extent = {texture.m_descriptor.m_width, texture.m_descriptor.m_height};
    begin.clearValueCount = 1;
    begin.pClearValues = &clear;
    VkCommandBuffer command_buffer = instance.BeginTemporaryCmdBuffer();
    // Nothing is recorded between begin and end: beginning the pass clears the area and ending it
    // stores the result.
    vkCmdBeginRenderPass(command_buffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdEndRenderPass(command_buffer);
    instance.EndTemporaryCmdBuffer(command_buffer);
    // Vulkan requires that work using these objects has finished before they are destroyed, so
    // this must stay behind EndTemporaryCmdBuffer.
    vkDestroyFramebuffer(instance.m_device, framebuffer, nullptr);
    vkDestroyRenderPass(instance.m_device, pass, nullptr);
}

// The table's read-back returns a smaller image when the width is no multiple of 8, and the height
// shrinks with it to keep the aspect ratio.
TEST_F(VulkanTextureTest, RenderTargetReadBackIsCropped)
{
    NGL_texture_descriptor descriptor = Texture("target", NGL_R8_G8_B8_A8_UNORM, 100, 60);
    descriptor.m_is_renderable = true;
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
    const VULKAN::VK_texture& texture = *Instance().m_textures.Find(id);
    EXPECT_EQ(texture.m_layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(texture.m_subresource_views.size(), 1u);
    // A target takes no data, so the clear is what gives it a known colour. 1, 0, 1, 1 reads back
    // as 255, 0, 255, 255.
    ClearTarget(id, {{1.0f, 0.0f, 1.0f, 1.0f}});

    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(::GetTextureContent(id, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    EXPECT_EQ(width, 96u);  // 100 rounded down to a multiple of 8
    EXPECT_EQ(height, 57u);  // 96 / (100 / 60), truncated
    ASSERT_EQ(pixels.size(), 96u * 57u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4)), (std::vector<uint8_t>{255, 0, 255, 255}));
}

// A real screen size whose width is no multiple of 8. The pixels carry their own position, so the
// test can tell which part of the image was kept.
TEST_F(VulkanTextureTest, ReadBackOf1366By768KeepsRowsBottomUp)
{
    NGL_texture_descriptor descriptor = Texture("wide", NGL_R8_G8_B8_A8_UNORM, 1366, 768);
    std::vector<uint8_t> image(1366u * 768u * 4u);
    for (uint32_t row = 0; row < 768; ++row) {
        for (uint32_t x = 0; x < 1366; ++x) {
            uint8_t* pixel = &image[(static_cast<size_t>(row) * 1366 + x) * 4];
            // Row and column are stored as low byte and high byte. Row 700 and column 1000 become
            // 188, 2, 232, 3, since 700 = 2 * 256 + 188 and 1000 = 3 * 256 + 232.
            pixel[0] = static_cast<uint8_t>(row);
            pixel[1] = static_cast<uint8_t>(row >> 8);
            pixel[2] = static_cast<uint8_t>(x);
            pixel[3] = static_cast<uint8_t>(x >> 8);
        }
    }
    Blocks blocks = {image};
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, &blocks));
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(::GetTextureContent(id, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &pixels));
    // 1366 is rounded down to 1360, and 1360 / (1366 / 768) is 764.6, which is cut to 764.
    ASSERT_EQ(width, 1360u);
    ASSERT_EQ(height, 764u);
    ASSERT_EQ(pixels.size(), 1360u * 764u * 4u);
    // The first and last rows and columns show the limits of the crop. Row 1 would already be off
    // if the rows were still 1366 pixels apart, and column 255 is the last one with a high byte of
    // zero.
    for (uint32_t row : {0u, 1u, 400u, 763u}) {
        // Row 0 of the result is row 763 of the image and row 763 is row 0, so the crop drops the
        // last four rows of the upload and not the first four.
        const uint32_t source_row = 763 - row;
        for (uint32_t x : {0u, 255u, 1359u}) {
            const uint8_t* pixel = &pixels[(static_cast<size_t>(row) * 1360 + x) * 4];
            // The shift binds tighter than the or, so this puts the two bytes together again. The
            // bytes are promoted to int, hence the cast on the other side.
            EXPECT_EQ(pixel[0] | pixel[1] << 8, static_cast<int>(source_row)) << row << " " << x;
            EXPECT_EQ(pixel[2] | pixel[3] << 8, static_cast<int>(x)) << row << " " << x;
        }
    }
}

TEST_F(VulkanTextureTest, SwapChainReadBack)
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    // Id 0 names the swap chain, which can be read back like a colour target.
    ASSERT_TRUE(::GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    EXPECT_EQ(width, static_cast<uint32_t>(kWindowWidth));  // already a multiple of 8
    EXPECT_EQ(height, static_cast<uint32_t>(kWindowHeight));
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight * 4);
}

// Walks through the kinds of texture and checks what each gets: its layout, its samplers and the
// number of views for attaching it.
TEST_F(VulkanTextureTest, TargetsViewsAndLayouts)
{
    NGL_texture_descriptor depth = Texture("depth", NGL_D24_UNORM, 32, 32);
    depth.m_is_renderable = true;
    depth.m_readable = false;
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, depth, nullptr));
    const VULKAN::VK_texture& depth_texture = *Instance().m_textures.Find(id);
    EXPECT_EQ(depth_texture.m_format, VK_FORMAT_X8_D24_UNORM_PACK32);
    EXPECT_FALSE(depth_texture.m_is_color);
    EXPECT_EQ(depth_texture.m_aspect, static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_EQ(depth_texture.m_layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    // A depth texture has a second sampler for comparing, apart from the plain one, so a shader
    // can use it either way.
    EXPECT_NE(depth_texture.m_compare_sampler, VK_NULL_HANDLE);
    EXPECT_NE(depth_texture.m_compare_sampler, depth_texture.m_sampler);

    // A depth texture that is no target takes no data and has no attachment usage: it waits
    // in the shader-read layout.
    NGL_texture_descriptor sampled_depth = Texture("sampled depth", NGL_D16_UNORM, 8, 8);
    // Data has to be passed because this is no target; without it the texture would be refused.
    Blocks depth_data = {std::vector<uint8_t>(8 * 8 * 2, 0)};
    id = 0;
    ASSERT_TRUE(::GenTexture(id, sampled_depth, &depth_data));
    EXPECT_EQ(Instance().m_textures.Find(id)->m_layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_NE(Instance().m_textures.Find(id)->m_compare_sampler, VK_NULL_HANDLE);

    NGL_texture_descriptor cube = Texture("cube target", NGL_R16_G16_B16_A16_FLOAT, 16, 16);
    cube.m_type = NGL_TEXTURE_CUBE;
    cube.m_is_renderable = true;
    cube.m_num_levels = 2;
    id = 0;
    ASSERT_TRUE(::GenTexture(id, cube, nullptr));
    // Six faces with two levels each give 12 views, one for each piece that a pass can render to.
    EXPECT_EQ(Instance().m_textures.Find(id)->m_subresource_views.size(), 12u);

    NGL_texture_descriptor array = Texture("array target", NGL_R8_G8_B8_A8_UNORM, 16, 16);
    array.m_type = NGL_TEXTURE_2D_ARRAY;
    array.m_num_array = 3;
    array.m_num_levels = 2;
    array.m_is_renderable = true;
    id = 0;
    ASSERT_TRUE(::GenTexture(id, array, nullptr));
    // Three layers with two levels each.
    EXPECT_EQ(Instance().m_textures.Find(id)->m_subresource_views.size(), 6u);

    NGL_texture_descriptor storage = Texture("storage", NGL_R32_FLOAT, 16, 16);
    // Unordered access is the other case, besides a target, in which a texture may be made without
    // data.
    storage.m_unordered_access = true;
    id = 0;
    ASSERT_TRUE(::GenTexture(id, storage, nullptr));
    // Storage images are read and written by shaders in the general layout. It is no target, so it
    // gets no subresource views.
    EXPECT_EQ(Instance().m_textures.Find(id)->m_layout, VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_TRUE(Instance().m_textures.Find(id)->m_subresource_views.empty());
}

// A texture made without data holds zeros in every level and layer, whatever the memory held
// before (under the address sanitizer new memory starts with 0xbe bytes); a pass that reads it
// before anything wrote it sees the same texels in every run. So does a target rebuilt in place
// over one that held colour.
TEST_F(VulkanTextureTest, TexturesMadeWithoutDataHoldZeros)
{
    // Works on its own copy and returns it, so a descriptor can be built and marked as a target in
    // one expression.
    const auto renderable = [](NGL_texture_descriptor descriptor) {
        descriptor.m_is_renderable = true;
        return descriptor;
    };
    NGL_texture_descriptor mips = renderable(Texture("target with levels", NGL_R8_G8_B8_A8_UNORM, 40, 24));
    mips.m_num_levels = 3;
    NGL_texture_descriptor cube = renderable(Texture("float cube target", NGL_R16_G16_B16_A16_FLOAT, 16, 16));
    cube.m_type = NGL_TEXTURE_CUBE;
    NGL_texture_descriptor array = renderable(Texture("array target", NGL_R11_G11_B10_FLOAT, 24, 8));
    array.m_type = NGL_TEXTURE_2D_ARRAY;
    array.m_num_array = 3;
    NGL_texture_descriptor storage = Texture("storage", NGL_R32_FLOAT, 48, 48);
    storage.m_unordered_access = true;
    const NGL_texture_descriptor depth = renderable(Texture("depth target", NGL_D24_UNORM, 48, 40));
    const struct
    {
        const char* name;
        NGL_texture_descriptor descriptor;
        // The number of layers to read in each level. The test states it because a cube has six
        // without setting an array size.
        uint32_t layers;
    } kCases[] = {
        {"colour target, three levels", mips, 1},
        {"float cube target, six faces", cube, 6},
        {"packed float array target, three layers", array, 3},
        {"storage texture", storage, 1},
        {"depth target", depth, 1},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        // GenTexture may write to the descriptor, and the table is const, so each case works on a
        // copy.
        NGL_texture_descriptor descriptor = entry.descriptor;
        uint32_t id = 0;
        ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
        for (uint32_t level = 0; level < descriptor.m_num_levels; ++level) {
            for (uint32_t layer = 0; layer < entry.layers; ++layer) {
                const std::vector<uint8_t> bytes = ReadSubresource(id, level, layer);
                // A read that failed with no bytes would contain no non-zero byte either and pass
                // the next check.
                ASSERT_FALSE(bytes.empty());
                EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte != 0; }), 0)
                    << "level " << level << ", layer " << layer;
            }
        }
    }

    NGL_texture_descriptor target = renderable(Texture("rebuilt target", NGL_R8_G8_B8_A8_UNORM, 32, 32));
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, target, nullptr));
    // Leaves non-zero bytes in every channel, so zeros found afterwards must come from the
    // rebuild.
    ClearTarget(id, {{1.0f, 0.5f, 0.25f, 1.0f}});
    // The id still names the target, so this call replaces it in place. What the old image held
    // must not show through.
    ASSERT_TRUE(::GenTexture(id, target, nullptr));
    EXPECT_EQ(ReadSubresource(id, 0, 0), std::vector<uint8_t>(32 * 32 * 4, 0));
}

// Checks how ids are handed out, that equal sampler settings share one sampler, and that a rebuild
// keeps its id and leaves other textures alone.
TEST_F(VulkanTextureTest, IdsAndSharedSamplers)
{
    NGL_texture_descriptor descriptor = Texture("a", NGL_R8_G8_B8_A8_UNORM, 4, 4);
    descriptor.m_filter = 3;
    descriptor.m_wrap_mode = 1;
    Blocks blocks = {Pattern(64, 1)};
    uint32_t first = 0;
    ASSERT_TRUE(::GenTexture(first, descriptor, &blocks));
    uint32_t second = 0;
    ASSERT_TRUE(::GenTexture(second, descriptor, &blocks));
    EXPECT_EQ(first, 1u);  // texture 0 is the swap chain
    EXPECT_EQ(second, 2u);
    // The same filter and wrap mode give the same sampler object, not merely an equal one.
    EXPECT_EQ(Instance().m_textures.Find(first)->m_sampler, Instance().m_textures.Find(second)->m_sampler);
    // Counted before the filter changes, so the check below shows that the new filter added
    // exactly one sampler.
    const size_t samplers = Instance().m_samplers.size();

    descriptor.m_filter = 0;
    uint32_t third = 0;
    ASSERT_TRUE(::GenTexture(third, descriptor, &blocks));
    EXPECT_NE(Instance().m_textures.Find(third)->m_sampler, Instance().m_textures.Find(first)->m_sampler);
    EXPECT_EQ(Instance().m_samplers.size(), samplers + 1);

    // Rebuilt in place with other contents.
    Blocks other = {Pattern(64, 99)};
    // A non-zero id asks for a rebuild of the texture it names, and the id must come back
    // unchanged.
    uint32_t same = second;
    ASSERT_TRUE(::GenTexture(same, descriptor, &other));
    EXPECT_EQ(same, second);
    EXPECT_EQ(ReadSubresource(second, 0, 0), other[0]);
    // The first texture was made from the same descriptor and data as the second, yet must keep
    // its own contents.
    EXPECT_EQ(ReadSubresource(first, 0, 0), blocks[0]);
}

// Each refused call must return false, set the id to NGL_REFUSED_ID, log its reason and leave no
// texture behind.
TEST_F(VulkanTextureTest, Refusals)
{
    Blocks blocks = {Pattern(64, 1)};
    struct Case
    {
        const char* what;
        NGL_texture_descriptor descriptor;
        bool with_data;
        // The id passed in: 0 asks for a new texture, and 42 names one that does not exist.
        uint32_t id;
        const char* message;
    };
    // Applies one change to a copy of the descriptor, so each case differs from the plain one in a
    // single field and the refusal has one cause.
    auto with = [](NGL_texture_descriptor descriptor, auto change) {
        change(descriptor);
        return descriptor;
    };
    const NGL_texture_descriptor plain = Texture("refused", NGL_R8_G8_B8_A8_UNORM, 4, 4);
    const char* const data_rule =
        "!!!error: GenTexture: refused: a render target takes no data; any other texture needs data or unordered access.";
    const Case cases[] = {
        {"render target with data", with(plain, [](auto& d) { d.m_is_renderable = true; }), true, 0, data_rule},
        {"texture without data", plain, false, 0, data_rule},
        {"unhandled format", with(plain, [](auto& d) { d.m_format = NGL_R8_G8_UNORM; }), true, 0,
         "ERROR: unhandled texture format: refused - 7\n"},
        {"32-bit depth", with(plain, [](auto& d) { d.m_format = NGL_D32_UNORM; }), true, 0,
         "ERROR: unhandled texture format: refused - 26\n"},
        {"ETC2 on a device without it", with(plain, [](auto& d) { d.m_format = NGL_ETC2_RGB8; }), true, 0,
         "ERROR: the device does not support texture refused: format 28, 4 x 4, 1 levels, 1 layers\n"},
        {"render buffer type", with(plain, [](auto& d) { d.m_type = NGL_RENDER_BUFFER; }), true, 0,
         "Unknown texture type: 3\n"},
        {"larger than the device", with(plain, [](auto& d) { d.m_width = 20000; }), true, 0,
         "ERROR: the device does not support texture refused: format 10, 20000 x 4, 1 levels, 1 layers\n"},
        {"id naming nothing", plain, true, 42, "!!!error: texture id 42 names no object."},
    };
    for (const Case& test : cases) {
        // The first two cases expect the same text, so without this the line of the first would
        // satisfy the second.
        LoggedLines().clear();
        // The call takes the descriptor and the id by reference and writes to the id, so it gets
        // copies of the const case.
        NGL_texture_descriptor descriptor = test.descriptor;
        uint32_t id = test.id;
        EXPECT_FALSE(::GenTexture(id, descriptor, test.with_data ? &blocks : nullptr)) << test.what;
        EXPECT_EQ(id, NGL_REFUSED_ID) << test.what;
        EXPECT_TRUE(Logged(test.message)) << test.what;
    }
    // The one entry left is the swap chain at id 0, so no refused texture kept a place in the
    // table.
    EXPECT_EQ(Instance().m_textures.Size(), 1u);
}

// Uses three real textures, so that a call fails for the reason under test and not for want of a
// texture; only the first case names none.
TEST_F(VulkanTextureTest, ReadBackRefusals)
{
    Blocks blocks = {Pattern(4 * 4, 1)};
    NGL_texture_descriptor r8 = Texture("r8", NGL_R8_UNORM, 4, 4);
    uint32_t r8_id = 0;
    ASSERT_TRUE(::GenTexture(r8_id, r8, &blocks));
    Blocks rgba = {Pattern(64, 1)};
    NGL_texture_descriptor hidden = Texture("hidden", NGL_R8_G8_B8_A8_UNORM, 4, 4);
    // Not readable means that the image was not made as a source for copies, which the read-back
    // must notice before it copies.
    hidden.m_readable = false;
    uint32_t hidden_id = 0;
    ASSERT_TRUE(::GenTexture(hidden_id, hidden, &rgba));
    NGL_texture_descriptor visible = Texture("visible", NGL_R8_G8_B8_A8_UNORM, 4, 4);
    uint32_t visible_id = 0;
    ASSERT_TRUE(::GenTexture(visible_id, visible, &rgba));

    struct Case
    {
        const char* what;
        uint32_t id;
        uint32_t level;
        // The format asked for, which may differ from that of the texture; each of the two has a
        // refusal of its own.
        NGL_format format;
        const char* message;
    };
    const Case cases[] = {
        {"id naming nothing", 77, 0, NGL_R8_G8_B8_A8_UNORM, "!!!error: GetTextureContent: texture id 77 names no texture."},
        {"another format", r8_id, 0, NGL_R8_G8_B8_A8_UNORM,
         "staging_texture.m_format != VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM"},
        {"another wanted format", visible_id, 0, NGL_R32_FLOAT, "format != NGL_R8_G8_B8_A8_UNORM"},
        {"not a transfer source", hidden_id, 0, NGL_R8_G8_B8_A8_UNORM, "GetTextureContent(): Texture is not a transfer source"},
        {"no such level", visible_id, 1, NGL_R8_G8_B8_A8_UNORM,
         "!!!error: GetTextureContent: visible has no level 1, layer 0, face 0."},
    };
    for (const Case& test : cases) {
        LoggedLines().clear();
        // Starts at 5, so the zeros checked below must have been written by the refused call.
        uint32_t width = 5;
        uint32_t height = 5;
        std::vector<uint8_t> pixels;
        EXPECT_FALSE(::GetTextureContent(test.id, test.level, 0, 0, test.format, NGL_SHADER_RESOURCE, &width, &height,
                                         &pixels)) << test.what;
        EXPECT_EQ(width, 0u) << test.what;
        EXPECT_EQ(height, 0u) << test.what;
        EXPECT_TRUE(Logged(test.message)) << test.what;
    }
}

}  // namespace
