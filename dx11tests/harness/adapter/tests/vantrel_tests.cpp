// The adapter over the reference device's host context with a small test that counts its calls
// and moves a hand-stepped wall clock by a chosen frame time per rendered frame: set-up with good
// and bad contexts, the settings, warm-up, the frame loop and the result JSON.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <hexrt/log.h>
#include <hexrt/require.h>
#include <hexrt/timer.h>
#include <qxc/os.h>
#include <qxc/testing/recording_os.h>
#include <testfw/InputSource.h>
#include <testfw/GraphicsContext.h>
#include <testfw/result.h>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/vantrel.h"

namespace {

// The hand-stepped wall clock. Once a run renders, every reading lies half a millisecond past the
// whole milliseconds the frame clock started on, so that truncating to milliseconds is exact.
double g_nowSeconds = 100.0;
bool g_halfMs = false;
// In floating point 100.016 - 100.0 may come out just under 0.016 and truncate to 15 ms. With the
// half millisecond added the difference is 0.0165, which truncates to 16 whatever the rounding
// error.
double Now() { return g_nowSeconds + (g_halfMs ? 0.0005 : 0.0); }
// Time moves only through this function, so the frame counts and times the tests expect are exact
// and do not depend on the speed of the machine.
void Advance(int ms) {
    g_halfMs = true;
    g_nowSeconds += ms / 1000.0;
}

// Keeps the log lines for the tests to search. Each access takes the mutex, because some tests use
// the adapter from a second thread.
class CaptureSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(message.text());
    }
    // Finds the text anywhere in a line, so a test can give just the fixed start of a message and
    // leave out the detail behind it.
    bool logged(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Counts lines that equal the text as a whole, unlike logged(), so a longer line that merely
    // contains it is not counted.
    int count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        int found = 0;
        for (const std::string& line : lines) found += line == text ? 1 : 0;
        return found;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// What the probe saw; outlives the probe, which the adapter deletes at the end of the run.
struct ProbeLog {
    std::vector<int> animateTimes;
    std::vector<bool> animateInWarmup;
    std::vector<std::string> screenshots;  // "" for a frame without one
    // Atomic because the cancelling threads wait on it while the run renders; the vectors are for
    // the test's own thread.
    std::atomic<int> frames{0};
    bool deleted = false;
    // Frame times the clock moves by per rendered frame, repeated.
    std::vector<int> frameTimes{16};
    // Every n-th rendered frame asks for a present (1: every frame).
    int presentEvery = 1;
    // Returned by the probe's init(), so a test sets it before initialising the adapter to choose
    // how the initialisation ends.
    QXC::QXC_Status initStatus = QXC::QXC_OK;

    // Resets the records and also the knobs (frame times, present interval, initial status), so a
    // second adapter in the same test starts as if the log were new.
    void clear() {
        animateTimes.clear();
        animateInWarmup.clear();
        screenshots.clear();
        frames = 0;
        deleted = false;
        frameTimes = {16};
        presentEvery = 1;
        initStatus = QXC::QXC_OK;
    }
};

// Runs the real base-class frame code with an empty render(), and adds only the records and the
// clock's movement. The log belongs to the fixture, which is why the destructor can still write to
// it.
class ProbeTest : public ORQ::TestBase {
public:
    ProbeTest(ORQ::GlobalsSetup* setup, ProbeLog& log) : ORQ::TestBase(setup), log_(log) {}
    ~ProbeTest() override { log_.deleted = true; }

    // The time is recorded before the end is decided, so the time that ends a loop is in the list
    // though no frame is rendered for it. A play time of 64 with 16 ms frames records 0, 16, 32,
    // 48 and 64 but renders four frames.
    bool animate(int timeMs) override {
        log_.animateTimes.push_back(timeMs);
        log_.animateInWarmup.push_back(IsWarmup());
        currentTimeMs_ = timeMs;
        return timeMs < descriptor_->playTimeMs;
    }
    bool renderFrame(const char* screenshotName) override {
        log_.screenshots.push_back(screenshotName != nullptr ? screenshotName : "");
        const bool present = ORQ::TestBase::renderFrame(screenshotName);
        // Warm-up frames neither move the clock nor count in frames; their only traces are the
        // recorded animate times and screenshot names.
        if (IsWarmup()) return present;
        // The count starts at 1, hence the - 1 in the index. With times {16, 26} frame 1 takes 16
        // ms, frame 2 takes 26, and frame 3 takes 16 again.
        const int rendered = log_.frames.fetch_add(1) + 1;
        Advance(log_.frameTimes[(rendered - 1) % log_.frameTimes.size()]);
        // With presentEvery at 2 only frames 2, 4, 6 and so on ask for a present; a present the
        // base class refuses is never turned into one.
        return present && rendered % log_.presentEvery == 0;
    }
    // The number of frames serves as the score, so a run that rendered something has a score above
    // 0.
    float getScore() override { return static_cast<float>(frameCount_); }
    const char* getUnit() override { return "frames"; }
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    void freeResources() override {}

protected:
    QXC::QXC_Status init() override { return log_.initStatus; }
    void render() override {}

private:
    ProbeLog& log_;
};

// The adapter as a test library's entry would derive it: the hook creates the probe.
class ProbeAdapter : public Vantrel {
public:
    // With createsTest false the hook returns null, which leads the adapter into its path for a
    // test that could not be created.
    explicit ProbeAdapter(ProbeLog& log, bool createsTest = true) : log_(log), createsTest_(createsTest) {}
    bool init() override { return SetUpTest(); }

protected:
    std::unique_ptr<ORQ::TestBase> CreateTest(ORQ::GlobalsSetup& setup) override {
        if (!createsTest_) return nullptr;
        return std::make_unique<ProbeTest>(&setup, log_);
    }

private:
    ProbeLog& log_;
    bool createsTest_;
};

// A host context that is not usable: another context type, or one that cannot be made current.
class FakeContext : public GraphicsContext {
public:
    // Derives from GraphicsContext alone, so the adapter's cast to the DX class fails whatever
    // type is passed in. The type and the answer of makeCurrent are chosen apart, to reach each
    // check by itself.
    FakeContext(int type, bool current) : type_(type), current_(current) {}
    bool makeCurrent() override { return current_; }
    bool doneCurrent() override { return true; }
    bool swapBuffers() override { return true; }
    int type() override { return type_; }
    int majorVersion() override { return 4; }
    int minorVersion() override { return 5; }
    bool hasFlag(int) override { return false; }

private:
    int type_;
    bool current_;
};

// A platform object whose Sleep moves the hand-stepped clock and is recorded.
class SleepingOS : public QXC::Testing::RecordingOS {
public:
    // Sleeping advances the same clock as rendering: a 16 ms frame followed by a sleep of 4 ms
    // reads as 20 ms, without any real wait.
    void Sleep(int ms) override {
        sleeps.push_back(ms);
        Advance(ms);
    }
    std::vector<int> sleeps;
};

// A platform object with two processor cores at 2.4 and 1.8 GHz, answered in MHz as the Linux
// platform object answers them; CreateGlobals makes it through the factory seam.
class ClockOS : public QXC::Testing::RecordingOS {
public:
    int GetCpuCoreCount() override { return 2; }
    int GetCpuFrequency(int core) override { return core == 0 ? 2400 : core == 1 ? 1800 : 0; }
    // Has the shape SetPlatformFactory takes. The new object is handed over to the caller, and
    // DestroyGlobals releases it in the end.
    static QXC::OS* Make() { return new ClockOS; }
};

class QueuedInput : public tfw::InputSource {
public:
    // Call only while hasEvents() is true, since front() of an empty vector is undefined. Events
    // leave in the order in which they were listed.
    void pollEvent(tfw::InputEvent& event) override {
        event = events.front();
        events.erase(events.begin());
    }
    bool hasEvents() override { return !events.empty(); }
    std::vector<tfw::InputEvent> events;
};

using Settings = std::map<std::string, std::string>;

// Each test gets its own device host, log sink and write folder, and the hand-stepped clock in
// place of the real one. The usual path is config() to makeAdapter() to init(), then run() or
// single steps, then parsedResult().
class VantrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        // Installed before any adapter exists, because the adapter's constructor already starts a
        // clock. The previous source is kept so that TearDown can put it back.
        previousClock_ = hexrt::cpu_timer::setClockSource(&Now);
        sink_ = std::make_shared<CaptureSink>();
        sink_->setMinSeverity(0);
        auto logger = std::make_shared<hexrt::log::Logger>();
        logger->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger);
        // mkdtemp writes the unique name over the six X's in place, so it needs the string's own
        // writable buffer.
        writeFolder_ = ::testing::TempDir() + "dx11_adapterXXXXXX";
        ASSERT_NE(mkdtemp(writeFolder_.data()), nullptr);
    }
    void TearDown() override {
        // Cleared so that a factory set by one test does not make the platform object of the next.
        ORQ::SetPlatformFactory(nullptr);
        // The adapter goes before the globals, because its test was created under them.
        adapter_.reset();
        // A finished run or a failed initialisation has already destroyed the globals and left
        // g_os null; only a test that stopped midway still has them to destroy.
        if (QXC::g_os != nullptr) ORQ::DestroyGlobals();
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        hexrt::log::Logger::setTheGlobal(nullptr);
        hexrt::cpu_timer::setClockSource(previousClock_);
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(writeFolder_, ignored);
    }

    // The description with the required settings and `settings` over them; an empty value
    // removes the key.
    std::string config(const Settings& settings = {}, const std::string& testId = "dx_probe",
                       const std::string& deviceId = "Example Adapter;12345") {
        // The values are raw JSON, so text carries its own quotes while numbers and booleans stand
        // bare. The start time is given as 0 because the adapter's default is -1, and the expected
        // animate times count from 0.
        Settings raw{{"color_bpp", "24"},   {"depth_bpp", "24"},        {"engine", "\"Engine2\""},
                     {"play_time", "1000"}, {"screenmode", "0"},        {"stencil_bpp", "8"},
                     {"texture_type", "\"DXT1\""}, {"test_width", "640"}, {"test_height", "360"},
                     {"start_animation_time", "0"}};
        for (const auto& [key, value] : settings) raw[key] = value;
        std::string text;
        for (const auto& [key, value] : raw) {
            // An override with an empty value has replaced the default above and is left out here,
            // which is how a test takes away a required setting such as "engine".
            if (value.empty()) continue;
            // The opening quote of the key comes with a comma for all but the first pair, so the
            // list never ends in a stray comma.
            text += (text.empty() ? "\"" : ",\"") + key + "\":" + value;
        }
        return R"({"version":1,"test_id":")" + testId + R"(","factory_method":"dx_probe","env":{"width":640,)"
               R"("height":360,"read_path":")" DX11_DATA R"(/","write_path":")" + writeFolder_ +
               R"(/","graphics":{"deviceid":")" + deviceId + R"("}},"raw_config":{)" + text + "}}";
    }
    // Builds the adapter without initialising it, so tests can look at failing set-ups or cancel
    // early. The half millisecond is switched off first, so that the new adapter's clocks start on
    // whole milliseconds again.
    ProbeAdapter& makeAdapter(const std::string& text, GraphicsContext* context = nullptr, bool createsTest = true) {
        g_halfMs = false;
        adapter_ = std::make_unique<ProbeAdapter>(log_, createsTest);
        adapter_->setName("dx_probe");
        // Null stands for the host's real context. An adapter without any context therefore cannot
        // be made through this helper.
        adapter_->setContext(context != nullptr ? context : &host_.context());
        adapter_->setConfig(text);
        return *adapter_;
    }
    ProbeAdapter& initAdapter(const Settings& settings = {}, const std::string& testId = "dx_probe") {
        ProbeAdapter& adapter = makeAdapter(config(settings, testId));
        // An EXPECT and not an ASSERT, since the fatal form needs a function that returns void.
        EXPECT_TRUE(adapter.init());
        return adapter;
    }
    tfw::ResultGroup parsedResult() {
        tfw::ResultGroup group;
        std::string error;
        // Goes through the real JSON parser, so each test that reads a result also checks that the
        // text is well formed. The text is printed when parsing fails.
        EXPECT_TRUE(group.fromJSONString(adapter_->result(), &error)) << error << "\n" << adapter_->result();
        return group;
    }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 640, 360};
    hexrt::ClockSource previousClock_ = nullptr;
    std::shared_ptr<CaptureSink> sink_;
    std::string writeFolder_;
    // Declared before adapter_, so it is destroyed after it: the probe's destructor still writes
    // to this log.
    ProbeLog log_;
    std::unique_ptr<ProbeAdapter> adapter_;
};

