/*
 * Gathers frame times into reporting intervals and writes the closed ones as comma-separated rows.
 * AddFrame() updates running totals for the open interval; once enough time has passed it turns
 * them into a row, samples the platform object's sensors at that moment and starts over. Append()
 * formats the pending rows, writes them to the file in one go and clears them. It leaves the open
 * interval alone, so frames not yet in a row carry over into the next loop.
 */
#include "dx11tests/fps_log.h"

#include <algorithm>
#include <exception>
#include <iomanip>
#include <memory>
#include <sstream>

#include <hexrt/log.h>
#include <qxc/file.h>
#include <qxc/os.h>

// The count is fixed here, so the platform object must be installed before the log is built;
// otherwise there are no CPU columns.
VantrelFpsLog::VantrelFpsLog() : coreCount_(QXC::g_os ? QXC::g_os->GetCpuCoreCount() : 0) {}

void VantrelFpsLog::AddFrame(std::int32_t timeMs, std::int32_t frameTimeMs) {
    ++intervalCount_;
    intervalSum_ += frameTimeMs;
    intervalMinimum_ = std::min(intervalMinimum_, frameTimeMs);
    intervalMaximum_ = std::max(intervalMaximum_, frameTimeMs);
    // The closing frame has already been added above, so it counts in the row it closes. The first
    // interval is measured from time 0.
    const double sinceRow = static_cast<double>(timeMs - lastRowTimeMs_);
    if (sinceRow < intervalMs_) {
        return;
    }

    Row row;
    row.timeMs = timeMs;
    row.minimumFrameTimeMs = intervalMinimum_;
    row.maximumFrameTimeMs = intervalMaximum_;
    row.averageFrameTimeMs = static_cast<float>(intervalSum_) / static_cast<float>(intervalCount_);
    // Frames over elapsed time, not the inverse of the mean frame time: 63 frames in 1004 ms give
    // 62.75.
    row.averageFps = static_cast<float>(intervalCount_) / static_cast<float>(timeMs - lastRowTimeMs_) * 1000.0f;
    QXC::OS* os = QXC::g_os;
    row.battery = os ? static_cast<float>(os->GetBatteryLevel()) : -1.0f;
    row.temperature = os ? os->GetTemperature() : -1.0f;
    row.gpuClock = os ? static_cast<float>(os->GetGpuFrequency()) : -1.0f;
    for (std::int32_t core = 0; core < coreCount_; ++core) {
        row.cpuClocks.push_back(os ? static_cast<float>(os->GetCpuFrequency(core)) : 0.0f);
    }
    rows_.push_back(std::move(row));

    lastRowTimeMs_ = timeMs;
    intervalCount_ = 0;
    intervalSum_ = 0;
    // Opposite extremes, so the next frame replaces both whatever its duration.
    intervalMinimum_ = std::numeric_limits<std::int32_t>::max();
    intervalMaximum_ = -1;
}

void VantrelFpsLog::Append() {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2);
    if (headerPending_) {
        for (const char* column : {"Time (ms)", "Loop", "Min frame time", "Max frame time", "Avg frame time", "Avg FPS",
                                   "Battery", "Temp", "GPU Frequency"}) {
            text << column << ',';
        }
        // The fixed columns already end with a comma, so one is added only between cores.
        for (std::int32_t core = 1; core <= coreCount_; ++core) {
            text << (core > 1 ? "," : "") << "CPU " << core << " Frequency";
        }
        text << '\n';
    }
    for (const Row& row : rows_) {
        text << row.timeMs << ',' << loop_ << ',' << row.minimumFrameTimeMs << ',' << row.maximumFrameTimeMs << ','
             << row.averageFrameTimeMs << ',' << row.averageFps << ',' << row.battery << ',' << row.temperature << ','
             << row.gpuClock << ',';
        for (std::size_t core = 0; core < row.cpuClocks.size(); ++core) {
            const float clock = row.cpuClocks[core];
            // MHz as the platform object answers them (divided by 1000, a 2.4 GHz processor
            // was written as 2).
            text << (core > 0 ? "," : "") << static_cast<std::int64_t>(clock);
        }
        text << '\n';
    }

    std::unique_ptr<QXC::File> file;
    try {
        // The first append replaces an existing file of that name; later ones extend it.
        file = std::make_unique<QXC::File>(fileName_, headerPending_ ? QXC::File::kWrite : QXC::File::kAppend,
                                           QXC::File::kWritePath, true);
    } catch (const std::exception&) {
        file.reset();  // an empty name: reported below like any failed open
    }
    if (file && file->Opened()) {
        file->WriteString(text.str());
        file->Close();
        hexrt::log::Logger::log(hexrt::log::Info, "Log appended to: %s", QXC::File::GetWritePath() + fileName_);
    } else {
        hexrt::log::Logger::log(hexrt::log::Error, "Can not open file: %s", fileName_);
    }
    rows_.clear();
    headerPending_ = false;
}
