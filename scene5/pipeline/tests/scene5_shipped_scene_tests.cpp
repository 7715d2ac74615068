// The shipped scene as a user sees it, on OpenGL 4.5 over llvmpipe and on Vulkan over lavapipe
// (validation layer on) at 320 x 180, each API's scene loaded once and drawn at fixed animation
// times (ShippedSceneFrames): golden frames per tier, API and time (goldens/, regenerated with
// VANTREL_REGENERATE_GOLDENS=1, see scene5/README.md), the two APIs' frames against each other,
// and motion over the whole play time. Needs an X server (run under xvfb-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "qxc/image.h"
#include "scene5/testing/frame_image.h"
#include "scene5/testing/scene_frames.h"
#include "scene5/testing/shipped_scene_frames.h"

namespace {

using VTRL::Testing::Compare;
using VTRL::Testing::Describe;
using VTRL::Testing::FrameImage;
using VTRL::Testing::ShippedSceneFrames;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

// A frame matches its golden when at most 1% of its pixels differ by more than 6 of 255 in a
// colour channel. llvmpipe and lavapipe draw the same bytes for the same Mesa on any processor;
// the margin takes another Mesa or LLVM version's rounding and filtering (a level or two, some
// edge pixels), not another picture: a floor given a material of similar colour changes about a
// fifth of the frame by up to 12 to 21.
constexpr uint32_t kGoldenPixelThreshold = 6;
constexpr double kGoldenFraction = 0.01;
// The two APIs' frames of one time agree when at most 3% of their pixels differ by more than 16:
// the two drivers differ in depth range, rasterisation at edges and texture decoding (about 1% of
// the pixels differ by more than 6, a few edge pixels by up to 96).
constexpr uint32_t kApiPixelThreshold = 16;
constexpr double kApiFraction = 0.03;
// Consecutive motion samples, at most 500 ms of animation apart, differ when more than 0.5% of
// their pixels differ by more than 8 (about 290 pixels of 57600: a moving figure, not noise; the
// drivers are deterministic, so equal animation state gives equal bytes).
constexpr uint32_t kMotionSpacingMs = 500;
constexpr uint32_t kMotionPixelThreshold = 8;
constexpr double kMotionFraction = 0.005;

// The ETC2 image set's frames agree with the DXT5 set's when at most 3% of their pixels differ by
// more than 16: the two block formats lose different detail, mostly on glossy walls and normal
// maps (0.01% to 0.66% of the pixels differ by more than 16); a texture read in the wrong format
// or with broken blocks changes a large part of the frame.
constexpr uint32_t kEtc2PixelThreshold = 16;
constexpr double kEtc2Fraction = 0.03;

constexpr uint32_t kGoldenTimesMs[] = {2000, 8000, 14000, 19000};

struct Api
{
    NGL_api api;
    const char* name;
};
constexpr Api kApis[] = {{NGL_OPENGL, "opengl"}, {NGL_VULKAN, "vulkan"}};

struct Tier
{
    const char* name;
};

std::string GoldenPath(const Tier& tier, const Api& api, uint32_t time_ms)
{
    return std::string(VANTREL_SOURCE_DIR "scene5/pipeline/tests/goldens/") + tier.name + "_" + api.name + "_" +
           std::to_string(time_ms) + ".png";
}

bool Regenerating()
{
    const char* value = std::getenv("VANTREL_REGENERATE_GOLDENS");
    return value && std::string(value) == "1";
}

class ShippedSceneGolden : public ::testing::TestWithParam<Tier>
{
};

TEST_P(ShippedSceneGolden, FramesMatchTheirGoldensAndAgreeAcrossApis)
{
    const Tier& tier = GetParam();
    std::map<uint32_t, std::map<std::string, FrameImage>> frames;
    for (const Api& api : kApis) {
        ShippedSceneFrames scene(api.api, tier.name, kWidth, kHeight);
        ASSERT_TRUE(scene.Loaded()) << api.name;
        for (const uint32_t time_ms : kGoldenTimesMs) {
            const FrameImage frame = scene.RenderAt(time_ms);
            ASSERT_EQ(frame.width, uint32_t(kWidth)) << api.name << " at " << time_ms << " ms";
            const std::string path = GoldenPath(tier, api, time_ms);
            if (Regenerating()) {
                EXPECT_TRUE(VTRL::Testing::WritePng(path, frame)) << path;
            } else {
                FrameImage golden;
                ASSERT_TRUE(VTRL::Testing::ReadPng(path, golden))
                    << path << " is missing; VANTREL_REGENERATE_GOLDENS=1 writes it (scene5/README.md)";
                const auto difference = Compare(frame, golden, kGoldenPixelThreshold);
                EXPECT_LE(difference.differing_fraction, kGoldenFraction)
                    << tier.name << " on " << api.name << " at " << time_ms << " ms against " << path << ": "
                    << Describe(difference, kGoldenPixelThreshold);
            }
            frames[time_ms][api.name] = frame;
        }
        EXPECT_EQ(VTRL::Testing::GraphicsProblems(), std::vector<std::string>{}) << api.name;
    }
    for (auto& [time_ms, by_api] : frames) {
        const auto difference = Compare(by_api["opengl"], by_api["vulkan"], kApiPixelThreshold);
        EXPECT_LE(difference.differing_fraction, kApiFraction)
            << tier.name << " at " << time_ms << " ms, OpenGL against Vulkan: "
            << Describe(difference, kApiPixelThreshold);
    }
}

// One instantiation per tier and API below: each is a suite, so ctest runs them side by side.
std::string TierName(const ::testing::TestParamInfo<Tier>& info)
{
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Normal, ShippedSceneGolden, ::testing::Values(Tier{"normal"}), TierName);
INSTANTIATE_TEST_SUITE_P(High, ShippedSceneGolden, ::testing::Values(Tier{"high"}), TierName);

class ShippedSceneMotion : public ::testing::TestWithParam<Api>
{
};

// The normal tier: the camera track, the actors and the lights are the tiers' shared content.
TEST_P(ShippedSceneMotion, ConsecutiveSamplesDifferOverThePlayTime)
{
    const uint32_t play_time_ms = VTRL::Testing::ShippedPlayTimeMs();
    ASSERT_GT(play_time_ms, kMotionSpacingMs);
    ShippedSceneFrames scene(GetParam().api, "normal", kWidth, kHeight);
    ASSERT_TRUE(scene.Loaded());
    FrameImage previous = scene.RenderAt(ShippedSceneFrames::kStepMs);
    uint32_t previous_ms = ShippedSceneFrames::kStepMs;
    std::string still;
    for (uint32_t time_ms = kMotionSpacingMs; time_ms <= play_time_ms; time_ms += kMotionSpacingMs) {
        FrameImage frame = scene.RenderAt(time_ms);
        const auto difference = Compare(previous, frame, kMotionPixelThreshold);
        if (difference.differing_fraction <= kMotionFraction)
            still += "\n  " + std::to_string(previous_ms) + " to " + std::to_string(time_ms) +
                     " ms: " + Describe(difference, kMotionPixelThreshold);
        previous = std::move(frame);
        previous_ms = time_ms;
    }
    EXPECT_EQ(still, "") << "stretches of the play time (" << play_time_ms << " ms) without motion";
    EXPECT_EQ(VTRL::Testing::GraphicsProblems(), std::vector<std::string>{});
}

std::string ApiName(const ::testing::TestParamInfo<Api>& info)
{
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(OpenGL, ShippedSceneMotion, ::testing::Values(kApis[0]), ApiName);
INSTANTIATE_TEST_SUITE_P(Vulkan, ShippedSceneMotion, ::testing::Values(kApis[1]), ApiName);

}  // namespace

// The ETC2 set, which a desktop product does not pick, read on OpenGL (llvmpipe decodes ETC2)
// against the DXT5 set the product picks there.
TEST(ShippedSceneEtc2, FramesAgreeWithTheDxt5Set)
{
    std::map<std::string, std::vector<FrameImage>> frames;
    for (const char* texture_type : {"DXT5", "ETC2"}) {
        ShippedSceneFrames scene(NGL_OPENGL, "normal", kWidth, kHeight, texture_type);
        ASSERT_TRUE(scene.Loaded()) << texture_type;
        if (std::string(texture_type) == "ETC2") {
            // Maps without and with alpha, as the scene's reader finds them, with every level.
            const struct {
                const char* name;
                int32_t format;
            } kMaps[] = {{"images_ETC2/brick.png", QXC::FORMAT_ETC2_RGB},
                         {"images_ETC2/brick_s.png", QXC::FORMAT_ETC2_RGBA}};
            for (const auto& map : kMaps) {
                QXC::Image image;
                ASSERT_TRUE(image.Load(map.name)) << map.name;
                EXPECT_EQ(image.format, map.format) << map.name;
                EXPECT_EQ(image.mipCount, uint32_t(std::bit_width(std::max(image.width, image.height)) - 1)) << map.name;
            }
        }
        for (const uint32_t time_ms : kGoldenTimesMs)
            frames[texture_type].push_back(scene.RenderAt(time_ms));
        EXPECT_EQ(VTRL::Testing::GraphicsProblems(), std::vector<std::string>{}) << texture_type;
    }
    for (size_t i = 0; i < std::size(kGoldenTimesMs); ++i) {
        const auto difference = Compare(frames["DXT5"][i], frames["ETC2"][i], kEtc2PixelThreshold);
        EXPECT_LE(difference.differing_fraction, kEtc2Fraction)
            << "at " << kGoldenTimesMs[i] << " ms, ETC2 against DXT5: " << Describe(difference, kEtc2PixelThreshold);
    }
}
