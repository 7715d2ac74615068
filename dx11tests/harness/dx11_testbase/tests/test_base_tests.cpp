// The test base on the reference device with the library's compiled shaders, through a small
// test that clears its target and reports a chosen score and unit: set-up in each screen mode,
// the present decision, screenshots, the end-of-run present and GPU wait, and the records.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qxc/file.h>
#include <qxc/io_exception.h>
#include <qxc/testing/recording_os.h>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/fbo.h"
#include "dx11tests/offscreen_manager.h"
#include "dx11tests/shader.h"
#include "dx11tests/test_base.h"
#include "dx11tests/testing/reference_host.h"

namespace {

// A platform object whose clock the test sets.
class ClockOS : public QXC::Testing::RecordingOS {
public:
    // Time moves only when a test changes nowMs, so the present interval can be checked to the
    // millisecond without sleeping.
    double GetTimeMs() override { return nowMs; }
    double nowMs = 1000.0;
};

// Records what the base class calls. beginFrame() adds "b" and render() adds "r" to `calls`, so
// the order within a frame can be read from the string, and initCalls tells whether set-up got as
// far as init().
class ProbeTest : public ORQ::TestBase {
public:
    // The ways init() can end: returning initStatus, throwing the library's file exception, or
    // throwing an exception of another kind.
    enum class InitMode { Status, ThrowFileError, ThrowOther };

    explicit ProbeTest(ORQ::GlobalsSetup* setup) : ORQ::TestBase(setup) {}

    // Stores the animation time in the base class field. The hybrid test calls this before each
    // frame, because there the present decision follows animation time and not the platform clock.
    bool animate(int timeMs) override {
        currentTimeMs_ = timeMs;
        return true;
    }
    float getScore() override { return score; }
    const char* getUnit() override { return unit.c_str(); }
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    void freeResources() override {}
    void beginFrame() override { calls += "b"; }

    // This setter, eventQuery() and setFrameCount() reach state held by the base class, so a test
    // can set up counters without rendering frames.
    void setCurrentTime(int ms) { currentTimeMs_ = ms; }
    ID3D11Query* eventQuery() const { return eventQuery_; }
    void setFrameCount(std::uint32_t frames) { frameCount_ = frames; }

