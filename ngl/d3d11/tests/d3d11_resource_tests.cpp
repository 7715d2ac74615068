// Textures, vertex and storage buffers, index buffers and their read-back.
#include <cstring>

#include "d3d11_fixture.h"

namespace {

using Data = std::vector<std::vector<uint8_t>>;

// The descriptor for a texture meant to be read by shaders. It is returned by value, so each test
// can alter its own copy before creation.
NGL_texture_descriptor Sampled(uint32_t width, uint32_t height, NGL_format format = NGL_R8_G8_B8_A8_UNORM,
                               uint32_t levels = 1)
{
    NGL_texture_descriptor desc;
    desc.m_name = "sampled";
    desc.m_format = format;
    desc.m_width = width;
    desc.m_height = height;
    desc.m_num_levels = levels;
    return desc;
}

// Each case breaks one rule and has to produce the text of just that rule.
TEST_F(D3D11Test, GenTextureRefusesBadInput)
{
    Create();
    struct Case
    {
        const char* name;
        // 0 asks for a new texture; any other id asks to rebuild an existing one.
        uint32_t id;
        uint32_t width;
        bool renderable;
        bool with_data;
        bool unordered_access;
        const char* text;
    };
    const Case cases[] = {
        {"too wide", 0, 16385, false, true, false, "m_GL_MAX_TEXTURE_SIZE"},
        {"renderable with data", 0, 4, true, true, false, "m_is_renderable && datas"},
        {"sampled without data", 0, 4, false, false, false, "!m_is_renderable && !datas"},
        {"rebuild of an unknown id", 7, 4, false, true, false, "texture index overflow"},
    };
    // 262144 bytes, far more than the 65540 that a row of 16385 RGBA pixels takes, so no case can
    // fail for short data.
    Data data = {std::vector<uint8_t>(16384 * 4 * 4)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so a text from an earlier case cannot satisfy the check.
        LoggedLines().clear();
        NGL_texture_descriptor desc = Sampled(c.width, 1);
        desc.m_is_renderable = c.renderable;
        desc.m_unordered_access = c.unordered_access;
        uint32_t id = c.id;
        EXPECT_FALSE(GenTexture(id, desc, c.with_data ? &data : nullptr));
        // On refusal the caller's id is overwritten with this value, so a stale id does not look
        // like a valid texture.
        EXPECT_EQ(id, 195948557u);
        EXPECT_TRUE(Logged(c.text));
    }
    // Only the screen is left, which shows that refused textures do not occupy a slot.
    EXPECT_EQ(Instance().m_textures.Size(), 1u);

    // Unordered access needs no data.
    NGL_texture_descriptor image = Sampled(4, 4);
    image.m_unordered_access = true;
    uint32_t id = 0;
    EXPECT_TRUE(GenTexture(id, image, nullptr));
    EXPECT_NE(Instance().m_textures.Find(id)->m_uav, nullptr);
}

// There is no 24-bit RGB format in DXGI, so three-byte pixels have to be widened to four, with
// each level converted by its own size.
TEST_F(D3D11Test, RgbDataIsStoredAsRgbaWithOpaqueAlphaOnEveryLevel)
{
    Create();
    Data data;
    for (uint32_t size : {4u, 2u, 1u}) {
        std::vector<uint8_t> level;
        // Red is the level's width, green the pixel's index and blue always 7, so a mixed-up
        // level, a shifted pixel or swapped channels would each be noticed.
        for (uint32_t i = 0; i < size * size; ++i)
            level.insert(level.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(i), 7});
        data.push_back(level);
    }
    NGL_texture_descriptor desc = Sampled(4, 4, NGL_R8_G8_B8_UNORM, 3);
    uint32_t id = 0;
    ASSERT_TRUE(GenTexture(id, desc, &data));
    D3D11::D3D11_texture& texture = *Instance().m_textures.Find(id);
    EXPECT_EQ(texture.m_desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(texture.m_desc.MipLevels, 3u);
    for (uint32_t level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        const uint32_t size = 4 >> level;
        const std::vector<BYTE> bytes = m_inspection->ResourceBytes(texture.m_texture, level);
        // Level 1 has 2 x 2 pixels, so its 12 input bytes must have become 16.
        ASSERT_EQ(bytes.size(), size * size * 4);
        for (uint32_t i = 0; i < size * size; ++i) {
            EXPECT_EQ(bytes[i * 4 + 0], size);
            EXPECT_EQ(bytes[i * 4 + 1], i);
            EXPECT_EQ(bytes[i * 4 + 2], 7);
            EXPECT_EQ(bytes[i * 4 + 3], 255);
        }
    }
}

TEST_F(D3D11Test, DataForFewerLevelsThanAskedGivesOneLevel)
{
    Create();
    // One level of 8 x 8 pixels, while the descriptor asks for four levels.
    Data data = {std::vector<uint8_t>(8 * 8 * 4, 9)};
    NGL_texture_descriptor desc = Sampled(8, 8, NGL_R8_G8_B8_A8_UNORM, 4);
    desc.m_name = "bricks";
    uint32_t id = 0;
    ASSERT_TRUE(GenTexture(id, desc, &data));
    EXPECT_TRUE(Logged("DX11 - Texture (bricks) data does not contain enough mipmap levels! Mipmapping won't be used!"));
    // GenTexture takes the descriptor by reference and lowers the count in it, so the caller sees
    // how many levels were really made.
    EXPECT_EQ(desc.m_num_levels, 1u);
    EXPECT_EQ(Instance().m_textures.Find(id)->m_desc.MipLevels, 1u);
}

TEST_F(D3D11Test, ShortDataIsRefusedInsteadOfReadPastItsEnd)
{
    Create();
    // The level needs 8 x 8 x 4 = 256 bytes and has 10. The size is checked before the upload,
    // because the device is given only a pointer and pitches and could not notice.
    Data data = {std::vector<uint8_t>(10)};
    NGL_texture_descriptor desc = Sampled(8, 8);
    uint32_t id = 0;
    EXPECT_FALSE(GenTexture(id, desc, &data));
    EXPECT_EQ(id, 195948557u);
    EXPECT_TRUE(LoggedContaining("is too short"));
}

// The input lists all six faces of level 0 and then all six of level 1, whereas Direct3D numbers
// subresources face by face, so the back end has to reorder them.
TEST_F(D3D11Test, CubeDataIsOrderedLevelByLevelFaceByFace)
{
    Create();
    Data data;
    for (uint32_t level = 0; level < 2; ++level) {
        for (uint8_t face = 0; face < 6; ++face)
            data.push_back(std::vector<uint8_t>((2 >> level) * (2 >> level) * 4, static_cast<uint8_t>(level * 10 + face)));
    }
    NGL_texture_descriptor desc = Sampled(2, 2, NGL_R8_G8_B8_A8_UNORM, 2);
    desc.m_type = NGL_TEXTURE_CUBE;
    uint32_t id = 0;
    ASSERT_TRUE(GenTexture(id, desc, &data));
    ID3D11Texture2D* texture = Instance().m_textures.Find(id)->m_texture;
    for (uint32_t face = 0; face < 6; ++face) {
        // For level 1 and face 2 this is subresource 1 + 2 x 2 = 5, whose bytes must be the 12
        // from entry 8.
        for (uint32_t level = 0; level < 2; ++level)
            EXPECT_EQ(m_inspection->ResourceBytes(texture, D3D11CalcSubresource(level, face, 2))[0], level * 10 + face);
    }
}

TEST_F(D3D11Test, EqualSamplerSettingsShareOneSampler)
{
    Create();
    Data data = {std::vector<uint8_t>(16, 0)};
    NGL_texture_descriptor a = Sampled(2, 2);
    NGL_texture_descriptor b = Sampled(2, 2);
    NGL_texture_descriptor c = Sampled(2, 2);
    // The only difference between the three descriptors, so the filter has to be part of what
    // identifies a sampler.
    c.m_filter = 3;
    uint32_t ia = 0, ib = 0, ic = 0;
    ASSERT_TRUE(GenTexture(ia, a, &data));
    ASSERT_TRUE(GenTexture(ib, b, &data));
    ASSERT_TRUE(GenTexture(ic, c, &data));
    // Comparing pointers proves sharing; two samplers with equal settings would not be enough.
    EXPECT_EQ(Instance().m_textures.Find(ia)->m_sampler, Instance().m_textures.Find(ib)->m_sampler);
    EXPECT_NE(Instance().m_textures.Find(ia)->m_sampler, Instance().m_textures.Find(ic)->m_sampler);
}

TEST_F(D3D11Test, RenderableTexturesGetViewsPerSubresource)
{
    Create();
    const uint32_t color = ColorTarget(8, 8, 3);
    D3D11::D3D11_texture& target = *Instance().m_textures.Find(color);
    // One render target view and one shader view for each of the three levels, so a job can write
    // one level while reading another.
    EXPECT_EQ(target.m_rtvs.size(), 3u);
    EXPECT_EQ(target.m_subresource_srvs.size(), 3u);

    NGL_texture_descriptor depth_desc;
    depth_desc.m_name = "shadow";
    depth_desc.m_format = NGL_D24_UNORM;
    depth_desc.m_type = NGL_TEXTURE_2D_ARRAY;
    // Two layers of a single level each, which gives two depth views, one per layer.
    depth_desc.m_num_array = 2;
    depth_desc.m_width = depth_desc.m_height = 16;
    depth_desc.m_is_renderable = true;
    uint32_t depth = 0;
    ASSERT_TRUE(GenTexture(depth, depth_desc, nullptr));
    D3D11::D3D11_texture& shadow = *Instance().m_textures.Find(depth);
    EXPECT_FALSE(shadow.m_is_color);
    ASSERT_EQ(shadow.m_dsvs.size(), 2u);
    ASSERT_EQ(shadow.m_read_only_dsvs.size(), 2u);
    D3D11_DEPTH_STENCIL_VIEW_DESC view{};
    shadow.m_read_only_dsvs[1]->GetDesc(&view);
    EXPECT_EQ(view.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
    // A read-only depth view allows the same texture to be bound for depth testing and sampled by
    // a shader at the same time.
    EXPECT_EQ(view.Flags, static_cast<UINT>(D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL));
    // View 1 must look at layer 1, as the views are stored in layer order.
    EXPECT_EQ(view.Texture2DArray.FirstArraySlice, 1u);
    D3D11_SHADER_RESOURCE_VIEW_DESC read{};
    shadow.m_srv->GetDesc(&read);
    // Shaders read the depth bits through a colour-type format while the depth view uses the
    // depth-stencil one, which works only over a typeless resource.
    EXPECT_EQ(read.Format, DXGI_FORMAT_R24_UNORM_X8_TYPELESS);
}

// Read-back does three things at once: it swaps blue and red, turns the rows upside down, and
// replaces the alpha.
TEST_F(D3D11Test, TextureContentOfABgraScreenIsRgbaBottomRowFirst)
{
    CreateHost(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM);
    Create();
    // B, G, R, A per pixel: top-left, top-right, bottom-left, bottom-right.
    const uint8_t pixels[16] = {1, 2, 3, 0, 11, 12, 13, 0, 21, 22, 23, 0, 31, 32, 33, 0};
    // The row pitch is 2 pixels of 4 bytes, so 8, and the whole image has 16 bytes.
    m_host->context()->UpdateSubresource(m_host->backBuffer(), 0, nullptr, pixels, 8, 16);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> out;
    ASSERT_TRUE(GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &out));
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    // The first pixel is the bottom-left one, stored as 21, 22, 23, 0 and returned as 23, 22, 21,
    // 255. The stored alpha of 0 is not passed on.
    const std::vector<uint8_t> expected = {23, 22, 21, 255, 33, 32, 31, 255, 3, 2, 1, 255, 13, 12, 11, 255};
    EXPECT_EQ(out, expected);

    // The same order of pixels without alpha, 12 bytes in all.
    ASSERT_TRUE(GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &out));
    EXPECT_EQ(out, (std::vector<uint8_t>{23, 22, 21, 33, 32, 31, 3, 2, 1, 13, 12, 11}));

