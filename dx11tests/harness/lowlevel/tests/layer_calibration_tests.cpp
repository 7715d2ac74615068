// The layer calibration of the blending and fill tests: raising and lowering the layer count, and
// the phases from the first mark to the measured rate.

#include <gtest/gtest.h>

#include "dx11tests/layer_calibration.h"

namespace {

TEST(LayerCalibration, RaisingAndLoweringTheLayers) {
    struct Case {
        bool raise;
        int layers;
        int step;
        int expectedLayers;
        int expectedStep;
    };
    const Case cases[] = {
        {true, 64, 128, 192, 128},  // a positive step is kept
        {true, 64, -32, 80, 16},    // a negative one is halved and turned
        {true, 64, -1, 80, 16},     // and 16 when that gives 0
        {true, 64, 0, 80, 16},
        {false, 64, 128, 10, -64},  // never below 10
        {false, 100, 32, 84, -16},
        {false, 100, -32, 84, -16},
        {false, 100, 1, 84, -16},   // 0 becomes -16
        {false, 100, -1, 84, -16},
        {false, 12, -4, 10, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.raise ? "raise " : "lower ") << c.layers << " by " << c.step);
        int layers = c.layers;
        int step = c.step;
        if (c.raise) {
            LowLevel::RaiseLayers(layers, step);
        } else {
            LowLevel::LowerLayers(layers, step);
        }
        EXPECT_EQ(layers, c.expectedLayers);
        EXPECT_EQ(step, c.expectedStep);
    }
}

TEST(LayerCalibration, PhasesFromTheMarkToTheMeasuredRate) {
    LowLevel::LayerCalibration calibration{64, 128, 0, 0.0, 20.0, 25.0};
    LowLevel::CalibrationMark mark;
    const int playTime = 10000;

    LowLevel::CalibrationTick tick = LowLevel::AdvanceCalibration(calibration, mark, 5, 1000.0, 0, playTime);
    EXPECT_EQ(tick.phase, 0);
    EXPECT_EQ(calibration.phase, 1);
    EXPECT_EQ(mark.frames, 5u);
    EXPECT_DOUBLE_EQ(mark.timeMs, 1000.0);

    // Within 0.2 s nothing happens.
    tick = LowLevel::AdvanceCalibration(calibration, mark, 50, 1199.0, 100, playTime);
    EXPECT_FALSE(tick.measuredFps);
    EXPECT_EQ(calibration.layerCount, 64);

    // 50 fps: more layers; 10 fps: fewer; 22 fps: inside the band.
    tick = LowLevel::AdvanceCalibration(calibration, mark, 15, 1200.0, 200, playTime);
    EXPECT_TRUE(tick.measuredFps);
    EXPECT_EQ(calibration.layerCount, 192);
    EXPECT_EQ(mark.frames, 15u);
    LowLevel::AdvanceCalibration(calibration, mark, 20, 1700.0, 700, playTime);
    EXPECT_EQ(calibration.layerCount, 128);
    EXPECT_EQ(calibration.step, -64);
    EXPECT_EQ(calibration.phase, 1);
    tick = LowLevel::AdvanceCalibration(calibration, mark, 31, 2200.0, 1200, playTime);
    EXPECT_TRUE(tick.keepRunning);
    EXPECT_EQ(calibration.phase, 2);
    EXPECT_EQ(calibration.layerCount, 128);

    // Settling for more than a second, then the counter starts from 0.
    calibration.byteCounter = 5.0;
    tick = LowLevel::AdvanceCalibration(calibration, mark, 40, 3200.0, 2200, playTime);
    EXPECT_EQ(calibration.phase, 2) << "exactly one second is not yet over";
    EXPECT_DOUBLE_EQ(tick.seconds, 1.0);
    LowLevel::AdvanceCalibration(calibration, mark, 41, 3201.0, 2201, playTime);
    EXPECT_EQ(calibration.phase, 3);
    EXPECT_DOUBLE_EQ(calibration.byteCounter, 0.0);

    // The first measuring step in the mark's millisecond leaves the rate alone.
    tick = LowLevel::AdvanceCalibration(calibration, mark, 41, 3201.0, 2201, playTime);
    EXPECT_DOUBLE_EQ(calibration.rate, 0.0);
    calibration.byteCounter = 8.0 * 1024 * 1024;
    tick = LowLevel::AdvanceCalibration(calibration, mark, 60, 5201.0, 9999, playTime);
    EXPECT_EQ(tick.phase, 3);
    EXPECT_DOUBLE_EQ(calibration.rate, 4.0);
    EXPECT_TRUE(tick.keepRunning);
    tick = LowLevel::AdvanceCalibration(calibration, mark, 61, 5202.0, 10000, playTime);
    EXPECT_FALSE(tick.keepRunning);
}

TEST(LayerCalibration, HalfThePlayTimeEndsTheAdjustingWithTheLayersItHas) {
    LowLevel::LayerCalibration calibration{64, 32, 1, 0.0, 25.0, 30.0};
    LowLevel::CalibrationMark mark{0, 0.0};
    // 100 fps would raise the layers, but the run is past half its play time.
    const LowLevel::CalibrationTick tick = LowLevel::AdvanceCalibration(calibration, mark, 100, 1000.0, 5001, 10000);
    EXPECT_TRUE(tick.measuredFps);
    EXPECT_EQ(calibration.phase, 2);
    EXPECT_EQ(calibration.layerCount, 64);
    EXPECT_TRUE(tick.keepRunning) << "the play time is not checked before measuring";
    EXPECT_TRUE(LowLevel::AdvanceCalibration(calibration, mark, 101, 1100.0, 20000, 10000).keepRunning);
}

} // namespace
