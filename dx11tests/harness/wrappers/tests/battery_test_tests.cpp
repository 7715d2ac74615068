// The battery run with a battery, a charger and a wall clock the test controls: the loop
// arithmetic, each loop's score and frame rate, the battery-life estimate, the conditions that
// end a run, the two records with their chart entries, the stability log, and what the Linux
// platform object answers over a fixture /sys tree.

#include "dx11tests/battery_test.h"

#include <fstream>
#include <limits>

#include <qxc/os_impl.h>

#include "wrapper_fixture.h"

namespace {

namespace fs = std::filesystem;
using wrappertest::g_nowSeconds;
using wrappertest::ProbeTest;

class BatteryTestTest : public wrappertest::WrapperFixture {
protected:
    void SetUp() override {
        WrapperFixture::SetUp();
        descriptor_.testName = "dx_probe_battery";
        descriptor_.SetPlayTime(60000);
    }

    BatteryTest& makeRun(std::int32_t loopCount) {
        probe_ = newProbe();
        run_ = std::make_unique<BatteryTest>(&setup_, probe_, loopCount);
        return *run_;
    }
    // One frame at the run's time with the battery at `charge`.
    bool frame(int timeMs, double charge) {
        os_->level = charge;
        return run_->animate(timeMs);
    }
    // The wrapped test's loop: `frames` frames scoring `score` in `seconds` of wall time.
    void playLoop(std::uint32_t frames, float score, double seconds) {
        probe_->setFrameCount(frames);
        probe_->score = score;
        g_nowSeconds += seconds;
    }

