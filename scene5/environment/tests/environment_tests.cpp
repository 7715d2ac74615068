/*
 * Checks the environment settings: defaults per shot, reading and writing "environment.json", and
 * collecting one shot's values into the current record. The number given to the Environment
 * constructor fixes the length of the shot list, whatever the file holds. Tests place a JSON file
 * in a temporary folder or let the object save one there, then compare single fields or the whole
 * object as JSON text. Log lines are caught by a recording platform object, which the error cases
 * inspect.
 */
#include <gtest/gtest.h>

#include <string>

#include "qxc/file.h"
#include "qxc/io_exception.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/environment.h"

namespace VTRL {
namespace {

class EnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        // Saving goes to the write path, so it has to point at the temporary folder before a test
        // saves or loads; a load without a file writes one too.
        QXC::File::SetWritePath(folder.Path().string());
    }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // The object written as the file holds it.
    static std::string Written(Environment& environment)
    {
        // Constructed with true, the serializer collects values instead of reading them. The
        // environment is taken by non-const reference because Serialize is not a const method.
        QXC::JsonSerializer serializer(true);
        environment.Serialize(serializer);
        return serializer.value.toString();
    }

    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
};

TEST_F(EnvironmentTest, DefaultsForEveryShot)
{
    Environment environment(3);
    ASSERT_EQ(environment.GetShots().size(), 3u);
    EXPECT_TRUE(environment.is_per_shot_mode);
    EXPECT_EQ(environment.sky_format, 2);
    EXPECT_EQ(environment.sky_texture, "");
    // Each entry is checked, not just the first, since a default applied to shot 0 alone would
    // otherwise pass.
    for (uint32_t i = 0; i < 3; ++i) {
        const ShotValues& shot = environment.GetShots()[i];
        EXPECT_EQ(shot.shot_index, i);
        EXPECT_FLOAT_EQ(shot.lod1_distance, 50.0f);
        EXPECT_FLOAT_EQ(shot.lod2_distance, 100.0f);
        EXPECT_FLOAT_EQ(shot.gi_sky_color.y, 164.0f / 255.0f);
        EXPECT_FLOAT_EQ(shot.gi_sky_intensity, 0.001f);
        EXPECT_FLOAT_EQ(shot.sharpen_limit, 0.23f);
        EXPECT_FLOAT_EQ(shot.fog_color.z, 0.7f);
        EXPECT_FLOAT_EQ(shot.fog_parameters2.w, 1.0f);
        EXPECT_FLOAT_EQ(shot.dof_function, 1.0f);
        EXPECT_EQ(shot.dof_strength, 1u);
        EXPECT_FLOAT_EQ(shot.hdr.exposure_min, -10.0f);
        EXPECT_FLOAT_EQ(shot.hdr.linear_white, 7.0f);
        EXPECT_FLOAT_EQ(shot.hdr.bloom_threshold, 1.5f);
    }
    // The current record is shot 0 from the start.
    EXPECT_FLOAT_EQ(environment.GetValues().lod2_distance, 100.0f);
    EXPECT_FLOAT_EQ(environment.GetValues().saturation, 1.0f);
    EXPECT_EQ(environment.GetValues().sky_format, 2);
}

TEST_F(EnvironmentTest, FewerFileShotsThanTrackShotsFillUpWithDefaults)
{
    // The three entries all claim index 7, and each sets only a few keys. The loaded list must
    // number its shots by position and leave the keys not given at their defaults.
    folder.Write("environment.json", R"({
        "global_values": {"sky_values": {"sky_format": 1, "sky_texture": "sky_day"}, "is_per_shot_mode": false},
        "shot_values": [
            {"_shot_index": 7, "lod_values": {"lod1_distance": 10}},
            {"_shot_index": 7, "dof_values": {"dof_strength": 3}},
            {"_shot_index": 7, "hdr_values": {"exposure_mode": 2, "linear_white": 4.5},
             "fog_values": {"fog_color": [0.1, 0.2, 0.3, 0.4]}}
        ]})");
    Environment environment(5);
    ASSERT_TRUE(environment.LoadParameters(""));
    const auto& shots = environment.GetShots();
    ASSERT_EQ(shots.size(), 5u);
    // Positions 0 to 4 replace the 7 from the file, and entries 3 and 4 exist although the file
    // has only three.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(shots[i].shot_index, i);
    EXPECT_EQ(environment.sky_format, 1);
    EXPECT_EQ(environment.sky_texture, "sky_day");
    EXPECT_FALSE(environment.is_per_shot_mode);
    EXPECT_FLOAT_EQ(shots[0].lod1_distance, 10.0f);
    EXPECT_FLOAT_EQ(shots[0].lod2_distance, 100.0f);  // missing key keeps the default
    EXPECT_EQ(shots[1].dof_strength, 3u);
    EXPECT_FLOAT_EQ(shots[1].lod1_distance, 50.0f);
    EXPECT_EQ(shots[2].hdr.exposure_mode, 2);
    EXPECT_FLOAT_EQ(shots[2].hdr.linear_white, 4.5f);
    EXPECT_FLOAT_EQ(shots[2].hdr.exposure_max, 2.5f);
    EXPECT_FLOAT_EQ(shots[2].fog_color.y, 0.2f);
    EXPECT_FLOAT_EQ(shots[2].fog_color.w, 0.4f);

    // Entries 3 and 4 are written exactly as a default object writes its shots.
    Environment defaults(5);
    QXC::JsonSerializer loaded(true), fresh(true);
    environment.GetShots()[4].Serialize(loaded);
    defaults.GetShots()[4].Serialize(fresh);
    EXPECT_EQ(loaded.value.toString(), fresh.value.toString());
    // Both serializers are used again without being emptied. The comparison stays fair because
    // each has received shot 4 and then shot 3.
    environment.GetShots()[3].Serialize(loaded);
    defaults.GetShots()[3].Serialize(fresh);
    EXPECT_EQ(loaded.value.toString(), fresh.value.toString());
}

