/*
 * Drives GenTexture and GetTextureContent and checks the result at three levels: the backend's
 * texture record, the descriptors its indices point to, and the bytes and states that m_inspect
 * reports for the resource. An id of 0 asks for a new texture and receives its id, while an
 * existing id rebuilds that texture in place. Uploads are compared in stored layout, whereas
 * read-back returns rows from bottom to top. Replaced resources and descriptors stay alive until
 * the work submitted before has completed.
 */
#include <climits>
#include <cmath>
#include <cstring>

#include "d3d12_barriers.h"
#include "d3d12_fixture.h"

using namespace D3D12_backend;

namespace {

using TextureData = std::vector<std::vector<uint8_t>>;

// Sets the fields the tests vary and leaves the rest at their defaults. GenTexture may write to
// the descriptor, so the tests hand it a variable of their own.
NGL_texture_descriptor TextureDescriptor(NGL_texture_type type, NGL_format format, uint32_t width, uint32_t height,
                                  uint32_t levels = 1, uint32_t layers = 1)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "test texture";
    descriptor.m_type = type;
    descriptor.m_format = format;
    descriptor.m_width = width;
    descriptor.m_height = height;
    descriptor.m_num_levels = levels;
    descriptor.m_num_array = layers;
    return descriptor;
}

// One level and one layer; a test that needs a cube or more levels changes the result before use.
NGL_texture_descriptor Renderable(NGL_format format, uint32_t width, uint32_t height)
{
    NGL_texture_descriptor descriptor = TextureDescriptor(NGL_TEXTURE_2D, format, width, height);
    descriptor.m_is_renderable = true;
    return descriptor;
}

// One row of the upload table. In these rows used_levels equals data_vectors divided by the number
// of images, and it can be lower than levels when too little data is supplied.
struct UploadCase
{
    const char* name;
    NGL_texture_type type;
    NGL_format format;
    uint32_t width, height, levels, layers;
    uint32_t data_vectors;
    uint32_t used_levels;
    uint32_t source_pixel;  // bytes per pixel of the data; 0 for the 4 x 4 blocks of 8 bytes
    uint32_t stored_pixel;  // bytes per texel as stored
};

// The number of images per level: 6 for a cube, the layer count for a 2D array, otherwise 1. The
// layer count of other types is ignored.
uint32_t Images(const UploadCase& c)
{
    return (c.type == NGL_TEXTURE_CUBE ? 6 : 1) * (c.type == NGL_TEXTURE_2D_ARRAY ? c.layers : 1);
}

// Bytes of one image at a level. Sides are halved per level but do not go below 1, and compressed
// sides round up to whole blocks. DXT1 at 8 x 8 takes 2 x 2 x 8 = 32 bytes, and its 4 x 4 level
// takes 8.
size_t SourceSize(const UploadCase& c, uint32_t level)
{
    const uint32_t w = std::max(1u, c.width >> level), h = std::max(1u, c.height >> level);
    return c.source_pixel == 0 ? size_t{(w + 3) / 4} * ((h + 3) / 4) * 8 : size_t{w} * h * c.source_pixel;
}

// The stored bytes of one data vector: three-channel data gets its fourth channel set to one.
std::vector<uint8_t> Stored(const UploadCase& c, const std::vector<uint8_t>& source)
{
    // Compressed data and data whose pixel size already matches are stored as they are.
    if (c.source_pixel == 0 || c.source_pixel == c.stored_pixel)
        return source;
    // Only three-channel rows get this far, so a third of the pixel is one channel: 1 byte for
    // RGB8, 4 bytes for RGB32F.
    const uint32_t channel = c.source_pixel / 3;
    std::vector<uint8_t> stored;
    for (size_t i = 0; i < source.size(); i += c.source_pixel) {
        stored.insert(stored.end(), source.begin() + static_cast<long>(i), source.begin() + static_cast<long>(i + c.source_pixel));
        if (channel == 1) {
            // One is 255 for an 8-bit normalised channel; the float case below needs the four
            // bytes of 1.0f instead.
            stored.push_back(255);
        } else {
            const float one = 1.0f;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&one);
            stored.insert(stored.end(), bytes, bytes + 4);
        }
    }
    return stored;
}

