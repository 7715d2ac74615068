#pragma once
// The test object the host drives: adapts one test of the earlier graphics test base
// (ORQ::TestBase) to tfw::TestBase. It reads the test description into the descriptor, checks the
// host context, sets up the process-wide objects, initialises and warms up the test behind the
// loading screen, runs the frame loop (frame timing, vsync detection, fps limit, restarts,
// screenshots, sampling) and builds the result JSON.
//
// Derived classes decide which test is created: they override CreateTest and call SetUpTest from
// their init. Everything runs on the host's command thread with the host context current, except
// cancel and onCancel, which may come from any thread: they set atomic flags and reach the
// platform object only through ORQ::InterruptPlatform, which the object's release cannot overtake.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <hexrt/timer.h>
#include <testfw/TestBase.h>
#include <testfw/descriptor.h>
#include <testfw/frame_rate_window.h>
#include <testfw/vsync_second_counter.h>

#include "dx11tests/fps_log.h"
#include "dx11tests/globals_setup.h"
#include "dx11tests/result_builder.h"
#include "dx11tests/test_base.h"
#include "dx11tests/test_descriptor.h"

class Vantrel : public tfw::TestBase {
public:
    // Input event types beyond tfw::InputEvent's own.
    static constexpr std::int32_t kEventCancel = 100;
    static constexpr std::int32_t kEventBattery = 2983;
    static constexpr std::int32_t kEventDisplacementScale = 4352;
    static constexpr std::int32_t kEventFeature = 4368;

    Vantrel();
    ~Vantrel() override;

    // Makes the context current, steps until the test has ended, releases the context.
    void run() override;
    // One presented frame (or the running screen of an off-screen run's first step); false once
    // the test has ended and its result exists, and at once when there is no test.
    bool step() override;
    std::string result() override { return resultText_; }
    // Frees the frame-rate log, the setup record and the test.
    bool terminate() override;
    // Nothing with never_cancel; otherwise sets the cancelled flag and calls onCancel.
    void cancel() override;
    // Sets the platform object's interrupt flag, which stops the asset loaders early; nothing
    // when there is no platform object (before the environment is set up, after the run).
    void onCancel() override;
    float progress() override { return progress_; }

    // Context check, configuration, process-wide objects; true when the test may be created.
    // Throws hexrt::RequireException without a context or when it cannot be made current.
    bool InitializeTestEnvironment();
    // Parses the description into `descriptor` and the adapter's own fields; false when the text
    // is not a description.
    bool ParseConfig(const std::string& config, ORQ::TestDescriptor& descriptor);
    // Reads the raw_config settings into `descriptor`. A required setting that is missing or of
    // another type is logged and ends the reading: the settings after it keep their defaults.
    void ReadConfig(const tfw::Descriptor& description, ORQ::TestDescriptor& descriptor);
    // Initialises and warms up the created test behind the loading screen; true when it is ready
    // to run. On failure the process-wide objects are destroyed; a test that answered a status
    // leaves the result built from its records.
    bool InitializeTest();

    // Replaces the result text with one built from the test's records; the test must exist.
    void BuildResult();
    // Replaces the result text with a group of one result named after the test's name.
    void ErrorResult(const std::string& errorText, std::int32_t status);

    const ORQ::TestDescriptor& GetDescriptor() const { return descriptor_; }
    ORQ::GlobalsSetup* GetSetup() const { return setup_.get(); }
    // Null before creation and after the loop ended.
    ORQ::TestBase* GetTest() const { return test_.get(); }
    bool HasResult() const { return !resultText_.empty(); }
    const std::string& GetVendor() const { return vendor_; }
    bool IsBatteryTest() const { return batteryTest_; }
    std::int32_t GetFrameBudget() const { return frameBudgetMs_; }
    bool IsLimiterOn() const { return limiterOn_; }
    std::int32_t GetVsyncSeconds() const { return vsyncSeconds_.Seconds(); }
    std::int32_t GetElapsed() const { return elapsedMs_; }
    std::int32_t GetLoopCounter() const { return loopCounter_; }
    std::int32_t GetFpsLogWindow() const { return fpsLogWindowMs_; }
    std::int32_t GetQueryInterval() const { return queryIntervalMs_; }
    std::int32_t GetAnimationTime() const { return animationTimeMs_; }
    const ORQ::RunSamples& GetSamples() const { return samples_; }
    // Null when no frame-rate log is written.
    const VantrelFpsLog* GetFpsLog() const { return fpsLog_.get(); }

protected:
    // The test of this adapter, made from the setup record (context, descriptor, test id). Null
    // (the default) means no test could be created; InitializeTest then fails.
    virtual std::unique_ptr<ORQ::TestBase> CreateTest(ORQ::GlobalsSetup& setup);
    // InitializeTestEnvironment, CreateTest and InitializeTest in order; true when all succeeded
    // and the test is ready to run.
    bool SetUpTest();

    // Renders until one frame has been presented, or ends the test; the context must be current.
    bool stepNoCtx();
    // Drains the input event source.
    void HandleInputEvents();

private:
    std::int32_t FrameClockMs() const;
    std::int32_t StartTime() const;
    // The screenshot name of the coming frame, empty for none.
    std::string ScreenshotName() const;
    // Ends a loop; true when the test was restarted.
    bool EndLoop();
    void Finish();
    void Release();

    ORQ::RunSamples samples_;
    bool hasGpuClock_ = false;
    bool hasTemperature_ = false;
    std::int32_t intervalMinimum_ = 0;
    std::int32_t intervalMaximum_ = 0;
    std::int32_t intervalSum_ = 0;
    std::int32_t intervalCount_ = 0;
    ORQ::TestDescriptor descriptor_;
    std::string testId_;
    std::string configCopy_;
    std::string readPath_;
    std::string writePath_;
    std::int32_t windowWidth_ = 0;
    std::int32_t windowHeight_ = 0;
    float progress_ = 0.0f;
    std::int32_t elapsedMs_ = 0;
    std::unique_ptr<ORQ::TestBase> test_;
    std::int32_t fpsLogWindowMs_ = 0;
    bool done_ = false;
    std::int32_t animationTimeMs_ = 0;
    std::int32_t previousFrameMs_ = 0;
    std::int32_t frameBudgetMs_ = -1;
    bool limiterOn_ = false;
    hexrt::cpu_timer frameClock_;
    hexrt::cpu_timer activeClock_;
    tfw::FrameRateWindow fpsLines_;  // the "FPS: %.2f" lines of fps_log_window
    bool firstStep_ = false;
    std::string vendor_;
    std::string renderer_;
    std::string graphicsVersion_;
    hexrt::cpu_timer loadClock_;
    std::unique_ptr<ORQ::GlobalsSetup> setup_;
    tfw::VsyncSecondCounter vsyncSeconds_;
    std::int32_t lastQueryMs_ = 0;
    std::int32_t queryIntervalMs_ = 1000;
    std::string resultText_;
    bool batteryTest_ = false;
    bool fpsLogOn_ = false;
    std::int32_t loopCounter_ = 0;
    std::string deviceId_;
    std::unique_ptr<VantrelFpsLog> fpsLog_;
    // The descriptor's never_cancel, for cancel on other threads.
    std::atomic<bool> neverCancel_{false};
};
