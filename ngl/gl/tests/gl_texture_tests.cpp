// Textures on llvmpipe: pixel-exact round trips, mip chains, compressed blocks, refusals,
// sampler state, resizing and the allocation accounting.
#include "gl_fixture.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;
using Levels = std::vector<Bytes>;

// The copy is the raw object representation, so T must be trivially copyable. Six floats become 24
// bytes, and comparing two such vectors is a bit-for-bit comparison with no float tolerance.
template <typename T>
Bytes BytesOf(const std::vector<T>& values)
{
    Bytes bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A level whose texels all hold the same bytes.
Bytes Filled(uint32_t texels, const Bytes& texel)
{
    // Texels are packed with no row padding: 4 texels of 4 bytes give 16 bytes, the size of a full
    // 2 x 2 RGBA8 level.
    Bytes bytes;
    for (uint32_t i = 0; i < texels; ++i)
        bytes.insert(bytes.end(), texel.begin(), texel.end());
    return bytes;
}

// Distinct bytes per position, so that swapped rows or a wrong stride show.
Bytes Ramp(size_t size, uint8_t start)
{
    Bytes bytes(size);
    // The cast wraps modulo 256. As 7 is odd, no value recurs within 256 bytes: Ramp(24, 1) runs
    // 1, 8, 15 and so on up to 162 without a repeat.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(start + i * 7);
    return bytes;
}

// Fields not set here keep the descriptor's defaults; tests set level count, array size, filter
// and wrap mode on the returned copy. Such a texture is not renderable, so without unordered
// access it needs pixel data at creation.
NGL_texture_descriptor Texture(NGL_format format, uint32_t width, uint32_t height, NGL_texture_type type = NGL_TEXTURE_2D)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "texture";
    descriptor.m_type = type;
    descriptor.m_format = format;
    descriptor.m_width = width;
    descriptor.m_height = height;
    return descriptor;
}

// A renderable texture has to be created with a null level pointer, because GenTexture refuses
// pixel data for it. This makes it the simplest choice for tests that do not care about contents.
NGL_texture_descriptor Target(NGL_format format, uint32_t width, uint32_t height)
{
    NGL_texture_descriptor descriptor = Texture(format, width, height);
    descriptor.m_name = "target";
    descriptor.m_is_renderable = true;
    return descriptor;
}

// The members start out false, zero and empty, so a call that returns true without writing a size
// can be told from one that delivered pixels.
struct Content
{
    bool result = false;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes bytes;
};

// Mind the argument order: this helper takes level, face, layer, while GetTextureContent takes
// level, layer, face. The call below swaps the last two, so Read(id, format, 0, 0, 1) asks for
// layer 1 of face 0.
Content Read(uint32_t id, NGL_format format, uint32_t level = 0, uint32_t face = 0, uint32_t layer = 0)
{
    Content content;
    content.result = ::GetTextureContent(id, level, layer, face, format, NGL_SHADER_RESOURCE, &content.width,
                                         &content.height, &content.bytes);
    return content;
}

class GlTextureTest : public GlBackendTest
{
protected:
    // The result of Find is dereferenced unchecked, so the id must name an existing entry. Tests
    // call this again after a rebuild or resize instead of keeping the GL name, since that name
    // may have changed.
    const OGL4::OGL_texture& Gl(uint32_t id) { return *Instance().m_textures.Find(id); }
};

