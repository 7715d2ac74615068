#pragma once
// Frame-time statistics sampled every query_interval_ms of the run, with the temperature and the
// CPU and GPU clocks where the platform object (QXC::g_os) reports them, turned into the
// "Frametimes", "Temperature" and "Performance" charts of the result group.

#include <cstdint>
#include <deque>

#include "testbase/test_component.h"

namespace ORQ {

class TimeComponent;

class ChartsComponent : public TestComponent {
public:
    static constexpr const char* kName = "ChartsComponent";

    explicit ChartsComponent(ComponentOwner* owner) : TestComponent(kName, owner) {}

    // False without the owner's "TimeComponent". Decides which platform figures are sampled:
    // temperature above 0, GPU clock 0 or more, CPU cores when core 0 reports a clock above 0.
    bool Init() override;
    // Adds the frame to the window; takes a sample once more than the interval has passed.
    void AfterFrame() override;
    // Appends the charts; the first sample (taken one interval into the run) is dropped from
    // every series. Runs once: it trims the series.
    void FillResult(tfw::ResultGroup& group) override;

private:
    TimeComponent* clock_ = nullptr;  // not owned
    int32_t sampleIntervalMs_ = 0;
    uint32_t lastSampleMs_ = 0;
    bool hasTemperature_ = false;
    bool hasGpuClock_ = false;
    uint32_t cpuCores_ = 0;
    // Frames since the last sample; a minimum of 0 means none yet.
    uint32_t windowMinMs_ = 0;
    uint32_t windowMaxMs_ = 0;
    uint32_t windowSumMs_ = 0;
    uint32_t windowFrames_ = 0;

    std::deque<int32_t> timesMs_;
    std::deque<int32_t> minimumsMs_;
    std::deque<int32_t> maximumsMs_;
    std::deque<int32_t> averagesMs_;
    std::deque<float> temperatures_;
    std::deque<int32_t> gpuClocksMHz_;
    std::deque<int32_t> cpuClocksMHz_;  // cpuCores_ entries per sample, core 0 first
};

} // namespace ORQ