TEST_F(VantrelTest, InitOverTheHostContextReadsTheDescriptionAndPreparesTheLoop) {
    // The range in "3,7-8" is spread out to the frames 3, 7 and 8. The limit of 60 fps gives a
    // budget of 1000 / 60, cut to 16 ms.
    ProbeAdapter& adapter = initAdapter({{"fps_limit", "60"}, {"fsaa", "2"}, {"screenshot_frames", "\"3,7-8\""}});
    ASSERT_NE(adapter.GetTest(), nullptr);
    ASSERT_NE(adapter.GetSetup(), nullptr);
    // Compares addresses: the setup has to borrow the adapter's descriptor, not hold a copy of it.
    EXPECT_EQ(adapter.GetSetup()->GetDescriptor(), &adapter.GetDescriptor());
    EXPECT_EQ(adapter.GetSetup()->GetTestId(), "dx_probe");
    EXPECT_EQ(adapter.GetSetup()->GetGraphicsContext(), &host_.context());
    EXPECT_EQ(adapter.GetVendor(), "Example Adapter");
    EXPECT_TRUE(sink_->logged("OpenGL Vendor:           Example Adapter"));
    EXPECT_TRUE(sink_->logged("OpenGL Graphics Version: Direct3D 11"));
    EXPECT_NE(QXC::g_os, nullptr);
    EXPECT_FLOAT_EQ(adapter.progress(), 1.0f);
    EXPECT_FALSE(adapter.HasResult());

    const ORQ::TestDescriptor& d = adapter.GetDescriptor();
    EXPECT_EQ(d.testName, "dx_probe");
    EXPECT_EQ(d.engine, "Engine2");
    EXPECT_EQ(d.playTimeMs, 1000);
    EXPECT_EQ(d.fsaa, 2);
    EXPECT_EQ(d.windowWidth, 640);
    EXPECT_EQ(d.windowHeight, 360);
    EXPECT_EQ(d.screenshotFrames, (std::vector<std::int32_t>{3, 7, 8}));
    EXPECT_EQ(adapter.GetFrameBudget(), 16);
    EXPECT_TRUE(adapter.IsLimiterOn());
    EXPECT_EQ(adapter.GetQueryInterval(), 1000);
    EXPECT_EQ(adapter.GetFpsLog(), nullptr);
    EXPECT_FALSE(adapter.IsBatteryTest());
}