    InitMode initMode = InitMode::Status;
    QXC::QXC_Status initStatus = QXC::QXC_OK;
    int initCalls = 0;
    std::string calls;
    float score = 0.0f;
    std::string unit = "frames";

protected:
    QXC::QXC_Status init() override {
        ++initCalls;
        if (initMode == InitMode::ThrowFileError) throw QXC::FileNotExistsException("scene.dat");
        if (initMode == InitMode::ThrowOther) throw std::runtime_error("broken");
        return initStatus;
    }
    // Clears to red with the top row green.
    void render() override {
        calls += "r";
        // The current FBO may be null, which stands for the back buffer; the view chosen below
        // follows the same rule, so both drawing steps hit the same surface.
        ORQ::FBO::clear(ORQ::FBO::GetCurrent(), 1.0f, 0.0f, 0.0f, 1.0f);
        ORQ::FBO* target = ORQ::FBO::GetCurrent();
        ID3D11RenderTargetView* view =
            target != nullptr ? target->GetColorView() : ORQ::GetGraphicsContext()->renderTargetView();
        ID3D11Resource* resource = nullptr;
        // GetResource adds a reference to the texture, which the Release at the end of this method
        // gives back. Without it the texture would outlive its owner.
        view->GetResource(&resource);
        D3D11_TEXTURE2D_DESC desc{};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        // In memory each pixel is the bytes 00 FF 00 FF. Green and alpha sit in the same places in
        // RGBA and BGRA layouts and the other two are zero, so the row is opaque green in either.
        const std::vector<std::uint32_t> green(desc.Width, 0xFF00FF00u);
        // The box is left, top, front, right, bottom, back with exclusive ends, so bottom 1 covers
        // just row 0.
        const D3D11_BOX row{0, 0, 0, desc.Width, 1, 1};
        ORQ::GetD3DContext()->UpdateSubresource(resource, 0, &row, green.data(), desc.Width * 4, 0);
        resource->Release();
    }
};

// Gives each test a reference device, a settable clock, a private write folder and a descriptor.
// Much of this is process-wide state (graphics context, paths, platform object), which is why
// TearDown has to undo it before the next test.
class TestBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // device without checking it again.
        ASSERT_TRUE(host_.isValid());
        ORQ::SetGraphicsContext(&host_.context());
        Shader::SetShaderDirectory("");
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(std::string(DX11_SHADER_DATA) + "/");
        writeFolder_ = ::testing::TempDir() + "dx11_testbaseXXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer; afterwards writeFolder_ holds the real name.
        ASSERT_NE(mkdtemp(writeFolder_.data()), nullptr);
        QXC::File::SetWritePath(writeFolder_);
        // The platform object in place is released before its pointer is overwritten. From here
        // g_os is what TearDown releases, and clock_ is merely a typed view of the same object
        // that must not be deleted.
        QXC::OS::Release(&QXC::g_os);
        clock_ = new ClockOS;
        QXC::g_os = clock_;
        descriptor_.testName = "dx_probe";
        // The window and test sizes differ, so a test can tell from the resulting size which of
        // them the run used.
        descriptor_.SetWindowWidth(1280).SetWindowHeight(720).SetTestWidth(640).SetTestHeight(360);
    }
    void TearDown() override {
        // The test goes first, while the device, the platform object and the global state it may
        // use are still there. The host is a fixture member and is destroyed after this method.
        test_.reset();
        ORQ::FBO::SetCurrent(nullptr);
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
        std::error_code ignored;
        // The error code overload keeps a failed clean-up from throwing out of TearDown.
        std::filesystem::remove_all(writeFolder_, ignored);
    }

    // Replaces the current test. The new one is built before the old one is destroyed, so both
    // exist for a moment, and a reference from an earlier call dangles afterwards. Change
    // descriptor_ before calling Initialize() on the result.
    ProbeTest& makeTest() {
        test_ = std::make_unique<ProbeTest>(&setup_);
        return *test_;
    }
    // The swap chain's running count of presents. Tests compare it before and after a call, so the
    // starting value does not matter.
    UINT presentCount() {
        UINT count = 0;
        host_.context().swapChain()->GetLastPresentCount(&count);
        return count;
    }
    // Frames until one is presented, at most `limit`; the number of frames rendered.
    int framesUntilPresent(int limit) {
        // Relies on renderFrame() returning true exactly when the frame was presented; -1 means
        // that none of the `limit` frames was.
        for (int frame = 1; frame <= limit; ++frame) {
            if (test_->renderFrame(nullptr)) return frame;
        }
        return -1;
    }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 1280, 720};
    ORQ::TestDescriptor descriptor_;
    // Takes the descriptor by address, so it must be declared after host_ and descriptor_. Tests
    // change descriptor_ in place and read back the window size that Initialize() writes to it.
    ORQ::GlobalsSetup setup_{&host_.context(), &descriptor_, "dx_probe"};
    std::unique_ptr<ProbeTest> test_;
    ClockOS* clock_ = nullptr;
    std::string writeFolder_;
};

TEST_F(TestBaseTest, OnScreenRendersToTheBackBufferAndPresentsEveryFrame) {
    ProbeTest& test = makeTest();
    // Set to the opposite of the expected value, so the check after Initialize() proves that
    // on-screen set-up turns it on.
    ORQ::g_portraitMode = false;
    ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
    EXPECT_EQ(test.initCalls, 1);
    EXPECT_EQ(test.GetOffscreenManager(), nullptr);
    EXPECT_TRUE(ORQ::g_portraitMode);
    EXPECT_EQ(descriptor_.windowWidth, 1280);
    EXPECT_EQ(descriptor_.windowHeight, 720);

    // Set once, before the first frame: the checks below show that renderFrame() carries the
    // current keys and buttons over into the previous ones.
    test.GetInputState().keys[65] = 1;
    test.GetInputState().buttons[0] = 1;
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(test.renderFrame(nullptr));
    EXPECT_EQ(test.calls, "brbrbr");
    EXPECT_EQ(test.GetFrameCount(), 3u);
    EXPECT_TRUE(test.WasPresented());
    EXPECT_EQ(test.GetInputState().previousKeys[65], 1);
    EXPECT_EQ(test.GetInputState().previousButtons[0], 1);

    // The last frame was already presented, so finishing must not present it a second time.
    const UINT presents = presentCount();
    test.finishFrame();
    EXPECT_EQ(presentCount(), presents);
}

