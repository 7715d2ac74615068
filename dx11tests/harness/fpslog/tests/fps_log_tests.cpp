// The frame-rate log: when rows close and what they hold, the file's header and rows over several
// loops, failed opens, and the platform object's Linux readers feeding it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <hexrt/log.h>
#include <qxc/file.h>
#include <qxc/os.h>
#include <qxc/os_impl.h>

#include "dx11tests/fps_log.h"

namespace {

// A platform object answering set sensor values.
class SensorOS : public QXC::OS {
public:
    // The core count is the size of cpuClocks, so the list has to be filled before a VantrelFpsLog
    // is constructed, which asks for the count just once.
    int GetCpuCoreCount() override { return static_cast<int>(cpuClocks.size()); }
    // at() throws for a core outside the list, so a log that asked for too many cores would fail
    // the test.
    int GetCpuFrequency(int core) override { return cpuClocks.at(static_cast<std::size_t>(core)); }
    int GetGpuFrequency() override { return gpuClock; }
    void Sleep(int) override {}
    double GetTimeMs() override { return 0.0; }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char*, ...) override {}
    float GetTemperature() override { return temperature; }
    double GetBatteryLevel() override { return battery; }

    std::vector<int> cpuClocks;
    int gpuClock = -1;
    float temperature = -1.0f;
    double battery = -1.0;
};

// Keeps each message's severity and finished text, so tests can check what the log reported about
// opening its file.
class CapturedLog : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        lines.emplace_back(message.severity(), message.text());
    }
    std::vector<std::pair<int, std::string>> lines;
};

// A missing file reads as an empty string, so a comparison with expected contents fails instead of
// crashing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own write folder and a global logger that feeds log_. No platform object is
// installed by default; tests that need one call InstallOS() or set g_os themselves, before
// building their log.
class FpsLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ::testing::TempDir() + "dx11_fpslogXXXXXX";
        ASSERT_NE(mkdtemp(folder_.data()), nullptr);
        QXC::File::SetWritePath(folder_);
        log_ = std::make_shared<CapturedLog>();
        auto logger = std::make_shared<hexrt::log::Logger>();
        logger->addSink(log_);
        hexrt::log::Logger::setTheGlobal(logger);
    }
    void TearDown() override {
        // The logger, the platform object and the write path are process-wide, so they are reset
        // here to keep them from leaking into the next test.
        hexrt::log::Logger::setTheGlobal(nullptr);
        QXC::OS::Release(&QXC::g_os);
        QXC::File::ClearDataPaths();
        std::filesystem::remove_all(folder_);
    }

    // g_os takes the object over and TearDown releases it. The returned reference lets a test set
    // the other sensors afterwards, since those are read when a row closes.
    SensorOS& InstallOS(std::vector<int> cpuClocks) {
        auto* os = new SensorOS;
        os->cpuClocks = std::move(cpuClocks);
        QXC::g_os = os;
        return *os;
    }
    std::string File(const std::string& name) const { return ReadFile(folder_ + "/" + name); }

    std::string folder_;
    std::shared_ptr<CapturedLog> log_;
};

} // namespace

TEST_F(FpsLogTest, RowsCloseWhenTheIntervalHasPassedAndCountTheClosingFrame) {
    SensorOS& os = InstallOS({2400, 1800});
    os.gpuClock = 850;
    os.temperature = 47.5f;
    os.battery = 0.75;

    VantrelFpsLog log;
    log.SetInterval(1000);
    // Adds 62 frames, at 16 to 992 ms, all short of the 1000 ms interval, so no row may close yet.
    for (int time = 16; time < 1000; time += 16) {
        log.AddFrame(time, 16);
    }
    EXPECT_TRUE(log.PendingRows().empty());
    log.AddFrame(1004, 20);  // reaches the interval: closes it, counted in it
    ASSERT_EQ(log.PendingRows().size(), 1u);
    const VantrelFpsLog::Row& row = log.PendingRows()[0];
    EXPECT_EQ(row.timeMs, 1004);
    EXPECT_EQ(row.minimumFrameTimeMs, 16);
    EXPECT_EQ(row.maximumFrameTimeMs, 20);
    // 62 frames of 16 ms and the closing one of 20 ms: 1012 / 63, about 16.06 ms.
    EXPECT_FLOAT_EQ(row.averageFrameTimeMs, (62 * 16 + 20) / 63.0f);
    EXPECT_FLOAT_EQ(row.averageFps, 63 / 1004.0f * 1000.0f);
    EXPECT_FLOAT_EQ(row.battery, 0.75f);
    EXPECT_FLOAT_EQ(row.temperature, 47.5f);
    EXPECT_FLOAT_EQ(row.gpuClock, 850.0f);
    EXPECT_EQ(row.cpuClocks, (std::vector<float>{2400.0f, 1800.0f}));

    // The next interval starts afresh. The frame rate counts frames over the time since the last
    // row, not over the sum of their frame times.
    log.AddFrame(1500, 5);
    // 2004 - 1004 is exactly the interval, which is enough to close the row. Two frames in 1000 ms
    // are 2 per second, although their frame times add up to just 10 ms. The minimum and maximum
    // of 5 show that the earlier 16 and 20 were forgotten.
    log.AddFrame(2004, 5);
    ASSERT_EQ(log.PendingRows().size(), 2u);
    const VantrelFpsLog::Row& second = log.PendingRows()[1];
    EXPECT_EQ(second.minimumFrameTimeMs, 5);
    EXPECT_EQ(second.maximumFrameTimeMs, 5);
    EXPECT_FLOAT_EQ(second.averageFrameTimeMs, 5.0f);
    EXPECT_FLOAT_EQ(second.averageFps, 2.0f);
}