TEST_F(VantrelTest, TheVendorIsTheDeviceIdUpToItsLastSemicolon) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Example Adapter;12345", "Example Adapter"}, {"A;B;C", "A;B"}, {"Plain Adapter", "Plain Adapter"}, {"", ""}};
    for (const auto& [deviceId, vendor] : cases) {
        ASSERT_TRUE(makeAdapter(config({}, "dx_probe", deviceId)).init());
        EXPECT_EQ(adapter_->GetVendor(), vendor);
        adapter_.reset();
        // No run took place, so nothing else destroys the globals before the next round creates
        // them.
        ORQ::DestroyGlobals();
    }
}

TEST_F(VantrelTest, ContextsThatAreNotUsable) {
    FakeContext openGl(GraphicsContext::CONTEXT_GL, true);
    EXPECT_FALSE(makeAdapter(config(), &openGl).init());
    EXPECT_TRUE(sink_->logged(
        "Application's context mismatched! Test built with HAVE_DX. Supported context is 1"));
    // The context type is checked before CreateGlobals, so no platform object was ever made.
    EXPECT_EQ(QXC::g_os, nullptr);
    EXPECT_EQ(log_.animateTimes.size(), 0u);

    // The type is right here, yet set-up ends with an exception instead of false, because
    // makeCurrent() is checked before the type is looked at.
    FakeContext notCurrent(GraphicsContext::CONTEXT_DX11, false);
    try {
        makeAdapter(config(), &notCurrent).init();
        FAIL() << "no requirement exception";
    } catch (const hexrt::RequireException& error) {
        EXPECT_EQ(error.expression(), "ctx_->makeCurrent()");
        EXPECT_EQ(error.function(), "Vantrel::InitializeTestEnvironment");
    }

    // Built by hand, because makeAdapter would put the host's context in place of the null one
    // this case needs.
    adapter_ = std::make_unique<ProbeAdapter>(log_);
    adapter_->setConfig(config());
    try {
        adapter_->init();
        FAIL() << "no requirement exception";
    } catch (const hexrt::RequireException& error) {
        EXPECT_EQ(error.expression(), "ctx_ != NULL");
    }
}

TEST_F(VantrelTest, ConfigurationThatIsNotADescriptionFailsTheInit) {
    EXPECT_FALSE(makeAdapter("{\"version\":1").init());
    EXPECT_TRUE(sink_->logged("failed to parse config: "));
    EXPECT_EQ(QXC::g_os, nullptr);
}

