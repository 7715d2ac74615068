#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

#include "dx11tests/image_ops.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/image.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/testing/recording_os.h"
#include "scene_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Geometry(int vertices) {
    QXC::Testing::GeometryFixture fixture;
    fixture.indices = {0, 1, 2};
    for (int i = 0; i < vertices; ++i) {
        fixture.positions.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
    }
    return QXC::Testing::MakeGeometryFile(fixture);
}

using Rgba = std::array<std::uint8_t, 4>;

// A 2 × 2 version-3 PVR file of one RGBA8888 colour.
std::string Pvr(const Rgba& colour) {
    QXC::Testing::Pvr3Fixture pvr;
    pvr.pixelFormat = 0x0808080861626772ull;
    pvr.width = 2;
    pvr.height = 2;
    for (int i = 0; i < 4; ++i) {
        pvr.payload.append(reinterpret_cast<const char*>(colour.data()), colour.size());
    }
    return QXC::Testing::MakePvr3(pvr);
}

// The export root is relative to the working directory here: the data folder.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        os = QXC::Testing::RecordingOS::Install();
        previous = fs::current_path();
        fs::current_path(folder.Path());
        fs::create_directories(folder.Path() / "meshes");
        fs::create_directories(folder.Path() / "materials");
        folder.Write("c:/export/0/meshes/quad", Geometry(3));
        quad = scene->AddGeometry("meshes/quad");
        scene->AddMaterial("rock");
    }
    void TearDown() override {
        fs::current_path(previous);
        QXC::OS::Release(&QXC::g_os);
    }

    // Before the scene: its textures are released while the device lives.
    dx11testing::ReferenceHost host;
    QXC::Testing::DataFolder folder;
    fs::path previous;
    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ListScene> scene = std::make_unique<ListScene>(2);
    QXC::Mesh3* quad = nullptr;
};

// The latest numbered export's meshes replace the scene's geometry of the same path, its
// materials are re-read (their configuration files with them).
TEST_F(ImportTest, ImportsTheLatestExport) {
    folder.Write("c:/export/2/meshes/quad", Geometry(4));
    folder.Write("c:/export/10/meshes/quad", Geometry(5));
    folder.Write("c:/export/10/materials/rock", "");
    folder.Write("c:/export/10/materials/rock.cfg", "");

    scene->ImportFromDirectory(false);

    EXPECT_TRUE(os->Logged("QXC Scene - Import form directory: c:/export/10/"));
    EXPECT_EQ(quad->positions.size(), 5u);
    EXPECT_TRUE(fs::exists(folder.Path() / "meshes/quad"));
    EXPECT_TRUE(fs::exists(folder.Path() / "materials/rock.cfg"));
    EXPECT_EQ(os->CountOf("Reload material: rock"), 1);
    EXPECT_FALSE(os->Logged("Scene does not contain"));

    scene->ImportFromDirectory(true);
    EXPECT_TRUE(os->Logged("QXC Scene - Revert form directory: c:/export/0/"));
    EXPECT_EQ(quad->positions.size(), 3u);
}

// The scene's own image folder of the export is copied and its textures uploaded again (an
// exported ".pvr" replaces the ".png" texture); other image folders stay in the export.
TEST_F(ImportTest, ImportsTheSceneImageFolder) {
    ASSERT_TRUE(host.isValid());
    scene->SetTextureType("RGBA8888");
    fs::create_directories(folder.Path() / "images_RGBA8888");
    auto image = std::make_unique<QXC::Image>();
    QXC::ImageOps::Allocate(*image, 2, 2, QXC::FORMAT_RGBA8888);
    image->name = "images_RGBA8888/rock.png";
    auto* rock = new UVQ::UVQTexture(image.release(), true);
    scene->textures.push_back(rock);
    const Rgba green{0, 255, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    folder.Write("c:/export/0/images_RGBA8888/rock.pvr", Pvr(blue));
    folder.Write("c:/export/3/images_RGBA8888/rock.pvr", Pvr(green));
    folder.Write("c:/export/3/images_ETC1/rock.pvr", Pvr(green));
    const auto firstTexel = [&] {
        const std::vector<BYTE> bytes = host.bytes(rock->GetResource());
        return bytes.size() < 4 ? Rgba{} : Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    };

    scene->ImportFromDirectory(false);
    EXPECT_TRUE(os->Logged("Reload texture: " + folder.Path().string() + "/images_RGBA8888/rock.pvr"));
    EXPECT_EQ(firstTexel(), green);
    EXPECT_TRUE(fs::exists(folder.Path() / "images_RGBA8888/rock.pvr"));
    EXPECT_FALSE(fs::exists(folder.Path() / "images_ETC1"));

    scene->ImportFromDirectory(true);
    EXPECT_EQ(firstTexel(), blue);
}

// Only the folder 0: importing does nothing and logs nothing.
TEST_F(ImportTest, NoNumberedExportDoesNothing) {
    scene->ImportFromDirectory(false);
    EXPECT_TRUE(os->Lines().empty());
    EXPECT_TRUE(quad->positions.empty());
}

} // namespace
