#pragma once
// What the wrapper tests share: a wrapped test that counts its calls and clears its target to a
// chosen colour, a platform object whose battery, charger and log the test controls, a
// hand-stepped wall clock for the timers, and a fixture over the reference device with a read
// root (holding the build's compiled shaders) and a write folder of its own.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <hexrt/timer.h>
#include <qxc/file.h>
#include <qxc/testing/recording_os.h>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/fbo.h"
#include "dx11tests/test_base.h"
#include "dx11tests/testing/reference_host.h"

namespace wrappertest {

namespace fs = std::filesystem;

// A platform object with a battery and a charger the test sets.
class BatteryOS : public QXC::Testing::RecordingOS {
public:
    double GetBatteryLevel() override { return level; }
    bool IsOnCharger() override { return onCharger; }

    double level = 0.9;
    bool onCharger = false;
};

// The timers' wall clock in seconds, stepped by the test.
inline double g_nowSeconds = 100.0;
inline double SteppedClock() { return g_nowSeconds; }

class ProbeTest : public ORQ::TestBase {
public:
    explicit ProbeTest(ORQ::GlobalsSetup* setup, bool* destroyed = nullptr)
        : ORQ::TestBase(setup), destroyed_(destroyed) {}
    ~ProbeTest() override {
        if (destroyed_ != nullptr) *destroyed_ = true;
    }

    // Records the time and the frame state it was handed; may set a status of its own.
    bool animate(int timeMs) override {
        animateTimes.push_back(timeMs);
        framesSeenByAnimate.push_back(frameCount_);
        currentTimeMs_ = timeMs;
        if (animateStatus != QXC::QXC_OK) status_ = animateStatus;
        return keepRunning;
    }
    void finishFrame() override {
        ++finishCalls;
        ORQ::TestBase::finishFrame();
    }
    bool resize(int width, int height) override {
        resizedTo = {width, height};
        return resizeAnswer;
    }
    float getScore() override { return score; }
    const char* getUnit() override { return unit.c_str(); }
    bool hidesFrameRate() override { return hides; }
    int reservedCount() override { return 7; }
    bool reservedFlag() override { return flag; }
    void freeResources() override { ++freeCalls; }
    void beginFrame() override { ++beginCalls; }
    void reservedHook() override { ++hookCalls; }

    float* progress() const { return progress_; }
    void setFrameCount(std::uint32_t frames) { frameCount_ = frames; }

    std::vector<int> animateTimes;
    std::vector<std::uint32_t> framesSeenByAnimate;
    QXC::QXC_Status animateStatus = QXC::QXC_OK;
    QXC::QXC_Status initStatus = QXC::QXC_OK;
    bool keepRunning = true;
    bool resizeAnswer = false;
    std::vector<int> resizedTo;
    float score = 0.0f;
    std::string unit = "frames";
    bool hides = false;
    bool flag = true;
    int initCalls = 0;
    int renderCalls = 0;
    int finishCalls = 0;
    int freeCalls = 0;
    int beginCalls = 0;
    int hookCalls = 0;
    // The colour render clears the current target to.
    float red = 1.0f, green = 0.0f, blue = 0.0f;

protected:
    QXC::QXC_Status init() override {
        ++initCalls;
        return initStatus;
    }
    void render() override {
        ++renderCalls;
        ORQ::FBO::clear(ORQ::FBO::GetCurrent(), red, green, blue, 1.0f);
    }

private:
    bool* destroyed_;
};

// The reference device with the library's globals, a read root and a write folder unique to the
// process and the test, the controllable platform object and the stepped clock.
class WrapperFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = fs::path(::testing::TempDir()) /
                   ("dx11_wrappers_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(scratch_);
        root_ = scratch_ / "root";
        write_ = scratch_ / "write";
        fs::create_directories(root_);
        fs::create_directories(write_);
        fs::create_directory_symlink(fs::path(DX11_DATA) / "shaders_dx_bin", root_ / "shaders_dx_bin");
        ORQ::SetGraphicsContext(&host_.context());
        ASSERT_TRUE(ORQ::CreateGlobals(root_.c_str(), write_.c_str()));
        QXC::OS::Release(&QXC::g_os);
        os_ = new BatteryOS;
        QXC::g_os = os_;
        previousClock_ = hexrt::cpu_timer::setClockSource(&SteppedClock);
        g_nowSeconds = 100.0;

        descriptor_.testName = "dx_probe";
        descriptor_.SetWindowWidth(1280).SetWindowHeight(720).SetTestWidth(64).SetTestHeight(32);
    }
    void TearDown() override {
        hexrt::cpu_timer::setClockSource(previousClock_);
        ORQ::FBO::SetCurrent(nullptr);
        ORQ::DestroyGlobals();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // A probe made over the fixture's setup record; the caller hands it to a wrapper.
    ProbeTest* newProbe(bool* destroyed = nullptr) { return new ProbeTest(&setup_, destroyed); }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 1280, 720};
    ORQ::TestDescriptor descriptor_;
    ORQ::GlobalsSetup setup_{&host_.context(), &descriptor_, "dx_probe"};
    BatteryOS* os_ = nullptr;
    fs::path scratch_;
    fs::path root_;
    fs::path write_;

private:
    hexrt::ClockSource previousClock_ = nullptr;
};

} // namespace wrappertest