// The clock stands still at first, so the first present comes from the full mosaic alone. After
// that it is moved by hand, and the presents come from the time limit.
TEST_F(TestBaseTest, OffScreenPresentsWhenTheMosaicIsFullOrAfterFiveSeconds) {
    descriptor_.SetScreenMode(ORQ::TestDescriptor::kOffScreen);
    ProbeTest& test = makeTest();
    ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
    ASSERT_NE(test.GetOffscreenManager(), nullptr);
    EXPECT_FALSE(ORQ::g_portraitMode);
    // The run renders at the test size.
    EXPECT_EQ(descriptor_.windowWidth, 640);
    EXPECT_EQ(descriptor_.windowHeight, 360);

    // The first frame only fills a target; each later one adds a tile.
    EXPECT_EQ(framesUntilPresent(200), 101);
    // As the first frame adds no tile, 101 frames leave 100 tiles, which is the full mosaic.
    EXPECT_EQ(test.GetOffscreenManager()->GetMosaicCounter(), OffscreenManager::kMosaicTiles);
    EXPECT_FALSE(test.renderFrame(nullptr));

    // The limit is strict: 5000 ms after the last present the frame is held back, and at 5001 ms
    // it is shown.
    clock_->nowMs += 5000.0;
    EXPECT_FALSE(test.renderFrame(nullptr)) << "exactly 5000 ms is not yet due";
    clock_->nowMs += 1.0;
    EXPECT_TRUE(test.renderFrame(nullptr));
    EXPECT_FALSE(test.renderFrame(nullptr)) << "the interval starts again at the present";

    // The last frame was not shown: finishing presents it, once.
    UINT presents = presentCount();
    test.finishFrame();
    EXPECT_EQ(presentCount(), presents + 1);

    // This time renderFrame() itself presents, as 6000 ms is past the limit, so finishFrame() has
    // nothing left to show.
    clock_->nowMs += 6000.0;
    ASSERT_TRUE(test.renderFrame(nullptr));
    presents = presentCount();
    test.finishFrame();
    EXPECT_EQ(presentCount(), presents);
    // 101 frames up to the full mosaic and five single ones after it; finishFrame() does not count
    // as a frame.
    EXPECT_EQ(test.GetFrameCount(), 106u);
}

// Both modes use an offscreen manager but present differently: hybrid waits for animation time to
// pass, while virtual resolution shows each of its frames.
TEST_F(TestBaseTest, HybridAndVirtualResolutionRenderThroughTheManager) {
    {
        descriptor_.SetScreenMode(ORQ::TestDescriptor::kHybrid);
        ProbeTest& test = makeTest();
        ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
        ASSERT_NE(test.GetOffscreenManager(), nullptr);
        EXPECT_TRUE(test.GetOffscreenManager()->IsHybrid());
        EXPECT_FALSE(test.IsVirtualResolution());
        // The whole frame is shown once the present interval (40 ms) of animation time passed.
        const struct {
            int timeMs;
            bool presented;
        } frames[] = {{0, false}, {0, false}, {40, true}, {60, false}, {80, true}, {100, false}};
        // The interval is measured from the last present: 40 - 0 is due, 60 - 40 = 20 is not, 80 -
        // 40 = 40 is due and 100 - 80 = 20 is not. The last frame is therefore still unshown, and
        // finishFrame() adds one present.
        for (const auto& frame : frames) {
            test.animate(frame.timeMs);
            EXPECT_EQ(test.renderFrame(nullptr), frame.presented) << frame.timeMs;
        }
        const UINT presents = presentCount();
        test.finishFrame();
        EXPECT_EQ(presentCount(), presents + 1);
    }
    {
        // A fresh descriptor drops the hybrid mode and the window size that the first run
        // overwrote, so the sizes have to be set again.
        descriptor_ = ORQ::TestDescriptor();
        descriptor_.SetWindowWidth(1280).SetWindowHeight(720).SetTestWidth(640).SetTestHeight(360);
        descriptor_.SetVirtualResolution(1);
        ProbeTest& test = makeTest();
        ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
        EXPECT_TRUE(test.IsVirtualResolution());
        ASSERT_NE(test.GetOffscreenManager(), nullptr);
        EXPECT_EQ(descriptor_.windowWidth, 640);
        for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(test.renderFrame(nullptr));
        // All three frames were presented, so finishing adds nothing, unlike in the hybrid run
        // above.
        const UINT presents = presentCount();
        test.finishFrame();
        EXPECT_EQ(presentCount(), presents);
    }
}

