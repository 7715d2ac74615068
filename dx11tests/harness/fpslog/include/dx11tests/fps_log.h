#pragma once
// The optional comma-separated frame-rate log of a run: per reporting interval the shortest,
// longest and mean frame time, the mean frame rate, battery, temperature and the graphics and
// processor clocks, read from the process-wide platform object (QXC::g_os). Rows collect in
// memory and are written at the end of each loop. Test thread only.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class VantrelFpsLog {
public:
    struct Row {
        std::int32_t timeMs = 0;
        std::int32_t minimumFrameTimeMs = 0;
        std::int32_t maximumFrameTimeMs = 0;
        float averageFrameTimeMs = 0.0f;
        float averageFps = 0.0f;
        float battery = 0.0f;
        float temperature = 0.0f;
        float gpuClock = 0.0f;
        std::vector<float> cpuClocks;  // one per core
    };

    // Asks the platform object for the processor core count once (0 without one).
    VantrelFpsLog();

    // Resolved against the asset library's write folder.
    void SetFileName(const std::string& name) { fileName_ = name; }
    void SetInterval(std::int32_t ms) { intervalMs_ = ms; }
    // The number written in the Loop column of the next append.
    void SetLoop(std::int32_t loop) { loop_ = loop; }

    // Once per frame: the frame clock's time at the end of the frame and the frame's duration.
    // Closes the open interval into a row once `timeMs` is an interval past the last row.
    void AddFrame(std::int32_t timeMs, std::int32_t frameTimeMs);
    // Writes the pending rows, creating the file with its header line the first time and
    // appending afterwards. A file that cannot be opened is logged and its rows are dropped.
    void Append();

    const std::vector<Row>& PendingRows() const { return rows_; }

private:
    std::string fileName_;
    double intervalMs_ = 0.0;
    bool headerPending_ = true;
    std::int32_t coreCount_ = 0;
    std::int32_t intervalMinimum_ = std::numeric_limits<std::int32_t>::max();
    std::int32_t intervalMaximum_ = -1;
    std::int32_t intervalSum_ = 0;
    std::int32_t loop_ = 0;
    std::int32_t intervalCount_ = 0;
    std::int32_t lastRowTimeMs_ = 0;
    std::vector<Row> rows_;
};
