// The texture reload over the reference device: scene textures matched by their path below the
// data folder with any extension, new images uploaded, and the failures that leave a texture as
// it was.

#include "dx11tests/authoring_reload.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dx11tests/image_ops.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint64_t kPvrRGBA8888 = 0x0808080861626772ull;
constexpr std::uint64_t kPvrDXT5 = 11;

// A square version-3 PVR file of one colour (RGBA8888), or of `size` × `size` bytes for DXT5.
std::string Pvr(std::uint32_t size, const Rgba& colour, std::uint64_t format = kPvrRGBA8888) {
    QXC::Testing::Pvr3Fixture pvr;
    pvr.pixelFormat = format;
    pvr.width = size;
    pvr.height = size;
    for (std::uint32_t i = 0; i < size * size; ++i) {
        pvr.payload.append(reinterpret_cast<const char*>(colour.data()), format == kPvrDXT5 ? 1 : 4);
    }
    return QXC::Testing::MakePvr3(pvr);
}

class TextureReloadTest : public ::testing::Test {
protected:
    static constexpr const char* kFolder = "images_RGBA8888/";

    void SetUp() override {
        ASSERT_TRUE(host.isValid());
        os = QXC::Testing::RecordingOS::Install();
        scene.SetTextureType("RGBA8888");
    }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // A committed 2 × 2 scene texture of one colour, of the kind, named image folder + name.
    UVQ::UVQTexture* AddTexture(const std::string& name, const Rgba& colour, std::int32_t kind = QXC::IMAGE_2D) {
        auto image = std::make_unique<QXC::Image>();
        QXC::ImageOps::Allocate(*image, 2, 2, QXC::FORMAT_RGBA8888);
        for (std::uint64_t i = 0; i < image->dataSize; ++i) image->data[i] = colour[i % 4];
        image->kind = kind;
        image->name = kFolder + name;
        auto* texture = new UVQ::UVQTexture(image.release(), true);
        texture->commit();
        scene.textures.push_back(texture);
        return texture;
    }
    Rgba FirstTexel(const UVQ::UVQTexture& texture) {
        const std::vector<BYTE> bytes = host.bytes(texture.GetResource());
        return bytes.size() < 4 ? Rgba{} : Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    }
    std::string PathOf(const std::string& name) const { return QXC::File::GetDataPath(0) + kFolder + name; }

    dx11testing::ReferenceHost host;
    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
    QXC::Testing::TestScene scene{2};
};

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

// A ".png" texture is found by an exported ".pvr" of the same name and uploaded from it; the
// texture takes the new image's name and size and frees the image once uploaded.
TEST_F(TextureReloadTest, ReloadsTheTextureOfTheSameNameWithAnyExtension) {
    UVQ::UVQTexture* rock = AddTexture("rock.png", kRed);
    UVQ::UVQTexture* moss = AddTexture("moss.png", kRed);
    folder.Write(std::string(kFolder) + "rock.pvr", Pvr(4, kGreen));

    QXR::ReloadTextures(scene, {"rock.pvr"});

    EXPECT_TRUE(os->Logged("Reload texture: " + PathOf("rock.pvr")));
    ASSERT_NE(rock->GetView(), nullptr);
    ASSERT_NE(rock->GetSampler(), nullptr);
    EXPECT_EQ(FirstTexel(*rock), kGreen);
    EXPECT_EQ(rock->width, 4);
    EXPECT_EQ(rock->name, std::string(kFolder) + "rock.pvr");
    EXPECT_EQ(rock->image, nullptr);
    EXPECT_EQ(FirstTexel(*moss), kRed);
    EXPECT_EQ(os->CountOf("Reload texture: " + PathOf("rock.pvr")), 1);
    EXPECT_FALSE(os->Logged("moss"));
}

// Each failure is one log line and the next name is still reloaded; a texture whose file does
// not load keeps what it had on the device.
TEST_F(TextureReloadTest, FailuresAreLoggedAndSkipped) {
    UVQ::UVQTexture* broken = AddTexture("broken.png", kRed);
    AddTexture("row.png", kRed, QXC::IMAGE_ROW);
    UVQ::UVQTexture* last = AddTexture("last.png", kRed);
    folder.Write(std::string(kFolder) + "row.pvr", Pvr(2, kGreen));
    folder.Write(std::string(kFolder) + "last.pvr", Pvr(2, kGreen));
    const UINT64 before = host.id(broken->GetView());

    QXR::ReloadTextures(scene, {"absent.png", "broken.png", "row.pvr", "x", "last.pvr"});

    EXPECT_TRUE(os->Logged("Scene does not contain texture: " + PathOf("absent.png")));
    EXPECT_TRUE(os->Logged("Scene does not contain texture: " + PathOf("x")));
    EXPECT_TRUE(os->Logged("Can not load texture file: " + PathOf("broken.png")));
    EXPECT_EQ(host.id(broken->GetView()), before);
    EXPECT_EQ(FirstTexel(*broken), kRed);
    EXPECT_TRUE(os->Logged("Not supported texture type: 1"));
    EXPECT_EQ(FirstTexel(*last), kGreen);
}

// A file the device cannot take leaves the texture without a view and says so; the image it
// keeps is freed by the next reload (the leak check would see it otherwise).
TEST_F(TextureReloadTest, UploadFailureIsLogged) {
    UVQ::UVQTexture* rock = AddTexture("rock.png", kRed);
    folder.Write(std::string(kFolder) + "rock.pvr", Pvr(4, kGreen, kPvrDXT5));

    QXR::ReloadTextures(scene, {"rock.pvr"});
    EXPECT_TRUE(os->Logged("Can not upload texture: " + PathOf("rock.pvr")));
    EXPECT_EQ(rock->GetView(), nullptr);
    ASSERT_NE(rock->image, nullptr);
    EXPECT_EQ(rock->image->format, QXC::FORMAT_DXT5);

    folder.Write(std::string(kFolder) + "rock.pvr", Pvr(4, kGreen));
    QXR::ReloadTextures(scene, {"rock.pvr"});
    EXPECT_EQ(FirstTexel(*rock), kGreen);
    EXPECT_EQ(rock->image, nullptr);
}

} // namespace