// Set-up can fail before init() is reached, in which case initCalls stays 0, or inside it. Either
// way Initialize() returns the status, keeps it for GetStatus() and puts it in the one result
// record.
TEST_F(TestBaseTest, FailedSetUpEndsTheRunWithItsStatus) {
    struct Case {
        std::int32_t screenMode;
        int testWidth;
        int fsaa;
        ProbeTest::InitMode initMode;
        QXC::QXC_Status initStatus;
        QXC::QXC_Status expected;
        int initCalls;
    };
    // A test width of 0 or -1 stops the offscreen modes before init(), and with multisampling
    // requested the status is the MSAA one. The last two rows fail within init(), by a file
    // exception that is turned into a status and by a returned status.
    const Case cases[] = {
        {ORQ::TestDescriptor::kOffScreen, 0, 0, ProbeTest::InitMode::Status, QXC::QXC_OK,
         QXC::QXC_OFFSCREEN_NOT_SUPPORTED, 0},
        {ORQ::TestDescriptor::kHybrid, -1, 4, ProbeTest::InitMode::Status, QXC::QXC_OK,
         QXC::QXC_OFFSCREEN_NOT_SUPPORTED_IN_MSAA, 0},
        {ORQ::TestDescriptor::kOnScreen, 640, 0, ProbeTest::InitMode::ThrowFileError, QXC::QXC_OK,
         QXC::QXC_FILE_NOT_FOUND, 1},
        {ORQ::TestDescriptor::kOffScreen, 640, 0, ProbeTest::InitMode::Status, QXC::QXC_SHADER_ERROR,
         QXC::QXC_SHADER_ERROR, 1},
    };
    for (const Case& c : cases) {
        descriptor_.SetScreenMode(c.screenMode).SetTestWidth(c.testWidth).SetFsaa(c.fsaa);
        // Initialize() may have replaced the window size with the test size in an earlier case, so
        // it is set again each time.
        descriptor_.SetWindowWidth(1280).SetWindowHeight(720);
        ProbeTest& test = makeTest();
        test.initMode = c.initMode;
        test.initStatus = c.initStatus;
        EXPECT_EQ(test.Initialize(), c.expected) << c.screenMode << " " << c.testWidth;
        EXPECT_EQ(test.GetStatus(), c.expected);
        EXPECT_EQ(test.initCalls, c.initCalls);
        std::vector<ORQ::TestResultRecord> records;
        ASSERT_EQ(test.appendResults(records), 1);
        EXPECT_EQ(records[0].errorCode, c.expected);
    }
    // An exception that is not one of the library's file errors is not turned into a status; it
    // leaves Initialize() and reaches the caller.
    ProbeTest& test = makeTest();
    test.initMode = ProbeTest::InitMode::ThrowOther;
    EXPECT_THROW(test.Initialize(), std::runtime_error);
}

// A file that cannot be opened gives an empty vector, which the size check in the screenshot test
// then reports.
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(TestBaseTest, ScreenshotsAreWrittenAsTgaInTheWriteFolder) {
    struct Case {
        std::int32_t screenMode;
        int width, height;
    };
    const Case cases[] = {{ORQ::TestDescriptor::kOnScreen, 1280, 720}, {ORQ::TestDescriptor::kOffScreen, 640, 360}};
    for (const Case& c : cases) {
        descriptor_.SetScreenMode(c.screenMode).SetWindowWidth(1280).SetWindowHeight(720);
        ProbeTest& test = makeTest();
        ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
        // The first frame is drawn without a name, so the screenshot is taken from the second one.
        test.renderFrame(nullptr);
        // The "shots" folder is not created here, so writing the file has to create it.
        const std::string name = "shots/scr_dx_probe_" + std::to_string(c.screenMode);
        test.renderFrame(name.c_str());
        const std::vector<unsigned char> file = ReadFile(writeFolder_ + "/" + name + ".tga");
        // An 18-byte header and three bytes per pixel: 1280 x 720 gives 2764818 bytes and 640 x
        // 360 gives 691218. This is an ASSERT because the checks below index into the data.
        ASSERT_EQ(file.size(), 18u + std::size_t(c.width) * c.height * 3) << name;
        EXPECT_EQ(file[2], 2);  // uncompressed true colour
        // Sizes are 16-bit with the low byte first: 1280 is 0x0500, stored as 0x00, 0x05. The
        // shift binds tighter than the OR, so no parentheses are needed.
        EXPECT_EQ(file[12] | file[13] << 8, c.width);
        EXPECT_EQ(file[14] | file[15] << 8, c.height);
        EXPECT_EQ(file[16], 24);
        // Stored blue-green-red, bottom row first: the cleared red, and last the green top row.
        EXPECT_EQ(file[18], 0);
        EXPECT_EQ(file[19], 0);
        EXPECT_EQ(file[20], 255);
        // Skips the header and all rows but the last stored one, which is the top of the picture.
        // For 1280 x 720 that is 18 + 719 * 3840 = 2760978.
        const std::size_t top = 18 + std::size_t(c.height - 1) * c.width * 3;
        EXPECT_EQ(file[top], 0);
        EXPECT_EQ(file[top + 1], 255);
        EXPECT_EQ(file[top + 2], 0);
        EXPECT_EQ(test.GetFrameCount(), 2u);
    }
}