TEST_F(VantrelTest, AMissingRequiredSettingIsLoggedAndTheRestKeepTheirDefaults) {
    // The plain base class is enough, since ParseConfig needs neither a context nor a test.
    Vantrel adapter;
    ORQ::TestDescriptor descriptor;
    ASSERT_TRUE(adapter.ParseConfig(config({{"engine", ""},
                                           {"fps_log_window", "500"},
                                           {"brightness", "0.5"},
                                           {"endless", "true"},
                                           {"fps_limit", "30"},
                                           {"frame_step_time", "40"},
                                           {"loop_count", "3"},
                                           {"query_interval_ms", "250.9"}}),
                                    descriptor));
    EXPECT_TRUE(sink_->logged("failed to parse descriptor: 'engine' not set or invalid type"));
    EXPECT_EQ(adapter.GetFpsLogWindow(), 500);
    EXPECT_FLOAT_EQ(descriptor.brightness, 0.5f);
    EXPECT_EQ(descriptor.colorBpp, 24);
    EXPECT_EQ(descriptor.depthBpp, 24);
    EXPECT_TRUE(descriptor.endless);
    // Reading stopped at "engine". The settings read before it were applied, while fps_limit 30,
    // frame_step_time 40 and loop_count 3 were never reached; play_time stays at -1 although the
    // description gives 1000.
    EXPECT_FLOAT_EQ(descriptor.fpsLimit, -1.0f);
    EXPECT_EQ(descriptor.frameStepTimeMs, -1);
    EXPECT_EQ(descriptor.loopCount, 0);
    EXPECT_EQ(descriptor.playTimeMs, -1);
    // Applied in spite of the missing setting, because it is read after ReadConfig has returned;
    // 250.9 is cut to 250.
    EXPECT_EQ(adapter.GetQueryInterval(), 250);

    // A setting of another JSON type than its getter reads keeps the default, without a log line.
    ORQ::TestDescriptor mistyped;
    ASSERT_TRUE(adapter.ParseConfig(config({{"fps_limit", "\"fast\""}, {"warmup_frames", "-4"}}), mistyped));
    EXPECT_FLOAT_EQ(mistyped.fpsLimit, -1.0f);
    // The negative count of -4 ends up as 0, so no warm-up would run.
    EXPECT_EQ(mistyped.warmupFrames, 0);
    // Shows that the mistyped fps_limit did not end the reading: test_width comes after it and was
    // still applied.
    EXPECT_EQ(mistyped.testWidth, 640);
}

TEST_F(VantrelTest, FrameBudgetsFsaaAndTheBatteryFlag) {
    struct Case {
        Settings settings;
        std::string testId;
        std::int32_t budget;
        bool limiter;
        std::int32_t fsaa;
        bool battery;
    };
    // A limit of 1000 fps leaves a budget of 1 ms, which is not above 1 and so keeps the limiter
    // off; a limit of 0 or none at all gives -1. "Engine3" loses its fsaa of 4, "Engine2" keeps
    // it.
    const std::vector<Case> cases{
        {{{"fps_limit", "60"}}, "dx_probe", 16, true, 0, false},
        {{{"fps_limit", "1000"}}, "dx_probe", 1, false, 0, false},
        {{{"fps_limit", "0"}}, "dx_probe", -1, false, 0, false},
        {{}, "dx_probe", -1, false, 0, false},
        {{{"engine", "\"Engine3\""}, {"fsaa", "4"}}, "dx_probe", -1, false, 0, false},
        {{{"engine", "\"Engine2\""}, {"fsaa", "4"}}, "dx_probe_battery", -1, false, 4, true},
    };
    for (const Case& c : cases) {
        ProbeAdapter& adapter = initAdapter(c.settings, c.testId);
        EXPECT_EQ(adapter.GetFrameBudget(), c.budget) << c.testId;
        EXPECT_EQ(adapter.IsLimiterOn(), c.limiter);
        EXPECT_EQ(adapter.GetDescriptor().fsaa, c.fsaa);
        EXPECT_EQ(adapter.IsBatteryTest(), c.battery);
        adapter_.reset();
        ORQ::DestroyGlobals();
    }
}

