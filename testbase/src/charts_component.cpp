/*
 * Condenses frame times into one minimum, maximum and average per sampling window and reads the
 * temperature and clock sensors at the same moments. AfterFrame fills the window and closes it
 * once the query interval has passed, and FillResult turns the collected series into charts over a
 * common time axis. The frame time comes from the TimeComponent, whose own AfterFrame therefore
 * has to run first.
 */
#include "testbase/charts_component.h"

#include <algorithm>
#include <string>

#include "testbase/test_settings.h"
#include "testbase/time_component.h"
#include "qxc/os.h"
#include "testfw/result.h"

namespace ORQ {

namespace {

template <typename Series>
tfw::Samples MakeSamples(const char* name, const Series& series) {
    tfw::Samples samples;
    samples.name = name;
    samples.values.assign(series.begin(), series.end());
    return samples;
}

tfw::Chart MakeChart(const char* id, const char* sampleAxis, const tfw::Samples& domain) {
    tfw::Chart chart;
    chart.chart_id = id;
    chart.sample_axis = sampleAxis;
    chart.domain = domain;
    return chart;
}

template <typename Series>
void DropFront(Series& series, std::size_t count) {
    // The count is capped at the series' size, so a sensor series that stayed empty passes through
    // unchanged.
    series.erase(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(std::min(count, series.size())));
}

} // namespace

bool ChartsComponent::Init() {
    clock_ = FindComponent<TimeComponent>(TimeComponent::kName);
    if (!clock_) {
        return false;
    }
    sampleIntervalMs_ = GetOwner()->GetSettings().query_interval_ms;
    QXC::OS* os = QXC::g_os;
    // A sensor without a usable reading here is left out for the whole run. A temperature has to
    // be above 0, while a GPU clock of 0 still counts as present.
    hasTemperature_ = os && os->GetTemperature() > 0.0f;
    hasGpuClock_ = os && os->GetGpuFrequency() >= 0;
    const int cores = os ? os->GetCpuCoreCount() : 0;
    // Core 0 stands for all cores: when it reports no clock, the core count becomes 0 and no CPU
    // values are sampled.
    cpuCores_ = cores > 0 && os->GetCpuFrequency(0) > 0 ? static_cast<uint32_t>(cores) : 0;
    return true;
}

void ChartsComponent::AfterFrame() {
    const uint32_t frameTimeMs = static_cast<uint32_t>(clock_->GetFrameTime());
    ++windowFrames_;
    windowSumMs_ += frameTimeMs;
    if (frameTimeMs >= windowMaxMs_) {
        windowMaxMs_ = frameTimeMs;
    }
    // A minimum of 0 marks a window that has none yet, so the first frame after a reset sets it.
    if (windowMinMs_ == 0 || frameTimeMs <= windowMinMs_) {
        windowMinMs_ = frameTimeMs;
    }

    const uint32_t nowMs = static_cast<uint32_t>(clock_->GetElapsedMs());
    // The interval has to be exceeded, not just reached: with 1000 ms and the last sample at 2000,
    // a frame ending at 3000 only adds to the window and one ending at 3001 closes it.
    if (nowMs - lastSampleMs_ <= static_cast<uint32_t>(sampleIntervalMs_)) {
        return;
    }
    lastSampleMs_ = nowMs;

    QXC::OS* os = QXC::g_os;
    if (os && hasTemperature_) {
        temperatures_.push_back(os->GetTemperature());
    }
    if (os && hasGpuClock_) {
        gpuClocksMHz_.push_back(os->GetGpuFrequency());
    }
    // Each sample appends one value per core, so the series is interleaved: with 4 cores, the
    // second sample starts at index 4.
    for (uint32_t core = 0; os && core < cpuCores_; ++core) {
        cpuClocksMHz_.push_back(os->GetCpuFrequency(static_cast<int>(core)));
    }
    minimumsMs_.push_back(static_cast<int32_t>(windowMinMs_));
    maximumsMs_.push_back(static_cast<int32_t>(windowMaxMs_));
    // The current frame is already counted, so the divisor is at least 1. The division truncates:
    // frames of 16 and 17 ms average to 16.
    averagesMs_.push_back(static_cast<int32_t>(windowSumMs_ / windowFrames_));
    windowSumMs_ = 0;
    windowFrames_ = 0;
    windowMinMs_ = 0;
    windowMaxMs_ = 0;
    timesMs_.push_back(static_cast<int32_t>(nowMs));
}

// Consumes the collected series: each call drops one more sample from the front, so it is meant to
// run once, after the last frame.
void ChartsComponent::FillResult(tfw::ResultGroup& group) {
    // The first sample covers the start-up frames; every series loses it so that all of them
    // stay aligned with the domain.
    if (!timesMs_.empty()) {
        DropFront(timesMs_, 1);
        DropFront(minimumsMs_, 1);
        DropFront(maximumsMs_, 1);
        DropFront(averagesMs_, 1);
        DropFront(temperatures_, 1);
        DropFront(gpuClocksMHz_, 1);
        // One sample is cpuCores_ values long here, so a whole row goes and the interleaving still
        // starts with core 0.
        DropFront(cpuClocksMHz_, cpuCores_);
    }

    tfw::Samples domain;
    domain.name = "Time (s)";
    for (const int32_t timeMs : timesMs_) {
        domain.values.push_back(timeMs / 1000.0);
    }

    tfw::Chart frameTimes = MakeChart("Frametimes", "Frametimes (ms)", domain);
    frameTimes.values.push_back(MakeSamples("Minimum", minimumsMs_));
    frameTimes.values.push_back(MakeSamples("Maximum", maximumsMs_));
    frameTimes.values.push_back(MakeSamples("Average", averagesMs_));
    group.charts.push_back(frameTimes);

    if (!temperatures_.empty()) {
        tfw::Chart temperature = MakeChart("Temperature", "Temperature (C)", domain);
        temperature.values.push_back(MakeSamples("Temperature (C)", temperatures_));
        group.charts.push_back(temperature);
    }

    if (!cpuClocksMHz_.empty() || !gpuClocksMHz_.empty()) {
        tfw::Chart performance = MakeChart("Performance", "Clock speed (MHz)", domain);
        if (!cpuClocksMHz_.empty() && cpuCores_ > 0) {
            const std::size_t perCore = cpuClocksMHz_.size() / cpuCores_;
            for (uint32_t core = 0; core < cpuCores_; ++core) {
                tfw::Samples series;
                series.name = "CPU" + std::to_string(core + 1);
                for (std::size_t i = 0; i < perCore; ++i) {
                    // Picks one core out of the interleaved rows: with 4 cores, the third value of
                    // CPU2 is at 1 + 2 * 4 = 9.
                    series.values.push_back(cpuClocksMHz_[core + i * cpuCores_]);
                }
                performance.values.push_back(series);
            }
        }
        if (!gpuClocksMHz_.empty()) {
            performance.values.push_back(MakeSamples("GPU", gpuClocksMHz_));
        }
        group.charts.push_back(performance);
    }
}

} // namespace ORQ
