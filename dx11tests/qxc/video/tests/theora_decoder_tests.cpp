// The Theora decoder over files made by the encoder: when it decodes, how it wraps and rewinds,
// the colours it writes, and the files it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dx11tests/testing/theora_fixture.h"
#include "dx11tests/theora_decoder.h"
#include "dx11tests/theora_video.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"

namespace {

using namespace QXC;
using namespace QXC::Testing;

// 30 frames at 10 frames a second: 3 s, frame i ends at (i + 1) / 10 s and has luma 40 + 6 i.
constexpr int kFrames = 30;
constexpr int kLumaStep = 6;

class TheoraDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { os_ = RecordingOS::Install(); }
    void TearDown() override { OS::Release(&g_os); }

    std::string WriteVideo(const TheoraFixture& fixture, const std::string& name = "videos/clip.ogv") {
        folder_.Write(name, MakeTheoraOgg(fixture));
        return name;
    }
    std::string WriteRamp() {
        TheoraFixture fixture;
        fixture.frames = LumaRamp(kFrames, kLumaStep);
        return WriteVideo(fixture);
    }

    // The ramp frame whose grey is nearest to the decoded top-left pixel.
    static int ShownFrame(TheoraDecoder& decoder) {
        std::vector<std::uint8_t> rgba(decoder.FrameWidth() * decoder.FrameHeight() * 4);
        if (!decoder.CopyFrame(rgba.data())) {
            return -1;
        }
        // Grey luma Y shows as 1.164 (Y - 16).
        const double luma = rgba[0] / 1.164 + 16.0;
        return static_cast<int>(std::lround((luma - 40.0) / kLumaStep));
    }

    DataFolder folder_;
    RecordingOS* os_ = nullptr;
};

TEST_F(TheoraDecoderTest, TheFirstCallAtZeroDecodesTheFirstFrame) {
    TheoraDecoder decoder(WriteRamp());
    ASSERT_TRUE(decoder.IsReady());
    EXPECT_EQ(decoder.FrameWidth(), 32u);
    EXPECT_EQ(decoder.FrameHeight(), 32u);
    EXPECT_EQ(decoder.CurrentTime(), -1.0f);
    std::uint8_t pixel[32 * 32 * 4];
    EXPECT_FALSE(decoder.CopyFrame(pixel));

    EXPECT_EQ(decoder.DecodeTo(0.0f), 1);
    EXPECT_FLOAT_EQ(decoder.CurrentTime(), 0.1f);
    EXPECT_EQ(ShownFrame(decoder), 0);
}

TEST_F(TheoraDecoderTest, DecodingWaitsUntilTheVideoLagsByMoreThanHalfASecond) {
    TheoraDecoder decoder(WriteRamp());
    ASSERT_EQ(decoder.DecodeTo(0.0f), 1);
    // 0.3 s after the last decoded frame: nothing to do.
    EXPECT_EQ(decoder.DecodeTo(0.4f), 0);
    EXPECT_EQ(ShownFrame(decoder), 0);
    EXPECT_EQ(decoder.DecodeTo(0.6f), 0);
    // 0.9 s behind: frames up to the one ending at 0.5 s.
    EXPECT_EQ(decoder.DecodeTo(1.0f), 1);
    EXPECT_FLOAT_EQ(decoder.CurrentTime(), 0.5f);
    EXPECT_EQ(ShownFrame(decoder), 4);
    EXPECT_FLOAT_EQ(decoder.Duration(), -1.0f);
}

TEST_F(TheoraDecoderTest, TheEndOfTheFileFixesTheDurationAndTimesWrapAroundIt) {
    TheoraDecoder decoder(WriteRamp());
    ASSERT_EQ(decoder.DecodeTo(0.0f), 1);
    // Past the end: the duration becomes 3 s and 5 s plays as 2 s, with the frames' times of the
    // first pass.
    EXPECT_EQ(decoder.DecodeTo(5.0f), 1);
    EXPECT_FLOAT_EQ(decoder.Duration(), 3.0f);
    EXPECT_FLOAT_EQ(decoder.CurrentTime(), 1.5f);
    EXPECT_EQ(ShownFrame(decoder), 14);
    // Known duration: 8.6 s plays as 2.6 s, ahead of the current time (within a frame: the
    // remainder is a float).
    EXPECT_EQ(decoder.DecodeTo(8.6f), 1);
    EXPECT_NEAR(decoder.CurrentTime(), 2.1f, 0.11f);
    EXPECT_NEAR(ShownFrame(decoder), 20, 1);
}

TEST_F(TheoraDecoderTest, GoingBackInTimeRewindsAndDecodesFromTheStart) {
    TheoraDecoder decoder(WriteRamp());
    ASSERT_EQ(decoder.DecodeTo(2.0f), 1);
    EXPECT_EQ(ShownFrame(decoder), 14);
    EXPECT_EQ(decoder.DecodeTo(1.0f), 1);
    EXPECT_FLOAT_EQ(decoder.CurrentTime(), 0.5f);
    EXPECT_EQ(ShownFrame(decoder), 4);
    // Back to the start: the time is 0 after the rewind, so nothing is decoded yet.
    EXPECT_EQ(decoder.DecodeTo(0.0f), 0);
    EXPECT_EQ(decoder.CurrentTime(), 0.0f);
}