TEST_F(VantrelTest, WarmUpRendersAtTheStartTimeAndTheRunStartsThere) {
    // The play time is compared with the animation time and does not count from the start, so it
    // has to lie beyond 5000 for the run to render anything.
    initAdapter({{"warmup_frames", "3"}, {"start_animation_time", "5000"}, {"play_time", "5100"}});
    ASSERT_EQ(log_.animateTimes, (std::vector<int>{5000, 5000, 5000}));
    EXPECT_EQ(log_.animateInWarmup, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(sink_->logged("Warming up. Frame time: 5000 Frame count: 3"));
    EXPECT_EQ(adapter_->GetTest()->GetFrameCount(), 0u);
    EXPECT_FALSE(adapter_->GetTest()->IsWarmup());
    EXPECT_EQ(adapter_->GetAnimationTime(), 5000);

    adapter_->run();
    ASSERT_GT(log_.animateTimes.size(), 3u);
    // Entries 0 to 2 belong to the warm-up; entry 3 is the run's first frame and begins at the
    // same 5000, so the warm-up used up no animation time.
    EXPECT_EQ(log_.animateTimes[3], 5000);
    EXPECT_FALSE(log_.animateInWarmup[3]);
}

TEST_F(VantrelTest, ARunToPlayTimeBuildsTheResultAndReleasesTheTest) {
    initAdapter({{"play_time", "2100"}, {"query_interval_ms", "500"}});
    adapter_->run();

    // 16 ms frames from 0 to 2096: 132 frames.
    EXPECT_EQ(log_.frames.load(), 132);
    // 132 frames of 16 ms make 2112, the first time at or past 2100. It is animated, ends the run
    // and is not rendered.
    EXPECT_EQ(log_.animateTimes.back(), 2112);
    EXPECT_TRUE(log_.deleted);
    EXPECT_EQ(adapter_->GetTest(), nullptr);
    EXPECT_EQ(QXC::g_os, nullptr);
    EXPECT_EQ(adapter_->GetElapsed(), 132 * 16);
    EXPECT_FLOAT_EQ(adapter_->progress(), 1.0f);
    // A step after the end must return false and leave alone the test, which the run has already
    // released.
    EXPECT_FALSE(adapter_->step());

    const tfw::ResultGroup group = parsedResult();
    ASSERT_EQ(group.results.size(), 1u);
    const tfw::Result& r = group.results[0];
    EXPECT_EQ(r.benchmark_version, "3.0.0");
    EXPECT_EQ(r.test_id, "dx_probe");
    EXPECT_EQ(r.status, tfw::Result::OK);
    EXPECT_EQ(r.error_string, "");
    EXPECT_GT(r.score, 0.0);
    EXPECT_EQ(r.unit, "frames");
    EXPECT_EQ(r.elapsed_time, 132 * 16);
    EXPECT_EQ(r.gfx_result.frame_count, 132);
    // 132 frames in 2112 ms are 62.5 frames per second.
    EXPECT_NEAR(r.gfx_result.fps, 132.0 / (132 * 16) * 1000.0, 1e-9);
    EXPECT_EQ(r.gfx_result.vendor, "Example Adapter");
    EXPECT_EQ(r.gfx_result.renderer, "Direct3D");
    EXPECT_EQ(r.gfx_result.graphics_version, "Direct3D 11");
    EXPECT_EQ(r.desc.test_id, "dx_probe");
    // Two windows of more than a second of 16 ms frames: both vsync seconds of 2112 ms.
    EXPECT_EQ(adapter_->GetVsyncSeconds(), 2);
    EXPECT_EQ(group.flags, (std::vector<std::string>{"VSYNC_MAXED"}));
    // Queries past 512, 1024, 1536 and 2048 ms; the first is dropped.
    ASSERT_FALSE(group.charts.empty());
    EXPECT_EQ(group.charts[0].chart_id, "Frametimes");
    // The domain is in seconds. With 500 ms asked for, 31 frames reach only 496 ms and the 32nd
    // reaches 512, so the queries lie 512 ms apart.
    EXPECT_EQ(group.charts[0].domain.values, (std::vector<double>{1.024, 1.536, 2.048}));
    ASSERT_EQ(group.charts[0].values.size(), 3u);
    EXPECT_EQ(group.charts[0].values[0].values, (std::vector<double>{16, 16, 16}));
}

// The processor clocks go into the samples and the "Performance" chart (titled in MHz) as the
// platform object answers them: 2400 for a 2.4 GHz core, not 2.
TEST_F(VantrelTest, ProcessorClocksAreSampledInMegahertz) {
    // Has to come before the initialisation, since CreateGlobals makes the platform object there.
    // TearDown takes the factory out again.
    ORQ::SetPlatformFactory(&ClockOS::Make);
    initAdapter({{"play_time", "2100"}, {"query_interval_ms", "500"}});
    EXPECT_EQ(adapter_->GetSamples().clockCoreCount, 2);
    adapter_->run();

    // Queries past 512, 1024, 1536 and 2048 ms, each with both cores in order.
    EXPECT_EQ(std::vector<std::int32_t>(adapter_->GetSamples().cpuClocks.begin(), adapter_->GetSamples().cpuClocks.end()),
              (std::vector<std::int32_t>{2400, 1800, 2400, 1800, 2400, 1800, 2400, 1800}));
    const tfw::ResultGroup group = parsedResult();
    const tfw::Chart* performance = nullptr;
    // Looked up by id, so the check does not depend on which other charts the result has or on
    // their order.
    for (const tfw::Chart& chart : group.charts) {
        if (chart.chart_id == "Performance") performance = &chart;
    }
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->sample_axis, "Clock speed (MHz)");
    ASSERT_EQ(performance->values.size(), 2u);
    EXPECT_EQ(performance->values[0].name, "CPU1");
    EXPECT_EQ(performance->values[0].values, (std::vector<double>(4, 2400.0)));
    EXPECT_EQ(performance->values[1].values, (std::vector<double>(4, 1800.0)));
}

TEST_F(VantrelTest, VsyncSecondsCountWindowsWithMoreThanHalfTheFramesAt16Or17Ms) {
    struct Case {
        std::vector<int> frameTimes;
        std::int32_t vsyncSeconds;
    };
    // 16 and 26 ms alternating close each window after an even count: exactly half, no second.
    const std::vector<Case> cases{{{16}, 2}, {{17}, 2}, {{15}, 0}, {{18}, 0}, {{16, 26}, 0}, {{16, 16, 18}, 2}};
    // For 16 and 26 ms, 48 frames make the first window of more than a second, at 1008 ms, and
    // just 24 of them took 16 ms. For 16, 16 and 18 ms two frames out of three match, which is
    // more than half.
    for (const Case& c : cases) {
        log_.frameTimes = c.frameTimes;
        // Starts the list of frame times from its first entry again; the previous round's count
        // would begin somewhere within it.
        log_.frames = 0;
        initAdapter({{"play_time", "2100"}});
        adapter_->run();
        EXPECT_EQ(adapter_->GetVsyncSeconds(), c.vsyncSeconds) << c.frameTimes[0] << " x" << c.frameTimes.size();
    }
}

