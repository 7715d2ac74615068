#pragma once
// How the blending and fill tests find their layer count: they raise or lower the number of
// layers drawn per frame until the frame rate falls into a band, wait a second, then measure the
// bytes drawn per second. The mark (a frame count and a clock time) is kept by the caller, one
// process-wide pair per test class.

#include <cstdint>

namespace LowLevel {

struct CalibrationMark {
    std::uint32_t frames = 0;
    double timeMs = 0.0;
};

struct LayerCalibration {
    int layerCount;
    int step;
    int phase = 0;  // 0 start, 1 adjusting, 2 settling, 3 measuring
    double byteCounter = 0.0;
    double lowerFps;
    double upperFps;
    // Bytes per second over the measuring phase, in MiB; 0 before it.
    double rate = 0.0;
};

// What one animate step did: the phase it acted in, the seconds since the mark (before any new
// mark) and whether it measured a frame rate.
struct CalibrationTick {
    int phase;
    double seconds;
    bool measuredFps;
    // False once the measuring phase reaches the play time.
    bool keepRunning;
};

// A non-positive step becomes -(step / 2), or 16 when that is 0; then the layers grow by it.
void RaiseLayers(int& layerCount, int& step);
// A negative step halves, a non-negative one becomes -(step / 2), or -16 when that is 0; the
// layers shrink by it but stay at least 10.
void LowerLayers(int& layerCount, int& step);

// One step at animation time `timeMs` with the test's frame count and the clock's `nowMs`.
CalibrationTick AdvanceCalibration(LayerCalibration& calibration, CalibrationMark& mark, std::uint32_t frameCount,
                                   double nowMs, int timeMs, int playTimeMs);

} // namespace LowLevel
