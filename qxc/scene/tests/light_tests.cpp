/*
 * Exercises light shapes, lights and environment probes by moving their settings through JSON
 * files and animation track files in a test data folder. A typical test writes a file or saves an
 * object, loads it into a second object and compares fields, so both directions of the
 * serialization are covered. The track tests write a small track file, read it into a node, hang
 * that node on a light and ask the light for a value at a time. They also pin down the fallback: a
 * light without a track answers from its shape.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hexrt/json.h"
#include "hexrt/result.h"
#include "qxc/env_probe.h"
#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/track_writer.h"

namespace {

using namespace QXC;
using QXC::Testing::DataFolder;
using QXC::Testing::RecordingOS;
using QXC::Testing::TrackLeaf;
using QXC::Testing::TrackTree;

// Gives each test its own data folder and recording platform object. The write path is pointed at
// the folder, so a relative name such as lights/torch.json saved by the code under test is the
// same file that ReadBack opens.
class QxcLight : public ::testing::Test {
protected:
    void SetUp() override {
        os_ = RecordingOS::Install();
        File::SetWritePath(folder_.Path().string());
    }
    void TearDown() override { OS::Release(&g_os); }

    // A file that cannot be opened is not reported here; the result is then just an empty string,
    // and the caller's own checks have to catch it.
    std::string ReadBack(const std::string& relative) const {
        std::ifstream in(folder_.Path() / relative);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which this
    // function cannot do. After a parse error the test therefore carries on with whatever value
    // was left.
    hexrt::JsonValue ParseBack(const std::string& relative) const {
        hexrt::JsonValue value;
        hexrt::Result result;
        value.fromString(ReadBack(relative).c_str(), result);
        EXPECT_FALSE(result.error()) << relative;
        return value;
    }
    // A constant track of the value in animations/<name>.
    void WriteConstantTrack(const std::string& name, const Vector4& value) const {
        TrackLeaf leaf;
        leaf.type = KEYFRAME_CONSTANT;
        leaf.first = value;
        Testing::WriteTrackFile(folder_.Path() / "animations" / name, TrackTree::Leaf(leaf));
    }
    // A failed read is recorded but does not stop the test, so the light may then be given a null
    // track and answer from its shape in the checks that follow.
    KeyframeNode* ReadTrack(const std::string& name) const {
        KeyframeNode* track = nullptr;
        EXPECT_TRUE(ReadAnimationTrack(track, name)) << name;
        return track;
    }

    DataFolder folder_;
    RecordingOS* os_ = nullptr;
};

// Saving changes the object itself as well as the file: 200 becomes 179 in both. Loading applies
// no such limit, so 200 from a file stays 200 until the next save.
TEST_F(QxcLight, ShapeSaveClampsTheFieldOfViewAndLoadKeepsIt) {
    LightShape saved("torch");
    saved.fovDeg = 200.0f;
    ASSERT_TRUE(saved.SaveParameters(""));
    EXPECT_EQ(saved.fovDeg, 179.0f);
    const hexrt::JsonValue written = ParseBack("lights/torch.json");
    EXPECT_EQ(static_cast<const hexrt::JsonValue&>(written)["light_fov"].number(), 179.0);
    EXPECT_STREQ(static_cast<const hexrt::JsonValue&>(written)["light_shape_name"].string(), "torch");

    // The type 0.9 must be cut to 0, not rounded to 1. Since a new shape starts with type 1, the 0
    // also proves that the key was read.
    folder_.Write("lights/wide.json", R"({"light_fov": 200, "light_type": 0.9, "light_intensity": 3})");
    LightShape loaded("wide");
    ASSERT_TRUE(loaded.LoadParameters(""));
    EXPECT_EQ(loaded.fovDeg, 200.0f);
    EXPECT_EQ(loaded.lightType, 0);
    EXPECT_EQ(loaded.intensity, 3.0f);
}

TEST_F(QxcLight, ShapeWritesItsKeysInOrder) {
    LightShape shape("lamp");
    ASSERT_TRUE(shape.SaveParameters(""));
    const std::string text = ReadBack("lights/lamp.json");
    const char* keys[] = {"light_color", "light_intensity", "light_radius", "light_type", "light_fov",
                          "light_attenuation", "light_fov_attenuation", "light_shape_name", "light_has_fire",
                          "light_glow", "light_width", "light_height", "light_depth", "light_cast_shadow"};
    // Starting at 0 works for the first key because the opening brace comes before it.
    std::size_t previous = 0;
    for (const char* key : keys) {
        // The search includes both quotes, so light_fov cannot match inside light_fov_attenuation.
        const std::size_t at = text.find(std::string("\"") + key + "\"");
        // This must stop the test before the comparison below, since npos is the largest value and
        // would pass it.
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
}

TEST_F(QxcLight, ShapeDefaultsAndRoundTrip) {
    LightShape shape("lamp");
    EXPECT_EQ(shape.lightType, 1);
    EXPECT_EQ(shape.color.x, 1.0f);
    EXPECT_EQ(shape.attenuation, 1.0f);
    EXPECT_EQ(shape.fovAttenuation, 1.0f);
    EXPECT_EQ(shape.GetParameterFilename(), "lights/lamp.json");

    shape.color = Vector3(1.0f, 0.0f, 0.0f);
    shape.radius = 4.5f;
    shape.castShadow = true;
    shape.hasFire = true;
    shape.depth = 2.0f;
    // An explicit path takes precedence over the one derived from the name, which would be
    // lights/lamp.json.
    ASSERT_TRUE(shape.SaveParameters("lights/copy.json"));
    LightShape copy("copy");
    ASSERT_TRUE(copy.LoadParameters("lights/copy.json"));
    // The name comes from the file, so loading replaces the "copy" given to the constructor.
    EXPECT_EQ(copy.shapeName, "lamp");
    EXPECT_EQ(copy.color.x, 1.0f);
    EXPECT_EQ(copy.color.y, 0.0f);
    EXPECT_EQ(copy.radius, 4.5f);
    EXPECT_TRUE(copy.castShadow);
    EXPECT_TRUE(copy.hasFire);
    EXPECT_FALSE(copy.glow);
    EXPECT_EQ(copy.depth, 2.0f);
}

// The flag is derived, not stored in these files: it needs type 0 and a width, height and depth
// that make a volume. A depth of 0 is enough to clear it, and so is the default size.
TEST_F(QxcLight, BoxLightFlagFollowsEverySerialize) {
    struct Case {
        const char* name;
        const char* json;
        bool boxLight;
    };
    const Case cases[] = {
        {"type 0 with a volume", R"({"light_type": 0, "light_width": 1, "light_height": 1, "light_depth": 1})", true},
        {"type 1 with a volume", R"({"light_type": 1, "light_width": 1, "light_height": 1, "light_depth": 1})", false},
        {"type 0 flat", R"({"light_type": 0, "light_width": 1, "light_height": 1, "light_depth": 0})", false},
        {"type 0 default size", R"({"light_type": 0})", false},
    };
    for (const Case& c : cases) {
        folder_.Write("lights/box.json", c.json);
        LightShape shape("box");
        // Starts from the opposite of the expected value, so a load that left the flag untouched
        // would fail in every case.
        shape.isBoxLight = !c.boxLight;
        ASSERT_TRUE(shape.LoadParameters("")) << c.name;
        EXPECT_EQ(shape.isBoxLight, c.boxLight) << c.name;
    }
    // Writing sets it as well.
    LightShape shape("box");
    shape.lightType = 0;
    shape.width = shape.height = shape.depth = 2.0f;
    JsonSerializer writer(true);
    shape.Serialize(writer);
    EXPECT_TRUE(shape.isBoxLight);
}

// The file name comes from the light's own name, without the parent's. The second half sends type
// 2 and the shaft flag through a load and a write to show that neither is lost.
TEST_F(QxcLight, LightDefaultsNameAndFiles) {
    Node parent("lamp_post", OBJECT_MESH_NODE, nullptr, nullptr);
    auto* light = new Light("bulb", &parent, nullptr);
    EXPECT_EQ(light->GetType(), OBJECT_LIGHT);
    EXPECT_EQ(light->parent, &parent);
    EXPECT_EQ(light->ownName, "bulb");
    EXPECT_EQ(light->GetParameterFilename(), "lights/bulb.json");
    EXPECT_EQ(light->intensity, 1.0f);
    EXPECT_EQ(light->range, -1.0f);
    EXPECT_EQ(light->kind, Light::kOmni);
    EXPECT_EQ(light->coneAngleDeg, 180.0f);
    EXPECT_EQ(light->intensityFlag, 0);
    EXPECT_EQ(light->shape, nullptr);
    EXPECT_FALSE(light->IsFlickering());
    light->flicker = true;
    EXPECT_TRUE(light->IsFlickering());

    folder_.Write("lights/bulb.json", R"({"name": "bulb", "type": 2, "has_lightshaft": true})");
    ASSERT_TRUE(light->LoadParameters(""));
    EXPECT_TRUE(light->hasLightshaft);
    JsonSerializer writer(true);
    light->Serialize(writer);
    const hexrt::JsonValue& written = writer.value;
    EXPECT_STREQ(written["name"].string(), "bulb");
    EXPECT_EQ(written["type"].number(), 2.0);
    EXPECT_TRUE(written["has_lightshaft"].boolean());
}

// Flag 0 takes the track's x alone, 0.5. Flag 1 gives 2.0, which is the track's 0.5 times the
// shape's 4. Other values, here 2 and -1, fall back to the shape's 4 and log a message.
TEST_F(QxcLight, IntensityFollowsTheFlag) {
    WriteConstantTrack("lamp_intensity_track", Vector4(0.5f, 0.0f, 0.0f, 1.0f));
    LightShape shape("lamp");
    shape.intensity = 4.0f;
    Light light("lamp", nullptr, nullptr);
    // The shape is declared before the light, so it is still alive when the light is destroyed.
    light.shape = &shape;
    EXPECT_EQ(light.GetIntensity(100), 4.0f) << "no track: the shape's";

    light.intensityTrack = ReadTrack("lamp_intensity_track");
    struct Case {
        int flag;
        float expected;
        int messages;
    };
    for (const Case& c : {Case{0, 0.5f, 0}, Case{1, 2.0f, 0}, Case{2, 4.0f, 1}, Case{-1, 4.0f, 1}}) {
        // Lines are counted per flag, so earlier messages must go first.
        os_->ClearLines();
        light.intensityFlag = c.flag;
        EXPECT_EQ(light.GetIntensity(250), c.expected) << c.flag;
        EXPECT_EQ(light.GetIntensity(9000), c.expected) << c.flag;
        const std::string message = "Unknown light intensity flag: " + std::to_string(c.flag) + " for light: lamp";
        // The message is logged on each call, not once per light, hence two for the two calls
        // above.
        EXPECT_EQ(os_->CountOf(message), 2 * c.messages) << c.flag;
        EXPECT_EQ(os_->Lines().size(), 2u * c.messages) << c.flag;
    }
}

TEST_F(QxcLight, RadiusAttenuationAndColourFromTracksOrShape) {
    LightShape shape("lamp");
    shape.radius = 7.0f;
    shape.attenuation = 0.25f;
    shape.color = Vector3(0.1f, 0.2f, 0.3f);
    Light light("lamp", nullptr, nullptr);
    light.shape = &shape;
    EXPECT_EQ(light.GetRadius(10), 7.0f);
    EXPECT_EQ(light.GetAttenuation(10), 0.25f);
    EXPECT_EQ(light.GetColor(10).z, 0.3f);

    // Scalar tracks use only x. The 9s in y and z are filler that would show up if another
    // component were read.
    WriteConstantTrack("lamp_radius_track", Vector4(3.0f, 9.0f, 9.0f, 1.0f));
    WriteConstantTrack("lamp_atten_track", Vector4(0.75f, 9.0f, 9.0f, 1.0f));
    WriteConstantTrack("lamp_color_track", Vector4(0.6f, 0.7f, 0.8f, 1.0f));
    light.radiusTrack = ReadTrack("lamp_radius_track");
    light.attenuationTrack = ReadTrack("lamp_atten_track");
    light.colorTrack = ReadTrack("lamp_color_track");
    EXPECT_EQ(light.GetRadius(10), 3.0f);
    EXPECT_EQ(light.GetAttenuation(10), 0.75f);
    const Vector3 colour = light.GetColor(10);
    EXPECT_EQ(colour.x, 0.6f);
    EXPECT_EQ(colour.y, 0.7f);
    EXPECT_EQ(colour.z, 0.8f);
}

TEST_F(QxcLight, TracksOfALinearSegmentAreSampledInSeconds) {
    // 0 at 0 s rising to 1 at 2 s.
    TrackLeaf rising;
    rising.type = KEYFRAME_LINEAR_SCALAR;
    // The inverse of the 2 second length. The getters take milliseconds, so 1000 becomes 1 s and 1
    // * 0.5 gives 0.5, while 1500 gives 1.5 * 0.5 = 0.75.
    rising.inverseDuration = 0.5f;
    rising.first = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    rising.second = Vector4(1.0f, 0.0f, 0.0f, 1.0f);
    Testing::WriteTrackFile(folder_.Path() / "animations" / "ramp", TrackTree::Leaf(rising));
    LightShape shape("ramp");
    Light light("ramp", nullptr, nullptr);
    light.shape = &shape;
    light.radiusTrack = ReadTrack("ramp");
    EXPECT_FLOAT_EQ(light.GetRadius(1000), 0.5f);
    EXPECT_FLOAT_EQ(light.GetRadius(1500), 0.75f);
}

TEST_F(QxcLight, EnvProbeKeys) {
    EnvProbe probe;
    EXPECT_EQ(probe.GetParameterFilename(), "probe.json");
    // All nine numbers differ, so swapped keys or components would be noticed.
    folder_.Write("probe.json", R"({"pos": [1, 2, 3], "sampling_pos": [4, 5, 6], "half_extent": [7, 8, 9]})");
    ASSERT_TRUE(probe.LoadParameters(""));
    EXPECT_EQ(probe.position.z, 3.0f);
    EXPECT_EQ(probe.samplingPosition.x, 4.0f);
    EXPECT_EQ(probe.halfExtent.y, 8.0f);

    ASSERT_TRUE(probe.SaveParameters("probe_copy.json"));
    EnvProbe copy;
    ASSERT_TRUE(copy.LoadParameters("probe_copy.json"));
    EXPECT_EQ(copy.halfExtent.z, 9.0f);
    EXPECT_EQ(copy.samplingPosition.y, 5.0f);
}

} // namespace