TEST_F(TheoraDecoderTest, FramesBecomeRgbaWithChromaAtHalfResolution) {
    TheoraFixture fixture;
    fixture.frames = {{100, 90, 200}};
    TheoraDecoder decoder(WriteVideo(fixture));
    ASSERT_EQ(decoder.DecodeTo(0.0f), 1);
    // Rows of 32 pixels, 16 bytes of padding after each.
    const std::size_t pitch = 32 * 4 + 16;
    std::vector<std::uint8_t> rgba(pitch * 32, 0xee);
    ASSERT_TRUE(decoder.CopyFrame(rgba.data(), pitch));
    // Y'CbCr (100, 90, 200) in studio range.
    const double r = 1.164 * (100 - 16) + 1.596 * (200 - 128);
    const double g = 1.164 * (100 - 16) - 0.392 * (90 - 128) - 0.813 * (200 - 128);
    const double b = 1.164 * (100 - 16) + 2.017 * (90 - 128);
    for (std::size_t y : {0u, 17u, 31u}) {
        for (std::size_t x : {0u, 13u, 31u}) {
            const std::uint8_t* p = rgba.data() + y * pitch + x * 4;
            EXPECT_NEAR(p[0], r, 4.0) << x << "," << y;
            EXPECT_NEAR(p[1], g, 4.0);
            EXPECT_NEAR(p[2], std::max(b, 0.0), 4.0);
            EXPECT_EQ(p[3], 255);
        }
        EXPECT_EQ(rgba[y * pitch + 32 * 4], 0xee);
        EXPECT_EQ(rgba[y * pitch + pitch - 1], 0xee);
    }
}

TEST_F(TheoraDecoderTest, AnotherStreamBeforeTheVideoIsSkipped) {
    TheoraFixture fixture;
    fixture.frames = LumaRamp(3, kLumaStep);
    fixture.foreignStreamFirst = true;
    TheoraDecoder decoder(WriteVideo(fixture));
    ASSERT_TRUE(decoder.IsReady());
    EXPECT_EQ(decoder.DecodeTo(0.0f), 1);
    EXPECT_EQ(ShownFrame(decoder), 0);
}

TEST_F(TheoraDecoderTest, UnusableFilesLeaveTheDecoderNotReady) {
    struct Case { const char* name; TheoraFixture fixture; };
    auto with = [](auto change) {
        TheoraFixture fixture;
        fixture.frames = LumaRamp(2, kLumaStep);
        change(fixture);
        return fixture;
    };
    const Case cases[] = {
        {"4:2:2 pixels", with([](TheoraFixture& f) { f.pixelFormat = TH_PF_422; })},
        {"unknown colour space", with([](TheoraFixture& f) { f.colourSpaceOverride = 3; })},
        {"frame wider than 99999", with([](TheoraFixture& f) { f.macroblocksAcrossOverride = 6250; })},
        {"two headers only", with([](TheoraFixture& f) { f.headerPackets = 2; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheoraDecoder decoder(WriteVideo(c.fixture));
        EXPECT_FALSE(decoder.IsReady());
        EXPECT_EQ(decoder.DecodeTo(0.0f), -1);
        EXPECT_EQ(decoder.FrameWidth(), 0u);
        std::uint8_t pixel[4];
        EXPECT_FALSE(decoder.CopyFrame(pixel));
    }
    folder_.Write("videos/text.ogv", std::string(10000, 'x'));
    EXPECT_FALSE(TheoraDecoder("videos/text.ogv").IsReady());
    EXPECT_TRUE(os_->Lines().empty());
}

TEST_F(TheoraDecoderTest, AMissingFileIsLogged) {
    TheoraDecoder decoder("videos/none.ogv");
    EXPECT_FALSE(decoder.IsReady());
    EXPECT_EQ(decoder.DecodeTo(1.0f), -1);
    EXPECT_TRUE(os_->Logged("!!!error: no video found - videos/none.ogv"));
}

TEST_F(TheoraDecoderTest, TheVideoReportsItsSizeAndTheLastAnswer) {
    TheoraVideo video(WriteRamp());
    EXPECT_EQ(video.name, "videos/clip.ogv");
    EXPECT_EQ(video.width, 32u);
    EXPECT_EQ(video.height, 32u);
    EXPECT_EQ(video.frameState, 1);
    video.SetTime(0.0f);
    EXPECT_EQ(video.frameState, 1);
    video.SetTime(0.2f);
    EXPECT_EQ(video.frameState, 0);
    std::vector<std::uint8_t> rgba(32 * 32 * 4);
    EXPECT_TRUE(video.CopyFrame(rgba.data()));

    video.Close();
    EXPECT_EQ(video.name, "");
    video.SetTime(3.0f);
    EXPECT_EQ(video.frameState, -1);
    EXPECT_FALSE(video.CopyFrame(rgba.data()));

    TheoraVideo missing("videos/none.ogv");
    EXPECT_EQ(missing.width, 0u);
    missing.SetTime(0.0f);
    EXPECT_EQ(missing.frameState, -1);
}

} // namespace
