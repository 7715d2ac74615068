/*
 * Commits images built in memory and checks what reaches the graphics layer: the descriptor, the
 * bytes of each level, the log lines and the state left in the texture. The fixture captures
 * GenTexture calls in g_uploads, which, like the log, grows until it is cleared. Loops therefore
 * clear it before each case, as OnlyUpload expects exactly one entry. Settings such as filter,
 * wrap mode and sRGB have to be made before commit. A commit gives up the image whether it
 * succeeds or not, so every case builds a new texture.
 */
#include "texture_fixture.h"

#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"

namespace VTRL {
namespace {

using TestSupport::g_uploads;
using TestSupport::MakeImage;
using TestSupport::TextureTest;

// Each image format is committed with and without sRGB. RGBA32F and RGB9E5 map to the same format
// both ways, and the two DXT1 formats share their targets.
TEST_F(TextureTest, FormatTable)
{
    // The byte counts are for a 4 x 4 image: 16 texels of 3 bytes make 48 for RGB888, while block
    // formats need one block of 8 or 16. ASTC 6x6 also takes a whole block, although the image
    // does not fill it.
    const struct { int32_t image; bool srgb; NGL_format ngl; uint64_t bytes; } cases[] = {
        {QXC::FORMAT_RGBA32F, false, NGL_R16_G16_B16_A16_FLOAT, 256},
        {QXC::FORMAT_RGBA32F, true, NGL_R16_G16_B16_A16_FLOAT, 256},
        {QXC::FORMAT_RGB888, false, NGL_R8_G8_B8_UNORM, 48},
        {QXC::FORMAT_RGB888, true, NGL_R8_G8_B8_SRGB, 48},
        {QXC::FORMAT_RGBA8888, false, NGL_R8_G8_B8_A8_UNORM, 64},
        {QXC::FORMAT_RGBA8888, true, NGL_R8_G8_B8_A8_SRGB, 64},
        {QXC::FORMAT_ASTC_4x4, false, NGL_ASTC_4x4_RGBA, 16},
        {QXC::FORMAT_ASTC_4x4, true, NGL_ASTC_4x4_SRGB, 16},
        {QXC::FORMAT_ASTC_6x6, false, NGL_ASTC_6x6_RGBA, 16},
        {QXC::FORMAT_ASTC_6x6, true, NGL_ASTC_6x6_SRGB, 16},
        {QXC::FORMAT_RGB9E5, false, NGL_R9_G9_B9_E5_SHAREDEXP, 64},
        {QXC::FORMAT_RGB9E5, true, NGL_R9_G9_B9_E5_SHAREDEXP, 64},
        {QXC::FORMAT_ETC2_RGB, false, NGL_ETC2_RGB8, 8},
        {QXC::FORMAT_ETC2_RGB, true, NGL_ETC2_SRGB8, 8},
        {QXC::FORMAT_ETC2_RGB_A1, false, NGL_ETC2_RGB8_A1, 8},
        {QXC::FORMAT_ETC2_RGB_A1, true, NGL_ETC2_SRGB8_A1, 8},
        {QXC::FORMAT_ETC2_RGBA, false, NGL_ETC2_RGBA8, 16},
        {QXC::FORMAT_ETC2_RGBA, true, NGL_ETC2_SRGB8_A8, 16},
        {QXC::FORMAT_DXT1, false, NGL_DXT1_RGBA, 8},
        {QXC::FORMAT_DXT1, true, NGL_DXT1_SRGB_A, 8},
        {QXC::FORMAT_DXT1_A1, false, NGL_DXT1_RGBA, 8},
        {QXC::FORMAT_DXT1_A1, true, NGL_DXT1_SRGB_A, 8},
        {QXC::FORMAT_DXT5, false, NGL_DXT5_RGBA, 16},
        {QXC::FORMAT_DXT5, true, NGL_DXT5_SRGB_A, 16},
    };
    for (const auto& c : cases) {
        const std::string row = std::to_string(c.image) + (c.srgb ? " sRGB" : "");
        g_uploads.clear();
        // Make turns mipmaps off by default, and this lets the compressed formats pass with a
        // single level.
        auto texture = Make(MakeImage("wall", 4, 4, c.image));
        texture->srgb = c.srgb;
        ASSERT_TRUE(texture->commit()) << row;
        ASSERT_EQ(g_uploads.size(), 1u) << row;
        const NGL_texture_descriptor& d = g_uploads[0].descriptor;
        EXPECT_EQ(d.m_format, c.ngl) << row;
        ASSERT_EQ(g_uploads[0].levels.size(), 1u) << row;
        EXPECT_EQ(g_uploads[0].levels[0].size(), c.bytes) << row;
        EXPECT_NE(texture->GetId(), 0u) << row;
        EXPECT_EQ(texture->GetTextureType(), 2) << row;
        EXPECT_EQ(texture->GetLevelCount(), 1u) << row;
        // The pixels are released once they are uploaded.
        EXPECT_EQ(texture->image, nullptr) << row;
    }
    EXPECT_TRUE(os->Lines().empty());
}

TEST_F(TextureTest, DescriptorOfAnUpload)
{
    auto texture = Make(MakeImage("brick", 8, 4, QXC::FORMAT_RGBA8888));
    texture->wrapS = QXC::Texture::kWrapClamp;
    ASSERT_TRUE(texture->commit());
    // A copy, since clearing g_uploads below would leave a reference dangling.
    NGL_texture_descriptor d = OnlyUpload().descriptor;
    EXPECT_EQ(d.m_name, "brick");
    EXPECT_EQ(d.m_type, NGL_TEXTURE_2D);
    EXPECT_EQ(d.m_num_array, 1u);
    EXPECT_EQ(d.m_depth, 1);
    EXPECT_EQ(d.m_sample_count, 1);
    EXPECT_FALSE(d.m_is_renderable);
    EXPECT_FLOAT_EQ(d.m_clear_value[0], 1.0f);
    EXPECT_EQ(d.m_width, 8u);
    EXPECT_EQ(d.m_height, 4u);
    EXPECT_EQ(d.m_wrap_mode, 1u);  // clamp to edge

    g_uploads.clear();
    texture = Make(MakeImage("brick", 8, 4, QXC::FORMAT_RGBA8888));
    texture->wrapS = QXC::Texture::kWrapRepeat;
    ASSERT_TRUE(texture->commit());
    EXPECT_EQ(OnlyUpload().descriptor.m_wrap_mode, 0u);
}

// Codes 0 and 1 are nearest and linear without mipmaps, 2 and 3 the same with them. Code 4 is
// anisotropic and overrides both settings, but needs the permission flag as well as a level above
// 1.
TEST_F(TextureTest, FilterCodes)
{
    const struct { const char* name; int min_filter; int mipmap_mode; uint32_t anisotropy; bool allowed; uint32_t filter; } cases[] = {
        {"nearest", QXC::Texture::kFilterNearest, QXC::Texture::kMipmapOff, 1, false, 0},
        {"linear", QXC::Texture::kFilterLinear, QXC::Texture::kMipmapOff, 1, false, 1},
        {"nearest mipmapped", QXC::Texture::kFilterNearest, QXC::Texture::kMipmapLinear, 1, false, 2},
        {"mip mode 1 is mipmapped too", QXC::Texture::kFilterNearest, 1, 1, false, 2},
        {"trilinear", QXC::Texture::kFilterLinear, QXC::Texture::kMipmapLinear, 1, false, 3},
        {"anisotropic", QXC::Texture::kFilterLinear, QXC::Texture::kMipmapLinear, 4, true, 4},
        {"anisotropic without mipmaps", QXC::Texture::kFilterNearest, QXC::Texture::kMipmapOff, 4, true, 4},
        {"anisotropy not allowed", QXC::Texture::kFilterLinear, QXC::Texture::kMipmapLinear, 4, false, 3},
        {"allowed at level 1", QXC::Texture::kFilterLinear, QXC::Texture::kMipmapLinear, 1, true, 3},
    };
    for (const auto& c : cases) {
        g_uploads.clear();
        // Three levels are the full chain of a 4 x 4 image (4, 2, 1), so the mipmapped cases are
        // not turned down for missing levels.
        auto texture = Make(MakeImage("floor", 4, 4, QXC::FORMAT_RGBA8888, 3), c.mipmap_mode);
        texture->minFilter = c.min_filter;
        texture->SetAnisotropy(c.anisotropy);
        texture->anisotropic = c.allowed;
        ASSERT_TRUE(texture->commit()) << c.name;
        EXPECT_EQ(OnlyUpload().descriptor.m_filter, c.filter) << c.name;
    }
}

TEST_F(TextureTest, FullMipChainIsUploadedLevelByLevel)
{
    auto texture = Make(MakeImage("tiles", 8, 4, QXC::FORMAT_RGBA8888, 4), QXC::Texture::kMipmapLinear);
    ASSERT_TRUE(texture->commit());
    const TestSupport::Upload& upload = OnlyUpload();
    EXPECT_EQ(upload.descriptor.m_num_levels, 4u);
    // Four bytes a texel: 8 * 4 * 4 = 128, then 32 and 8. In the last step the height stays at 1,
    // leaving one texel of 4 bytes.
    const std::vector<size_t> sizes = {128, 32, 8, 4};  // 8x4, 4x2, 2x1, 1x1
    ASSERT_EQ(upload.levels.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Level i is filled with i + 1, so a wrong offset into the image data would show up as a
        // wrong value.
        EXPECT_EQ(upload.levels[i], std::vector<uint8_t>(sizes[i], static_cast<uint8_t>(i + 1))) << i;
    }
    EXPECT_EQ(texture->GetLevelCount(), 4u);

    g_uploads.clear();
    texture = Make(MakeImage("dxt", 8, 8, QXC::FORMAT_DXT1, 4), QXC::Texture::kMipmapLinear);
    ASSERT_TRUE(texture->commit());
    ASSERT_EQ(OnlyUpload().levels.size(), 4u);
    // The 8 x 8 level has four blocks of 8 bytes. The 4 x 4, 2 x 2 and 1 x 1 levels each take one
    // whole block.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(OnlyUpload().levels[i].size(), i == 0 ? 32u : 8u) << i;
}

// With mipmaps on, an 8 x 8 image needs all 4 levels (8, 4, 2, 1). The one exception is an
// uncompressed image with a single level, which is uploaded as it is.
TEST_F(TextureTest, LevelCountRules)
{
    const struct { const char* name; int32_t format; uint32_t levels; bool committed; uint32_t uploaded; uint32_t filter; } cases[] = {
        {"a partial chain fails", QXC::FORMAT_RGBA8888, 2, false, 0, 0},
        {"a compressed single level fails", QXC::FORMAT_DXT5, 1, false, 0, 0},
        {"an uncompressed single level keeps the mip filter", QXC::FORMAT_RGBA8888, 1, true, 1, 3},
        {"a full compressed chain", QXC::FORMAT_ETC2_RGBA, 4, true, 4, 3},
    };
    for (const auto& c : cases) {
        g_uploads.clear();
        os->ClearLines();
        auto texture = Make(MakeImage("rock", 8, 8, c.format, c.levels), QXC::Texture::kMipmapLinear);
        EXPECT_EQ(texture->commit(), c.committed) << c.name;
        EXPECT_EQ(texture->image, nullptr) << c.name;
        if (!c.committed) {
            // The level check comes before the upload, so GenTexture is not reached.
            EXPECT_TRUE(g_uploads.empty()) << c.name;
            EXPECT_EQ(os->Lines(), std::vector<std::string>{"Error! Texture::Commit2D - Does not have enough LOD levels: rock"})
                << c.name;
            EXPECT_EQ(texture->GetId(), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(OnlyUpload().descriptor.m_num_levels, c.uploaded) << c.name;
        EXPECT_EQ(OnlyUpload().descriptor.m_filter, c.filter) << c.name;
    }
}

// The marker in the name limits the upload to the first of five levels and forces linear
// filtering. Anisotropy still applies: level 1 gives filter code 1 and level 4 gives code 4.
TEST_F(TextureTest, OvrTexturesHaveOneLevel)
{
    for (uint32_t anisotropy : {1u, 4u}) {
        g_uploads.clear();
        auto texture = Make(MakeImage("hud_OVR_glass", 16, 16, QXC::FORMAT_RGBA8888, 5), QXC::Texture::kMipmapLinear);
        texture->minFilter = QXC::Texture::kFilterNearest;
        texture->SetAnisotropy(anisotropy);
        texture->anisotropic = true;
        ASSERT_TRUE(texture->commit());
        EXPECT_EQ(texture->minFilter, QXC::Texture::kFilterLinear);
        EXPECT_EQ(OnlyUpload().descriptor.m_num_levels, 1u);
        ASSERT_EQ(OnlyUpload().levels.size(), 1u);
        EXPECT_EQ(OnlyUpload().levels[0].size(), 16u * 16u * 4u);
        EXPECT_EQ(OnlyUpload().descriptor.m_filter, anisotropy > 1 ? 4u : 1u);
    }
}

// An uncompressed sky overrides the caller: sRGB, the nearest filter, anisotropy and the smaller
// levels are all dropped.
TEST_F(TextureTest, UncompressedSkyIsPlainRgbaWithOneLevel)
{
    const struct { int32_t format; uint32_t bytes; } cases[] = {
        {QXC::FORMAT_RGBA8888, 4}, {QXC::FORMAT_RGB9E5, 4}, {QXC::FORMAT_RGB888, 3},
    };
    for (const auto& c : cases) {
        g_uploads.clear();
        os->ClearLines();
        auto texture = Make(MakeImage("sky_evening", 4, 2, c.format, 3), QXC::Texture::kMipmapLinear);
        texture->srgb = true;
        texture->minFilter = QXC::Texture::kFilterNearest;
        texture->SetAnisotropy(4);
        texture->anisotropic = true;
        ASSERT_TRUE(texture->commit()) << c.format;
        EXPECT_EQ(os->Lines(), std::vector<std::string>{"Sky texture: sky_evening"}) << c.format;
        EXPECT_EQ(texture->GetAnisotropy(), 1u);
        EXPECT_EQ(texture->minFilter, QXC::Texture::kFilterLinear);
        const TestSupport::Upload& upload = OnlyUpload();
        EXPECT_EQ(upload.descriptor.m_format, NGL_R8_G8_B8_A8_UNORM) << c.format;
        EXPECT_EQ(upload.descriptor.m_num_levels, 1u);
        EXPECT_EQ(upload.descriptor.m_filter, 1u);
        ASSERT_EQ(upload.levels.size(), 1u);
        // Four bytes a texel, as the format declares; RGB texels gain an opaque alpha.
        std::vector<uint8_t> expected(4 * 2 * 4, 1);
        if (c.bytes == 3) {
            // Bytes 3, 7, 11 and so on are the alpha values added to the three-byte texels.
            for (size_t i = 3; i < expected.size(); i += 4)
                expected[i] = 255;
        }
        EXPECT_EQ(upload.levels[0], expected) << c.format;
    }
}

// RGBA32F has 16 bytes a texel, neither the 4 that pass unchanged nor the 3 that are widened. The
// sky line is logged first, then the commit fails without calling GenTexture.
TEST_F(TextureTest, SkyOfAnotherTexelWidthIsRefused)
{
    auto texture = Make(MakeImage("sky_hdr", 4, 2, QXC::FORMAT_RGBA32F));
    EXPECT_FALSE(texture->commit());
    EXPECT_TRUE(g_uploads.empty());
    EXPECT_EQ(os->Lines(), (std::vector<std::string>{"Sky texture: sky_hdr",
                                                     "Error! Texture::Commit2D - Can not commit texture to NGL: sky_hdr"}));
    EXPECT_EQ(texture->GetId(), 0u);
}

// Compression only earns a warning: unlike an uncompressed sky, this one keeps sRGB and its full
// chain of 4 levels.
TEST_F(TextureTest, CompressedSkyKeepsItsFormat)
{
    auto texture = Make(MakeImage("skydome", 8, 8, QXC::FORMAT_DXT1, 4), QXC::Texture::kMipmapLinear);
    texture->srgb = true;
    ASSERT_TRUE(texture->commit());
    EXPECT_EQ(os->Lines(), std::vector<std::string>{"Warning! Texture::Commit2D - Sky texture: skydome is compressed!"});
    EXPECT_EQ(OnlyUpload().descriptor.m_format, NGL_DXT1_SRGB_A);
    EXPECT_EQ(OnlyUpload().descriptor.m_num_levels, 4u);
}

TEST_F(TextureTest, LevelsAboveTheLimitAreDropped)
{
    factory.SetMaxTextureSize(1024);
    // 1024 halves ten times down to 1, which makes 11 levels; the image below has 12.
    ASSERT_EQ(factory.GetMaxTextureLevels(), 11u);
    auto texture = Make(MakeImage("terrain", 2048, 1024, QXC::FORMAT_RGBA8888, 12), QXC::Texture::kMipmapLinear);
    ASSERT_TRUE(texture->commit());
    const TestSupport::Upload& upload = OnlyUpload();
    EXPECT_EQ(upload.descriptor.m_num_levels, 11u);
    EXPECT_EQ(upload.descriptor.m_width, 1024u);
    EXPECT_EQ(upload.descriptor.m_height, 512u);
    ASSERT_EQ(upload.levels.size(), 11u);
    // Dropping the largest level moves every other one up by one, so the upload starts with the
    // bytes of value 2 and ends with those of value 12.
    EXPECT_EQ(upload.levels[0], std::vector<uint8_t>(1024 * 512 * 4, 2));  // the image's second level
    EXPECT_EQ(upload.levels[10], std::vector<uint8_t>(4, 12));
    EXPECT_EQ(texture->GetLevelCount(), 11u);

    // Size 0 gives 0 levels, which means no limit. 4096 allows 13 levels, more than the 12 there
    // are, and 1 leaves only the 1 x 1 level.
    const struct { const char* name; uint32_t size; uint32_t levels; } limits[] = {
        {"no limit", 0, 12}, {"limit above the chain", 4096, 12}, {"limit of one level", 1, 1},
    };
    for (const auto& l : limits) {
        g_uploads.clear();
        factory.SetMaxTextureSize(l.size);
        texture = Make(MakeImage("terrain", 2048, 1024, QXC::FORMAT_RGBA8888, 12), QXC::Texture::kMipmapLinear);
        ASSERT_TRUE(texture->commit()) << l.name;
        EXPECT_EQ(OnlyUpload().descriptor.m_num_levels, l.levels) << l.name;
        // One level left of 12 gives 2048 >> 11 = 1.
        EXPECT_EQ(OnlyUpload().descriptor.m_width, 2048u >> (12 - l.levels)) << l.name;
        EXPECT_EQ(OnlyUpload().levels.back(), std::vector<uint8_t>(4, 12)) << l.name;
    }
}

// The failed lookup logs a line of its own before the commit reports the image. The texture type
// stays 0, where a successful commit sets 2.
TEST_F(TextureTest, UnknownFormatFails)
{
    auto texture = Make(MakeImage("odd", 4, 4, QXC::FORMAT_RGB565));
    EXPECT_FALSE(texture->commit());
    EXPECT_TRUE(g_uploads.empty());
    EXPECT_EQ(os->Lines(), (std::vector<std::string>{"Texture - Unhandled texture format: 8",
                                                     "Error! Texture::Commit2D - Unhandled QXC format: 8 for image: odd"}));
    EXPECT_EQ(texture->image, nullptr);
    EXPECT_EQ(texture->GetId(), 0u);
    EXPECT_EQ(texture->GetTextureType(), 0);
}

TEST_F(TextureTest, OnlyTwoDimensionalImagesAreCommitted)
{
    auto image = MakeImage("cube", 4, 4, QXC::FORMAT_RGBA8888);
    // Only the kind is changed, so the refusal cannot come from the format or the data.
    image->kind = QXC::IMAGE_CUBE;
    auto texture = Make(std::move(image));
    EXPECT_FALSE(texture->commit());
    EXPECT_TRUE(g_uploads.empty());
    EXPECT_EQ(os->Lines(), std::vector<std::string>{"Texture - Commit: Unsupported image type! cube"});
    EXPECT_EQ(texture->image, nullptr);
    // The image is gone: a second commit fails.
    EXPECT_FALSE(texture->commit());
}

TEST_F(TextureTest, RefusedUploadLeavesNoId)
{
    // SetUp resets the flag for the next test.
    TestSupport::g_refuse_uploads = true;
    auto texture = Make(MakeImage("big", 4, 4, QXC::FORMAT_RGBA8888));
    EXPECT_FALSE(texture->commit());
    // The call was made and captured before it was refused. The refused id it handed back must not
    // stay in the texture, where 0 stands for no id.
    EXPECT_EQ(g_uploads.size(), 1u);
    EXPECT_EQ(texture->GetId(), 0u);
    EXPECT_EQ(texture->GetLevelCount(), 0u);
    EXPECT_EQ(os->Lines(), std::vector<std::string>{"Error! Texture::Commit2D - Can not commit texture to NGL: big"});
}

TEST_F(TextureTest, ImageDataShorterThanItsLevelsIsRefused)
{
    auto image = MakeImage("cut", 8, 8, QXC::FORMAT_RGBA8888, 4);
    // The four levels need 256 + 64 + 16 + 4 = 340 bytes and only 339 are declared. The buffer
    // itself keeps its full size, so it is the declared size that has to be checked.
    image->dataSize -= 1;
    auto texture = Make(std::move(image), QXC::Texture::kMipmapLinear);
    EXPECT_FALSE(texture->commit());
    EXPECT_TRUE(g_uploads.empty());
    EXPECT_TRUE(os->Logged("Can not commit texture to NGL: cut"));
}

TEST_F(TextureTest, FailuresWithoutPlatformObject)
{
    // Both commits below take paths that log, one on failure and one for a sky, and have to get
    // through without the platform object. The fixture's os pointer must not be used from here on.
    QXC::OS::Release(&QXC::g_os);
    auto texture = Make(MakeImage("odd", 4, 4, QXC::FORMAT_RGB565));
    EXPECT_FALSE(texture->commit());
    texture = Make(MakeImage("sky_plain", 4, 4, QXC::FORMAT_RGB888));
    EXPECT_TRUE(texture->commit());
}

TEST_F(TextureTest, FactoryHandsOnItsSettings)
{
    EXPECT_EQ(factory.GetAnisotropy(), 1u);
    EXPECT_EQ(factory.GetMaxTextureLevels(), 0u);
    // A level below 1 is not accepted; 0 leaves the factory at 1.
    factory.SetAnisotropy(0);
    EXPECT_EQ(factory.GetAnisotropy(), 1u);
    factory.SetAnisotropy(4);
    auto texture = Make(MakeImage("panel", 16, 8, QXC::FORMAT_RGBA8888));
    // The texture received the level when it was created, before any commit, along with the
    // image's name and size.
    EXPECT_EQ(texture->GetAnisotropy(), 4u);
    EXPECT_EQ(texture->name, "panel");
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 8);
    EXPECT_EQ(texture->GetFactory(), &factory);
    EXPECT_TRUE(texture->releaseImageAfterCommit);
    EXPECT_EQ(texture->GetId(), 0u);
    EXPECT_EQ(texture->bind(), 0);
    EXPECT_EQ(texture->release(), 0);
    EXPECT_EQ(texture->setVideoTime(1.0f), 0);
    // The texture holds 4 at this point, so 0 is raised to 1 and not merely ignored.
    texture->SetAnisotropy(0);
    EXPECT_EQ(texture->GetAnisotropy(), 1u);
    EXPECT_EQ(factory.CreateTexture(nullptr, true), nullptr);

    // A size between powers of two rounds down: 1000 halves nine times to 1, giving 10 levels.
    const struct { uint32_t size; uint32_t levels; } sizes[] = {{1024, 11}, {1000, 10}, {1, 1}, {0, 0}};
    for (const auto& s : sizes) {
        factory.SetMaxTextureSize(s.size);
        EXPECT_EQ(factory.GetMaxTextureLevels(), s.levels) << s.size;
    }
}

// Goes through the base class instead of calling CreateTexture directly: CreateAndSetup reads the
// file, applies the flags and commits.
TEST_F(TextureTest, AssetCoreSetUpCommitsThroughTheFactory)
{
    QXC::Testing::DataFolder folder;
    QXC::Testing::PngFixture png;
    png.width = 2;
    png.height = 2;
    png.colour = QXC::Testing::PngColour::RGBA;
    png.rows = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    folder.Write("textures/marker.png", QXC::Testing::MakePng(png));
    // The flag passed below only permits anisotropy. The level comes from the factory, and without
    // one above 1 the filter would not be code 4.
    factory.SetAnisotropy(4);
    std::unique_ptr<QXC::Texture> texture(factory.CreateAndSetup(
        QXC::IMAGE_2D, "textures/marker.png", QXC::TextureFactory::kRepeat | QXC::TextureFactory::kAnisotropic));
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->GetId(), 0u);
    EXPECT_EQ(texture->image, nullptr);
    const TestSupport::Upload& upload = OnlyUpload();
    EXPECT_EQ(upload.descriptor.m_format, NGL_R8_G8_B8_A8_UNORM);
    EXPECT_EQ(upload.descriptor.m_wrap_mode, 0u);
    EXPECT_EQ(upload.descriptor.m_filter, 4u);
    ASSERT_EQ(upload.levels.size(), 1u);
    // The 16 bytes arrive in the order of the PNG's rows, with neither rows nor channels swapped.
    EXPECT_EQ(upload.levels[0], png.rows);
}

}  // namespace
}  // namespace VTRL