TEST_F(VantrelTest, CancelFromAnotherThreadEndsAnEndlessRunAtTheNextFrame) {
    // The play time of 100 would end a normal run after 7 frames, so reaching 50 also shows that
    // "endless" carries on past it.
    initAdapter({{"endless", "true"}, {"play_time", "100"}});
    std::thread canceller([this] {
        while (log_.frames.load() < 50) std::this_thread::yield();
        adapter_->cancel();
    });
    adapter_->run();
    canceller.join();

    EXPECT_TRUE(adapter_->isCancelled());
    // Not an exact number, as the run may render more frames before the cancel from the other
    // thread arrives.
    EXPECT_GE(log_.frames.load(), 50);
    EXPECT_FALSE(sink_->logged("Restarting test"));
    const tfw::ResultGroup group = parsedResult();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::CANCELLED);
    EXPECT_DOUBLE_EQ(group.results[0].score, -1.0);
}

TEST_F(VantrelTest, NeverCancelIgnoresCancel) {
    initAdapter({{"never_cancel", "true"}, {"play_time", "160"}});
    // Called after the initialisation, because only then has the setting been read and the cancel
    // can be refused.
    adapter_->cancel();
    EXPECT_FALSE(adapter_->isCancelled());
    adapter_->run();
    EXPECT_EQ(log_.frames.load(), 10);
    EXPECT_EQ(parsedResult().results.at(0).status, tfw::Result::OK);
}

TEST_F(VantrelTest, LoopCountRestartsAndAppendsTheFrameRateLogPerLoop) {
    initAdapter({{"loop_count", "3"},
                 {"play_time", "160"},
                 {"start_animation_time", "0"},
                 {"report_file", "\"fps.csv\""},
                 {"report_interval", "50"}});
    ASSERT_NE(adapter_->GetFpsLog(), nullptr);
    adapter_->run();

    EXPECT_EQ(sink_->count("Restarting test: 2/3"), 1);
    EXPECT_EQ(sink_->count("Restarting test: 3/3"), 1);
    EXPECT_EQ(adapter_->GetLoopCounter(), 3);
    // Each loop renders 0, 16, ..., 144 and ends when 160 is animated; a restarted loop renders
    // its first frame without animating it.
    EXPECT_EQ(log_.frames.load(), 30);
    int loopEnds = 0;
    for (int time : log_.animateTimes) loopEnds += time == 160 ? 1 : 0;
    EXPECT_EQ(loopEnds, 3);
    // The first loop animates 0 to 160, which is 11 times; the second and third animate 16 to 160,
    // 10 times each. Together that is 31, against 10 rendered frames per loop.
    EXPECT_EQ(log_.animateTimes.size(), 31u);
    EXPECT_EQ(parsedResult().results.at(0).gfx_result.frame_count, 30);

    // The setting gives a bare file name, and the file is expected in the description's write
    // folder.
    std::ifstream csv(writeFolder_ + "/fps.csv");
    ASSERT_TRUE(csv.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Loop"), std::string::npos);
    EXPECT_NE(lines[1].find(",1,"), std::string::npos);
    EXPECT_NE(lines.back().find(",3,"), std::string::npos);
}

TEST_F(VantrelTest, ABatteryTestNeverRestarts) {
    initAdapter({{"loop_count", "3"}, {"play_time", "160"}}, "dx_probe_battery");
    adapter_->run();
    // The id contains "battery", which marks the test as a battery test, so the loop_count of 3 is
    // not followed and the one loop is counted.
    EXPECT_EQ(adapter_->GetLoopCounter(), 1);
    EXPECT_EQ(log_.frames.load(), 10);
    EXPECT_FALSE(sink_->logged("Restarting test"));
}

TEST_F(VantrelTest, ScreenshotsOnTheListedTimesAndFrames) {
    // Measured frame times: a listed time is never stepped over.
    log_.frameTimes = {20};
    initAdapter({{"start_animation_time", "4990"}, {"play_time", "5030"}, {"screenshot_frames", "\"5000\""}});
    adapter_->run();
    // From 4990 a frame of 20 ms would lead to 5010 and miss the listed 5000, so that step is
    // shortened to land on it. After that the full steps go on to 5020 and to 5040, which ends the
    // run.
    EXPECT_EQ(log_.animateTimes, (std::vector<int>{4990, 5000, 5020, 5040}));
    EXPECT_EQ(log_.screenshots, (std::vector<std::string>{"", "scr_dx_probe_005000ms", ""}));
    EXPECT_TRUE(std::filesystem::exists(writeFolder_ + "/scr_dx_probe_005000ms.tga"));

    // A fixed frame step: the list holds frame numbers.
    log_.clear();
    initAdapter({{"frame_step_time", "40"}, {"play_time", "200"}, {"screenshot_frames", "\"2,4\""}});
    adapter_->run();
    EXPECT_EQ(log_.animateTimes, (std::vector<int>{0, 40, 80, 120, 160, 200}));
    // Frames are numbered from 0 and each step is 40 ms whatever the clock says, so frame 2 is at
    // 80 ms and frame 4 at 160 ms. The names carry the time, not the frame number.
    EXPECT_EQ(log_.screenshots,
              (std::vector<std::string>{"", "", "scr_dx_probe_000080ms", "", "scr_dx_probe_000160ms"}));
}

TEST_F(VantrelTest, MaxRenderedFramesEndsTheLoopBeforeTheNextAnimate) {
    initAdapter({{"max_rendered_frames", "100"}, {"play_time", "100000"}});
    adapter_->run();
    EXPECT_EQ(log_.frames.load(), 100);
    // As many animate calls as frames: the limit is checked before the time moves on. A run that
    // ends by play time has one animate call more.
    EXPECT_EQ(log_.animateTimes.size(), 100u);
}

TEST_F(VantrelTest, AFrameWithoutPresentIsFollowedByTheNextWithinTheStep) {
    log_.presentEvery = 2;
    initAdapter({{"play_time", "64"}});
    // Frame 1 asks for no present, so the same step goes on to frame 2. The play time of 64 allows
    // 4 frames, which two steps use up, and the third finds the end.
    EXPECT_TRUE(adapter_->step());
    EXPECT_EQ(log_.frames.load(), 2);
    EXPECT_TRUE(adapter_->step());
    EXPECT_EQ(log_.frames.load(), 4);
    EXPECT_FALSE(adapter_->step());
    EXPECT_TRUE(adapter_->HasResult());
}

TEST_F(VantrelTest, OffScreenTheFirstStepPresentsOnlyTheRunningScreen) {
    initAdapter({{"screenmode", "1"}, {"play_time", "64"}});
    UINT before = 0;
    host_.context().swapChain()->GetLastPresentCount(&before);
    EXPECT_TRUE(adapter_->step());
    UINT after = 0;
    host_.context().swapChain()->GetLastPresentCount(&after);
    // Exactly one present, and no animate call: the first step only puts up the screen that stays
    // visible during the run.
    EXPECT_EQ(after, before + 1);
    EXPECT_TRUE(log_.animateTimes.empty());
    // No off-screen frame is presented before the end: the next step renders the whole run.
    EXPECT_FALSE(adapter_->step());
    EXPECT_EQ(log_.frames.load(), 4);
}

TEST_F(VantrelTest, FailedInitialisationsLeaveErrorResults) {
    log_.initStatus = QXC::QXC_FILE_NOT_FOUND;
    // The test exists but its initialisation fails, so the adapter can still build a result from
    // it before it destroys the globals.
    EXPECT_FALSE(makeAdapter(config()).init());
    EXPECT_TRUE(sink_->logged("Failed to init ORQ test: FILE_NOT_FOUND"));
    EXPECT_EQ(QXC::g_os, nullptr);
    tfw::ResultGroup group = parsedResult();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::FAILED);
    EXPECT_EQ(group.results[0].error_string, "FILE_NOT_FOUND");
    EXPECT_DOUBLE_EQ(group.results[0].score, -1.0);

    log_.clear();
    EXPECT_FALSE(makeAdapter(config(), nullptr, false).init());
    EXPECT_TRUE(sink_->logged("Failed to create ORQ test"));
    EXPECT_EQ(QXC::g_os, nullptr);
    // Without a test there is nothing to ask for records, so unlike the failure above this one
    // leaves no result.
    EXPECT_FALSE(adapter_->HasResult());
    EXPECT_FALSE(adapter_->step());

    // Works on an adapter that has no test. The id in the result comes from the name given by
    // setName.
    adapter_->ErrorResult("NETWORK_ERROR", tfw::Result::FAILED);
    group = parsedResult();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].test_id, "dx_probe");
    EXPECT_EQ(group.results[0].status, tfw::Result::FAILED);
    EXPECT_EQ(group.results[0].error_string, "NETWORK_ERROR");
    EXPECT_TRUE(group.flags.empty());
    EXPECT_TRUE(group.charts.empty());
}

