// The run settings: defaults, the setters' rules, the texture type and the frame-list parsers
// (their syntax is tfw::ParseFrameList's, tested with it).

#include <gtest/gtest.h>

#include "dx11tests/test_descriptor.h"
#include "dx11tests/test_result_record.h"

using ORQ::TestDescriptor;

// For the sizes, the report interval, the compare frame, the step time, the brightness and the
// frame-rate limit, -1 means not set. The present interval starts at 40 and the animation at 0, so
// these have usable values from the start.
TEST(TestDescriptor, DefaultsOfANewDescriptor) {
    const TestDescriptor d;
    EXPECT_EQ(d.GetScreenMode(), 0);
    EXPECT_EQ(d.windowWidth, -1);
    EXPECT_EQ(d.windowHeight, -1);
    EXPECT_EQ(d.GetTestWidth(), -1);
    EXPECT_EQ(d.GetTestHeight(), -1);
    EXPECT_EQ(d.presentIntervalMs, 40);
    EXPECT_EQ(d.reportIntervalMs, -1);
    EXPECT_EQ(d.qmCompareFrame, -1);
    EXPECT_EQ(d.frameStepTimeMs, -1);
    EXPECT_EQ(d.startAnimationTimeMs, 0);
    EXPECT_FLOAT_EQ(d.brightness, -1.0f);
    EXPECT_FLOAT_EQ(d.fpsLimit, -1.0f);
    EXPECT_FALSE(d.IsFixedTimeStep());
    EXPECT_TRUE(d.screenshotFrames.empty());
    EXPECT_TRUE(d.textureType.empty());
}

// Each setter returns the descriptor itself, which allows the chain. A negative warm-up count is
// raised to 0, and the switches take any non-zero number as true, so both 7 and -1 turn them on.
TEST(TestDescriptor, SettersChainAndApplyTheirRules) {
    TestDescriptor d;
    d.SetTestName("dx_fangor").SetWarmupFrames(-5).SetFullscreen(7).SetVirtualResolution(-1).SetScreenMode(2)
        .SetTestWidth(1920).SetTestHeight(1080);
    EXPECT_EQ(d.testName, "dx_fangor");
    EXPECT_EQ(d.warmupFrames, 0);
    EXPECT_TRUE(d.fullscreen);
    EXPECT_TRUE(d.virtualResolution);
    EXPECT_EQ(d.GetScreenMode(), 2);
    EXPECT_EQ(d.GetTestWidth(), 1920);
    EXPECT_EQ(d.GetTestHeight(), 1080);

    d.SetWarmupFrames(3).SetFullscreen(0).SetVirtualResolution(0);
    EXPECT_EQ(d.warmupFrames, 3);
    EXPECT_FALSE(d.fullscreen);
    EXPECT_FALSE(d.virtualResolution);

    // A step of 0 does not count as fixed, nor does the default -1; the smallest fixed step is 1
    // ms.
    EXPECT_FALSE(d.SetFrameStepTime(0).IsFixedTimeStep());
    EXPECT_TRUE(d.SetFrameStepTime(1).IsFixedTimeStep());
}

// Only the exact spelling "Auto" is replaced, by DXT1; every other text is answered unchanged.
// "auto" therefore stays "auto" and is not supported.
TEST(TestDescriptor, TextureTypes) {
    struct Case {
        const char* type;
        const char* answered;
        bool supported;
    };
    const Case cases[] = {
        {"Auto", "DXT1", true},     {"auto", "auto", false},          {"DXT1", "DXT1", true},
        {"888", "888", true},       {"ETC1to888", "ETC1to888", true}, {"ETC1to565", "ETC1to565", false},
        {"", "", false},            {"ETC1", "ETC1", false},
    };
    for (const Case& c : cases) {
        TestDescriptor d;
        d.SetTextureType(c.type);
        EXPECT_EQ(d.GetTextureType(), c.answered) << c.type;
        EXPECT_EQ(d.IsTextureTypeSupported(), c.supported) << c.type;
    }
}

// The text is kept as given, "3,1", while the parsed frames are sorted to 1 and 3. Each parse
// replaces the earlier list, so after "9" only that frame is left.
TEST(TestDescriptor, ScreenshotParserKeepsTheTextAndParticleParserDoesNot) {
    TestDescriptor d;
    d.ParseScreenshotFrames("3,1");
    EXPECT_EQ(d.screenshotFramesText, "3,1");
    EXPECT_EQ(d.screenshotFrames, (std::vector<std::int32_t>{1, 3}));
    d.ParseScreenshotFrames("9");
    EXPECT_EQ(d.screenshotFrames, (std::vector<std::int32_t>{9}));

    // Ranges include both ends. An empty text, as further down, clears the list.
    d.ParseParticleSaveFrames("6-7");
    EXPECT_EQ(d.particleSaveFrames, (std::vector<std::int32_t>{6, 7}));
    EXPECT_EQ(d.screenshotFramesText, "9");
    d.ParseParticleSaveFrames("");
    EXPECT_TRUE(d.particleSaveFrames.empty());
}

// The original is changed after the copy is made. If the two shared the descriptor or the texts,
// the copy would show frame 5 and no iteration text.
TEST(TestResultRecord, CopiesOwnTheirDescriptorAndTexts) {
    ORQ::TestResultRecord record(12.5f, 60.0, "frames", "dx_fangor", 750, 1920, 1080, -1, -1, 0, {"0.95|61.5"});
    record.descriptor.SetScreenMode(1).ParseScreenshotFrames("1-2");
    ORQ::TestResultRecord copy = record;
    record.descriptor.ParseScreenshotFrames("5");
    record.iterationTexts.clear();
    EXPECT_EQ(copy.descriptor.screenshotFrames, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(copy.descriptor.GetScreenMode(), 1);
    EXPECT_EQ(copy.iterationTexts, (std::vector<std::string>{"0.95|61.5"}));
    EXPECT_FLOAT_EQ(copy.score, 12.5f);
    EXPECT_EQ(copy.frames, 750);
    EXPECT_EQ(copy.unit, "frames");
    EXPECT_EQ(copy.resultName, "dx_fangor");
    EXPECT_EQ(copy.surfaceWidth, 1920);
    EXPECT_EQ(copy.configId, -1);
}