    // Only the two 8-bit formats can be asked for, and any other is refused with a log line.
    EXPECT_FALSE(GetTextureContent(0, 0, 0, 0, NGL_R32_FLOAT, NGL_COLOR_ATTACHMENT, &width, &height, &out));
    EXPECT_TRUE(LoggedContaining("Requested format is not NGL_R8_G8_B8_UNORM"));
}

TEST_F(D3D11Test, IndexBufferSizeFollowsTheIndexFormat)
{
    Create();
    const struct
    {
        NGL_format format;
        UINT bytes;
        DXGI_FORMAT dxgi;
    } cases[] = {{NGL_R16_UINT, 12, DXGI_FORMAT_R16_UINT}, {NGL_R32_UINT, 24, DXGI_FORMAT_R32_UINT}};
    for (const auto& c : cases) {
        uint32_t id = 0;
        // Six indices take 12 bytes at 16 bits and 24 at 32 bits. A null pointer is accepted,
        // which reserves the buffer without filling it.
        ASSERT_TRUE(GenIndexBuffer(id, c.format, 6, nullptr));
        const D3D11::D3D11_index_buffer& buffer = *Instance().m_index_buffers.Find(id);
        D3D11_BUFFER_DESC desc{};
        buffer.m_buffer->GetDesc(&desc);
        EXPECT_EQ(desc.ByteWidth, c.bytes);
        EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_INDEX_BUFFER));
        EXPECT_EQ(buffer.m_dxgi_format, c.dxgi);
        EXPECT_EQ(buffer.m_count, 6u);
    }
    // Only two buffers exist by now, so the non-zero id 5 cannot be a rebuild and is refused.
    uint32_t unknown = 5;
    EXPECT_FALSE(GenIndexBuffer(unknown, NGL_R16_UINT, 6, nullptr));
    EXPECT_TRUE(Logged("index buffer index overflow"));
}

