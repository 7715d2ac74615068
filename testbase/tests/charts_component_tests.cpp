/*
 * Runs the charts component beside a clock in a fake owner and compares the result group it fills
 * with charts worked out by hand. A callback chooses the length of each frame, so sample times are
 * exact and do not depend on real time. The platform's temperature, GPU and CPU values are set
 * before or during the run and decide which charts appear. A sample is taken once more than the
 * interval has passed, and the first one is dropped, so the expected series start at the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbase/charts_component.h"
#include "testbase/time_component.h"
#include "testbase/testing/fake_owner.h"
#include "testbase/testing/test_platform.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using orq_testing::TestPlatform;

// Clock and charts in a fake owner; the run ends after `frames` frames.
struct ChartsRun {
    // The clock is added too because the charts fail to initialise without it. Settings is static,
    // so it can be called while owner is still being constructed.
    ChartsRun(int32_t intervalMs, int frames) : owner(Settings(intervalMs, frames)) {
        owner.Add<ORQ::TimeComponent>();
        owner.Add<ORQ::ChartsComponent>();
    }
    static ORQ::TestSettings Settings(int32_t intervalMs, int frames) {
        ORQ::TestSettings settings = RequiredOnlySettings(1000000);
        settings.query_interval_ms = intervalMs;
        settings.max_rendered_frames = frames;
        return settings;
    }
    // frameMs receives the frame number from 0 and returns that frame's length in milliseconds. A
    // failed InitAll is recorded but does not stop the run, since EXPECT_TRUE carries on. Platform
    // values that must hold from the start have to be set before this call.
    tfw::ResultGroup Run(const std::function<double(uint32_t)>& frameMs) {
        EXPECT_TRUE(owner.InitAll());
        owner.Run(frameMs);
        return owner.FillResult();
    }

    // Declared before owner so that it is constructed first and destroyed last, and outlives the
    // components.
    TestPlatform platform;
    FakeOwner owner;
};

// Keeps the charts' order, so comparing the ids checks order as well as presence.
std::vector<std::string> ChartIds(const tfw::ResultGroup& group) {
    std::vector<std::string> ids;
    for (const tfw::Chart& chart : group.charts) {
        ids.push_back(chart.chart_id);
    }
    return ids;
}

std::vector<std::string> SeriesNames(const tfw::Chart& chart) {
    std::vector<std::string> names;
    for (const tfw::Samples& series : chart.values) {
        names.push_back(series.name);
    }
    return names;
}

TEST(ChartsComponent, NeedsTheClock) {
    FakeOwner owner;
    owner.Add<ORQ::ChartsComponent>();
    EXPECT_FALSE(owner.InitAll());
}

TEST(ChartsComponent, WindowMinimumMaximumAndIntegerAverage) {
    // The first frame (61 ms) passes the 60 ms interval and makes the dropped first sample;
    // the next sample covers 20, 16 and 33 ms.
    ChartsRun run(60, 4);
    // The clock reads 61, 81, 97 and 130 ms after the four frames. At 97 only 36 ms have passed
    // since the sample at 61; at 130 it is 69, so the sample falls there, giving 0.13 s and an
    // average of 69 / 3 = 23. The callback indexes this list directly, so it needs an entry for
    // each frame of the run.
    const std::vector<double> frameMs = {61, 20, 16, 33};
    const tfw::ResultGroup group = run.Run([&](uint32_t frame) { return frameMs[frame]; });
    ASSERT_EQ(ChartIds(group), std::vector<std::string>{"Frametimes"});
    const tfw::Chart& chart = group.charts[0];
    EXPECT_EQ(chart.domain_axis, "");
    EXPECT_EQ(chart.sample_axis, "Frametimes (ms)");
    EXPECT_EQ(chart.domain.name, "Time (s)");
    EXPECT_EQ(chart.domain.values, std::vector<double>{0.13});
    ASSERT_EQ(SeriesNames(chart), (std::vector<std::string>{"Minimum", "Maximum", "Average"}));
    EXPECT_EQ(chart.values[0].values, std::vector<double>{16});
    EXPECT_EQ(chart.values[1].values, std::vector<double>{33});
    EXPECT_EQ(chart.values[2].values, std::vector<double>{23});
}

TEST(ChartsComponent, RunShorterThanOneIntervalGivesEmptySeries) {
    // Ten frames of 10 ms cover only 100 ms of the 1000 ms interval, so no sample is taken. The
    // temperature is known, yet its chart is left out, while Frametimes stays with three empty
    // series.
    ChartsRun run(1000, 10);
    run.platform.temperature = 55.0f;
    const tfw::ResultGroup group = run.Run([](uint32_t) { return 10.0; });
    ASSERT_EQ(ChartIds(group), std::vector<std::string>{"Frametimes"});
    EXPECT_TRUE(group.charts[0].domain.values.empty());
    ASSERT_EQ(group.charts[0].values.size(), 3u);
    for (const tfw::Samples& series : group.charts[0].values) {
        EXPECT_TRUE(series.values.empty()) << series.name;
    }
}

TEST(ChartsComponent, PlatformSeriesStayAlignedWithTheDomain) {
    // Frames of 250 ms with a 1000 ms interval sample every 1250 ms: 11 samples in 55 frames,
    // the first of which is dropped. Sample k reads CPU 1000 + 10 × core + k, GPU 500 + k and
    // 40 + k degrees.
    ChartsRun run(1000, 55);
    // Derives the sample number from the clock: a read at 2500 ms gives 2. The CPU value therefore
    // shows at what time it was read.
    const auto sample = [] { return static_cast<int>(TestPlatform::NowMs() / 1250.0); };
    run.platform.cpuCores = 4;
    run.platform.cpuMHz = [&](int core) { return 1000 + 10 * core + sample(); };
    run.platform.gpuMHz = 500;
    run.platform.temperature = 40.0f;
    const tfw::ResultGroup group = run.Run([&](uint32_t frame) {
        // Integer division holds k steady for five frames: frames 4 to 8 give 1 and frame 9 gives
        // 2.
        const int k = static_cast<int>((frame + 1) * 250 / 1250);  // the sample this frame's end may take
        run.platform.gpuMHz = 500 + k;
        run.platform.temperature = 40.0f + static_cast<float>(k);
        return 250.0;
    });

    ASSERT_EQ(ChartIds(group), (std::vector<std::string>{"Frametimes", "Temperature", "Performance"}));
    std::vector<double> domain;
    // Starts at 2 because sample 1 is dropped, which leaves ten times from 2.5 to 13.75 s.
    // Multiples of 1.25 are exact in binary, so the doubles can be compared for equality.
    for (int k = 2; k <= 11; ++k) {
        domain.push_back(k * 1.25);
    }
    for (const tfw::Chart& chart : group.charts) {
        SCOPED_TRACE(chart.chart_id);
        EXPECT_EQ(chart.domain.name, "Time (s)");
        EXPECT_EQ(chart.domain.values, domain);
        EXPECT_EQ(chart.domain_axis, "");
        for (const tfw::Samples& series : chart.values) {
            EXPECT_EQ(series.values.size(), domain.size()) << series.name;
        }
    }

    const tfw::Chart& temperature = group.charts[1];
    EXPECT_EQ(temperature.sample_axis, "Temperature (C)");
    ASSERT_EQ(SeriesNames(temperature), std::vector<std::string>{"Temperature (C)"});
    // The first kept sample is number 2, so 40 + 2; the last is number 11, so 40 + 11.
    EXPECT_EQ(temperature.values[0].values.front(), 42.0);
    EXPECT_EQ(temperature.values[0].values.back(), 51.0);

    const tfw::Chart& performance = group.charts[2];
    EXPECT_EQ(performance.sample_axis, "Clock speed (MHz)");
    ASSERT_EQ(SeriesNames(performance), (std::vector<std::string>{"CPU1", "CPU2", "CPU3", "CPU4", "GPU"}));
    // Core 3 at sample 11, for example, expects 1000 + 30 + 11 = 1041. A series from another core
    // or one shifted by a sample would not match.
    for (int core = 0; core < 4; ++core) {
        std::vector<double> expected;
        for (int k = 2; k <= 11; ++k) {
            expected.push_back(1000 + 10 * core + k);
        }
        EXPECT_EQ(performance.values[core].values, expected) << core;
    }
    EXPECT_EQ(performance.values[4].values.front(), 502.0);
    EXPECT_EQ(performance.values[4].values.back(), 511.0);
}

TEST(ChartsComponent, ChartsFollowWhatThePlatformReports) {
    struct Case {
        const char* name;
        float temperature;
        int gpuMHz;
        int cores;
        int cpuMHz;
        std::vector<std::string> charts;
        std::vector<std::string> performanceSeries;
    };
    // The rows fix what counts as unknown. A temperature of 0 is unknown, but a GPU clock of 0 MHz
    // is a reading and gets its series; only -1 leaves the GPU out. CPU series need a positive
    // core count and a clock above 0, so 8 cores at 0 MHz give none.
    const Case kCases[] = {
        {"nothing known", -1.0f, -1, 8, 0, {"Frametimes"}, {}},
        {"zero degrees is unknown", 0.0f, -1, 0, 0, {"Frametimes"}, {}},
        {"GPU only", -1.0f, 0, 8, 0, {"Frametimes", "Performance"}, {"GPU"}},
        {"CPU only", -1.0f, -1, 2, 1800, {"Frametimes", "Performance"}, {"CPU1", "CPU2"}},
        {"negative core count", -1.0f, -1, -3, 1800, {"Frametimes"}, {}},
        {"temperature only", 30.5f, -1, 0, 0, {"Frametimes", "Temperature"}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ChartsRun run(100, 35);
        run.platform.temperature = c.temperature;
        run.platform.gpuMHz = c.gpuMHz;
        run.platform.cpuCores = c.cores;
        const int cpuMHz = c.cpuMHz;
        run.platform.cpuMHz = [cpuMHz](int) { return cpuMHz; };
        const tfw::ResultGroup group = run.Run([](uint32_t) { return 10.0; });
        EXPECT_EQ(ChartIds(group), c.charts);
        // Performance comes last whether or not Temperature is there, so back() finds it. Rows
        // without performance series have no such chart to look at.
        if (!c.performanceSeries.empty()) {
            EXPECT_EQ(SeriesNames(group.charts.back()), c.performanceSeries);
        }
        EXPECT_EQ(group.charts[0].domain.values.size(), 2u);  // samples at 110, 220, 330 ms; the first dropped
    }
}

} // namespace