TEST_F(EnvironmentTest, ShotListIsSizedToTheTrack)
{
    // Four file entries meet a list of two, then an object stands where an array belongs, then the
    // array is empty. Each time LoadParameters must succeed with exactly two shots.
    const struct { const char* name; const char* shots; } cases[] = {
        {"extra file shots are dropped", R"([{"dof_values": {"dof_strength": 2}}, {}, {}, {}])"},
        {"not an array gives defaults", R"({"dof_values": {"dof_strength": 2}})"},
        {"empty array gives defaults", "[]"},
    };
    for (const auto& c : cases) {
        folder.Write("environment.json", std::string(R"({"shot_values": )") + c.shots + "}");
        Environment environment(2);
        // Set to something other than the default of 2 before loading, to tell a kept value from
        // one reset to its default.
        environment.sky_format = 0;
        ASSERT_TRUE(environment.LoadParameters("")) << c.name;
        ASSERT_EQ(environment.GetShots().size(), 2u) << c.name;
        EXPECT_EQ(environment.GetShots()[1].shot_index, 1u) << c.name;
        EXPECT_EQ(environment.sky_format, 0) << c.name;  // missing global keys keep their values
    }
}

TEST_F(EnvironmentTest, WrittenFileReadsBackTheSameValues)
{
    Environment written(3);
    written.sky_format = 0;
    written.sky_texture = "sky_hdr";
    written.GetShots()[1].hdr.bloom_intensity = 0.25f;
    written.GetShots()[2].gi_sky_color = {0.5f, 0.25f, 0.125f};
    written.GetShots()[2].dof_strength = 9;
    ASSERT_TRUE(written.SaveParameters(""));

    Environment read(3);
    ASSERT_TRUE(read.LoadParameters(""));
    // Comparing the full text covers fields the test does not name, while the two checks below
    // prove that changed values really came back from the file.
    EXPECT_EQ(Written(read), Written(written));
    EXPECT_FLOAT_EQ(read.GetShots()[1].hdr.bloom_intensity, 0.25f);
    EXPECT_EQ(read.GetShots()[2].dof_strength, 9u);

    // The same round trip with untouched defaults and two shots; saving replaces the three-shot
    // file from above.
    Environment plain(2), back(2);
    ASSERT_TRUE(plain.SaveParameters(""));
    ASSERT_TRUE(back.LoadParameters(""));
    EXPECT_EQ(Written(back), Written(plain));
}

TEST_F(EnvironmentTest, FileKeysInTheirOrder)
{
    Environment environment(1);
    const std::string text = Written(environment);
    const char* order[] = {"global_values", "sky_values", "sky_format", "sky_texture", "is_per_shot_mode",
                           "shot_values", "lod_values", "lod1_distance", "lod2_distance", "_shot_index",
                           "hdr_values", "exposure_mode", "adaptation_speed", "toe_denominator", "linear_white",
                           "bloom_threshold", "bloom_intensity", "color_correction_values", "contrast_center",
                           "saturation", "sharpen_values", "gi_values", "gi_sky_color", "gi_ibl_reflection_intensity",
                           "fog_values", "fog_color", "fog_parameters2", "dof_values", "dof_range", "dof_strength"};
    // Each search starts where the previous key was found, so a key that appears only earlier in
    // the text fails the test. The quotes around the name stop a key such as "exposure" from
    // matching inside "exposure_mode".
    size_t position = 0;
    for (const char* key : order) {
        const size_t found = text.find(std::string("\"") + key + "\"", position);
        ASSERT_NE(found, std::string::npos) << key << " in order in " << text;
        position = found;
    }
    // Also fixes the number format: arrays without spaces, and whole floats without a decimal
    // point.
    EXPECT_NE(text.find(R"("fog_parameters1": [1,0,0,1])"), std::string::npos) << text;
}

