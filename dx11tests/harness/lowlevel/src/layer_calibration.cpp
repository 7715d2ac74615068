/*
 * Searches for a layer count that brings the frame rate into a band, then measures throughput. The
 * caller runs one step per animate and adds the bytes it draws to byteCounter.
 */
#include "dx11tests/layer_calibration.h"

#include <algorithm>

namespace LowLevel {

void RaiseLayers(int& layerCount, int& step) {
    if (step <= 0) {
        step = -(step / 2);
        if (step == 0) step = 16;
    }
    layerCount += step;
}

// From 64 layers and step 32, lowering gives step -16 and 48 layers; a raise after that gives step
// 8 and 56.
void LowerLayers(int& layerCount, int& step) {
    if (step < 0) {
        step = step / 2;
    } else {
        step = -(step / 2);
    }
    if (step == 0) step = -16;
    layerCount = std::max(layerCount + step, 10);
}

CalibrationTick AdvanceCalibration(LayerCalibration& calibration, CalibrationMark& mark, std::uint32_t frameCount,
                                   double nowMs, int timeMs, int playTimeMs) {
    CalibrationTick tick{calibration.phase, (nowMs - mark.timeMs) * 0.001, false, true};
    const double e = tick.seconds;
    switch (calibration.phase) {
    case 0:
        mark = {frameCount, nowMs};
        calibration.phase = 1;
        break;
    case 1: {
        // The mark stays put, so time gathers over several calls until 0.2 s have passed.
        if (e < 0.2) break;
        const double fps = (frameCount - mark.frames) / e;
        mark = {frameCount, nowMs};
        tick.measuredFps = true;
        // Past half the play time the search ends with the layer count it has.
        if (timeMs > playTimeMs * 0.5) {
            calibration.phase = 2;
        } else if (fps > calibration.upperFps) {
            RaiseLayers(calibration.layerCount, calibration.step);
        } else if (fps < calibration.lowerFps) {
            LowerLayers(calibration.layerCount, calibration.step);
        } else {
            calibration.phase = 2;
        }
        break;
    }
    case 2:
        if (e > 1.0) {
            mark = {frameCount, nowMs};
            // Bytes and time restart together, so the rate covers one span.
            calibration.byteCounter = 0.0;
            calibration.phase = 3;
        }
        break;
    default:
        // The first measuring step may come within the same millisecond as the mark.
        if (e > 0.0) calibration.rate = calibration.byteCounter / e / (1024.0 * 1024.0);
        // Only this phase can end the run.
        tick.keepRunning = timeMs < playTimeMs;
        break;
    }
    return tick;
}

} // namespace LowLevel
