/*
 * Checks how a descriptor's JSON config becomes a TestSettings, and what is logged when that
 * fails. The fixture installs a global logger that writes into a capturing sink, and Describe
 * builds a valid descriptor that a test can extend or cut down. Each test then calls
 * ReadTestSettings and compares the fields and the captured lines. Values differ by path: a field
 * never reached keeps its construction value, while an optional key that is absent gets its
 * reading default. The last test needs no fixture and calls the frame list parser directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hexrt/log.h"
#include "testbase/test_settings.h"
#include "testfw/descriptor.h"

namespace {

using ORQ::ReadTestSettings;
using ORQ::TestSettings;

// Keeps each message as text so that tests can compare whole lines. The severity number comes
// first, which is where the leading "5 " in the expected errors comes from.
class CapturingSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        lines.push_back(std::to_string(message.severity()) + " " + message.text());
    }
    std::vector<std::string> lines;
};

// Every test gets a new logger and sink, so no lines carry over from one test to the next.
class ReadTestSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto logger = std::make_shared<hexrt::log::Logger>();
        // Held by the fixture as well as handed to the logger, so tests can read the lines after a
        // call.
        sink_ = std::make_shared<CapturingSink>();
        logger->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger);
    }
    // Without this the global logger would go on feeding this test's sink after the test has
    // ended.
    void TearDown() override { hexrt::log::Logger::setTheGlobal(nullptr); }

    // The six required keys, then `extra` merged over them; keys named in `drop` removed.
    static tfw::Descriptor Describe(const std::string& extra = "{}", std::vector<std::string> drop = {}) {
        hexrt::JsonValue raw;
        hexrt::Result result;
        EXPECT_TRUE(raw.fromString(R"({"engine": "scene5", "color_bpp": 24, "depth_bpp": 24, "stencil_bpp": 8,
                                       "texture_type": "DXT1", "play_time": 30000})",
                                   result));
        hexrt::JsonValue more;
        EXPECT_TRUE(more.fromString(extra, result));
        for (const auto& [key, value] : more.members()) {
            raw[key] = value;
        }
        for (const std::string& key : drop) {
            raw.erase(key);
        }
        tfw::Descriptor descriptor;
        // The id sits on the descriptor itself and not in the raw config, and ReadTestSettings
        // takes it from there.
        descriptor.test_id = "gl_velmora31";
        descriptor.raw_config = raw;
        return descriptor;
    }

    std::shared_ptr<CapturingSink> sink_;
};

// Absent optional keys are no error: the read succeeds and logs nothing. The defaults are set by
// reading, not by construction; test_width is 1920 here but -1 in a TestSettings that reading
// never reached.
TEST_F(ReadTestSettingsTest, RequiredKeysOnlyGiveEveryDefault) {
    TestSettings s;
    ASSERT_TRUE(ReadTestSettings(s, Describe()));
    EXPECT_TRUE(sink_->lines.empty());

    EXPECT_EQ(s.test_id, "gl_velmora31");
    EXPECT_EQ(s.engine, "scene5");
    EXPECT_EQ(s.color_bpp, 24);
    EXPECT_EQ(s.depth_bpp, 24);
    EXPECT_EQ(s.stencil_bpp, 8);
    EXPECT_EQ(s.texture_type, "DXT1");
    EXPECT_EQ(s.play_time, 30000);

    EXPECT_EQ(s.fps_log_window, 2000);
    EXPECT_EQ(s.test_width, 1920);
    EXPECT_EQ(s.test_height, 1080);
    EXPECT_EQ(s.query_interval_ms, 1000);
    EXPECT_TRUE(s.tessellation_enabled);
    EXPECT_EQ(s.max_offscreen_tile, 100000000);
    EXPECT_EQ(s.battery_charge_drop, -1);
    EXPECT_EQ(s.min_ram_required, -1);
    EXPECT_EQ(s.frame_step_time, -1);
    EXPECT_EQ(s.single_frame, -1);
    EXPECT_EQ(s.max_rendered_frames, -1);
    EXPECT_EQ(s.start_animation_time, 0);
    EXPECT_FLOAT_EQ(s.brightness, -1.0f);
    EXPECT_FLOAT_EQ(s.fps_limit, -1.0f);
    EXPECT_EQ(s.fsaa, 0);
    EXPECT_EQ(s.loop_count, 0);
    EXPECT_EQ(s.disabled_render_bits, 0);
    EXPECT_EQ(s.warmup_frames, 0);
    EXPECT_EQ(s.adaptation_mode, 0);
    EXPECT_EQ(s.screenmode, 0);
    // All the flags share one check, so a failure does not say which of them was true.
    EXPECT_FALSE(s.endless || s.debug_battery || s.force_highp || s.virtual_resolution || s.zprepass ||
                 s.qm_save_image || s.validation_layer || s.metal_macos_use_subpass || s.gi_use_texture_sh_atlas ||
                 s.hdr_save_luminance_values || s.fullscreen);
    EXPECT_TRUE(s.scenefile.empty() && s.screenshot_frames.empty() && s.qm_reference_filename.empty() &&
                s.qm_metric.empty() && s.wg_sizes.empty());
    EXPECT_TRUE(s.screenshot_frame_list.empty());
    EXPECT_TRUE(s.particle_save_frame_list.empty());
    // A value of -1 means that no step or single frame was asked for.
    EXPECT_FALSE(s.HasFrameStepTime());
    EXPECT_FALSE(s.HasSingleFrame());
}

// Keys are read in a fixed order and the first bad required key ends the read, leaving the
// settings partly filled. The descriptor offers a width of 800 and an interval of 250, yet the
// fields stay at -1 and 0 because both keys come after play_time. Moving a key across play_time
// would change what this test sees.
TEST_F(ReadTestSettingsTest, MissingPlayTimeStopsReadingThere) {
    TestSettings s;
    const tfw::Descriptor d = Describe(R"({"min_ram_required": 512, "force_highp": true, "test_width": 800,
                                           "query_interval_ms": 250, "metal_macos_use_subpass": true})",
                                       {"play_time"});
    EXPECT_FALSE(ReadTestSettings(s, d));
    ASSERT_EQ(sink_->lines.size(), 1u);
    EXPECT_EQ(sink_->lines[0], "5 failed to parse descriptor: 'play_time' not set or invalid type");
    EXPECT_EQ(s.min_ram_required, 512);  // read before the failing key
    EXPECT_EQ(s.engine, "scene5");
    EXPECT_FALSE(s.force_highp);         // every later key keeps its construction value
    EXPECT_EQ(s.test_width, -1);
    EXPECT_EQ(s.test_height, -1);
    EXPECT_EQ(s.query_interval_ms, 0);
    EXPECT_FALSE(s.metal_macos_use_subpass);
    EXPECT_EQ(s.play_time, -1);
}

// A missing key and one of the wrong kind give the same message, so the log does not tell them
// apart.
TEST_F(ReadTestSettingsTest, EachRequiredKeyMissingOrOfAnotherKindFails) {
    for (const char* key : {"color_bpp", "depth_bpp", "engine", "play_time", "stencil_bpp", "texture_type"}) {
        for (const bool present : {false, true}) {
            SCOPED_TRACE(std::string(key) + (present ? " of another kind" : " missing"));
            // Cleared on each pass so that the count of one below covers this read alone.
            sink_->lines.clear();
            // Numbers become texts and texts numbers; neither kind is accepted for the other.
            const bool isText = std::string(key) == "engine" || std::string(key) == "texture_type";
            // Builds an object with one key, such as {"play_time": "7"} or {"engine": 7}, which
            // Describe merges over the valid value.
            const std::string wrong = std::string(R"({")") + key + R"(": )" + (isText ? "7" : R"("7")") + "}";
            TestSettings s;
            EXPECT_FALSE(ReadTestSettings(s, present ? Describe(wrong) : Describe("{}", {key})));
            ASSERT_EQ(sink_->lines.size(), 1u);
            EXPECT_EQ(sink_->lines[0], std::string("5 failed to parse descriptor: '") + key + "' not set or invalid type");
        }
    }
}

// Unlike a required key, an optional key of the wrong kind does not fail the read; it just keeps
// its default.
TEST_F(ReadTestSettingsTest, TypedReads) {
    struct Case {
        const char* name;
        const char* extra;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*check)(const TestSettings&);
    };
    // Fractions are cut toward zero, so 30000.9 gives 30000 and -1.7 gives -1, not -2. A number
    // too big for int32_t becomes its maximum, as 1e20 does. Flags accept only booleans: 0 does
    // not switch tessellation off and 1 does not switch endless on. Negative start times and
    // warm-up counts become 0. A single_frame of 0 counts as set, since 0 is a valid time.
    static const Case kCases[] = {
        {"fps_limit number becomes a float", R"({"fps_limit": 30})",
         [](const TestSettings& s) { EXPECT_FLOAT_EQ(s.fps_limit, 30.0f); }},
        {"play_time truncates toward zero", R"({"play_time": 30000.9})",
         [](const TestSettings& s) { EXPECT_EQ(s.play_time, 30000); }},
        {"negative fraction truncates toward zero", R"({"frame_step_time": -1.7})",
         [](const TestSettings& s) { EXPECT_EQ(s.frame_step_time, -1); }},
        {"huge integer saturates", R"({"max_offscreen_tile": 1e20})",
         [](const TestSettings& s) { EXPECT_EQ(s.max_offscreen_tile, 2147483647); }},
        {"screenmode as text keeps 0", R"({"screenmode": "1"})",
         [](const TestSettings& s) { EXPECT_EQ(s.GetScreenMode(), 0); }},
        {"screenmode number", R"({"screenmode": 1})",
         [](const TestSettings& s) { EXPECT_EQ(s.GetScreenMode(), 1); }},
        {"flag as number keeps default", R"({"tessellation_enabled": 0, "endless": 1})",
         [](const TestSettings& s) { EXPECT_TRUE(s.tessellation_enabled); EXPECT_FALSE(s.endless); }},
        {"text as number keeps default", R"({"scenefile": 5})",
         [](const TestSettings& s) { EXPECT_EQ(s.scenefile, ""); }},
        {"negative start animation time is 0", R"({"start_animation_time": -5})",
         [](const TestSettings& s) { EXPECT_EQ(s.start_animation_time, 0); }},
        {"positive start animation time kept", R"({"start_animation_time": 2500})",
         [](const TestSettings& s) { EXPECT_EQ(s.start_animation_time, 2500); }},
        {"negative warm-up frames are 0", R"({"warmup_frames": -3})",
         [](const TestSettings& s) { EXPECT_EQ(s.warmup_frames, 0); }},
        {"step and single frame", R"({"frame_step_time": 40, "single_frame": 0})",
         [](const TestSettings& s) { EXPECT_TRUE(s.HasFrameStepTime()); EXPECT_TRUE(s.HasSingleFrame()); }},
        {"frame lists parsed", R"({"screenshot_frames": "9,1-2", "particle_save_frames": "4"})",
         [](const TestSettings& s) {
             // The text is kept as given, while the list beside it is expanded and sorted.
             EXPECT_EQ(s.screenshot_frames, "9,1-2");
             EXPECT_EQ(s.screenshot_frame_list, (std::vector<int32_t>{1, 2, 9}));
             EXPECT_EQ(s.particle_save_frame_list, (std::vector<int32_t>{4}));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSettings s;
        EXPECT_TRUE(ReadTestSettings(s, Describe(c.extra)));
        c.check(s);
    }
}

// The list's syntax is tfw::ParseFrameList's and is tested there.
TEST(ParseFrameList, ReplacesTheDestination) {
    // Starts filled, so leftovers would show. The range 100-103 expands to four frames with both
    // ends included, and 50 moves to the front. The reversed range 5-3 yields nothing and still
    // empties the list.
    std::vector<int32_t> frames{1, 2, 3};
    TestSettings::ParseFrameList("100-103,50", frames);
    EXPECT_EQ(frames, (std::vector<int32_t>{50, 100, 101, 102, 103}));
    TestSettings::ParseFrameList("5-3", frames);
    EXPECT_TRUE(frames.empty());
}

} // namespace
