// The result group the graphics test base builds: figures, status, error names, the system
// formats, the cancelled form and the error results.

#include <gtest/gtest.h>

#include "testbase/test_base_gfx.h"
#include "testbase/time_component.h"
#include "test_base_fixture.h"

namespace orq_tests {
namespace {

using orq_testing::FakeHostContext;
using orq_testing::SceneDouble;

// EXPECT_STREQ compares the characters, where EXPECT_EQ on two C strings would compare addresses.
// The rows cover the gaps in the numbering as well as the named codes: 6 to 9 and 11 give
// UNDEFINED_ERROR, and so do 27, -1 and 1000 outside the range. Codes 0 and 24 both give an empty
// name, so an empty name alone does not mean success.
TEST(ResultErrorName, TableOfCodes) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, ""}, {1, "OUT_OF_VMEMORY"}, {2, "SHADER_ERROR"}, {3, "FILE_NOT_FOUND"}, {4, "UNKNOWNERROR"},
        {5, "OFFSCREEN_NOT_SUPPORTED"}, {6, "UNDEFINED_ERROR"}, {7, "UNDEFINED_ERROR"}, {8, "UNDEFINED_ERROR"},
        {9, "UNDEFINED_ERROR"}, {10, "OUT_OF_MEMORY"}, {11, "UNDEFINED_ERROR"}, {12, "BATTERYTEST_PLUGGED_ON_CHARGER"},
        {13, "VBO_ERROR"}, {14, "UNSUPPORTED_TC_TYPE"}, {15, "OFFSCREEN_NOT_SUPPORTED_IN_MSAA"},
        {16, "INVALID_SCREEN_RESOLUTION"}, {17, "BATTERYTEST_BRIGHTNESS_CHANGED"},
        {18, "MOTIONBLUR_WITH_MSAA_NOT_SUPPORTED"}, {19, "ES3_NOT_SUPPORTED"},
        {20, "BUILT_WITH_INCOMPATIBLE_ES_VERSION"}, {21, "GUI_BENCHMARK_NOT_SUPPORTED"}, {22, "DX_FEATURE_LEVEL"},
        {23, "REQUIRED_FSAA_LEVEL_NOT_SUPPORTED"}, {24, ""}, {25, "Invalid scene version"},
        {26, "Unable to initalize GPU context"}, {27, "UNDEFINED_ERROR"}, {-1, "UNDEFINED_ERROR"},
        {1000, "UNDEFINED_ERROR"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_STREQ(ORQ::ResultErrorName(code), name) << code;
    }
}

class BuildResult : public GraphicsTestFixture {
protected:
    // An initialised test whose clock ran `elapsedMs` over `frames` frames.
    SceneDouble& Measured(uint32_t frames, double elapsedMs) {
        SceneDouble& test = MakeScene(host);
        EXPECT_TRUE(test.init());
        test.time_->BeginRun();
        orq_testing::TestPlatform::AdvanceMs(elapsedMs);
        test.time_->Stop();
        test.frameCount_ = frames;
        return test;
    }

    FakeHostContext host;
};