TEST_F(TestBaseTest, FinishingWaitsForTheGpuAndTheQueryLivesWithTheTest) {
    // Counts the live query objects on the device. Comparing with a count taken beforehand keeps
    // queries owned by others out of the result.
    const auto queries = [&] { return host_.inspection()->LiveObjectsByKind()["Query"]; };
    const UINT before = queries();
    ProbeTest& test = makeTest();
    ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
    ASSERT_NE(test.eventQuery(), nullptr);
    EXPECT_EQ(queries(), before + 1);
    test.renderFrame(nullptr);
    // Makes the query answer "not ready" for the next polls, so finishFrame() has to keep asking;
    // a single poll would leave pending answers behind.
    host_.inspection()->SetQueryPollsBeforeDone(5);
    test.finishFrame();
    // Every pending answer was used up by the wait.
    EXPECT_EQ(ORQ::GetD3DContext()->GetData(test.eventQuery(), nullptr, 0, 0), S_OK);
    host_.inspection()->SetQueryPollsBeforeDone(0);
    test_.reset();
    EXPECT_EQ(queries(), before);

    // A run that fails in set-up must end up without a query. Width 0 forces that failure before
    // init().
    descriptor_.SetScreenMode(ORQ::TestDescriptor::kOffScreen).SetTestWidth(0);
    ProbeTest& failed = makeTest();
    ASSERT_EQ(failed.Initialize(), QXC::QXC_OFFSCREEN_NOT_SUPPORTED);
    EXPECT_EQ(failed.eventQuery(), nullptr);
}

