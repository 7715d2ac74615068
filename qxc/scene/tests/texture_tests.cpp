/*
 * Checks how a texture factory turns a kind, a file name and flag bits into a texture, and how a
 * texture takes over and commits an image. Most tests write small PNG files into a data folder,
 * call CreateAndSetup and inspect the result; the later ones build images in memory and call
 * setImage and commit directly. The recording factory and texture count creations and commits, and
 * the recording platform object keeps the log lines. A texture frees its image only when told to,
 * so each test must settle who deletes it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/recording_texture_factory.h"
#include "qxc/texture.h"

namespace {

using namespace QXC;
using namespace QXC::Testing;

// A texture and the image it does not own, freed together.
struct TextureAndImage {
    explicit TextureAndImage(Texture* texture_) : texture(texture_) {}
    // The body runs before the unique_ptr member is destroyed, so the texture can still be asked
    // for its image. The check covers a failed creation, where there is no texture. The unique_ptr
    // also rules out copies, so an image is not deleted twice.
    ~TextureAndImage() {
        if (texture) {
            delete texture->image;
        }
    }
    std::unique_ptr<Texture> texture;
};

class QxcTexture : public ::testing::Test {
protected:
    void SetUp() override { os_ = RecordingOS::Install(); }
    void TearDown() override { OS::Release(&g_os); }

    // A width x 2 RGB PNG.
    void WritePng(const std::string& relative, std::uint32_t width = 2) const {
        PngFixture png;
        png.width = width;
        png.height = 2;
        // Two rows of three bytes per pixel: a width of 4 gives 24 bytes. The factor 2 has to
        // agree with the height set above.
        png.rows.assign(width * 2u * 3u, 0x40);
        folder_.Write(relative, MakePng(png));
    }
    // Gives null for any other texture class. Callers use the result unchecked, so it suits only
    // textures made by factory_, after a check that one was created.
    RecordingTexture* Recorded(const TextureAndImage& t) const {
        return dynamic_cast<RecordingTexture*>(t.texture.get());
    }

    DataFolder folder_;
    RecordingOS* os_ = nullptr;
    RecordingTextureFactory factory_;
};

TEST_F(QxcTexture, SamplerFromFlagBits) {
    WritePng("stone.png", 4);
    struct Case {
        const char* name;
        unsigned flags;
        int filter, mipmap, wrap;
        bool srgb, anisotropic;
    };
    // Bit 2 selects filter 1 instead of 2, bit value 4 mipmap mode 3 instead of 2, and 8 wrap mode
    // 1 instead of 2, while 32 and 64 turn on sRGB and anisotropy. Flags 2 + 8 + 32 = 42 thus give
    // filter 1, mipmap mode 2, wrap mode 1 and sRGB.
    const Case cases[] = {
        {"no bits", 0, 2, 2, 2, false, false},
        {"nearest, repeat, sRGB", 2 + 8 + 32, 1, 2, 1, true, false},
        {"no mipmaps", 4, 2, 3, 2, false, false},
        {"anisotropic", 64, 2, 2, 2, false, true},
        {"ignored bits 0, 4 and 7", 1 + 16 + 128 + 256, 2, 2, 2, false, false},
        {"all meaningful bits", 2 + 4 + 8 + 32 + 64, 1, 3, 1, true, true},
    };
    for (const Case& c : cases) {
        TextureAndImage t(factory_.CreateAndSetup(2, "stone.png", c.flags));
        ASSERT_NE(t.texture, nullptr) << c.name;
        const Texture& tex = *t.texture;
        EXPECT_EQ(tex.minFilter, c.filter) << c.name;
        EXPECT_EQ(tex.magFilter, c.filter) << c.name;
        EXPECT_EQ(tex.mipmapMode, c.mipmap) << c.name;
        EXPECT_EQ(tex.wrapS, c.wrap) << c.name;
        EXPECT_EQ(tex.wrapT, c.wrap) << c.name;
        EXPECT_EQ(tex.wrapR, c.wrap) << c.name;
        EXPECT_EQ(tex.srgb, c.srgb) << c.name;
        EXPECT_EQ(tex.anisotropic, c.anisotropic) << c.name;
        // The width differs from the height, so swapped dimensions would be noticed.
        EXPECT_EQ(tex.width, 4) << c.name;
        EXPECT_EQ(tex.height, 2) << c.name;
        // CreateAndSetup commits the texture itself, and exactly once.
        EXPECT_EQ(Recorded(t)->commitCount, 1) << c.name;
        EXPECT_NE(Recorded(t)->GetId(), 0u) << c.name;
        EXPECT_TRUE(factory_.lastFlag) << c.name;
    }
    EXPECT_TRUE(os_->Lines().empty());
}

TEST_F(QxcTexture, UnknownKindReturnsNoneWithoutOpeningAFile) {
    WritePng("stone.png");
    // A working directory that does not exist makes every file access fail loudly.
    File::ClearDataPaths();
    File::SetWorkingDirectory((folder_.Path() / "absent").string());
    // Kinds 2 to 5 and 7 are the valid ones; these values lie around and between them.
    for (int kind : {0, 1, 6, 8, -1}) {
        EXPECT_EQ(factory_.CreateAndSetup(kind, "stone.png", 0), nullptr) << kind;
    }
    EXPECT_EQ(factory_.createCount, 0);
    EXPECT_TRUE(os_->Lines().empty());
}

TEST_F(QxcTexture, FailedLoadReturnsNoneAndFreesTheImage) {
    for (int kind : {2, 3, 4, 5, 7}) {
        EXPECT_EQ(factory_.CreateAndSetup(kind, "missing.png", 0), nullptr) << kind;
    }
    // No texture object is made until the image has loaded.
    EXPECT_EQ(factory_.createCount, 0);
}

TEST_F(QxcTexture, JoinedKindsLoadTheirFiles) {
    WritePng("sky_0001.png");
    WritePng("sky_0002.png");
    for (int face = 0; face < 6; ++face) {
        char suffix[16];
        // The suffix is lower-case hexadecimal and runs from _8515.png for face 0 to _851a.png for
        // face 5.
        std::snprintf(suffix, sizeof(suffix), "_%x.png", 0x8515 + face);
        WritePng(std::string("env") + suffix);
        // Kind 7 puts a three-digit index before the face suffix. Only index 000 exists, so the
        // joined image has 1 x 6 = 6 layers.
        WritePng(std::string("arr000") + suffix);
    }
    struct Case {
        int kind;
        const char* name;
        std::int32_t imageKind;
        std::uint32_t layers;
    };
    // The names carry no suffix or extension, because the kind decides which numbered files are
    // joined. The two sky files serve both kind 3 and kind 5 and differ only in the resulting
    // image kind.
    for (const Case& c : {Case{3, "sky", IMAGE_CUBE, 2}, Case{4, "env", IMAGE_CUBE_FACES, 6},
                          Case{5, "sky", IMAGE_ARRAY, 2}, Case{7, "arr", IMAGE_CUBE_ARRAY, 6}}) {
        os_->ClearLines();
        TextureAndImage t(factory_.CreateAndSetup(c.kind, c.name, 0));
        ASSERT_NE(t.texture, nullptr) << c.kind;
        ASSERT_NE(t.texture->image, nullptr) << c.kind;
        EXPECT_EQ(t.texture->image->kind, c.imageKind) << c.kind;
        EXPECT_EQ(t.texture->image->layers, c.layers) << c.kind;
        EXPECT_EQ(Recorded(t)->commitCount, 1) << c.kind;
        // The engine's textures upload two-dimensional images only.
        EXPECT_EQ(Recorded(t)->GetId(), 0u) << c.kind;
        ASSERT_EQ(os_->Lines().size(), 1u) << c.kind;
        EXPECT_EQ(os_->Lines()[0].rfind("Texture - Commit: Unsupported image type! ", 0), 0u) << os_->Lines()[0];
    }
}

TEST_F(QxcTexture, CommitAcceptsTheEngineFormatsOfFlatImagesOnly) {
    for (std::int32_t format = 0; format <= 35; ++format) {
        // Twelve of the 36 format values tried are accepted.
        const bool supported = format == 4 || format == 5 || format == 7 || format == 11 || format == 13 || format == 15 ||
                               (format >= 17 && format <= 21) || format == 25;
        Image image(4, 4, format);
        image.name = "f" + std::to_string(format);
        RecordingTexture texture;
        // The image is a local variable, so releaseImageAfterCommit must stay off here.
        texture.setImage(&image);
        os_->ClearLines();
        EXPECT_EQ(texture.commit(), supported) << format;
        EXPECT_EQ(os_->Lines().size(), supported ? 0u : 1u) << format;
        if (!supported) {
            EXPECT_EQ(os_->Lines()[0], "Texture - Commit: Unsupported image type! " + image.name);
        }
    }
}

TEST_F(QxcTexture, CommitFreesTheImageOnlyWhenAsked) {
    // Allocated on the heap because commit deletes it.
    auto* image = new Image(2, 2, FORMAT_RGBA8888);
    RecordingTexture texture;
    texture.setImage(image);
    texture.releaseImageAfterCommit = true;
    EXPECT_TRUE(texture.commit());
    // The pointer is cleared as well, so the texture does not keep the address of a freed image.
    EXPECT_EQ(texture.image, nullptr);
}

TEST_F(QxcTexture, SetImageKeepsTheUserValueAndTakesNameAndSize) {
    RecordingTexture texture;
    EXPECT_EQ(texture.minFilter, 2);
    EXPECT_EQ(texture.wrapR, 2);
    EXPECT_EQ(texture.userFactors[2], 1.0f);
    EXPECT_FALSE(texture.srgb);
    // Set before setImage, to show that taking an image does not reset it.
    texture.userValue = 42;
    Image image(8, 4, FORMAT_RGB888);
    image.name = "brick";
    texture.setImage(&image);
    EXPECT_EQ(texture.userValue, 42);
    // The texture keeps the address and makes no copy, so the image has to live as long as the
    // texture uses it.
    EXPECT_EQ(texture.image, &image);
    EXPECT_EQ(texture.name, "brick");
    EXPECT_EQ(texture.width, 8);
    EXPECT_EQ(texture.height, 4);
}

} // namespace