TEST_F(VantrelTest, FpsLimitSleepsForTheMissingMillisecondsAndFpsLinesAreLogged) {
    initAdapter({{"fps_limit", "50"}, {"fps_log_window", "1000"}, {"play_time", "2000"}});
    // The platform object made at the initialisation is released before the global is replaced.
    // From then on the new one belongs to the globals, which release it when the run ends.
    QXC::OS::Release(&QXC::g_os);
    auto* os = new SleepingOS;
    QXC::g_os = os;
    std::vector<int> sleeps;
    std::vector<std::string> lines;
    log_.frameTimes = {16};
    // The run ends with DestroyGlobals, which releases the platform object: read it before.
    for (bool goesOn = adapter_->step(); goesOn; goesOn = adapter_->step()) {
        // The copies are taken after each step that goes on, so they hold the state just before
        // the final step, which releases the object that os points to.
        if (QXC::g_os != nullptr) {
            sleeps = os->sleeps;
            lines = os->Lines();
        }
    }
    // 16 ms frames under a 20 ms budget: 4 ms of sleep each, the animation advancing by 20.
    ASSERT_EQ(sleeps.size(), 100u);
    EXPECT_EQ(sleeps.front(), 4);
    EXPECT_EQ(log_.animateTimes[1], 20);
    EXPECT_EQ(log_.frames.load(), 100);
    // 50 frames of 20 ms per accumulated second.
    ASSERT_FALSE(lines.empty());
    // 50 frames of 20 ms fill the window of 1000 ms exactly.
    EXPECT_EQ(lines.front(), "FPS: 50.00");
}

TEST_F(VantrelTest, InputEventsReachTheTestAndTheCancelEventCancels) {
    initAdapter({{"play_time", "1000"}});
    QueuedInput input;
    input.events = {{tfw::InputEvent::MOUSE_MOVED, 12, 34},
                    {tfw::InputEvent::MOUSE_BUTTON, 1, 1},
                    {tfw::InputEvent::KEY, 65, 1},
                    {Vantrel::kEventCancel, 0, 0}};
    adapter_->setInputSource(&input);
    // Borrowed from the adapter and valid only until the run ends, so the input state is checked
    // before the last step.
    ORQ::TestBase* test = adapter_->GetTest();
    ASSERT_TRUE(adapter_->step());
    EXPECT_TRUE(input.events.empty());
    EXPECT_EQ(test->GetInputState().pointerX, 12);
    EXPECT_EQ(test->GetInputState().pointerY, 34);
    EXPECT_EQ(test->GetInputState().buttons[1], 1);
    // The pointer and button events show up in the input state, while the key event is expected to
    // leave this entry at 0.
    EXPECT_EQ(test->GetInputState().keys[65], 0);
    EXPECT_TRUE(adapter_->isCancelled());
    ASSERT_NE(QXC::g_os, nullptr);
    // The event takes the same way as a call of cancel(): it sets the flag and also interrupts the
    // platform object.
    EXPECT_EQ(QXC::g_os->GetInterruptStatus(), QXC::QXC_INTERRUPTED);

    // The cancelled run ends at the next frame.
    EXPECT_FALSE(adapter_->step());
    // The step that took in the cancel event still rendered its frame; the next one ended the run
    // without another.
    EXPECT_EQ(log_.frames.load(), 1);
    EXPECT_EQ(parsedResult().results.at(0).status, tfw::Result::CANCELLED);
}