TEST_F(FpsLogTest, ThreeLoopsWriteOneHeaderAndTheRowsOfEachLoop) {
    // Zero and negative clocks are included to show that they are written as they are, in their
    // own columns.
    SensorOS& os = InstallOS({2400, 0, -5, 999});
    os.gpuClock = -1;
    os.temperature = -1.0f;
    os.battery = 0.5;

    VantrelFpsLog log;
    log.SetFileName("logs/fps.csv");
    log.SetInterval(1000);
    // Time runs on across the loops, so each loop's second frame closes a row, at 1000, 2000 and
    // 3000 ms.
    int time = 0;
    for (int loop = 1; loop <= 3; ++loop) {
        for (int frame = 0; frame < 2; ++frame) {
            time += 500;
            log.AddFrame(time, 500);
        }
        // The loop number is not stored in the row but read during Append(), so it has to be set
        // before that call.
        log.SetLoop(loop);
        log.Append();
        EXPECT_TRUE(log.PendingRows().empty());
    }

    // The clocks in MHz as the platform object answers them: 2.4 GHz is 2400, not 2.
    const std::string row = ",500,500,500.00,2.00,0.50,-1.00,-1.00,2400,0,-5,999\n";
    // The header appears once although Append() ran three times, which shows that later calls
    // extend the file.
    EXPECT_EQ(File("logs/fps.csv"),
              "Time (ms),Loop,Min frame time,Max frame time,Avg frame time,Avg FPS,Battery,Temp,GPU Frequency,"
              "CPU 1 Frequency,CPU 2 Frequency,CPU 3 Frequency,CPU 4 Frequency\n"
              "1000,1" + row + "2000,2" + row + "3000,3" + row);

    std::vector<std::string> info;
    for (const auto& [severity, text] : log_->lines) {
        if (severity == hexrt::log::Info) {
            info.push_back(text);
        }
    }
    EXPECT_EQ(info, std::vector<std::string>(3, "Log appended to: " + folder_ + "/logs/fps.csv"));
}

TEST_F(FpsLogTest, WithoutCoresTheHeaderAndRowsEndWithAComma) {
    SensorOS& os = InstallOS({});
    os.gpuClock = 1200;
    os.temperature = 16.666f;
    os.battery = 1.0;
    VantrelFpsLog log;
    log.SetFileName("fps.csv");
    // A 1 ms interval closes a row on the first frame: one frame in 3 ms is 333.33 per second. The
    // temperature 16.666 is rounded to 16.67 by the two fixed decimals.
    log.SetInterval(1);
    log.AddFrame(3, 3);
    log.SetLoop(1);
    log.Append();
    EXPECT_EQ(File("fps.csv"),
              "Time (ms),Loop,Min frame time,Max frame time,Avg frame time,Avg FPS,Battery,Temp,GPU Frequency,\n"
              "3,1,3,3,3.00,333.33,1.00,16.67,1200.00,\n");
}

