/*
 * Runs ReloadMaterials on a test scene whose material files are written into a data folder.
 * Results are read from three places: the material fields, the shader requests a RecordingMaterial
 * kept, and the log lines caught by the recording OS. The OS has to be installed before the
 * reload, since the messages go through g_os.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qxc/testing/data_folder.h>
#include <qxc/testing/recording_os.h>
#include <qxc/testing/test_scene.h>

#include "dx11tests/material_reload.h"
#include "dx11tests/testing/recording_material.h"

namespace {

using QXR::Testing::RecordingMaterial;

class MaterialReloadTest : public testing::Test {
protected:
    void SetUp() override { os_ = QXC::Testing::RecordingOS::Install(); }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // The type chooses the path under test: a RecordingMaterial gets its shaders rebuilt, a plain
    // QXC::Material is only re-read.
    template <typename T>
    T* Add(const std::string& name) {
        T* material = new T(name);
        scene_.materials.push_back(material);
        return material;
    }

    // This module's lines, in order; the reader's own messages are left out.
    std::vector<std::string> ReloadLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : os_->Lines()) {
            for (const char* prefix :
                 {"Reload material: ", "Scene does not contain material:", "Can not parse material file: "}) {
                // Searching backwards from position 0 can match only at the start, which makes
                // this a prefix test.
                if (line.rfind(prefix, 0) == 0) {
                    lines.push_back(line);
                }
            }
        }
        return lines;
    }

    QXC::Testing::DataFolder data_;
    // A scene version that reads the configuration files.
    QXC::Testing::TestScene scene_{3};
    QXC::Testing::RecordingOS* os_ = nullptr;
};

TEST_F(MaterialReloadTest, RereadsNamedMaterialsAndRebuildsTheirShaders) {
    data_.Write("materials/wall", "");
    data_.Write("materials/wall.cfg", "specular_exponent 8\ndefine \"ALPHA_TEST\"\n");
    data_.Write("materials/floor", "");
    RecordingMaterial* wall = Add<RecordingMaterial>("wall");
    RecordingMaterial* other = Add<RecordingMaterial>("other");
    QXC::Material* floor = Add<QXC::Material>("floor");
    // Differs from the 1 expected after the reload, so the check below shows that the file was
    // really read again.
    floor->specularExponent = 3.0f;

    // One name for each path: reloaded with shaders, skipped configuration, absent from the scene,
    // and reloaded without shaders.
    QXR::ReloadMaterials(scene_, {"wall", "wall.cfg", "ghost", "floor"});

    EXPECT_FLOAT_EQ(wall->specularExponent, 8.0f);
    ASSERT_EQ(wall->requests.size(), 5u);
    // No scene options: the plain scene shaders, and the alpha test kept for the colour pass.
    EXPECT_EQ(wall->requests[0].vertexFile, "1.vs");
    EXPECT_EQ(wall->requests[0].defines, (QXR::DefineSet{"ALPHA_TEST", "FOG", "UBYTE_NORMAL_TANGENT"}));
    EXPECT_EQ(wall->requests[1].defines.count("SKELETAL"), 1u);
    EXPECT_NE(wall->GetShader(QXR::MESH_PLAIN, false), nullptr);
    EXPECT_TRUE(other->requests.empty());
    EXPECT_FLOAT_EQ(floor->specularExponent, 1.0f);
    // "wall.cfg" leaves no line, and the absent "ghost" leaves one without its name.
    EXPECT_EQ(ReloadLines(), (std::vector<std::string>{"Reload material: wall", "Scene does not contain material:",
                                                       "Reload material: floor"}));
}

TEST_F(MaterialReloadTest, UnreadableMaterialIsLoggedAndStillGetsShaders) {
    // No file is written for this name, which makes the read fail.
    RecordingMaterial* rock = Add<RecordingMaterial>("rock");

    QXR::ReloadMaterials(scene_, {"rock"});

    EXPECT_EQ(rock->requests.size(), 5u);
    EXPECT_EQ(ReloadLines(),
              (std::vector<std::string>{"Reload material: rock", "Can not parse material file: rock"}));
}

TEST_F(MaterialReloadTest, FirstMaterialOfTheNameIsReloaded) {
    data_.Write("materials/twin", "");
    // Both share a name, so only list order can decide between them.
    RecordingMaterial* first = Add<RecordingMaterial>("twin");
    RecordingMaterial* second = Add<RecordingMaterial>("twin");

    QXR::ReloadMaterials(scene_, {"twin"});

    EXPECT_EQ(first->requests.size(), 5u);
    EXPECT_TRUE(second->requests.empty());
}

} // namespace