// Expected values follow from the numbers set below. The rate is 250 frames / 5000 ms = 50 per
// second. A "frames" score is scaled to the played span, 300 * (12000 - 2000) / 5000 = 600, except
// for dx_fangor_battery, which keeps 300. A positive frame step gives two records, rate and time,
// in place of the score. With unit "fps" the score itself is the rate, and with another unit the
// rate is -1.
TEST_F(TestBaseTest, ResultRecordsFollowTheScoreUnitAndFrameStep) {
    struct Case {
        std::string testName;
        std::int32_t frameStep;
        std::int32_t screenMode;
        std::string unit;
        float score;
        // Names, units and scores run in parallel, one entry per expected record, so their length
        // is also the expected record count.
        std::vector<std::string> names, units;
        std::vector<float> scores;
        double fps;
        int width, height;
    };
    // 250 frames in 5000 ms of a run played from 2000 to 12000 ms.
    const Case cases[] = {
        {"dx_probe", 100, 0, "frames", 300.0f, {"dx_probe_fps", "dx_probe_time"}, {"fps", "msec"}, {50.0f, 5000.0f},
         50.0, 1280, 720},
        {"dx_probe", 0, 0, "frames", 300.0f, {"dx_probe"}, {"frames"}, {600.0f}, 50.0, 1280, 720},
        {"dx_probe", -1, 1, "frames", 300.0f, {"dx_probe"}, {"frames"}, {600.0f}, 50.0, 640, 360},
        {"dx_fangor_battery", -1, 0, "frames", 300.0f, {"dx_fangor_battery"}, {"frames"}, {300.0f}, 50.0, 1280, 720},
        {"dx_probe", -1, 0, "fps", 42.5f, {"dx_probe"}, {"fps"}, {42.5f}, 42.5, 1280, 720},
        {"dx_probe", -1, 2, " min", 7.0f, {"dx_probe"}, {" min"}, {7.0f}, -1.0, 640, 360},
    };
    for (const Case& c : cases) {
        descriptor_ = ORQ::TestDescriptor();
        descriptor_.testName = c.testName;
        descriptor_.SetFrameStepTime(c.frameStep).SetScreenMode(c.screenMode).SetPlayTime(12000).SetStartAnimationTime(2000);
        descriptor_.SetWindowWidth(1280).SetWindowHeight(720).SetTestWidth(640).SetTestHeight(360);
        ProbeTest& test = makeTest();
        test.unit = c.unit;
        test.score = c.score;
        // The counters are set directly and Initialize() is not called, so the records depend on
        // nothing but these values and the descriptor. The current time is the start time plus the
        // elapsed time, 2000 + 5000.
        test.setFrameCount(250);
        test.setCurrentTime(7000);
        test.setElapsedTime(5000);

        int count = 0;
        // With a null buffer getResults() just reports how many records there would be.
        test.getResults(nullptr, count);
        EXPECT_EQ(count, int(c.names.size()));
        // Starts with one record already in the list to show that appendResults() adds behind it
        // and returns the number added, not the new size. The results therefore begin at index 1.
        std::vector<ORQ::TestResultRecord> records(1);
        ASSERT_EQ(test.appendResults(records), int(c.names.size())) << c.testName << " " << c.unit;
        ASSERT_EQ(records.size(), c.names.size() + 1);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const ORQ::TestResultRecord& r = records[i + 1];
            EXPECT_EQ(r.resultName, c.names[i]);
            EXPECT_EQ(r.unit, c.units[i]);
            EXPECT_FLOAT_EQ(r.score, c.scores[i]) << r.resultName;
            EXPECT_DOUBLE_EQ(r.fps, c.fps) << r.resultName;
            EXPECT_EQ(r.frames, 250);
            EXPECT_EQ(r.surfaceWidth, c.width);
            EXPECT_EQ(r.surfaceHeight, c.height);
            EXPECT_EQ(r.configId, -1);
            EXPECT_EQ(r.measuredTimeMs, -1);
            EXPECT_EQ(r.errorCode, 0);
            EXPECT_TRUE(r.iterationTexts.empty());
            EXPECT_EQ(r.descriptor.testName, c.testName);
        }
    }
}

TEST_F(TestBaseTest, NormalizedScoreScalesByThePlayedSpan) {
    struct Case {
        std::int32_t playTime, startTime, elapsed;
        float expected;
    };
    // The score is multiplied by (play time - start time) / elapsed: 58000 / 58000 leaves 1000 and
    // 58000 / 29000 doubles it. With no elapsed time, an empty span or a play time of -1 the score
    // comes back unscaled, which also avoids a division by zero.
    const Case cases[] = {
        {60000, 2000, 58000, 1000.0f},
        {60000, 2000, 29000, 2000.0f},
        {60000, 2000, 0, 1000.0f},
        {2000, 2000, 58000, 1000.0f},
        {-1, 0, 58000, 1000.0f},
    };
    for (const Case& c : cases) {
        descriptor_.SetPlayTime(c.playTime).SetStartAnimationTime(c.startTime);
        ProbeTest& test = makeTest();
        test.score = 1000.0f;
        test.setElapsedTime(c.elapsed);
        EXPECT_FLOAT_EQ(test.getNormalizedScore(), c.expected) << c.playTime << " " << c.startTime << " " << c.elapsed;
    }
}

TEST_F(TestBaseTest, FrameStatisticsTakeTheTestsCountersAndGoToTheWriteFolder) {
    ProbeTest& test = makeTest();
    test.addFrameStatistics(16.5);
    ASSERT_EQ(test.GetFrameStatistics().Frames().size(), 1u);
    const ORQ::FrameStatistics::Frame& frame = test.GetFrameStatistics().Frames()[0];
    EXPECT_DOUBLE_EQ(frame.frameTimeMs, 16.5);
    // Nothing supplied these counters, so they show their defaults: -1 for texture count and
    // coverage, 0 for samples.
    EXPECT_EQ(frame.textureCount, -1);
    EXPECT_FLOAT_EQ(frame.pixelCoverage, -1.0f);
    EXPECT_EQ(frame.samplesPassed, 0);

    test.saveStatistics();
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(writeFolder_)) {
        written.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(written.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The rest of the name is left open.
    EXPECT_EQ(written[0].rfind("statistics_", 0), 0u) << written[0];
    EXPECT_GT(std::filesystem::file_size(writeFolder_ + "/" + written[0]), 0u);
}

} // namespace