TEST_F(D3D11Test, VertexAndStorageBuffersReadBackTheirBytes)
{
    Create();
    // A non-zero id means a rebuild, and no vertex buffer has been made yet.
    uint32_t none = 9;
    NGL_vertex_descriptor layout;
    EXPECT_FALSE(GenVertexBuffer(none, layout, 1, nullptr));
    EXPECT_EQ(none, 195948557u);
    EXPECT_TRUE(Logged("vertex buffer index overflow"));

    // The same triangle is read back from both kinds of buffer, which must give the same bytes.
    for (bool storage : {false, true}) {
        SCOPED_TRACE(storage);
        const uint32_t id = Triangle(storage);
        D3D11::D3D11_vertex_buffer& buffer = *Instance().m_vertex_buffers.Find(id);
        EXPECT_EQ(buffer.m_size, 36u);
        // The stride of 12 plus the numeric value of the attribute's format.
        EXPECT_EQ(buffer.m_layout_sum, 12u + NGL_R32_G32_B32_FLOAT);
        EXPECT_EQ(buffer.m_storage_buffer != nullptr, storage);
        EXPECT_EQ(buffer.m_vertex_buffer != nullptr, !storage);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(GetVertexBufferContent(id, NGL_SHADER_RESOURCE, &bytes));
        ASSERT_EQ(bytes.size(), 36u);
        float second_x = 0;
        // Byte 12 is where the second vertex starts, and its x is 1 while the first vertex has
        // only zeros, so a read-back of zeros would be noticed.
        std::memcpy(&second_x, bytes.data() + 12, 4);
        EXPECT_EQ(second_x, 1.0f);
    }
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(GetVertexBufferContent(99, NGL_SHADER_RESOURCE, &bytes));
}