    ProbeTest* probe_ = nullptr;
    std::unique_ptr<BatteryTest> run_;
};

TEST_F(BatteryTestTest, TheRunTimeGivesTheLoopAndTheSceneTime) {
    makeRun(5);
    EXPECT_TRUE(frame(0, 0.9));
    EXPECT_TRUE(frame(30000, 0.9));
    EXPECT_TRUE(frame(125000, 0.9));
    EXPECT_EQ(probe_->animateTimes, (std::vector<int>{0, 30000, 5000}));
    // The first frame's boundary closes no loop; 125000 ms starts loop 2 and closes one sample.
    EXPECT_EQ(run_->GetSamples().size(), 1u);
    EXPECT_EQ(probe_->finishCalls, 2) << "each boundary waits for the GPU";
}

TEST_F(BatteryTestTest, EachLoopIsScoredForThePlayTime) {
    struct Case {
        const char* name;
        std::uint32_t frames;
        float score;
        double seconds;
        float expectedScore;
        float expectedFps;
    };
    const Case cases[] = {
        {"a loop of the play time", 600, 600.0f, 60.0, 600.0f, 10.0f},
        {"a shorter loop scales up", 600, 500.0f, 50.0, 600.0f, 12.0f},
        {"a score that is not a number", 300, std::numeric_limits<float>::quiet_NaN(), 60.0, -1.0f, 5.0f},
    };
    for (const Case& c : cases) {
        makeRun(5);
        ASSERT_TRUE(frame(0, 0.9));
        playLoop(c.frames, c.score, c.seconds);
        ASSERT_TRUE(frame(60000, 0.85));
        ASSERT_EQ(run_->GetSamples().size(), 1u) << c.name;
        const BatteryTest::Sample& sample = run_->GetSamples()[0];
        EXPECT_EQ(sample.frames, c.frames) << c.name;
        EXPECT_EQ(sample.durationMs, static_cast<std::uint32_t>(c.seconds * 1000)) << c.name;
        EXPECT_FLOAT_EQ(sample.score, c.expectedScore) << c.name;
        EXPECT_FLOAT_EQ(sample.fps, c.expectedFps) << c.name;
        EXPECT_DOUBLE_EQ(sample.charge, 0.85) << c.name;
        EXPECT_EQ(probe_->GetFrameCount(), 0u) << "each loop counts its frames from 0";
    }
}

// The drain is timed from the first charge below the start charge: 0.80 to 0.70 in 30 minutes
// lasts 300 minutes for a full charge.
TEST_F(BatteryTestTest, TheLifeIsEstimatedFromTheDrainSinceTheFirstDrop) {
    makeRun(1);
    EXPECT_TRUE(frame(0, 0.81));
    g_nowSeconds += 600.0;
    EXPECT_TRUE(frame(10000, 0.80));
    g_nowSeconds += 1800.0;
    EXPECT_FALSE(frame(60000, 0.70));
    EXPECT_NEAR(run_->getScore(), 300.0f, 1e-3f);
    EXPECT_STREQ(run_->getUnit(), " min");
}

// A run whose charge never fell has no estimate: its lifetime is -1 (the formula alone gave
// 0 / (0 - c), a finite -0 minutes), in the score, the stability log and the lifetime record.
TEST_F(BatteryTestTest, ARunWithoutADropEstimatesMinusOne) {
    descriptor_.SetPlayTime(1000).SetDebugBattery(true).SetEndless(false);
    makeRun(2);
    EXPECT_TRUE(frame(0, 0.9));
    g_nowSeconds += 1.0;
    EXPECT_TRUE(frame(1000, 0.9));
    g_nowSeconds += 1.0;
    EXPECT_FALSE(frame(2000, 0.9));
    EXPECT_FLOAT_EQ(run_->getScore(), -1.0f);
    std::vector<ORQ::TestResultRecord> records;
    ASSERT_EQ(run_->appendResults(records), 2);
    EXPECT_FLOAT_EQ(records[1].score, -1.0f);
    EXPECT_EQ(records[1].errorCode, QXC::QXC_OK);
}

TEST_F(BatteryTestTest, TheRunEndsWhenItsConditionsSaySo) {
    struct Frame {
        int timeMs;
        double charge;
        bool running;
    };
    struct Case {
        const char* name;
        std::int32_t loopCount;
        bool debugBattery;
        bool endless;
        std::int32_t chargeDrop;
        std::vector<Frame> frames;
        float score;
    };
    const float anyScore = -2.0f;
    const Case cases[] = {
        {"a charge that never falls runs past the loop count", 2, false, false, 0,
         {{0, 0.9, true}, {1000, 0.9, true}, {2000, 0.9, true}, {5000, 0.9, true}}, anyScore},
        {"debug_battery ends after loop_count loops without a drop", 2, true, false, 0,
         {{0, 0.9, true}, {1000, 0.9, true}, {2000, 0.9, false}}, anyScore},
        {"past the loop count the run ends at the second fall", 1, false, false, 0,
         {{0, 0.9, true}, {3000, 0.9, true}, {4000, 0.89, true}, {4500, 0.89, true}, {5000, 0.88, false}},
         anyScore},
        {"the charge drop limit ends the run early", 30, false, false, 5,
         {{0, 0.90, true}, {100, 0.89, true}, {200, 0.86, true}, {300, 0.84, false}}, anyScore},
        {"a charge drop limit of 0 never ends the run", 30, false, false, 0,
         {{0, 0.90, true}, {100, 0.89, true}, {200, 0.86, true}, {300, 0.84, true}}, anyScore},
        {"endless keeps going", 1, false, true, 5,
         {{0, 0.90, true}, {100, 0.89, true}, {5000, 0.50, true}}, anyScore},
        {"a rising charge after the drop aborts", 30, false, false, 0,
         {{0, 0.90, true}, {100, 0.89, true}, {200, 0.895, false}}, -1.0f},
    };
    descriptor_.SetPlayTime(1000);
    for (const Case& c : cases) {
        descriptor_.SetDebugBattery(c.debugBattery).SetEndless(c.endless).SetBatteryChargeDrop(c.chargeDrop);
        makeRun(c.loopCount);
        for (const Frame& f : c.frames) {
            EXPECT_EQ(frame(f.timeMs, f.charge), f.running) << c.name << " at " << f.timeMs;
        }
        if (c.score != anyScore) {
            EXPECT_FLOAT_EQ(run_->getScore(), c.score) << c.name;
        }
        EXPECT_GE(probe_->finishCalls, 1) << c.name;
    }
}

TEST_F(BatteryTestTest, AChargerEndsTheRunWithItsStatus) {
    ProbeTest* probe = newProbe();
    {
        os_->onCharger = true;
        BatteryTest run(&setup_, probe, 30);
        EXPECT_EQ(run.Initialize(), QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER);
        EXPECT_EQ(probe->initCalls, 0);
    }
    os_->onCharger = false;
    makeRun(30);
    ASSERT_EQ(run_->Initialize(), QXC::QXC_OK);
    EXPECT_EQ(probe_->initCalls, 1);
    EXPECT_TRUE(frame(0, 0.9));
    os_->onCharger = true;
    EXPECT_FALSE(frame(100, 0.9));
    EXPECT_EQ(run_->GetStatus(), QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER);
    std::vector<ORQ::TestResultRecord> records;
    ASSERT_EQ(run_->appendResults(records), 2);
    EXPECT_EQ(records[0].errorCode, QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER);
    EXPECT_EQ(records[1].errorCode, QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER);
}

// Three loops scoring 600, 590 and 596.5: the slowest is reported, the second and third are
// the chart, the estimate is the lifetime. No stability log without the endless flag.
TEST_F(BatteryTestTest, RecordsReportTheSlowestLoopAndTheLifetime) {
    makeRun(3);
    ASSERT_TRUE(frame(0, 0.9));
    playLoop(600, 600.0f, 60.0);
    ASSERT_TRUE(frame(60000, 0.8));
    playLoop(590, 590.0f, 60.0);
    ASSERT_TRUE(frame(120000, 0.75));
    playLoop(596, 596.5f, 60.0);
    ASSERT_FALSE(frame(180000, 0.7));
    // Drained 0.1 in the 120 s since the first drop.
    EXPECT_NEAR(run_->getScore(), 20.0f, 1e-4f);

    run_->setElapsedTime(180000);
    int count = 0;
    run_->getResults(nullptr, count);
    EXPECT_EQ(count, 2);
    std::vector<ORQ::TestResultRecord> records;
    ASSERT_EQ(run_->appendResults(records), 2);

    const ORQ::TestResultRecord& performance = records[0];
    EXPECT_EQ(performance.resultName, "dx_probe_performance");
    EXPECT_EQ(performance.unit, "frames");
    EXPECT_FLOAT_EQ(performance.score, 590.0f);
    EXPECT_NEAR(performance.fps, 590.0 / 60.0, 1e-4);
    EXPECT_EQ(performance.frames, 590);
    EXPECT_EQ(performance.measuredTimeMs, 60000);
    EXPECT_EQ(performance.configId, -1);
    EXPECT_EQ(performance.surfaceWidth, 1280);
    EXPECT_EQ(performance.surfaceHeight, 720);
    EXPECT_EQ(performance.errorCode, 0);
    EXPECT_EQ(performance.iterationTexts, (std::vector<std::string>{"0.75|590", "0.7|596.5"}));
    EXPECT_TRUE(performance.descriptor.testName.empty()) << "no copy of the descriptor";

    const ORQ::TestResultRecord& lifetime = records[1];
    EXPECT_EQ(lifetime.resultName, "dx_probe_lifetime");
    EXPECT_EQ(lifetime.unit, " min");
    EXPECT_NEAR(lifetime.score, 20.0f, 1e-4f);
    EXPECT_EQ(lifetime.fps, -1.0);
    EXPECT_EQ(lifetime.frames, -1);
    EXPECT_EQ(lifetime.measuredTimeMs, -1);
    EXPECT_TRUE(lifetime.iterationTexts.empty());
    EXPECT_EQ(lifetime.descriptor.GetScreenMode(), ORQ::TestDescriptor::kOnScreen);

    EXPECT_FALSE(std::filesystem::exists(write_ / BatteryTest::kStabilityFile));
}

TEST_F(BatteryTestTest, WithoutLoopsThePerformanceIsUnmeasured) {
    makeRun(3);
    std::vector<ORQ::TestResultRecord> records;
    ASSERT_EQ(run_->appendResults(records), 2);
    EXPECT_FLOAT_EQ(records[0].score, -1.0f);
    EXPECT_EQ(records[0].fps, 0.0);
    EXPECT_EQ(records[0].frames, 0);
    EXPECT_EQ(records[0].measuredTimeMs, 0);
    EXPECT_TRUE(records[0].iterationTexts.empty());
}

TEST_F(BatteryTestTest, AnEndlessRunLogsEveryLoopToTheStabilityFile) {
    descriptor_.SetEndless(true).SetPlayTime(1000);
    makeRun(1);
    probe_->score = 50.0f;
    ASSERT_TRUE(frame(0, 0.90));
    g_nowSeconds += 0.5;
    ASSERT_TRUE(frame(500, 0.89));
    ASSERT_TRUE(frame(700, 0.89));
    playLoop(60, 60.0f, 0.5);
    ASSERT_TRUE(frame(1000, 0.88));
    ASSERT_TRUE(frame(1500, 0.88));

    std::ifstream in(write_ / BatteryTest::kStabilityFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\"Index\", \"Time\", \"Score\", \"Frames\", \"FPS\", \"Charge\", \"Estimated battery life\"");
    // The first frame's boundary closes an empty loop.
    EXPECT_EQ(lines[1].rfind("0, 0, 50.000000, 0, ", 0), 0u) << lines[1];
    // 60 frames in 1000 ms; 0.01 drained in the 0.5 s since the first drop.
    EXPECT_EQ(lines[2], "1, 1000, 60.000000, 60, 60.000000, 0.880000, 0.833333");
}

TEST_F(BatteryTestTest, ALoopCountOfZeroMeansThirty) {
    const struct {
        std::int32_t loopCount;
        std::int32_t expected;
    } cases[] = {{0, 30}, {1, 1}, {12, 12}};
    for (const auto& c : cases) {
        descriptor_.SetLoopCount(c.loopCount);
        EXPECT_EQ(BatteryTest::LoopCountOf(descriptor_), c.expected) << c.loopCount;
    }
}

TEST_F(BatteryTestTest, APlayTimeBelowOneIsASingleLoop) {
    descriptor_.SetPlayTime(0);
    makeRun(30);
    EXPECT_TRUE(frame(0, 0.9));
    EXPECT_TRUE(frame(5000, 0.9));
    EXPECT_EQ(probe_->animateTimes, (std::vector<int>{0, 5000}));
    EXPECT_TRUE(run_->GetSamples().empty());
}

// The Linux platform object over a fixture /sys tree: without a system battery it reports a
// charger (and a full charge), so a battery run ends at once with status 12; on a discharging
// battery the run reads the remaining over the full capacity afresh on every frame.
TEST_F(BatteryTestTest, ThePlatformObjectReadsThePowerSupplies) {
    const fs::path sys = scratch_ / "sys";
    const fs::path supplies = sys / "class" / "power_supply";
    fs::create_directories(supplies);
    const auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    };
    const auto useOS = [&] {
        QXC::OS::Release(&QXC::g_os);
        QXC::OSImpl::Roots roots;
        roots.sys = sys.string();
        QXC::g_os = QXC::OSImpl::Create("", roots);
    };
    useOS();
    EXPECT_TRUE(QXC::g_os->IsOnCharger());
    EXPECT_DOUBLE_EQ(QXC::g_os->GetBatteryLevel(), 1.0);
    {
        ProbeTest* probe = newProbe();
        BatteryTest run(&setup_, probe, 30);
        EXPECT_EQ(run.Initialize(), QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER);
        EXPECT_EQ(probe->initCalls, 0);
    }