TEST_F(GlTextureTest, TwoDimensionalFormatsRoundTripPixelExact)
{
    // Taking a vector of float by value lets the table use braced lists that mix integer and float
    // constants; each is converted to float before its bytes are copied.
    auto floats = [](std::vector<float> values) { return BytesOf(values); };
    struct Case
    {
        const char* name;
        NGL_format format;
        Bytes data;  // 3 x 2 texels, bottom row first
        // The read format may have more channels than the stored one. Expected data is laid out in
        // the read format, with missing green and blue as 0 and missing alpha as 1: the six R8
        // bytes come back as 24, the first texel as 10, 0, 0, 255.
        NGL_format read_format;
        Bytes expected;
    };
    const Case cases[] = {
        {"rgba8", NGL_R8_G8_B8_A8_UNORM, Ramp(24, 1), NGL_R8_G8_B8_A8_UNORM, Ramp(24, 1)},
        // 3 texels of 3 bytes: rows of 9 bytes need the unpack and pack alignment of 1.
        {"rgb8", NGL_R8_G8_B8_UNORM, Ramp(18, 5), NGL_R8_G8_B8_UNORM, Ramp(18, 5)},
        {"r8 as rgba8", NGL_R8_UNORM, Bytes{10, 20, 30, 40, 50, 60}, NGL_R8_G8_B8_A8_UNORM,
         Bytes{10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255, 50, 0, 0, 255, 60, 0, 0, 255}},
        {"r32f as rgba32f", NGL_R32_FLOAT, floats({0.5f, -2.0f, 3.25f, 1e6f, 0.0f, -0.125f}), NGL_R32_G32_B32_A32_FLOAT,
         floats({0.5f, 0, 0, 1, -2.0f, 0, 0, 1, 3.25f, 0, 0, 1, 1e6f, 0, 0, 1, 0.0f, 0, 0, 1, -0.125f, 0, 0, 1})},
        {"rgb32f", NGL_R32_G32_B32_FLOAT, floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
         NGL_R32_G32_B32_FLOAT, floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
        {"rgba32f", NGL_R32_G32_B32_A32_FLOAT, floats({0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                        -1, -2, -3, -4, 100, 200, 300, 400}),
         NGL_R32_G32_B32_A32_FLOAT, floats({0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                            -1, -2, -3, -4, 100, 200, 300, 400})},
        // Half floats are given as floats; these values are exact in 16 bits.
        {"r16f as rgba32f", NGL_R16_FLOAT, floats({0.5f, 0.25f, -1.5f, 2.0f, 1024.0f, 0.0f}), NGL_R32_G32_B32_A32_FLOAT,
         floats({0.5f, 0, 0, 1, 0.25f, 0, 0, 1, -1.5f, 0, 0, 1, 2.0f, 0, 0, 1, 1024.0f, 0, 0, 1, 0.0f, 0, 0, 1})},
        {"rgba16f read as format 22", NGL_R16_G16_B16_A16_FLOAT,
         floats({0.5f, 1, 2, 4, 8, 16, 32, 64, -0.5f, -1, -2, -4, 0.25f, 0.75f, 1.5f, 3, 6, 12, 24, 48, 96, 192, 384, 768}),
         NGL_R16_G16_B16_A16_FLOAT,
         floats({0.5f, 1, 2, 4, 8, 16, 32, 64, -0.5f, -1, -2, -4, 0.25f, 0.75f, 1.5f, 3, 6, 12, 24, 48, 96, 192, 384, 768})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 3 makes the R8 rows 3 bytes and the RGB8 rows 9 bytes long. Neither is a
        // multiple of 4, GL's default row alignment, so a transfer left at that default would
        // shift the second row.
        NGL_texture_descriptor descriptor = Texture(c.format, 3, 2);
        Levels levels = {c.data};
        // An id of 0 on input asks for a new texture, and GenTexture writes the new id back. A
        // non-zero id asks for a rebuild of that entry, so the variable is reset for each case.
        uint32_t id = 0;
        ASSERT_TRUE(::GenTexture(id, descriptor, &levels));
        const Content content = Read(id, c.read_format);
        ASSERT_TRUE(content.result);
        EXPECT_EQ(content.width, 3u);
        EXPECT_EQ(content.height, 2u);
        EXPECT_EQ(content.bytes, c.expected);
    }
}

TEST_F(GlTextureTest, CubeFacesFillInOrderPerLevel)
{
    // 12 blocks: levels 0 and 1 of +X, -X, +Y, -Y, +Z, -Z, level-major.
    NGL_texture_descriptor descriptor = Texture(NGL_R8_G8_B8_A8_UNORM, 2, 2, NGL_TEXTURE_CUBE);
    descriptor.m_num_levels = 2;
    descriptor.m_filter = 2;
    Levels levels;
    // Levels are 2 x 2 and 1 x 1, hence 4 texels for the first six blocks and 1 for the rest. The
    // block number is part of the colour, so a failure shows which block landed in the wrong
    // place: block 7 is 70, 7, 7, 255.
    for (uint32_t block = 0; block < 12; ++block)
        levels.push_back(Filled(block < 6 ? 4 : 1, {static_cast<uint8_t>(block * 10), static_cast<uint8_t>(block), 7, 255}));
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, &levels));
    EXPECT_EQ(Gl(id).m_target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    for (uint32_t block = 0; block < 12; ++block) {
        // Undoes the level-major order of the upload: block 7 is level 1, face 1, which is -X.
        const uint32_t level = block / 6, face = block % 6;
        const Content content = Read(id, NGL_R8_G8_B8_A8_UNORM, level, face);
        ASSERT_TRUE(content.result);
        EXPECT_EQ(content.width, level == 0 ? 2u : 1u);
        EXPECT_EQ(content.bytes, levels[block]) << "level " << level << " face " << face;
    }
}

TEST_F(GlTextureTest, ArrayLayersFillPerLevel)
{
    // 6 blocks for 3 layers: layers 0 to 2 of levels 0 and 1.
    NGL_texture_descriptor descriptor = Texture(NGL_R8_G8_B8_A8_UNORM, 2, 2, NGL_TEXTURE_2D_ARRAY);
    descriptor.m_num_levels = 2;
    descriptor.m_num_array = 3;
    descriptor.m_filter = 3;
    Levels levels;
    // Each block starts its ramp at a different value, 0, 40 and so on up to 200, so that
    // exchanged layers differ as well as exchanged rows.
    for (uint32_t block = 0; block < 6; ++block)
        levels.push_back(Ramp(block < 3 ? 16 : 4, static_cast<uint8_t>(block * 40)));
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, &levels));
    for (uint32_t block = 0; block < 6; ++block) {
        // With three layers per level, block 4 is level 1, layer 1.
        const GLint level = static_cast<GLint>(block / 3), layer = static_cast<GLint>(block % 3);
        const GLsizei size = level == 0 ? 2 : 1;
        Bytes layer_bytes(levels[block].size());
        // GL is asked directly because the table's read-back returns no pixels for arrays. The z
        // offset picks the layer and a depth of 1 limits the read to it. Rows are 8 or 4 bytes, so
        // a pack alignment of 1 or 4 gives the same result.
        glGetTextureSubImage(Gl(id).m_gl_name, level, 0, 0, layer, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                             static_cast<GLsizei>(layer_bytes.size()), layer_bytes.data());
        EXPECT_EQ(layer_bytes, levels[block]) << "level " << level << " layer " << layer;
    }
    // Arrays are not read back through the table: true with no size.
    const Content content = Read(id, NGL_R8_G8_B8_A8_UNORM, 0, 0, 1);
    EXPECT_TRUE(content.result);
    EXPECT_EQ(content.width, 0u);
    EXPECT_EQ(content.height, 0u);
    EXPECT_TRUE(content.bytes.empty());
}