// Shader views for parts of a storage buffer are made on demand and kept by offset and size. They
// point at the buffer's resource, so a rebuild has to throw them away.
TEST_F(D3D11Test, RangeViewsAreCachedAndARebuiltBufferMakesNewOnes)
{
    Create();
    Triangle();  // id 0 can never be rebuilt in place
    const uint32_t id = Triangle(true);
    D3D11::D3D11_vertex_buffer& buffer = *Instance().m_vertex_buffers.Find(id);
    // A range covering the whole buffer returns the view that already exists; 0xffffffff stands
    // for everything after the offset.
    EXPECT_EQ(buffer.RangeSRV(0, 36), buffer.m_srv);
    EXPECT_EQ(buffer.RangeSRV(0, 0xffffffffu), buffer.m_srv);
    // Offsets and sizes are in bytes and the views count elements of 12 bytes, so offset 12 and
    // size 24 become first element 1 and two elements.
    ID3D11ShaderResourceView* range = buffer.RangeSRV(12, 24);
    EXPECT_EQ(buffer.RangeSRV(12, 24), range);
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    range->GetDesc(&desc);
    EXPECT_EQ(desc.Buffer.FirstElement, 1u);
    EXPECT_EQ(desc.Buffer.NumElements, 2u);
    // The rest of the buffer from an offset.
    D3D11_UNORDERED_ACCESS_VIEW_DESC rest{};
    // Bytes 24 to 36 remain, which is element 2 alone.
    buffer.RangeUAV(24, 0xffffffffu)->GetDesc(&rest);
    EXPECT_EQ(rest.Buffer.FirstElement, 2u);
    EXPECT_EQ(rest.Buffer.NumElements, 1u);

    uint32_t same = id;
    const float positions[9] = {};
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"POSITION", NGL_R32_G32_B32_FLOAT, 0}};
    layout.m_stride = 12;
    layout.m_unordered_access = true;
    // The non-zero id makes this a rebuild in place, so the reference taken above still names the
    // same record afterwards.
    ASSERT_TRUE(GenVertexBuffer(same, layout, 3, positions));
    EXPECT_EQ(same, id);
    EXPECT_TRUE(buffer.m_srv_ranges.empty());
    EXPECT_TRUE(buffer.m_uav_ranges.empty());
    // Asks for the range used before the rebuild, which a stale cache entry would have answered
    // with a view of the old resource.
    ID3D11ShaderResourceView* rebuilt = buffer.RangeSRV(12, 24);
    ID3D11Resource* viewed = nullptr;
    rebuilt->GetResource(&viewed);
    // The check goes through the viewed resource because a new view may happen to get the address
    // of the old one, so comparing view pointers would prove nothing.
    EXPECT_EQ(viewed, buffer.m_storage_buffer);
    // GetResource adds a reference, and keeping it would leave the buffer alive after the context
    // is destroyed.
    viewed->Release();
}