TEST_F(VantrelTest, ProgressFollowsTheActiveTimeOverThePlayTime) {
    initAdapter({{"play_time", "1600"}});
    // The active clock starts after the first frame: 16 ms of it per later frame.
    EXPECT_TRUE(adapter_->step());
    EXPECT_FLOAT_EQ(adapter_->progress(), 0.0f);
    adapter_->setActive(false);
    // Frames go on while the adapter is inactive and the clock moves 16 ms with each, but the
    // progress has to stay where it was.
    for (int step = 0; step < 9; ++step) EXPECT_TRUE(adapter_->step());
    EXPECT_FLOAT_EQ(adapter_->progress(), 0.0f);
    adapter_->setActive(true);
    EXPECT_TRUE(adapter_->step());
    // Only the frame before the clock stopped counts of the inactive ones.
    EXPECT_NEAR(adapter_->progress(), 0.01f, 1e-5f);
    // One more active frame of 16 ms out of 1600 adds a hundredth.
    EXPECT_TRUE(adapter_->step());
    EXPECT_NEAR(adapter_->progress(), 0.02f, 1e-5f);
}

} // namespace

// A cancel from another thread while the test thread creates and releases the platform object:
// the cancel must never reach a released object (the sanitizer build reports it as a use after
// free).
TEST_F(VantrelTest, CancelRacingThePlatformObjectsReleaseNeverReachesAFreedObject) {
    // Never initialised: just its cancel() is needed here, while this thread creates and destroys
    // the globals directly.
    Vantrel adapter;
    std::atomic<bool> stop{false};
    std::atomic<int> cancels{0};
    std::thread canceller([&] {
        // Loops without a pause, so that many cancels fall into the short time in which the
        // platform object is being released.
        while (!stop.load()) {
            adapter.cancel();
            cancels.fetch_add(1);
        }
    });
    for (int round = 0; round < 20000; ++round) {
        ORQ::CreateGlobals(DX11_DATA "/", writeFolder_.c_str());
        ORQ::DestroyGlobals();
    }
    // Set before the join, which would otherwise wait for ever on a loop that never ends.
    stop = true;
    canceller.join();
    // Guards against an empty success in which the second thread never got to cancel anything.
    EXPECT_GT(cancels.load(), 0);
    EXPECT_EQ(QXC::g_os, nullptr);
    // A cancel with no platform object only sets the flag.
    adapter.cancel();
    EXPECT_TRUE(adapter.isCancelled());
}

// Whole runs whose end races a canceller: each ends cancelled or complete, never with a crash.
TEST_F(VantrelTest, CancelsRacingTheEndOfRunsLeaveACancelledOrCompleteResult) {
    int cancelled = 0;
    for (int round = 0; round < 40; ++round) {
        log_.clear();
        initAdapter({{"play_time", "160"}});
        std::atomic<bool> stop{false};
        // Stays valid for the other thread, because the adapter is replaced only in the next
        // round, after the join.
        Vantrel* adapter = adapter_.get();
        // From the middle of the run on, cancels keep coming until after its end.
        std::thread canceller([&] {
            while (!stop.load() && log_.frames.load() < 5) std::this_thread::yield();
            while (!stop.load()) adapter->cancel();
        });
        adapter_->run();
        stop = true;
        canceller.join();
        EXPECT_EQ(QXC::g_os, nullptr);
        const tfw::Result::Status status = parsedResult().results.at(0).status;
        // Which of the two it is depends on timing: a run has 10 frames and the cancels begin at
        // the fifth. The number of cancelled runs is therefore recorded but not checked.
        EXPECT_TRUE(status == tfw::Result::CANCELLED || status == tfw::Result::OK) << status;
        cancelled += status == tfw::Result::CANCELLED ? 1 : 0;
    }
    RecordProperty("cancelled_runs", cancelled);
}

// A cancel that arrives while the test is loading interrupts the platform object the loaders
// poll; cancels before the environment exists and after the run has ended change nothing else.
TEST_F(VantrelTest, CancelBeforeDuringAndAfterTheRun) {
    ProbeAdapter& early = makeAdapter(config({{"play_time", "160"}}));
    early.cancel();
    EXPECT_TRUE(early.isCancelled());
    ASSERT_TRUE(early.init());
    // The platform object made at init did not exist when the cancel came.
    ASSERT_NE(QXC::g_os, nullptr);
    // The interrupt belongs to the platform object that exists at the time of the cancel and is
    // not carried over to a later one. The adapter's own flag is what remains.
    EXPECT_EQ(QXC::g_os->GetInterruptStatus(), QXC::QXC_OK);
    early.run();
    // The early cancel still holds after the initialisation, so the run ends before its first
    // frame and yet builds a result.
    EXPECT_EQ(log_.frames.load(), 0);
    EXPECT_EQ(parsedResult().results.at(0).status, tfw::Result::CANCELLED);
    // The run has already destroyed the globals, so this cancel finds no platform object and must
    // not bring one back.
    adapter_->cancel();
    EXPECT_EQ(QXC::g_os, nullptr);

    log_.clear();
    initAdapter({{"play_time", "160"}});
    adapter_->cancel();
    ASSERT_NE(QXC::g_os, nullptr);
    EXPECT_EQ(QXC::g_os->GetInterruptStatus(), QXC::QXC_INTERRUPTED);
}