TEST_F(GlTextureTest, MipChainGivenFullyIsKeptAndGivenShortIsGenerated)
{
    const Bytes red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    NGL_texture_descriptor descriptor = Texture(NGL_R8_G8_B8_A8_UNORM, 4, 4);
    descriptor.m_num_levels = 3;
    descriptor.m_filter = 3;

    // The levels differ in colour on purpose. If the chain were generated over the given data,
    // averaging the red level 0 would turn levels 1 and 2 red, and the comparison with green and
    // blue would fail.
    Levels full = {Filled(16, red), Filled(4, green), Filled(1, blue)};
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, &full));
    for (uint32_t level = 0; level < 3; ++level)
        EXPECT_EQ(Read(id, NGL_R8_G8_B8_A8_UNORM, level).bytes, full[level]) << "level " << level;

    // Data for level 0 only: levels 1 and 2 come from the driver, averaging a uniform colour.
    Levels level_zero = {Filled(16, green)};
    uint32_t short_id = 0;
    ASSERT_TRUE(::GenTexture(short_id, descriptor, &level_zero));
    EXPECT_EQ(Read(short_id, NGL_R8_G8_B8_A8_UNORM, 1).bytes, Filled(4, green));
    EXPECT_EQ(Read(short_id, NGL_R8_G8_B8_A8_UNORM, 2).bytes, Filled(1, green));

    // Without a mipmap filter nothing is generated: level 1 keeps what storage holds, not green.
    descriptor.m_filter = 1;
    uint32_t plain_id = 0;
    ASSERT_TRUE(::GenTexture(plain_id, descriptor, &level_zero));
    EXPECT_NE(Read(plain_id, NGL_R8_G8_B8_A8_UNORM, 1).bytes, Filled(4, green));
}

TEST_F(GlTextureTest, DxtBlockOfOneColourDecodesExactly)
{
    // The rest of the test depends on the driver decoding DXT, so it stops here when support is
    // not reported.
    ASSERT_EQ(::GetInteger(NGL_TEXTURE_COMPRESSION_DXT), 1);
    // One 4 x 4 block: both end points pure red in RGB 5:6:5, every index 0.
    const Bytes block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    NGL_texture_descriptor descriptor = Texture(NGL_DXT1_RGB, 4, 4);
    descriptor.m_num_levels = 3;
    descriptor.m_filter = 3;  // a compressed texture never generates its chain
    // Three levels are requested but only level 0 has data, the same situation in which an
    // uncompressed texture with this filter gets its chain generated.
    Levels levels = {block};
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, &levels));
    const Content content = Read(id, NGL_R8_G8_B8_A8_UNORM);
    ASSERT_TRUE(content.result);
    EXPECT_EQ(content.width, 4u);
    EXPECT_EQ(content.bytes, Filled(16, {255, 0, 0, 255}));
    // A generated level 1 would be exactly red, since averaging a uniform colour changes nothing.
    // Any other content shows that no generation took place.
    EXPECT_NE(Read(id, NGL_R8_G8_B8_A8_UNORM, 1).bytes, Filled(4, {255, 0, 0, 255}));
}