TEST_F(D3D12ResourceTest, UploadedDataLandsInItsSubresources)
{
    // The first row asks for nine levels but brings one vector, which makes the backend fall back
    // to one level. The other rows supply a vector for each image of each level.
    const UploadCase table[] = {
        {"256 x 256 with one data level", NGL_TEXTURE_2D, NGL_R8_G8_B8_A8_UNORM, 256, 256, 9, 1, 1, 1, 4, 4},
        {"RGB8 3 x 2 widened to RGBA", NGL_TEXTURE_2D, NGL_R8_G8_B8_UNORM, 3, 2, 1, 1, 1, 1, 3, 4},
        {"RGB32F widened with alpha 1", NGL_TEXTURE_2D, NGL_R32_G32_B32_FLOAT, 2, 1, 1, 1, 1, 1, 12, 16},
        {"cube faces are subresources 0-5", NGL_TEXTURE_CUBE, NGL_R8_G8_B8_A8_UNORM, 4, 4, 1, 1, 6, 1, 4, 4},
        {"cube of two levels", NGL_TEXTURE_CUBE, NGL_R8_G8_B8_A8_UNORM, 8, 8, 2, 1, 12, 2, 4, 4},
        {"array of three layers and two levels", NGL_TEXTURE_2D_ARRAY, NGL_R8_UNORM, 4, 4, 2, 3, 6, 2, 1, 1},
        {"DXT1 of two levels", NGL_TEXTURE_2D, NGL_DXT1_RGB, 8, 8, 2, 1, 2, 2, 0, 0},
    };
    for (const UploadCase& c : table) {
        SCOPED_TRACE(c.name);
        LoggedLines().clear();
        const uint32_t images = Images(c);
        TextureData data;
        // Vectors are ordered level by level, so k / images is the level. The seed k * 17 reaches
        // at most 187 for 12 vectors and so differs for each; data put into the wrong subresource
        // shows up.
        for (uint32_t k = 0; k < c.data_vectors; ++k)
            data.push_back(Pattern(SourceSize(c, k / images), static_cast<uint8_t>(k * 17)));
        NGL_texture_descriptor descriptor = TextureDescriptor(c.type, c.format, c.width, c.height, c.levels, c.layers);
        uint32_t id = 0;
        // The descriptor is passed as a variable because GenTexture writes the level count it used
        // back into it.
        ASSERT_TRUE(GenTexture(id, descriptor, &data));
        const D3D12_texture& texture = *m_resources->Texture(id);
        EXPECT_EQ(texture.m_levels, c.used_levels);
        EXPECT_EQ(descriptor.m_num_levels, c.used_levels) << "the caller learns the level count used";
        // Compares two truth values, so the message must appear in the first row and must be
        // absent from the others.
        EXPECT_EQ(Logged("DX12 - Texture data does not contain enough mipmap levels! Mipmapping won't be used!"),
                  c.used_levels < c.levels);
        ASSERT_EQ(texture.SubresourceCount(), images * c.used_levels);

        // Data vector k holds level k / images of image k % images.
        for (uint32_t k = 0; k < images * c.used_levels; ++k) {
            // Direct3D 12 numbers subresources image by image with the levels inside, while the
            // data runs level by level. For the cube of two levels, vector 7 is level 1 of face 1
            // and lands in subresource 1 * 2 + 1 = 3.
            const uint32_t subresource = (k % images) * c.used_levels + k / images;
            EXPECT_EQ(m_inspect->ResourceBytes(texture.m_resource.Get(), subresource), Stored(c, data[k])) << "vector " << k;
            EXPECT_EQ(m_inspect->TrackedState(texture.m_resource.Get(), subresource), D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        }
        EXPECT_EQ(texture.m_state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

        const d3dref::DescriptorRecord view = View(texture.m_view_index);
        EXPECT_EQ(view.type, d3dref::DescriptorRecord::Type::ShaderResource);
        EXPECT_EQ(view.resource, IdOf(texture.m_resource.Get()));
        const uint32_t subresources = texture.SubresourceCount();
        // A texture with a single subresource gets no extra views, as its main view already covers
        // it.
        ASSERT_EQ(texture.m_subresource_view_indices.size(), subresources > 1 ? subresources : 0u);
        for (uint32_t s = 0; s < texture.m_subresource_view_indices.size(); ++s) {
            const d3dref::DescriptorRecord sub = View(texture.m_subresource_view_indices[s]);
            EXPECT_EQ(sub.resource, view.resource);
            EXPECT_EQ(sub.srv.Texture2D.MostDetailedMip, s % c.used_levels) << "the level is first in every dimension";
        }
        // One sampler serves the texture, however many subresources it has.
        EXPECT_EQ(texture.m_sampler_indices.size(), 1u);
    }
}

TEST_F(D3D12ResourceTest, TextureZeroHasANullViewAndThePointSampler)
{
    const D3D12_texture& texture = *m_resources->Texture(0);
    EXPECT_EQ(texture.m_descriptor.m_name, "SYSTEM_ATTACHMENT");
    EXPECT_EQ(texture.m_width, 64u);
    EXPECT_EQ(texture.m_height, 32u);
    // Texture 0 stands for the back buffer and owns no resource. Its size is that of the 64 x 32
    // window.
    EXPECT_FALSE(texture.m_resource);
    EXPECT_EQ(texture.m_view_index, 0u);
    const d3dref::DescriptorRecord view = View(0);
    EXPECT_EQ(view.type, d3dref::DescriptorRecord::Type::ShaderResource);
    EXPECT_EQ(view.resource, 0u);
    // A null descriptor still needs a format, because there is no resource to take one from.
    EXPECT_EQ(view.srv.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    ASSERT_EQ(texture.m_sampler_indices, std::vector<uint32_t>{0});
    const d3dref::DescriptorRecord sampler =
        Descriptor(m_backend->m_heaps->m_global_sampler_heap, 0, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    EXPECT_EQ(sampler.sampler.Filter, D3D12_FILTER_MIN_MAG_MIP_POINT);
    EXPECT_EQ(sampler.sampler.AddressU, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(sampler.sampler.ComparisonFunc, D3D12_COMPARISON_FUNC_ALWAYS);

    // Texture 0 exists from the start, so an id of 0 can mean "make a new one" without being
    // mistaken for an existing texture.
    uint32_t id = 0;
    NGL_texture_descriptor descriptor = TextureDescriptor(NGL_TEXTURE_2D, NGL_R8_G8_B8_A8_UNORM, 1, 1);
    ASSERT_TRUE(GenTexture(id, descriptor, nullptr));
    EXPECT_EQ(id, 1u) << "texture ids start after texture 0";
}

TEST_F(D3D12ResourceTest, ReadBackGivesTheBottomRowFirstInTheRequestedFormat)
{
    // Top row (1, 2, 3, 4) (5, 6, 7, 8); bottom row (9, 10, 11, 12) (13, 14, 15, 16).
    struct Case
    {
        NGL_format stored, requested;
        std::vector<uint8_t> expected;
    };
    // The stored alpha values 4, 8, 12 and 16 come back as 255 or are left out. The sRGB row
    // expects the same bytes as the linear one: no colour conversion takes place.
    const Case table[] = {
        {NGL_R8_G8_B8_A8_UNORM, NGL_R8_G8_B8_A8_UNORM, {9, 10, 11, 255, 13, 14, 15, 255, 1, 2, 3, 255, 5, 6, 7, 255}},
        {NGL_R8_G8_B8_A8_UNORM, NGL_R8_G8_B8_UNORM, {9, 10, 11, 13, 14, 15, 1, 2, 3, 5, 6, 7}},
        {NGL_R8_G8_B8_A8_SRGB, NGL_R8_G8_B8_UNORM, {9, 10, 11, 13, 14, 15, 1, 2, 3, 5, 6, 7}},
    };
    for (const Case& c : table) {
        NGL_texture_descriptor descriptor = TextureDescriptor(NGL_TEXTURE_2D, c.stored, 2, 2);
        // 2 x 2 pixels of four bytes, filled with 1 to 16.
        TextureData data{Pattern(16, 1)};
        uint32_t id = 0;
        ASSERT_TRUE(GenTexture(id, descriptor, &data));
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(GetTextureContent(id, 0, 0, 0, c.requested, NGL_SHADER_RESOURCE, &width, &height, &pixels));
        EXPECT_EQ(width, 2u);
        EXPECT_EQ(height, 2u);
        EXPECT_EQ(pixels, c.expected) << c.stored << " as " << c.requested;
        // Reading needs a copy out of the texture; afterwards it must be back in the state it had,
        // or later barriers would start from the wrong one.
        EXPECT_EQ(m_inspect->TrackedState(m_resources->Texture(id)->m_resource.Get(), 0), D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
}

TEST_F(D3D12ResourceTest, ARenderTargetReadsBackItsClearColour)
{
    NGL_texture_descriptor descriptor = Renderable(NGL_R8_G8_B8_A8_UNORM, 8, 4);
    // Chosen to fall on whole 8-bit values: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153.
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    std::memcpy(descriptor.m_clear_value, colour, sizeof colour);
    uint32_t id = 0;
    ASSERT_TRUE(GenTexture(id, descriptor, nullptr));
    const D3D12_texture& texture = *m_resources->Texture(id);
    ASSERT_TRUE(texture.m_clear_value);
    EXPECT_EQ(texture.m_clear_value->Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(texture.m_state, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // A renderable texture can also be sampled, so it has a sampler and a shader view beside its
    // render target view.
    EXPECT_TRUE(texture.m_sampler_indices.size() == 1 && texture.m_view_index != kNoDescriptor);
    ASSERT_EQ(texture.m_rtv_indices.size(), 1u);

    BeginCommandBuffer(0);
    // No barrier is needed before the clear, since the texture was created in the render target
    // state. The colour passed here equals the clear value given at creation.
    m_backend->GetCommandContext(0).List()->ClearRenderTargetView(
        m_backend->m_heaps->m_color_attachment_heap.GetCPUHandle(texture.m_rtv_indices[0]), colour, 0, nullptr);
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GetTextureContent(id, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    ASSERT_EQ(pixels.size(), 8u * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const std::vector<uint8_t> pixel(pixels.begin() + static_cast<long>(i), pixels.begin() + static_cast<long>(i) + 4);
        ASSERT_EQ(pixel, (std::vector<uint8_t>{51, 102, 153, 255})) << "pixel " << i / 4;
    }
    // Read-back returns the texture to the render target state, not to a fixed shader resource
    // state.
    EXPECT_EQ(m_inspect->TrackedState(texture.m_resource.Get(), 0), D3D12_RESOURCE_STATE_RENDER_TARGET);
}

TEST_F(D3D12ResourceTest, RenderableTexturesGetAViewPerSubresource)
{
    NGL_texture_descriptor cube = Renderable(NGL_R8_G8_B8_A8_UNORM, 16, 16);
    cube.m_type = NGL_TEXTURE_CUBE;
    cube.m_num_levels = 2;
    uint32_t id = 0;
    ASSERT_TRUE(GenTexture(id, cube, nullptr));
    const D3D12_texture& colour = *m_resources->Texture(id);
    // Six faces of two levels each make 12 views.
    ASSERT_EQ(colour.m_rtv_indices.size(), 12u);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 2; ++level) {
            // The view is found through Subresource, so this checks that m_rtv_indices follows the
            // subresource numbering as well as what the view shows.
            const d3dref::DescriptorRecord view = Descriptor(m_backend->m_heaps->m_color_attachment_heap,
                                                             colour.m_rtv_indices[colour.Subresource(level, 0, face)],
                                                             D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
            EXPECT_EQ(view.rtv.Texture2DArray.MipSlice, level);
            // A render target view has no cube dimension; a face is reached as a slice of a 2D
            // array.
            EXPECT_EQ(view.rtv.Texture2DArray.FirstArraySlice, face);
        }

    NGL_texture_descriptor depth = Renderable(NGL_D24_UNORM, 16, 16);
    depth.m_clear_value[0] = 1.0f;
    // Set back to 0 so that the next call makes a new texture and does not rebuild the cube.
    id = 0;
    ASSERT_TRUE(GenTexture(id, depth, nullptr));
    const D3D12_texture& target = *m_resources->Texture(id);
    EXPECT_FALSE(target.m_is_color);
    EXPECT_EQ(target.m_state, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    ASSERT_TRUE(target.m_clear_value);
    // The 24-bit depth format is stored as 32-bit float. The clear value must name that same
    // format to match the resource.
    EXPECT_EQ(target.m_clear_value->Format, DXGI_FORMAT_D32_FLOAT);
    EXPECT_EQ(target.m_clear_value->DepthStencil.Depth, 1.0f);
    // Depth textures get two views of the same resource, the writable one first and the one with
    // read-only depth second. Code that picks a view relies on this order.
    ASSERT_EQ(target.m_dsv_indices.size(), 2u);
    for (uint32_t variant = 0; variant < 2; ++variant) {
        const d3dref::DescriptorRecord view = Descriptor(m_backend->m_heaps->m_depth_attachment_heap, target.m_dsv_indices[variant],
                                                         D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
        EXPECT_EQ(view.dsv.Format, DXGI_FORMAT_D32_FLOAT);
        EXPECT_EQ(view.dsv.Flags, variant == 0 ? D3D12_DSV_FLAG_NONE : D3D12_DSV_FLAG_READ_ONLY_DEPTH);
    }

    NGL_texture_descriptor buffer = Renderable(NGL_R8_G8_B8_A8_UNORM, 16, 16);
    buffer.m_type = NGL_RENDER_BUFFER;
    id = 0;
    ASSERT_TRUE(GenTexture(id, buffer, nullptr));
    const D3D12_texture& render_buffer = *m_resources->Texture(id);
    EXPECT_TRUE(render_buffer.m_sampler_indices.empty());
    EXPECT_EQ(render_buffer.m_view_index, kNoDescriptor) << "a render buffer has no shader views";
    EXPECT_EQ(render_buffer.m_rtv_indices.size(), 1u);
}

TEST_F(D3D12ResourceTest, BadTextureCallsAreRefused)
{
    uint32_t existing = 0;
    NGL_texture_descriptor plain = TextureDescriptor(NGL_TEXTURE_2D, NGL_R8_G8_B8_A8_UNORM, 4, 4);
    TextureData good{Pattern(64, 0)};
    ASSERT_TRUE(GenTexture(existing, plain, &good));
    // Kept so that the rebuild cases below can be shown to have left the old resource in place.
    const UINT64 existing_resource = IdOf(m_resources->Texture(existing)->m_resource.Get());

    struct Case
    {
        const char* name;
        uint32_t id;
        NGL_texture_descriptor descriptor;
        TextureData data;
        // The complete expected log, compared line by line: an extra message fails the case just
        // as a missing one does.
        std::vector<std::string> log;
    };
    NGL_texture_descriptor cube = TextureDescriptor(NGL_TEXTURE_CUBE, NGL_R8_G8_B8_A8_UNORM, 4, 4);
    cube.m_name = "cube";
    NGL_texture_descriptor volume = plain;
    // The cast gives the type a value that GenTexture refuses.
    volume.m_type = static_cast<NGL_texture_type>(4);
    // Rows with id 0 fail while making a new texture, rows with existing fail while rebuilding
    // one. The short vector has 60 bytes where 4 x 4 x 4 = 64 are needed, and the cube brings
    // three faces of six.
    const Case table[] = {
        {"renderable with data", 0, Renderable(NGL_R8_G8_B8_A8_UNORM, 4, 4), good, {"DX12 - Illegal texture!"}},
        {"renderable with data, rebuild", existing, Renderable(NGL_R8_G8_B8_A8_UNORM, 4, 4), good, {"DX12 - Illegal texture!"}},
        {"id beyond the list", 99, plain, good, {"DX12 - Illegal texture id: 99"}},
        {"fewer vectors than faces", 0, cube, {Pattern(64, 0), Pattern(64, 1), Pattern(64, 2)}, {"DX12 - Texture data has 3 images, 6 needed: cube"}},
        {"too short a vector", existing, plain, {Pattern(60, 0)}, {"DX12 - Texture data of level 0 is too short: test texture"}},
        {"unsupported format", 0, TextureDescriptor(NGL_TEXTURE_2D, NGL_ETC2_RGB8, 4, 4), {},
         {"DX12 - Unsupported texture NGL format: 28\n", "DX12: Unsupported texture format: 28\n"}},
        {"unsupported type", existing, volume, {}, {"DX12: Unsupported texture type: 4\n"}},
    };
    const uint32_t count = m_resources->TextureCount();
    for (const Case& c : table) {
        LoggedLines().clear();
        // Id, descriptor and data are copied because GenTexture takes them by reference or pointer
        // and the table is const.
        uint32_t id = c.id;
        NGL_texture_descriptor descriptor = c.descriptor;
        TextureData data = c.data;
        // An empty data list in the table stands for a call without data.
        EXPECT_FALSE(GenTexture(id, descriptor, data.empty() ? nullptr : &data)) << c.name;
        // A refused call overwrites the caller's id with this marker, so the id passed in is lost
        // and must be kept elsewhere if the texture is still wanted.
        EXPECT_EQ(id, 0xbadf00du) << c.name;
        EXPECT_EQ(LoggedLines(), c.log) << c.name;
    }
    EXPECT_EQ(m_resources->TextureCount(), count) << "nothing was appended";
    EXPECT_EQ(IdOf(m_resources->Texture(existing)->m_resource.Get()), existing_resource) << "a refused rebuild keeps the texture";

    LoggedLines().clear();
    // Recognisable starting values: a refused read must leave size and pixels alone.
    uint32_t width = 7, height = 7;
    std::vector<uint8_t> pixels{1, 2};
    // The texture itself is readable; it is the requested sRGB format that is refused.
    EXPECT_FALSE(GetTextureContent(existing, 0, 0, 0, NGL_R8_G8_B8_A8_SRGB, NGL_SHADER_RESOURCE, &width, &height, &pixels));
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 7u);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(Logged("DX11 - GetTextureContent: Requested format is not NGL_R8_G8_B8_UNORM or NGL_R8_G8_B8_A8_UNORM !"));

    uint32_t dxt = 0;
    NGL_texture_descriptor compressed = TextureDescriptor(NGL_TEXTURE_2D, NGL_DXT1_RGB, 4, 4);
    // A 4 x 4 DXT1 texture is a single block of 8 bytes.
    TextureData block{Pattern(8, 0)};
    ASSERT_TRUE(GenTexture(dxt, compressed, &block));
    LoggedLines().clear();
    EXPECT_FALSE(GetTextureContent(77, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &pixels));
    EXPECT_FALSE(GetTextureContent(existing, 1, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &pixels));
    EXPECT_FALSE(GetTextureContent(dxt, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &pixels));
    // One message per refused read, in call order. The compressed texture has id 2, directly after
    // existing, so the refused GenTexture calls above used up no ids.
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - GetTextureContent: texture id 77 names no texture",
                                                       "DX12 - GetTextureContent: texture 1 has no level 1, layer 0, face 0",
                                                       "DX12 - GetTextureContent: texture 2 does not have 32-bit pixels"}));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2}));
}

TEST_F(D3D12ResourceTest, EqualSamplingSettingsShareOneSampler)
{
    NGL_texture_descriptor linear = TextureDescriptor(NGL_TEXTURE_2D, NGL_R8_G8_B8_A8_UNORM, 4, 4);
    linear.m_filter = 1;
    linear.m_wrap_mode = 1;
    NGL_texture_descriptor nearest = linear;
    nearest.m_filter = 0;
    // Samplers may be cached before this test makes its own, so growth is measured from here.
    const size_t cached = m_resources->SamplerCacheSize();
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(GenTexture(a, linear, nullptr));
    ASSERT_TRUE(GenTexture(b, linear, nullptr));
    ASSERT_TRUE(GenTexture(c, nearest, nullptr));
    EXPECT_EQ(m_resources->Texture(a)->m_sampler_indices, m_resources->Texture(b)->m_sampler_indices);
    EXPECT_NE(m_resources->Texture(a)->m_sampler_indices, m_resources->Texture(c)->m_sampler_indices);
    // Three textures add two entries, one for each distinct pair of filter and wrap mode.
    EXPECT_EQ(m_resources->SamplerCacheSize(), cached + 2);

    // A rebuild with other settings samples with the new sampler.
    ASSERT_TRUE(GenTexture(a, nearest, nullptr));
    EXPECT_EQ(m_resources->Texture(a)->m_sampler_indices, m_resources->Texture(c)->m_sampler_indices);
}

TEST_F(D3D12ResourceTest, ARebuiltTextureReleasesItsResourceAndViewsAfterTheFence)
{
    uint32_t id = 0;
    NGL_texture_descriptor descriptor = Renderable(NGL_R8_G8_B8_A8_UNORM, 16, 16);
    ASSERT_TRUE(GenTexture(id, descriptor, nullptr));
    // The indices are copied out because the rebuild overwrites them in the same record.
    const uint32_t old_view = m_resources->Texture(id)->m_view_index;
    const uint32_t old_target = m_resources->Texture(id)->m_rtv_indices[0];
    const UINT live = LiveResources();
    const D3D12_texture* record = m_resources->Texture(id);

    BeginCommandBuffer(0);  // may still name the old texture
    descriptor.m_width = 32;
    // The open command buffer forces the old resource to be retired instead of released, so a
    // second one is created beside it.
    ASSERT_TRUE(GenTexture(id, descriptor, nullptr));
    const D3D12_texture& rebuilt = *m_resources->Texture(id);
    // Pointers to the texture record survive a rebuild; the resource and the descriptor indices
    // inside it do not.
    EXPECT_EQ(&rebuilt, record) << "the record stays";
    EXPECT_EQ(rebuilt.m_resource->GetDesc().Width, 32u);
    // The old slots are still reserved for recorded work, so the rebuild has to take others.
    // Reusing them at once would change what that work reads.
    EXPECT_NE(rebuilt.m_view_index, old_view);
    EXPECT_NE(rebuilt.m_rtv_indices[0], old_target);
    EXPECT_EQ(LiveResources(), live + 1);
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
    // Submitting does not free anything by itself; the old texture waits until the fence shows
    // that the work is done.
    EXPECT_EQ(m_resources->RetiredCount(), 1u) << "the command buffer's work is still pending";
    EXPECT_EQ(LiveResources(), live + 1);

    // Completes the pending work first, so that Finish then finds the fence passed and can release
    // what was retired.
    m_inspect->CompletePendingWork(UINT_MAX);
    Finish();
    EXPECT_EQ(m_resources->RetiredCount(), 0u);
    // Back to one resource for this texture: the new one stays, the old one is gone.
    EXPECT_EQ(LiveResources(), live);

    uint32_t next = 0;
    ASSERT_TRUE(GenTexture(next, descriptor, nullptr));
    // The rebuilt texture still holds its own slots, so getting the old numbers here shows that
    // they went back to the heaps.
    EXPECT_EQ(m_resources->Texture(next)->m_view_index, old_view) << "released descriptors are taken again";
    EXPECT_EQ(m_resources->Texture(next)->m_rtv_indices[0], old_target);
}

}  // namespace