TEST_F(FpsLogTest, AFailedOpenDropsTheRowsAndTheHeaderIsNotWrittenAgain) {
    InstallOS({});
    VantrelFpsLog log;
    log.SetFileName("fps.csv");
    log.SetInterval(10);
    log.AddFrame(10, 10);

    // An ordinary file used as the write folder makes every open below it fail, whatever rights
    // the test runs with.
    std::ofstream(folder_ + "/blocker") << "x";
    QXC::File::SetWritePath(folder_ + "/blocker");
    log.SetLoop(1);
    log.Append();
    ASSERT_EQ(log_->lines.size(), 1u);
    EXPECT_EQ(log_->lines[0], std::make_pair(int(hexrt::log::Error), std::string("Can not open file: fps.csv")));
    EXPECT_TRUE(log.PendingRows().empty());

    QXC::File::SetWritePath(folder_);
    // The log works on after the failure. This row covers 10 to 20 ms, one frame in 10 ms or 100
    // per second, and the file holds it alone: the loop 1 row is gone and no header precedes it.
    log.AddFrame(20, 10);
    log.SetLoop(2);
    log.Append();
    EXPECT_EQ(File("fps.csv"), "20,2,10,10,10.00,100.00,-1.00,-1.00,-1.00,\n");

    // An empty name is reported the same way, without an exception.
    VantrelFpsLog unnamed;
    // There are no rows and no name here; the failure must still be logged, and an exception from
    // creating the file must not leave Append().
    unnamed.Append();
    EXPECT_EQ(log_->lines.back(), std::make_pair(int(hexrt::log::Error), std::string("Can not open file: ")));
}

// No platform object is installed, so g_os is expected to be null: the row still closes, with -1
// for each sensor and no CPU clocks.
TEST_F(FpsLogTest, WithoutAPlatformObjectNothingIsRead) {
    VantrelFpsLog log;
    log.SetInterval(100);
    log.AddFrame(100, 100);
    ASSERT_EQ(log.PendingRows().size(), 1u);
    EXPECT_EQ(log.PendingRows()[0].battery, -1.0f);
    EXPECT_EQ(log.PendingRows()[0].temperature, -1.0f);
    EXPECT_EQ(log.PendingRows()[0].gpuClock, -1.0f);
    EXPECT_TRUE(log.PendingRows()[0].cpuClocks.empty());
}

// Runs the real Linux reader over a small made-up sys tree, so the unit conversions on the way to
// a row are checked as well as the log itself.
TEST_F(FpsLogTest, TheLinuxPlatformObjectFeedsTemperatureClocksAndBattery) {
    namespace fs = std::filesystem;
    const fs::path sys = fs::path(folder_) / "sys";
    const auto write = [](const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text << "\n";
    };
    write(sys / "class/thermal/thermal_zone0/temp", "52000");
    write(sys / "devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000");
    write(sys / "class/power_supply/BAT0/type", "Battery");
    write(sys / "class/power_supply/BAT0/energy_full", "50000000");
    write(sys / "class/power_supply/BAT0/energy_now", "40000000");
    write(sys / "class/power_supply/BAT0/status", "Discharging");
    QXC::OSImpl::Roots roots;
    roots.proc = folder_ + "/proc";
    roots.sys = sys.string();
    QXC::g_os = QXC::OSImpl::Create("", roots);
    // The count does not come from the clock files written above, as just cpu0 has one, so the
    // test accepts any number from 1 up and sizes its checks by it.
    const int cores = QXC::g_os->GetCpuCoreCount();
    ASSERT_GE(cores, 1);

    VantrelFpsLog log;
    log.SetInterval(1000);
    log.AddFrame(1000, 16);
    ASSERT_EQ(log.PendingRows().size(), 1u);
    const VantrelFpsLog::Row& row = log.PendingRows()[0];
    // The tree holds thousandths of a degree, so 52000 becomes 52. The battery level is energy now
    // over energy full, 40000000 / 50000000 = 0.8, and nothing in the tree describes a graphics
    // clock, hence -1.
    EXPECT_FLOAT_EQ(row.temperature, 52.0f);
    EXPECT_FLOAT_EQ(row.battery, 0.8f);
    EXPECT_FLOAT_EQ(row.gpuClock, -1.0f);
    ASSERT_EQ(row.cpuClocks.size(), static_cast<std::size_t>(cores));
    // The file gives kHz and the platform object answers in MHz: 2400000 becomes 2400.
    EXPECT_FLOAT_EQ(row.cpuClocks[0], 2400.0f);
    for (int core = 1; core < cores; ++core) {
        EXPECT_FLOAT_EQ(row.cpuClocks[static_cast<std::size_t>(core)], 0.0f);  // no clock in the tree
    }
}
