#pragma once
// One per-run result of a test; the result builder turns each into one tfw::Result.
// A plain value: it owns its texts, lists and descriptor copy and is copyable.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dx11tests/test_descriptor.h"

namespace ORQ {

class TestResultRecord {
public:
    // Numbers of a default record are placeholders, assigned before use.
    TestResultRecord() = default;
    // The descriptor copy is assigned afterwards by the record's producer.
    TestResultRecord(float score, double fps, std::string unit, std::string resultName, std::int32_t frames,
                     std::int32_t surfaceWidth, std::int32_t surfaceHeight, std::int32_t configId,
                     std::int32_t measuredTimeMs, std::int32_t errorCode,
                     std::vector<std::string> iterationTexts = {})
        : score(score), frames(frames), fps(fps), unit(std::move(unit)), resultName(std::move(resultName)),
          surfaceWidth(surfaceWidth), surfaceHeight(surfaceHeight), configId(configId),
          measuredTimeMs(measuredTimeMs), errorCode(errorCode), iterationTexts(std::move(iterationTexts)) {}

    float score = 0.0f;
    std::int32_t frames = 0;
    // Frames per second; -1 when not measured.
    double fps = -1.0;
    // "frames", "msec", "fps", " min", "% MSE", "mB PSNR", ...
    std::string unit;
    // The result id: the test id, or it followed by "_fps", "_time", "_performance", "_lifetime".
    std::string resultName;
    std::int32_t surfaceWidth = 0;
    std::int32_t surfaceHeight = 0;
    // Always -1 in this library.
    std::int32_t configId = -1;
    // -1 reports the run's elapsed time instead.
    std::int32_t measuredTimeMs = -1;
    // A QXC::QXC_Status; 0 when the run succeeded.
    std::int32_t errorCode = 0;
    // The run's settings; the result builder reads its screen mode.
    TestDescriptor descriptor;
    // Battery runs: per iteration the charge fraction and the score joined by '|'.
    std::vector<std::string> iterationTexts;
};

} // namespace ORQ
