/*
 * Checks how a scene's file name sets its version number, how that number turns into text, and
 * which folder environment maps come from. The tests share a fixture that gives each one a fresh
 * scene and a recording OS, so the messages logged on a failed lookup can be counted.
 */
#include <gtest/gtest.h>

#include "dx11tests/scene_versions.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"

namespace {

using QXC::Testing::RecordingOS;
using QXC::Testing::TestScene;

class SceneVersionTest : public ::testing::Test {
protected:
    void SetUp() override { os_ = RecordingOS::Install(); }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    RecordingOS* os_ = nullptr;
    TestScene scene_{5};
};

TEST_F(SceneVersionTest, NameGivesVersionByFirstMatchingFragment) {
    struct Case {
        const char* name;
        int version;
        const char* versionText;
    };
    // A name can match more than one fragment, and then the order of the checks decides:
    // scene_3_fangor.xml gives 2, not 3.
    const Case cases[] = {
        {"scenes/scene_dunmoor.xml", 1, "SV_25"},
        {"scene_fangor.xml", 2, "SV_27"},
        {"scene_3.xml", 3, "SV_30"},
        {"scene_31.xml", 4, "SV_31"},
        {"scene_4.xml", 6, "SV_40"},
        {"scene_41.xml", 7, "invalid"},
        {"scene_5.xml", 8, "invalid"},
        {"scene_5_OVR.xml", 10, "invalid"},
        {"a_5_OVR.and_5.xml", 8, "invalid"},
        {"scene_vdb.xml", 0, "SV_VDB"},
        {"korvu.xml", 9, "invalid"},
        {"scene_3_fangor.xml", 2, "SV_27"},
    };
    for (const Case& c : cases) {
        // No row expects 5, so a version left over from the row before cannot make a check pass.
        scene_.sceneVersion = 5;
        EXPECT_TRUE(QXC::Process_Load(scene_, c.name)) << c.name;
        EXPECT_EQ(scene_.sceneVersion, c.version) << c.name;
        EXPECT_EQ(QXC::GetVersionStr(scene_), c.versionText) << c.name;
    }
}

TEST_F(SceneVersionTest, UnknownNameKeepsVersionAndLogs) {
    scene_.sceneVersion = 3;
    EXPECT_FALSE(QXC::Process_Load(scene_, "scene_6.xml"));
    EXPECT_EQ(scene_.sceneVersion, 3);
    EXPECT_EQ(os_->CountOf("Process_Load: invalid scene!"), 1);
}

TEST_F(SceneVersionTest, InvalidVersionTextIsLogged) {
    scene_.sceneVersion = 8;
    EXPECT_EQ(QXC::GetVersionStr(scene_), "invalid");
    EXPECT_EQ(os_->CountOf("GetVersionStr: invalid scene!"), 1);
    scene_.sceneVersion = 2;
    // Drops the message logged for version 8, so that the last check sees the second call alone.
    os_->ClearLines();
    EXPECT_EQ(QXC::GetVersionStr(scene_), "SV_27");
    EXPECT_TRUE(os_->Lines().empty());
}

TEST_F(SceneVersionTest, EnvironmentMapsLiveInTheImageFolder) {
    scene_.SetTextureType("ETC1to888");
    EXPECT_EQ(QXC::GetEnvmapsPath(scene_), "images_ETC1/envmaps/");
}

} // namespace