TEST_F(D3D11Test, ResizeTextureRebuildsTexturesAndTheirJobsButNotTheScreen)
{
    Create();
    const uint32_t target = ColorTarget(16, 8);
    const uint32_t job = ScreenJob(target);
    // The screen, a real target and an unknown id. The two bad ones are logged and skipped without
    // stopping the target between them from being resized.
    const uint32_t ids[] = {0, target, 42};
    const int32_t size[3] = {32, 24, 1};
    // The call reports success although two of its three ids were passed over.
    EXPECT_TRUE(ResizeTexture(3, ids, size));
    EXPECT_TRUE(Logged("OGL - ResizeTexture: Illegal texture id: 0!\n"));
    EXPECT_TRUE(Logged("OGL - ResizeTexture: Illegal texture id: 42!\n"));
    // The screen keeps the width of the default host.
    EXPECT_EQ(Instance().m_textures.Find(0)->m_descriptor.m_width, 64u);
    D3D11::D3D11_texture& texture = *Instance().m_textures.Find(target);
    EXPECT_EQ(texture.m_desc.Width, 32u);
    EXPECT_EQ(texture.m_desc.Height, 24u);
    D3D11::D3D11_job& resized = *Instance().m_jobs.Find(job);
    // The job stored a view of the old texture, so it has to be handed the new one, together with
    // a render area of the new size.
    EXPECT_EQ(resized.m_subpasses[0].m_render_targets[0], texture.m_rtvs[0]);
    EXPECT_EQ(resized.m_requested_state.m_viewport[2], 32);
    EXPECT_EQ(resized.m_requested_state.m_viewport[3], 24);
}

}  // namespace