// The rows fix the arithmetic: fps is frames * 1000 / elapsed and the score is 30 times fps, so
// 1800 frames in 60000 ms give 30 fps and 900. Seven frames in 3 ms show that the rate is not
// rounded. With no elapsed time there is nothing to divide by: fps is -1 and the score 0.
TEST_F(BuildResult, FiguresFromFramesAndElapsedTime) {
    struct Case {
        uint32_t frames;
        double elapsedMs;
        double fps;
        double score;
    } cases[] = {{1800, 60000, 30.0, 900.0}, {1800, 30000, 60.0, 1800.0}, {1800, 0, -1.0, 0.0}, {7, 3, 7000.0 / 3, 70000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        SceneDouble& test = Measured(c.frames, c.elapsedMs);
        const std::string text = test.BuildResult();
        // The returned text and the one the test keeps must be the same, since later readers use
        // result().
        EXPECT_EQ(text, test.result());
        const tfw::ResultGroup group = ResultGroup();
        // Stops here when there is no result, because indexing an empty vector below would be
        // undefined.
        ASSERT_FALSE(group.results.empty());
        const tfw::Result& result = group.results[0];
        EXPECT_DOUBLE_EQ(result.gfx_result.fps, c.fps);
        EXPECT_DOUBLE_EQ(result.score, c.score);
        EXPECT_DOUBLE_EQ(test.GetScore(), c.score);
        EXPECT_EQ(result.gfx_result.frame_count, static_cast<int32_t>(c.frames));
        EXPECT_EQ(result.status, tfw::Result::OK);
        EXPECT_EQ(result.error_string, "");
        EXPECT_EQ(result.benchmark_version, "5.0.1");
        EXPECT_EQ(result.unit, "frames");
        EXPECT_EQ(result.test_id, "gl_test");
        EXPECT_EQ(result.result_id, "gl_test");
        EXPECT_EQ(result.load_time, test.GetLoadTime());
        // The warm-up time travels as a key=value text and is the sole entry in extra_data.
        EXPECT_EQ(result.gfx_result.extra_data,
                  std::vector<std::string>{"warmup_time=" + std::to_string(test.GetWarmUpTime())});
        EXPECT_EQ(result.elapsed_time, static_cast<int32_t>(c.elapsedMs)) << "written by the time component";
        EXPECT_EQ(result.gfx_result.vendor, "Vantrel");
        EXPECT_EQ(result.gfx_result.renderer, "Recording back end");
        // Kept as stored results have it: the renderer text, not the version.
        EXPECT_EQ(result.gfx_result.graphics_version, "Recording back end");
        // The sides differ, so swapping width and height would fail.
        EXPECT_EQ(result.gfx_result.surface_width, 64);
        EXPECT_EQ(result.gfx_result.surface_height, 32);
        const tfw::Config& config = result.desc.env.graphics.config;
        EXPECT_EQ(config.red_size, 8);
        EXPECT_EQ(config.alpha_size, 8);
        EXPECT_EQ(config.depth_size, 24);
        EXPECT_FALSE(config.vsync);
        EXPECT_EQ(result.desc.env.graphics.device_index, 2);
        EXPECT_TRUE(Contains(log->lines, text)) << "logged once built";
        // Lets go of this row's scene before Measured makes the next one; `test` is not used after
        // this.
        scene.reset();
    }
}

// A colour format's digits give the channel sizes: 888 is 8 bits each without alpha, 8888 adds 8
// bits of alpha. Zero or a negative colour format leaves all four at -1, while 565 gives 0 for all
// four. Depth is taken over as it is, except that -1 becomes 0.
TEST_F(BuildResult, SystemFormatsGiveTheConfigSizes) {
    struct Case {
        int32_t color;
        int32_t depth;
        int32_t rgb;
        int32_t alpha;
        int32_t depthSize;
    } cases[] = {{888, -1, 8, 0, 0}, {8888, 16, 8, 8, 16}, {0, 0, -1, -1, 0}, {-1, 32, -1, -1, 32}, {565, 24, 0, 0, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        // Both formats are set before Measured, so init and BuildResult see the same values.
        recorder.Settings().integers[NGL_SYSTEM_COLOR_FORMAT] = c.color;
        recorder.Settings().integers[NGL_SYSTEM_DEPTH_FORMAT] = c.depth;
        Measured(10, 1000).BuildResult();
        // Copied by value, so the checks do not depend on how long the group lives.
        const tfw::Config config = ResultGroup().results.at(0).desc.env.graphics.config;
        EXPECT_EQ(config.red_size, c.rgb);
        EXPECT_EQ(config.green_size, c.rgb);
        EXPECT_EQ(config.blue_size, c.rgb);
        EXPECT_EQ(config.alpha_size, c.alpha);
        EXPECT_EQ(config.depth_size, c.depthSize);
        scene.reset();
    }
}

// Any of these codes makes the status FAILED, even the interrupted one, whose error text is empty.
// Readers must therefore go by the status and not by whether error_string is filled.
TEST_F(BuildResult, ErrorCodesGiveFailedResults) {
    const std::pair<QXC::QXC_Status, const char*> cases[] = {
        {static_cast<QXC::QXC_Status>(7), "UNDEFINED_ERROR"},
        {QXC::QXC_INTERRUPTED, ""},
        {QXC::QXC_GPU_CONTEXT_FAILED, "Unable to initalize GPU context"},
    };
    for (const auto& [code, name] : cases) {
        SceneDouble& test = Measured(10, 1000);
        // Set after init has succeeded and before BuildResult, which turns the code into status
        // and text.
        test.errorCode_ = code;
        test.BuildResult();
        const tfw::Result result = ResultGroup().results.at(0);
        EXPECT_EQ(result.status, tfw::Result::FAILED) << code;
        EXPECT_EQ(result.error_string, name);
        scene.reset();
    }
}

// The run has real figures, 1800 frames in 60000 ms, which would give 30 fps and a score of 900 if
// it were not cancelled. Cancelling before BuildResult replaces them all with -1, the elapsed time
// included, but still leaves one result in the group.
TEST_F(BuildResult, CancelledRunHasNoFiguresChartsOrFlags) {
    descriptor.raw_config["query_interval_ms"] = 1;
    SceneDouble& test = Measured(1800, 60000);
    test.cancel();
    test.BuildResult();
    const tfw::ResultGroup group = ResultGroup();
    ASSERT_EQ(group.results.size(), 1u);
    const tfw::Result& result = group.results[0];
    EXPECT_EQ(result.status, tfw::Result::CANCELLED);
    EXPECT_DOUBLE_EQ(result.gfx_result.fps, -1.0);
    EXPECT_EQ(result.gfx_result.frame_count, -1);
    EXPECT_DOUBLE_EQ(result.score, -1.0);
    EXPECT_EQ(result.load_time, -1);
    EXPECT_EQ(result.elapsed_time, -1);
    EXPECT_TRUE(group.charts.empty());
    EXPECT_TRUE(group.flags.empty());
}

TEST_F(BuildResult, TheGroupTakesTheFirstResultsTestId) {
    Measured(10, 1000).BuildResult();
    const hexrt::JsonValue json = ResultJson();
    // The fallback "?" differs from the expected id, so a missing key cannot pass.
    EXPECT_STREQ(json["test_id"].stringD("?"), "gl_test");
}

// The measured run would score 300, from 10 frames in 1000 ms. The score of -1, version 1.0.0 and
// empty unit show that none of the run's figures enter an error result; only the test id, error
// text and status are filled in.
TEST_F(BuildResult, ErrorResultIsADefaultResult) {
    SceneDouble& test = Measured(10, 1000);
    test.MakeErrorResult("NETWORK_ERROR", tfw::Result::FAILED);
    const tfw::ResultGroup group = ResultGroup();
    ASSERT_EQ(group.results.size(), 1u);
    const tfw::Result& result = group.results[0];
    EXPECT_EQ(result.benchmark_version, "1.0.0");
    EXPECT_EQ(result.unit, "");
    EXPECT_EQ(result.error_string, "NETWORK_ERROR");
    EXPECT_EQ(result.status, tfw::Result::FAILED);
    EXPECT_EQ(result.test_id, "gl_test");
    EXPECT_DOUBLE_EQ(result.score, -1.0);
    EXPECT_TRUE(ResultJson()["results"][0]["gfx_result"].isNull());
}

TEST_F(BuildResult, AGivenGroupIsStoredAsItIs) {
    SceneDouble& test = Measured(10, 1000);
    tfw::ResultGroup given;
    given.results.emplace_back();
    given.results[0].test_id = "other";
    given.flags = {"X"};
    // Taken after Measured, so lines logged during init do not count.
    const size_t linesBefore = log->lines.size();
    EXPECT_EQ(test.BuildResult(&given), given.toJSONString(false));
    EXPECT_EQ(test.result(), given.toJSONString(false));
    EXPECT_EQ(log->lines.size(), linesBefore) << "nothing logged";

    // A group without results counts as not given, and BuildResult falls back to the measured run.
    tfw::ResultGroup empty;
    test.BuildResult(&empty);
    EXPECT_EQ(ResultGroup().results.at(0).benchmark_version, "5.0.1") << "an empty group builds the run's result";
}

} // namespace
} // namespace orq_tests
