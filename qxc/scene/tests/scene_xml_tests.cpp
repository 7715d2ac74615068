/*
 * Loads settings documents with SceneXML::Load and checks which scene fields change, which bad
 * values are dropped or replaced, and what reaches the log. The main test is a table: each case
 * writes its document as scene.xml, loads it into a new BareScene and compares a field as text.
 * The other tests cover data paths, a missing file and an empty one. The data paths and the
 * platform object are global, so the table clears the paths before each load, and the fixture
 * installs and releases the platform object around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qxc/file.h"
#include "qxc/scene_handler.h"
#include "qxc/scene_xml.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"

namespace {

using namespace QXC;
using QXC::Testing::DataFolder;
using QXC::Testing::RecordingOS;

// Both factories are null, so the class serves for reading settings but not for loading meshes or
// textures.
class BareScene : public SceneHandler {
public:
    TextureFactory* GetTextureFactory() override { return nullptr; }
    Mesh3Factory* GetMesh3Factory() override { return nullptr; }
};

// The %g format drops trailing zeros, so expectations can be written as "0.25 0.5 1". A number
// takes at most 13 characters in this format, so three with two spaces and the terminator need 42
// of the 64 bytes.
std::string Triple(const Vector3& v) {
    char text[64];
    std::snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z);
    return text;
}

// Wraps the body in the top-level element the loader looks for. Cases about nesting or broken
// markup build their documents by hand instead.
std::string Settings(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<ORQ_SCENE_SETTINGS>" + body + "</ORQ_SCENE_SETTINGS>\n";
}

class QxcSceneXml : public ::testing::Test {
protected:
    void SetUp() override { os_ = RecordingOS::Install(); }
    // The platform object is released through the global pointer, so os_ must not be used after
    // this.
    void TearDown() override { OS::Release(&g_os); }

    DataFolder folder_;
    RecordingOS* os_ = nullptr;
};

TEST_F(QxcSceneXml, SettingsByKey) {
    // Each reader returns a string, which lets integers, floats, colours and switches share one
    // table and one comparison.
    struct Case {
        const char* name;
        std::string document;
        std::function<std::string(const BareScene&)> read;
        const char* expected;
    };
    // A size of 0 or a text such as "x" leaves the default of 1024.
    const auto shadowMap = [](const BareScene& s) { return std::to_string(s.shadowMapSize); };
    // Sizes 0, -32 and "big" leave the default of 64, while 99999999999999 is taken as the largest
    // int, 2147483647.
    const auto envMap = [](const BareScene& s) { return std::to_string(s.envMapSize); };
    // Accepted values lie above 0 and below 180: 179 is stored, while 180, 0 and "wide" leave 60.
    // As std::to_string prints six decimals, the expected text is "60.000000".
    const auto fov = [](const BareScene& s) { return std::to_string(s.freeCameraFovDeg); };
    // A negative time is ignored and leaves 0, whereas the shadow count has no such check and
    // keeps -2.
    const auto playTime = [](const BareScene& s) { return std::to_string(s.playTime); };
    // Text that is no number is not ignored here: after 0.5, the value "thick" sets the density to
    // 0.
    const auto fog = [](const BareScene& s) { return std::to_string(s.fogDensity); };
    // Only the exact lower-case word counts, so "True" reads as off.
    const auto torches = [](const BareScene& s) { return std::to_string(s.torches); };
    // Elements are applied in document order, so a later one replaces an earlier one. Cases with a
    // repeated key rely on this: they first set a good value and then a bad one, which tells a
    // reset from a skipped element. Colour "1 1 1" followed by "1 2" gives "0 0 0", so the
    // incomplete colour overwrites; tier "low" followed by an empty tier stays "low", so the empty
    // element is skipped.
    const Case cases[] = {
        {"background colour", Settings("<background_color>0.25 0.5 1</background_color>"),
         [](const BareScene& s) { return Triple(s.backgroundColor); }, "0.25 0.5 1"},
        {"colour with two numbers is black",
         Settings("<background_color>1 1 1</background_color><background_color>1 2</background_color>"),
         [](const BareScene& s) { return Triple(s.backgroundColor); }, "0 0 0"},
        {"colour that is no number is black",
         Settings("<light_color>1 1 1</light_color><light_color>red</light_color>"),
         [](const BareScene& s) { return Triple(s.lightColor); }, "0 0 0"},
        {"light direction into both copies", Settings("<light_dir>1 0 0.5</light_dir>"),
         [](const BareScene& s) { return Triple(s.lightDir) + " / " + Triple(s.lightDirCopy); }, "1 0 0.5 / 1 0 0.5"},
        {"light direction default", Settings(""),
         [](const BareScene& s) { return Triple(s.lightDir) + " / " + Triple(s.lightDirCopy); }, "0 1 0 / 0 1 0"},
        {"fog density", Settings("<fog_density>0.125</fog_density>"), fog, "0.125000"},
        {"fog density not a number", Settings("<fog_density>0.5</fog_density><fog_density>thick</fog_density>"), fog,
         "0.000000"},
        {"torches lower case", Settings("<torches_enabled>true</torches_enabled>"), torches, "1"},
        {"torches capitalised", Settings("<torches_enabled>True</torches_enabled>"), torches, "0"},
        {"camera near", Settings("<camera_near>0.5</camera_near>"),
         [](const BareScene& s) { return std::to_string(s.cameraNear); }, "0.500000"},
        {"camera position", Settings("<camera_position>1 2 3</camera_position>"),
         [](const BareScene& s) { return Triple(s.freeCameraEye); }, "1 2 3"},
        {"animation multiplier", Settings("<animation_multiplier>2</animation_multiplier>"),
         [](const BareScene& s) { return std::to_string(s.animationMultiplier); }, "2.000000"},
        {"shadow method and tier", Settings("<shadow_method>cascaded</shadow_method><tier>high</tier>"),
         [](const BareScene& s) { return s.shadowMethod + " " + s.tier; }, "cascaded high"},
        {"switches",
         Settings("<soft_shadow_enabled>true</soft_shadow_enabled><color_texture_is_srgb>true</color_texture_is_srgb>"
                  "<mblur_enabled>true</mblur_enabled><depth_of_field_enabled>yes</depth_of_field_enabled>"),
         [](const BareScene& s) {
             // Four digits in the order of the switches in the document. The expected "1110" ends
             // in 0 because depth of field is given as "yes", which does not turn it on.
             return std::to_string(s.softShadows) + std::to_string(s.colorTexturesAreSrgb) +
                    std::to_string(s.motionBlur) + std::to_string(s.depthOfField);
         },
         "1110"},
        {"fov 179 taken", Settings("<fps_cam_fov>179</fps_cam_fov>"), fov, "179.000000"},
        {"fov 180 ignored", Settings("<fps_cam_fov>180</fps_cam_fov>"), fov, "60.000000"},
        {"fov 0 ignored", Settings("<fps_cam_fov>0</fps_cam_fov>"), fov, "60.000000"},
        {"fov not a number ignored", Settings("<fps_cam_fov>wide</fps_cam_fov>"), fov, "60.000000"},
        {"envmap size", Settings("<envmap_size>128</envmap_size>"), envMap, "128"},
        {"envmap size 0 ignored", Settings("<envmap_size>0</envmap_size>"), envMap, "64"},
        {"envmap size negative ignored", Settings("<envmap_size>-32</envmap_size>"), envMap, "64"},
        {"envmap size not a number ignored", Settings("<envmap_size>big</envmap_size>"), envMap, "64"},
        {"envmap size beyond int saturates", Settings("<envmap_size>99999999999999</envmap_size>"), envMap, "2147483647"},
        {"shadow-map size", Settings("<shadowmap_size>2048</shadowmap_size>"), shadowMap, "2048"},
        {"shadow-map size 0 keeps the default", Settings("<shadowmap_size>0</shadowmap_size>"), shadowMap, "1024"},
        {"shadow-map size not a number", Settings("<shadowmap_size>x</shadowmap_size>"), shadowMap, "1024"},
        {"play time", Settings("<play_time>30000</play_time>"), playTime, "30000"},
        {"play time negative ignored", Settings("<play_time>-5</play_time>"), playTime, "0"},
        {"shadow count unchecked", Settings("<num_shadows>-2</num_shadows>"),
         [](const BareScene& s) { return std::to_string(s.shadowCount); }, "-2"},
        {"unknown and case-changed keys ignored", Settings("<Tier>high</Tier><colour>1 1 1</colour>"),
         [](const BareScene& s) { return "[" + s.tier + "]"; }, "[]"},
        {"element without text ignored", Settings("<tier>low</tier><tier/><tier><x/></tier>"),
         [](const BareScene& s) { return s.tier; }, "low"},
        {"nested settings element never found",
         "<scene><ORQ_SCENE_SETTINGS><tier>high</tier><envmap_size>8</envmap_size></ORQ_SCENE_SETTINGS></scene>",
         [](const BareScene& s) { return "[" + s.tier + "] " + std::to_string(s.envMapSize); }, "[] 64"},
        {"earlier top-level elements skipped with their contents",
         "<notes><tier>low</tier></notes>" + Settings("<envmap_size>16</envmap_size>"),
         [](const BareScene& s) { return "[" + s.tier + "] " + std::to_string(s.envMapSize); }, "[] 16"},
        {"malformed document keeps what came before the error",
         "<ORQ_SCENE_SETTINGS><tier>high</tier><envmap_size>128</envmap_size><play_time>5</oops>",
         [](const BareScene& s) { return s.tier + " " + std::to_string(s.envMapSize); }, "high 128"},
        {"secondary data path stored", Settings("<secondary_datapath>extra</secondary_datapath>"),
         [](const BareScene& s) { return s.secondaryDataPath + " " + std::to_string(File::GetDataPathCount()); },
         "extra 1"},
    };
    for (const Case& c : cases) {
        // The list of data paths outlives a scene. Without this, paths added by one case would
        // remain for the next, and the secondary path case, which expects a count of 1, would
        // depend on its place in the table.
        File::ClearDataPaths();
        File::SetWorkingDirectory(folder_.Path().string());
        folder_.Write("scene.xml", c.document);
        os_->ClearLines();
        // A new scene for each case, so an ignored value shows up as the default and not as a
        // leftover.
        BareScene scene;
        SceneXML::Load(scene, "scene.xml");
        EXPECT_EQ(c.read(scene), c.expected) << c.name;
        // Rejected values, unknown keys and even the malformed document leave no line in the log.
        EXPECT_TRUE(os_->Lines().empty()) << c.name;
    }
}

// Both folders hold a probe.txt with different contents, so the text read tells which folder was
// searched first.
TEST_F(QxcSceneXml, DataPathsAreAppendedInDocumentOrderAndSearchedLaterFirst) {
    folder_.Write("first/probe.txt", "first");
    folder_.Write("second/probe.txt", "second");
    folder_.Write("first/only_first.txt", "first");
    // Both keys add to the same list; the secondary one is also kept in the scene as written.
    folder_.Write("scene.xml", Settings("<datapath>first</datapath><secondary_datapath>second</secondary_datapath>"));
    BareScene scene;
    SceneXML::Load(scene, "scene.xml");
    ASSERT_EQ(File::GetDataPathCount(), 2);
    // A stored path is the relative name resolved against the working directory, with a slash
    // added at the end.
    EXPECT_EQ(File::GetDataPath(0), (folder_.Path() / "first/").string());
    EXPECT_EQ(File::GetDataPath(1), (folder_.Path() / "second/").string());
    EXPECT_EQ(scene.secondaryDataPath, "second");
    // Found in both folders, and the path added last wins.
    AssetFile later("probe.txt", true);
    EXPECT_STREQ(later.GetBuffer(), "second");
    // Missing from the second folder, so the search must go on to the earlier path.
    AssetFile earlier("only_first.txt", true);
    EXPECT_STREQ(earlier.GetBuffer(), "first");
}

TEST_F(QxcSceneXml, MissingFileIsLoggedAndLeavesTheDefaults) {
    BareScene scene;
    SceneXML::Load(scene, "absent.xml");
    // Comparing the whole list also proves that nothing else was logged.
    EXPECT_EQ(os_->Lines(), std::vector<std::string>{"scene xml is missing..."});
    EXPECT_EQ(scene.envMapSize, 64);
    EXPECT_EQ(scene.freeCameraFovDeg, 60.0f);
    EXPECT_EQ(scene.shadowMapSize, 1024);
    EXPECT_EQ(File::GetDataPathCount(), 0);
}

// A file that exists but is empty is not treated as missing: the defaults stay and the message of
// the previous test does not appear.
TEST_F(QxcSceneXml, EmptyFileReadsNothing) {
    folder_.Write("scene.xml", "");
    BareScene scene;
    SceneXML::Load(scene, "scene.xml");
    EXPECT_TRUE(os_->Lines().empty());
    EXPECT_EQ(scene.envMapSize, 64);
}

} // namespace
