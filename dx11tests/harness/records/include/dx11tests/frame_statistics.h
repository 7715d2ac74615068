#pragma once
// Per-frame pipeline counters of a test run and the text file that lists them with a summary.
// Owned by the test that creates it; test thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "dx11tests/test_descriptor.h"

namespace ORQ {

class FrameStatistics {
public:
    struct Frame {
        double frameTimeMs = 0.0;
        // Nothing fills it; always 0.
        float averageFps = 0.0f;
        std::uint32_t vertexCount = 0;
        std::uint32_t primitiveCount = 0;
        std::uint32_t drawCalls = 0;
        std::int32_t textureCount = 0;
        std::int32_t samplesPassed = 0;
        float pixelCoverage = 0.0f;
        std::int32_t instructionCount = 0;
    };

    // The descriptor is borrowed and must outlive the statistics.
    explicit FrameStatistics(const TestDescriptor* descriptor) : descriptor_(descriptor) {}

    // One frame from the test's counters, asked in this order: vertex count, primitive count,
    // draw calls, texture count, pixel coverage; the samples passed and the instruction count only
    // when the pixel coverage is exactly 0 (0 otherwise).
    template <typename CounterSource>
    void AddFrame(double frameTimeMs, CounterSource& test) {
        Frame frame;
        frame.frameTimeMs = frameTimeMs;
        frame.vertexCount = test.getVertexCount();
        frame.primitiveCount = test.getPrimitiveCount();
        frame.drawCalls = test.getDrawCalls();
        frame.textureCount = test.getTextureCount();
        frame.pixelCoverage = test.getPixelCoverage();
        const bool exact = frame.pixelCoverage == 0.0f;
        frame.samplesPassed = exact ? test.getSamplesPassed() : 0;
        frame.instructionCount = exact ? test.getInstructionCount() : 0;
        frames_.push_back(frame);
    }
    void Add(const Frame& frame) { frames_.push_back(frame); }
    const std::vector<Frame>& Frames() const { return frames_; }

    // The file's text: title, the summary (two frames or more), the column header and one row per
    // frame.
    std::string Text() const;
    // Writes Text() to the file in the write folder, truncating it; when it cannot be opened,
    // logs "error at saveInTextFile" through the platform object and writes nothing.
    void Save(const std::string& fileName) const;

private:
    const TestDescriptor* descriptor_;
    std::vector<Frame> frames_;
};

// "statistics_<seconds>.txt" for a calendar time in whole seconds.
std::string StatisticsFileName(std::int32_t seconds);
// The same for the current time (time(), as a 32-bit number).
std::string StatisticsFileName();

} // namespace ORQ