    write(supplies / "BAT0" / "type", "Battery");
    write(supplies / "BAT0" / "status", "Discharging");
    write(supplies / "BAT0" / "energy_full", "50000000");
    write(supplies / "BAT0" / "energy_now", "45000000");
    write(supplies / "AC" / "type", "Mains");
    write(supplies / "AC" / "online", "0");
    probe_ = newProbe();
    run_ = std::make_unique<BatteryTest>(&setup_, probe_, 1);
    ASSERT_EQ(run_->Initialize(), QXC::QXC_OK);
    EXPECT_TRUE(run_->animate(0));
    write(supplies / "BAT0" / "energy_now", "40000000");
    g_nowSeconds += 60.0;
    EXPECT_TRUE(run_->animate(1000));
    write(supplies / "BAT0" / "energy_now", "35000000");
    g_nowSeconds += 60.0;
    EXPECT_FALSE(run_->animate(60000));
    // 0.8 to 0.7 in 60 s.
    EXPECT_NEAR(run_->getScore(), 10.0f, 1e-4f);
    ASSERT_EQ(run_->GetSamples().size(), 1u);
    EXPECT_NEAR(run_->GetSamples()[0].charge, 0.7, 1e-9);

    write(supplies / "AC" / "online", "1");
    EXPECT_FALSE(run_->animate(61000));
    EXPECT_EQ(run_->GetStatus(), QXC::QXC_BATTERYTEST_PLUGGED_ON_CHARGER);
}

} // namespace