namespace {

TEST_F(D3D11Test, RebuildingAnAttachmentGivesItsJobsTheNewViews)
{
    Create();
    AddTransformProgram(1);
    const uint32_t target = ColorTarget(16, 8);
    const uint32_t job = ScreenJob(target);
    uint32_t same = target;
    // A copy, as GenTexture takes the descriptor by reference while rebuilding the very record it
    // came from.
    NGL_texture_descriptor desc = Instance().m_textures.Find(target)->m_descriptor;
    desc.m_width = 8;
    ASSERT_TRUE(GenTexture(same, desc, nullptr));
    // Read after the rebuild, since the earlier views went with the old texture.
    ID3D11RenderTargetView* view = Instance().m_textures.Find(target)->m_rtvs[0];
    EXPECT_EQ(Instance().m_jobs.Find(job)->m_subpasses[0].m_render_targets[0], view);
    // The clear list holds its own pointer to the view and must be updated together with the
    // render targets; otherwise Begin would clear a view that is gone.
    EXPECT_EQ(Instance().m_jobs.Find(job)->m_subpasses[0].m_color_clears[0].m_view, view);

    const uint32_t vertices = Triangle();
    const uint32_t indices = TriangleIndices();
    const float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float color[4] = {1, 1, 1, 1};
    const void* values[] = {mvp, color};
    Begin(job, 0);
    Draw(job, NGL_TRIANGLES, 1, 1, &vertices, indices, NGL_CULL_NONE, values);
    End(job);
    ASSERT_EQ(Records().size(), 1u);
    // Checks what was really bound during the draw, not only what the job has stored.
    EXPECT_EQ(Records()[0].renderTargets, (std::vector<UINT64>{IdOf(view)}));
}

}  // namespace

namespace {

TEST_F(D3D11Test, UnsupportedSettingsAreLogged)
{
    Create();
    // Enough for 4 x 4 pixels of one 32-bit float.
    Data data = {std::vector<uint8_t>(64, 0)};
    NGL_texture_descriptor odd = Sampled(4, 4, NGL_R32_FLOAT);
    odd.m_name = "odd";
    odd.m_filter = 7;
    odd.m_wrap_mode = 5;
    uint32_t id = 0;
    // Unknown filter and wrap values do not stop creation: they are logged with the texture's
    // name, and point filtering and wrapping are used instead.
    ASSERT_TRUE(GenTexture(id, odd, &data));
    EXPECT_TRUE(Logged("DX11 - Unsupported texture filter: 7, odd"));
    EXPECT_TRUE(Logged("DX11 - Unsupported warp mode: 5, odd"));
    D3D11_SAMPLER_DESC sampler{};
    Instance().m_textures.Find(id)->m_sampler->GetDesc(&sampler);
    EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_MIP_POINT);
    EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> out;
    // Here the source format is the obstacle, not the requested one, which by itself is allowed.
    EXPECT_FALSE(GetTextureContent(id, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &out));
    EXPECT_TRUE(Logged("DX11 - GetTextureContent: Source texture is not DXGI_FORMAT_R8G8B8A8_UNORM or DXGI_FORMAT_B8G8R8A8_UNORM!"));

    // The device refuses the unknown format, which leaves the call as an exception.
    m_expect_device_messages = true;
    NGL_texture_descriptor etc = Sampled(4, 4, NGL_ETC2_RGB8);
    uint32_t refused = 0;
    EXPECT_THROW(GenTexture(refused, etc, &data), std::exception);
    EXPECT_TRUE(Logged("DX11 - Unsupported texture type: 28"));
    // The screen and the odd texture. The one that raised must not leave a half-made entry behind.
    EXPECT_EQ(Instance().m_textures.Size(), 2u);
}

}  // namespace
