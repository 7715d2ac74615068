#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "qxc/testing/data_folder.h"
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

// Only the folder 0: importing does nothing and logs nothing.
TEST_F(ImportTest, NoNumberedExportDoesNothing) {
    scene->ImportFromDirectory(false);
    EXPECT_TRUE(os->Lines().empty());
    EXPECT_TRUE(quad->positions.empty());
}

} // namespace