TEST_F(GlTextureTest, RefusalsLogAndLeaveTheRefusedId)
{
    // The limit comes from the running driver, so the cases sit exactly on the boundary whatever
    // it supports: max is accepted and max + 1 is refused.
    const uint32_t max = static_cast<uint32_t>(::GetInteger(NGL_MAX_TEXTURE_SIZE));
    const std::string too_big =
        "OGL - GenTexture: Too big texture size: " + std::to_string(max + 1) + "x1. Max supported is: " + std::to_string(max);
    struct Case
    {
        const char* name;
        NGL_texture_descriptor descriptor;
        Levels levels;
        // Kept apart from the list itself because GenTexture distinguishes a null pointer, meaning
        // no data, from a pointer to levels.
        bool with_levels;
        // The id passed in. 0 creates a texture, while 99 requests a rebuild of an entry that does
        // not exist.
        uint32_t id;
        std::string expected_log;  // empty: accepted
    };
    // At 2 x 2 texels of 4 bytes, level 0 needs 16 bytes. The last case supplies 15 and so misses
    // the requirement by a single byte.
    NGL_texture_descriptor non_renderable = Texture(NGL_R8_G8_B8_A8_UNORM, 2, 2);
    non_renderable.m_name = "plain";
    NGL_texture_descriptor rebuilt = Target(NGL_R8_UNORM, 2, 2);
    rebuilt.m_name = "rebuilt";
    const Case cases[] = {
        {"width at the maximum", Target(NGL_R8_UNORM, max, 1), {}, false, 0, ""},
        {"width one above", Target(NGL_R8_UNORM, max + 1, 1), {}, false, 0, too_big},
        {"renderable with data", Target(NGL_R8_UNORM, 1, 1), {{1}}, true, 0,
         "OGL - GenTexture: Can not create renderable texture with pixel data!\n"},
        {"non-renderable without data", non_renderable, {}, false, 0, "OGL - GenTexture: No pixel data!\n"},
        {"rebuild of an id that names nothing", rebuilt, {}, false, 99,
         "OGL - GenTexture: Illegal texture id: rebuilt, 99!\n"},
        {"level data shorter than its level", non_renderable, {Bytes(15)}, true, 0,
         "OGL - GenTexture: Too little pixel data: plain, block 0 has 15 bytes, 16 needed!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines logged by an earlier case would otherwise be able to satisfy this one.
        LoggedLines().clear();
        // New ids are handed out consecutively, so the table size before the call is also the id
        // an accepted texture receives. A refusal has to leave the size as it was.
        const uint32_t count = Instance().m_textures.Size();
        NGL_texture_descriptor descriptor = c.descriptor;
        Levels levels = c.levels;
        uint32_t id = c.id;
        const bool result = ::GenTexture(id, descriptor, c.with_levels ? &levels : nullptr);
        if (c.expected_log.empty()) {
            EXPECT_TRUE(result);
            EXPECT_EQ(id, count);
            EXPECT_EQ(Instance().m_textures.Size(), count + 1);
            continue;
        }
        EXPECT_FALSE(result);
        // The caller's id is overwritten on refusal, even when it came in as 99, so the id
        // variable does not keep a value that looks usable.
        EXPECT_EQ(id, NGL_REFUSED_ID);
        EXPECT_EQ(Instance().m_textures.Size(), count);
        EXPECT_TRUE(Logged(c.expected_log)) << (LoggedLines().empty() ? "" : LoggedLines()[0]);
    }
}

TEST_F(GlTextureTest, RebuildInPlaceKeepsTheIdAndReplacesTheGlObject)
{
    NGL_texture_descriptor descriptor = Target(NGL_R8_G8_B8_A8_UNORM, 4, 4);
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
    const GLuint first = Gl(id).m_gl_name;
    descriptor.m_width = 8;
    // Passing an existing id rebuilds that entry. A separate variable is used so that the id
    // written back can be compared with the original.
    uint32_t same = id;
    ASSERT_TRUE(::GenTexture(same, descriptor, nullptr));
    EXPECT_EQ(same, id);
    // Entry 0 is the screen, so one created texture makes two entries. A third would mean the
    // rebuild had added an entry instead of replacing one.
    EXPECT_EQ(Instance().m_textures.Size(), 2u);
    EXPECT_EQ(Gl(id).m_descriptor.m_width, 8u);
    EXPECT_TRUE(glIsTexture(Gl(id).m_gl_name));
    // GL may give a deleted name to the next object. When both names are equal, glIsTexture is
    // rightly true for the old one, so its deletion can only be checked when they differ.
    if (Gl(id).m_gl_name != first) {
        EXPECT_FALSE(glIsTexture(first));
    }
}

TEST_F(GlTextureTest, SamplerStateFollowsFilterAndWrap)
{
    struct Case
    {
        uint32_t filter, wrap;
        // Magnification has no mipmap modes in GL, so filters 2 to 4 pair a mipmap min filter with
        // plain nearest or linear. The single wrap mode is expected on S, T and R alike.
        GLint min, mag, wrap_mode;
        float anisotropy;
    };
    // Filters 3 and 4 share their min and mag modes and differ only in anisotropy, 1 against 4, so
    // the anisotropy check is what tells them apart.
    const Case cases[] = {
        {0, 0, GL_NEAREST, GL_NEAREST, GL_REPEAT, 1.0f},
        {1, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, 1.0f},
        {2, 0, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, 1.0f},
        {3, 1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, 1.0f},
        {4, 0, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        NGL_texture_descriptor descriptor = Target(NGL_R8_G8_B8_A8_UNORM, 4, 4);
        descriptor.m_filter = c.filter;
        descriptor.m_wrap_mode = c.wrap;
        uint32_t id = 0;
        ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
        const GLuint name = Gl(id).m_gl_name;
        GLint min = 0, mag = 0, s = 0, t = 0, r = 0;
        GLfloat anisotropy = 0;
        glGetTextureParameteriv(name, GL_TEXTURE_MIN_FILTER, &min);
        glGetTextureParameteriv(name, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTextureParameteriv(name, GL_TEXTURE_WRAP_S, &s);
        glGetTextureParameteriv(name, GL_TEXTURE_WRAP_T, &t);
        glGetTextureParameteriv(name, GL_TEXTURE_WRAP_R, &r);
        glGetTextureParameterfv(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(mag, c.mag);
        EXPECT_EQ(s, c.wrap_mode);
        EXPECT_EQ(t, c.wrap_mode);
        EXPECT_EQ(r, c.wrap_mode);
        EXPECT_EQ(anisotropy, c.anisotropy);
    }
}

TEST_F(GlTextureTest, RenderBuffersTakeTheirFormatAndSampleCount)
{
    NGL_texture_descriptor descriptor = Target(NGL_D24_UNORM, 16, 8);
    descriptor.m_type = NGL_RENDER_BUFFER;
    descriptor.m_sample_count = 4;
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
    EXPECT_FALSE(Gl(id).m_is_color);
    EXPECT_EQ(Gl(id).m_target, static_cast<GLenum>(GL_RENDERBUFFER));
    GLint format = 0, samples = 0, width = 0;
    // Render buffers are separate GL objects from textures, so their state needs the render buffer
    // queries; the texture queries do not accept these names.
    glGetNamedRenderbufferParameteriv(Gl(id).m_gl_name, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    glGetNamedRenderbufferParameteriv(Gl(id).m_gl_name, GL_RENDERBUFFER_SAMPLES, &samples);
    glGetNamedRenderbufferParameteriv(Gl(id).m_gl_name, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT24);
    // GL may allocate more samples than requested, so only the lower bound is fixed.
    EXPECT_GE(samples, 4);
    EXPECT_EQ(width, 16);

    // A colour format on a render buffer is reported in the log, yet creation still returns true.
    // The return value alone therefore does not reveal it.
    descriptor.m_format = NGL_R8_UNORM;
    uint32_t unhandled = 0;
    EXPECT_TRUE(::GenTexture(unhandled, descriptor, nullptr));
    EXPECT_TRUE(Logged("Unhandled depth format\n"));
}

TEST_F(GlTextureTest, ReadBackRefusesUnknownIdsAndFormats)
{
    uint32_t width = 7, height = 7;
    Bytes bytes;
    EXPECT_FALSE(::GetTextureContent(5, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &bytes));
    EXPECT_TRUE(Logged("OGL - GetTextureContent: Illegal texture id: 5!\n"));
    // Id 0 is the screen and passes the id check, so this call gets as far as the format check. R8
    // is accepted for storage but not as a read-back format.
    EXPECT_FALSE(::GetTextureContent(0, 0, 0, 0, NGL_R8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &bytes));
    EXPECT_TRUE(Logged("GetTextureContent with non-supported format.\n"));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(GlTextureTest, DepthTargetsReadBackAsOneFloatPerTexel)
{
    uint32_t id = 0;
    NGL_texture_descriptor descriptor = Target(NGL_D24_UNORM, 4, 2);
    ASSERT_TRUE(::GenTexture(id, descriptor, nullptr));
    const float depth = 0.25f;
    // Renderable textures cannot be given pixel data at creation, so the depth is written
    // afterwards. Clearing the image directly needs no framebuffer.
    glClearTexImage(Gl(id).m_gl_name, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    const Content content = Read(id, NGL_D24_UNORM);
    ASSERT_TRUE(content.result);
    EXPECT_EQ(content.width, 4u);
    EXPECT_EQ(content.height, 2u);
    ASSERT_EQ(content.bytes.size(), 4u * 2u * sizeof(float));
    for (size_t i = 0; i < 8; ++i) {
        float value = 0.0f;
        // The content is a byte vector, so each float is copied out instead of being read through
        // a cast pointer, which would break the aliasing rules.
        std::memcpy(&value, content.bytes.data() + i * sizeof(float), sizeof(float));
        // A 24-bit normalised depth cannot hold 0.25 exactly: 0.25 times 16777215 is 4194303.75.
        // The tolerance of 2^-20 is about 16 depth steps, wide enough for that rounding.
        EXPECT_NEAR(value, depth, 1.0 / (1 << 20)) << i;
    }
}

TEST_F(GlTextureTest, ScreenIsReadOverTheViewportBottomRowFirst)
{
    // Reading id 0 takes its size from the viewport, so this call decides the 64 x 64 expected
    // below.
    glViewport(0, 0, 64, 64);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test restricts glClear, so the second clear recolours only row 0 and the other
    // 63 rows stay blue. It is switched off again so that later clears cover everything.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 1);  // the bottom row red
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const Content content = Read(0, NGL_R8_G8_B8_A8_UNORM);
    ASSERT_TRUE(content.result);
    EXPECT_EQ(content.width, 64u);
    EXPECT_EQ(content.height, 64u);
    ASSERT_EQ(content.bytes.size(), 64u * 64u * 4u);
    // The first texel is the bottom left and the last is the top right. A read that ran top row
    // first would swap the red and the blue.
    EXPECT_EQ(Bytes(content.bytes.begin(), content.bytes.begin() + 4), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Bytes(content.bytes.end() - 4, content.bytes.end()), (Bytes{0, 0, 255, 255}));
}

// The pass lists one use per attachment in attachment order, so index 0 is bound as colour and
// index 1 as depth. The ids are cast because m_texture is signed.
NGL_job_descriptor JobOn(uint32_t color, uint32_t depth)
{
    NGL_job_descriptor job;
    job.m_attachments.resize(2);
    job.m_attachments[0].m_texture = static_cast<int32_t>(color);
    job.m_attachments[1].m_texture = static_cast<int32_t>(depth);
    job.m_subpasses.push_back({"resized pass", {NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}});
    return job;
}

// Returns the GL name of the texture or render buffer at one attachment point, without binding the
// framebuffer. Comparing it with a record's current name shows whether the framebuffer was rebuilt
// after a resize.
GLuint AttachedName(GLuint framebuffer, GLenum attachment)
{
    GLint name = 0;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return static_cast<GLuint>(name);
}

TEST_F(GlTextureTest, ResizeRebuildsTexturesAndTheJobsThatUseThem)
{
    NGL_texture_descriptor color = Target(NGL_R8_G8_B8_A8_UNORM, 64, 64);
    NGL_texture_descriptor depth = Target(NGL_D24_UNORM, 64, 64);
    uint32_t color_id = 0, depth_id = 0;
    ASSERT_TRUE(::GenTexture(color_id, color, nullptr));
    ASSERT_TRUE(::GenTexture(depth_id, depth, nullptr));
    // Created first, so it gets job id 0. It uses neither texture, and the last check relies on
    // its framebuffer still being 0 after the resize.
    NGL_job_descriptor unrelated;
    unrelated.m_subpasses.push_back({"other pass", {}});
    ::GenJob(unrelated);
    const uint32_t job_id = ::GenJob(JobOn(color_id, depth_id));
    // The reference is taken before the resize and read after it, so the test also relies on the
    // job being updated in place under the same id.
    OGL4::OGL_job& job = *Instance().m_jobs.Find(job_id);

    const uint32_t ids[] = {color_id, depth_id};
    const int32_t size[3] = {32, 16, 1};
    EXPECT_TRUE(::ResizeTexture(2, ids, size));
    for (uint32_t id : ids) {
        EXPECT_EQ(Gl(id).m_descriptor.m_width, 32u);
        EXPECT_EQ(Gl(id).m_descriptor.m_height, 16u);
        GLint width = 0;
        glGetTextureLevelParameteriv(Gl(id).m_gl_name, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 32);
    }
    const GLuint framebuffer = job.m_subpasses[0].m_framebuffer;
    ASSERT_NE(framebuffer, 0u);
    // A framebuffer left from before the resize would not refer to the new objects, so the
    // attachments are compared with the names the table holds now.
    EXPECT_EQ(AttachedName(framebuffer, GL_COLOR_ATTACHMENT0), Gl(color_id).m_gl_name);
    EXPECT_EQ(AttachedName(framebuffer, GL_DEPTH_ATTACHMENT), Gl(depth_id).m_gl_name);
    EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Elements 2 and 3 of the viewport are width and height. They have to follow the new 32 x 16
    // size, or the job would keep drawing at 64 x 64.
    EXPECT_EQ(job.m_requested_state.m_viewport[2], 32);
    EXPECT_EQ(job.m_requested_state.m_viewport[3], 16);
    EXPECT_EQ(Instance().m_jobs.Find(0)->m_subpasses[0].m_framebuffer, 0u);
}

TEST_F(GlTextureTest, ResizeOfARenderBufferKeepsItsSizeButRebindsTheJob)
{
    NGL_texture_descriptor color = Target(NGL_R8_G8_B8_A8_UNORM, 16, 16);
    NGL_texture_descriptor depth = Target(NGL_D24_UNORM, 16, 16);
    depth.m_type = NGL_RENDER_BUFFER;
    uint32_t color_id = 0, depth_id = 0;
    ASSERT_TRUE(::GenTexture(color_id, color, nullptr));
    ASSERT_TRUE(::GenTexture(depth_id, depth, nullptr));
    const uint32_t job_id = ::GenJob(JobOn(color_id, depth_id));
    const GLuint before = Instance().m_jobs.Find(job_id)->m_subpasses[0].m_framebuffer;
    const GLuint depth_name = Gl(depth_id).m_gl_name;
    const int32_t size[3] = {8, 8, 1};
    // The call reports success although the render buffer keeps both its size and its GL object.
    // Only the framebuffers of the jobs using it are renewed.
    EXPECT_TRUE(::ResizeTexture(1, &depth_id, size));
    EXPECT_EQ(Gl(depth_id).m_descriptor.m_width, 16u);
    EXPECT_EQ(Gl(depth_id).m_gl_name, depth_name);
    const GLuint after = Instance().m_jobs.Find(job_id)->m_subpasses[0].m_framebuffer;
    EXPECT_TRUE(glIsFramebuffer(after));
    EXPECT_EQ(AttachedName(after, GL_DEPTH_ATTACHMENT), depth_name);
    // As with textures, GL may reuse the freed framebuffer name, so the old one can only be
    // checked as deleted when the names differ.
    if (after != before) {
        EXPECT_FALSE(glIsFramebuffer(before));
    }
}

TEST_F(GlTextureTest, ResizeRefusesBadSizesAndIds)
{
    NGL_texture_descriptor color = Target(NGL_R8_G8_B8_A8_UNORM, 16, 8);
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, color, nullptr));
    const GLuint name = Gl(id).m_gl_name;
    const int32_t max = ::GetInteger(NGL_MAX_TEXTURE_SIZE);
    struct Case
    {
        int32_t width, height;
    };
    // Width and height must each lie between 1 and max. The cases break one bound at a time, and
    // the size is refused before the texture is touched, so descriptor and GL name stay the same.
    for (const Case& c : {Case{0, 8}, Case{8, 0}, Case{-4, 8}, Case{max + 1, 8}, Case{8, max + 1}}) {
        LoggedLines().clear();
        const int32_t size[3] = {c.width, c.height, 1};
        EXPECT_FALSE(::ResizeTexture(1, &id, size));
        EXPECT_TRUE(Logged("OGL - ResizeTexture: Illegal size: " + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + ". Max supported is: " + std::to_string(max) + "!\n"));
        EXPECT_EQ(Gl(id).m_descriptor.m_width, 16u);
        EXPECT_EQ(Gl(id).m_gl_name, name);
    }
    LoggedLines().clear();
    // Id 0 is the screen and 42 names nothing. Each bad id is logged and skipped, and the call
    // still returns true; false is reserved here for an illegal size.
    const uint32_t bad[] = {0, 42};
    const int32_t size[3] = {4, 4, 1};
    EXPECT_TRUE(::ResizeTexture(2, bad, size));
    EXPECT_TRUE(Logged("OGL - ResizeTexture: Illegal texture id: 0!\n"));
    EXPECT_TRUE(Logged("OGL - ResizeTexture: Illegal texture id: 42!\n"));

    // A texture whose rebuild is refused keeps what it had.
    NGL_texture_descriptor sampled = Texture(NGL_R8_G8_B8_A8_UNORM, 1, 1);
    Levels levels = {Bytes(4, 9)};
    uint32_t sampled_id = 0;
    ASSERT_TRUE(::GenTexture(sampled_id, sampled, &levels));
    const GLuint sampled_name = Gl(sampled_id).m_gl_name;
    // A resize supplies no pixel data, which a non-renderable texture needs, so the rebuild is
    // refused. The old GL object has to survive that, which means it may not be deleted before the
    // new one exists.
    EXPECT_TRUE(::ResizeTexture(1, &sampled_id, size));
    EXPECT_TRUE(Logged("OGL - ResizeTexture: Can not resize texture: " + std::to_string(sampled_id) + "!\n"));
    EXPECT_EQ(Gl(sampled_id).m_descriptor.m_width, 1u);
    EXPECT_EQ(Gl(sampled_id).m_gl_name, sampled_name);
    EXPECT_TRUE(glIsTexture(sampled_name));
}

TEST_F(GlTextureTest, AllocationsAreAccountedWhileARecordIsAttached)
{
    NGL_statistics record;
    NGL_texture_descriptor before = Target(NGL_R8_G8_B8_A8_UNORM, 4, 4);
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, before, nullptr));  // not attached yet: not counted
    Instance().m_statistics = &record;

    struct Case
    {
        const char* name;
        NGL_texture_descriptor descriptor;
        Levels levels;
        // A pointer to member names the list in which the allocation should appear, so one loop
        // can check renderable, storage and plain textures alike.
        std::vector<NGL_allocation> NGL_statistics::*list;
        uint64_t bytes;
    };
    NGL_texture_descriptor storage = Texture(NGL_R32_G32_B32_A32_FLOAT, 4, 2);
    storage.m_name = "storage";
    // Unordered access allows creation without pixel data even though the texture is not
    // renderable, and sends the allocation to the storage list.
    storage.m_unordered_access = true;
    NGL_texture_descriptor sampled = Texture(NGL_R8_G8_B8_A8_UNORM, 2, 2);
    sampled.m_name = "sampled";
    sampled.m_num_levels = 2;
    NGL_texture_descriptor cube = Target(NGL_R8_UNORM, 4, 4);
    cube.m_name = "cube";
    cube.m_type = NGL_TEXTURE_CUBE;
    NGL_texture_descriptor array = Target(NGL_R16_G16_B16_A16_FLOAT, 2, 2);
    array.m_name = "array";
    array.m_type = NGL_TEXTURE_2D_ARRAY;
    array.m_num_array = 3;
    NGL_texture_descriptor target = Target(NGL_R32_G32_B32_FLOAT, 8, 2);
    // Sizes computed without data are width x height x texel bytes x faces or layers: the array is
    // 2 x 2 x 8 x 3 = 96 bytes. With data the block sizes are added up instead: 16 + 4 = 20.
    const Case cases[] = {
        {"renderable", target, {}, &NGL_statistics::m_renderable_textures, 8 * 2 * 12},
        {"storage", storage, {}, &NGL_statistics::m_storage_textures, 4 * 2 * 16},
        {"with data: the block sizes", sampled, {Bytes(16), Bytes(4)}, &NGL_statistics::m_textures, 20},
        {"cube: six faces", cube, {}, &NGL_statistics::m_renderable_textures, 4 * 4 * 1 * 6},
        {"array: every layer", array, {}, &NGL_statistics::m_renderable_textures, 2 * 2 * 8 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = (record.*c.list).size();
        NGL_texture_descriptor descriptor = c.descriptor;
        Levels levels = c.levels;
        uint32_t new_id = 0;
        // An empty list has to become a null pointer, since renderable textures are refused when
        // they come with data.
        ASSERT_TRUE(::GenTexture(new_id, descriptor, levels.empty() ? nullptr : &levels));
        ASSERT_EQ((record.*c.list).size(), count + 1);
        EXPECT_EQ((record.*c.list).back().m_name, descriptor.m_name);
        EXPECT_EQ((record.*c.list).back().m_size, c.bytes);
    }
    // The three are the plain target, the cube and the array. The texture made before the record
    // was attached is missing, as it should be.
    EXPECT_EQ(record.m_renderable_textures.size(), 3u);
    EXPECT_EQ(record.m_textures.size(), 1u);
    EXPECT_EQ(record.m_storage_textures.size(), 1u);

    NGL_vertex_descriptor layout;
    // Buffer sizes are stride times count: 12 x 5 = 60 bytes for the vertices and 12 x 2 = 24 for
    // the storage buffer. Six indices take 12 bytes at 16 bits and 24 at 32 bits.
    layout.m_stride = 12;
    uint32_t vertices = 0, storage_buffer = 0, indices = 0, wide_indices = 0;
    ASSERT_TRUE(::GenVertexBuffer(vertices, layout, 5, nullptr));
    // The same layout with unordered access is counted as a storage buffer, so the vertex buffer
    // list stays at one entry.
    layout.m_unordered_access = true;
    ASSERT_TRUE(::GenVertexBuffer(storage_buffer, layout, 2, nullptr));
    ASSERT_TRUE(::GenIndexBuffer(indices, NGL_R16_UINT, 6, nullptr));
    ASSERT_TRUE(::GenIndexBuffer(wide_indices, NGL_R32_UINT, 6, nullptr));
    ASSERT_EQ(record.m_vertex_buffers.size(), 1u);
    EXPECT_EQ(record.m_vertex_buffers[0].m_size, 60u);
    EXPECT_EQ(record.m_vertex_buffers[0].m_name, "");
    ASSERT_EQ(record.m_storage_buffers.size(), 1u);
    EXPECT_EQ(record.m_storage_buffers[0].m_size, 24u);
    ASSERT_EQ(record.m_index_buffers.size(), 2u);
    EXPECT_EQ(record.m_index_buffers[0].m_size, 12u);
    EXPECT_EQ(record.m_index_buffers[1].m_size, 24u);
    // The record is a local variable, so the instance must drop its pointer before the test
    // returns and the record is destroyed.
    Instance().m_statistics = nullptr;
}

}  // namespace