TEST_F(EnvironmentTest, MissingFileIsPersistedWithTheDefaults)
{
    Environment environment(2);
    // The result is false because nothing was read, yet the call leaves a file with the defaults
    // behind, which the second object can then load with success.
    EXPECT_FALSE(environment.LoadParameters(""));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "environment.json"));
    Environment read(2);
    ASSERT_TRUE(read.LoadParameters(""));
    EXPECT_EQ(Written(read), Written(environment));
}

TEST_F(EnvironmentTest, UnparsableFileKeepsTheDefaults)
{
    // The text breaks off after a complete sky_format of 0. The value must still be 2 afterwards,
    // so nothing may be applied from a file that fails to parse.
    folder.Write("environment.json", R"({"global_values": {"sky_values": {"sky_format": 0}, )");
    Environment environment(2);
    // A broken file throws, unlike a missing one, which returns false.
    EXPECT_THROW(environment.LoadParameters(""), QXC::IOException);
    EXPECT_EQ(environment.sky_format, 2);
    EXPECT_EQ(environment.GetShots().size(), 2u);
    EXPECT_TRUE(os->Logged("Can not parse: environment.json"));
}

TEST_F(EnvironmentTest, SetShotSelectsTheEntry)
{
    Environment environment(3);
    environment.is_per_shot_mode = false;  // handed on, does not change the selection
    environment.sky_texture = "sky";
    environment.GetShots()[2].contrast = 1.5f;
    environment.GetShots()[2].hdr.exposure = 1.25f;
    environment.GetShots()[2].lod1_distance = 7.0f;
    // The edits above reach the current record through this call, which collects the global values
    // along with those of shot 2.
    environment.SetShot(2);
    EXPECT_EQ(environment.GetCurrentShot(), 2u);
    const EnvironmentValues& values = environment.GetValues();
    EXPECT_FALSE(values.is_per_shot_mode);
    EXPECT_EQ(values.sky_texture, "sky");
    EXPECT_FLOAT_EQ(values.contrast, 1.5f);
    EXPECT_FLOAT_EQ(values.hdr.exposure, 1.25f);
    EXPECT_FLOAT_EQ(values.lod1_distance, 7.0f);
    EXPECT_TRUE(os->Lines().empty());
}

TEST_F(EnvironmentTest, IllegalShotIndexIsLoggedAndChangesNothing)
{
    Environment environment(3);
    environment.GetShots()[1].saturation = 0.5f;
    environment.SetShot(1);
    // Changed after shot 1 was collected, so the current record still holds 0.5. If the refused
    // SetShot(3) collected anything, 0.75 or a default of 1 would show up.
    environment.GetShots()[1].saturation = 0.75f;
    environment.SetShot(3);
    EXPECT_EQ(os->CountOf("Environment::CollectValues - Illegal shot index: 3"), 1);
    EXPECT_FLOAT_EQ(environment.GetValues().saturation, 0.5f);

    // With no shots even index 0 is illegal, and the caller's record must keep its 3.0. The count
    // of exactly 1 also means that constructing an empty environment must not log this message.
    Environment empty(0);
    EnvironmentValues values;
    values.contrast = 3.0f;
    empty.CollectValues(0, values);
    EXPECT_FLOAT_EQ(values.contrast, 3.0f);
    EXPECT_EQ(os->CountOf("Environment::CollectValues - Illegal shot index: 0"), 1);
}

TEST_F(EnvironmentTest, SkyFormatDefines)
{
    // Formats outside 0 to 2, such as 7 and -1, get the same define as format 2 instead of an
    // error.
    const struct { int32_t format; const char* define; } cases[] = {
        {0, "SKY_FORMAT_RGB"}, {1, "SKY_FORMAT_RGBM"}, {2, "SKY_FORMAT_RGBE"}, {7, "SKY_FORMAT_RGBE"},
        {-1, "SKY_FORMAT_RGBE"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Environment::SkyFormatDefine(c.format), c.define) << c.format;
}

}  // namespace
}  // namespace VTRL
