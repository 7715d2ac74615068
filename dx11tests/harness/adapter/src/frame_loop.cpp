// The running phase: frames until the play time ends, the frame limit is reached or the run is
// cancelled, with restarts for loop_count and endless runs; then the result.

#include <cstdio>
#include <optional>
#include <string>

#include <hexrt/log.h>
#include <hexrt/require.h>
#include <qxc/os.h>
#include <testfw/GraphicsContext.h>
#include <testfw/InputSource.h>

#include "dx11tests/device_globals.h"
#include "dx11tests/notification_manager.h"
#include "dx11tests/vantrel.h"

// Keeps the context current across the whole loop, unlike step, which takes and gives it back
// around each call. The loop ends when stepNoCtx has built the result through Finish, or at once
// when no test exists.
void Vantrel::run() {
    if (!ctx_->makeCurrent()) {
        hexrt::require_exception_core("ctx_->makeCurrent()", __FILE__, __LINE__, "Vantrel::run");
    }
    while (stepNoCtx()) {
    }
    ctx_->doneCurrent();
}

bool Vantrel::step() {
    if (!ctx_->makeCurrent()) {
        hexrt::require_exception_core("ctx_->makeCurrent()", __FILE__, __LINE__, "Vantrel::step");
    }
    const bool goesOn = stepNoCtx();
    ctx_->doneCurrent();
    return goesOn;
}

// The clock's wall time is in seconds; the cast drops the fraction, so 1.9996 s becomes 1999 ms.
std::int32_t Vantrel::FrameClockMs() const {
    return static_cast<std::int32_t>(frameClock_.elapsed().wall * 1000.0);
}

std::string Vantrel::ScreenshotName() const {
    const bool frameStepped = descriptor_.IsFixedTimeStep();
    const auto frames = static_cast<std::int64_t>(test_->GetFrameCount());
    for (const std::int32_t value : descriptor_.screenshotFrames) {
        // Frame numbers are compared when the time step is fixed or singleFrameMs is set,
        // animation times when the step is not fixed. Both compare for equality, so stepNoCtx has
        // to make the animation time land exactly on a requested value.
        const bool byFrame = (frameStepped || descriptor_.singleFrameMs >= 0) && value == frames;
        const bool byTime = !frameStepped && value == animationTimeMs_;
        if (byFrame || byTime) {
            char name[256];
            // Zero-padded to six digits: at 1500 ms the name ends in _001500ms.
            std::snprintf(name, sizeof name, "scr_%s_%06dms", descriptor_.testName.c_str(), animationTimeMs_);
            return name;
        }
    }
    return std::string();
}

bool Vantrel::stepNoCtx() {
    if (!test_) return false;
    if (firstStep_) {
        firstStep_ = false;
        progress_ = 0.0f;
        // Both marks start at the present clock value, so time spent before the first step counts
        // neither as frame time nor towards the first sample.
        previousFrameMs_ = lastQueryMs_ = FrameClockMs();
        if (descriptor_.GetScreenMode() != ORQ::TestDescriptor::kOnScreen) {
            std::unique_ptr<ORQ::NewNotificationManagerDX> notifications = ORQ::NewNotificationManagerDX::Create();
            notifications->ShowRunning();
            if (!ctx_->swapBuffers()) {
                hexrt::require_exception_core("ctx_->swapBuffers()", __FILE__, __LINE__, "Vantrel::stepNoCtx");
            }
            // This step only presents the running screen; the first animated frame comes with the
            // next call.
            return true;
        }
    }
    if (frameClock_.is_stopped()) frameClock_.resume();

    for (;;) {
        if (isCancelled()) done_ = true;
        HandleInputEvents();
        // A negative limit means none and must be ruled out before the cast, which would turn -1
        // into a huge count. A limit of 0 ends the loop before anything is rendered.
        if (descriptor_.maxRenderedFrames >= 0 &&
            test_->GetFrameCount() >= static_cast<std::uint32_t>(descriptor_.maxRenderedFrames)) {
            done_ = true;
        }
        if (!done_ && !test_->animate(animationTimeMs_)) done_ = true;
        // After a restart the pass carries on and renders with the time EndLoop has reset;
        // otherwise Finish destroys the test, so nothing below may run.
        if (done_ && !EndLoop()) {
            Finish();
            return false;
        }

        // Taken before rendering, because the animation time moves on at the end of the pass.
        const std::string screenshot = ScreenshotName();
        bool presented = false;
        if (test_->renderFrame(screenshot.empty() ? nullptr : screenshot.c_str())) {
            if (!ctx_->swapBuffers()) {
                hexrt::require_exception_core("ctx_->swapBuffers()", __FILE__, __LINE__, "Vantrel::stepNoCtx");
            }
            presented = true;
        }

        if (isActive()) {
            if (activeClock_.is_stopped()) activeClock_.resume();
            // Only active time counts: 15 s of activity with a play time of 60000 ms gives 0.25,
            // and the value stands still while inactive.
            progress_ = static_cast<float>(activeClock_.elapsed().wall / (descriptor_.playTimeMs / 1000.0));
        } else {
            activeClock_.stop();
        }

        std::int32_t now = FrameClockMs();
        std::int32_t frameMs = now - previousFrameMs_;
        if (limiterOn_ && frameMs < frameBudgetMs_) {
            if (QXC::g_os != nullptr) QXC::g_os->Sleep(frameBudgetMs_ - frameMs);
            // Measured again, as a sleep need not last exactly as long as asked. With a budget of
            // 33 ms and a 20 ms frame, 13 ms are requested.
            now = FrameClockMs();
            frameMs = now - previousFrameMs_;
        }
        if (fpsLogOn_) fpsLog_->AddFrame(now, frameMs);

        vsyncSeconds_.AddFrame(frameMs);
        if (const std::optional<float> rate = fpsLines_.AddFrame(frameMs); rate && QXC::g_os != nullptr) {
            QXC::g_os->Log("FPS: %.2f", static_cast<double>(*rate));
        }

        // With singleFrameMs set and no fixed step, neither branch applies and the animation time
        // stands still.
        std::int32_t next = animationTimeMs_;
        if (descriptor_.IsFixedTimeStep()) {
            next += descriptor_.frameStepTimeMs;
        } else if (descriptor_.singleFrameMs < 0) {
            next += frameMs;
        }
        if (!descriptor_.IsFixedTimeStep()) {
            for (const std::int32_t value : descriptor_.screenshotFrames) {
                // Shortens the step to hit a screenshot time: from 990 to 1023 with 1000
                // requested, the next frame is drawn at 1000. The first match in list order wins,
                // so times falling within one step must be listed in ascending order.
                if (animationTimeMs_ < value && value < next) {
                    next = value;
                    break;
                }
            }
        }

        ++intervalCount_;
        intervalSum_ += frameMs;
        if (frameMs > intervalMaximum_) intervalMaximum_ = frameMs;
        if (intervalMinimum_ < 0 || frameMs < intervalMinimum_) intervalMinimum_ = frameMs;

        if (now - lastQueryMs_ > queryIntervalMs_) {
            lastQueryMs_ = now;
            if (QXC::g_os != nullptr) {
                const float temperature = QXC::g_os->GetTemperature();
                if (hasTemperature_) samples_.temperatures.push_back(temperature);
                const std::int32_t gpuClock = QXC::g_os->GetGpuFrequency();
                if (hasGpuClock_) samples_.gpuClocks.push_back(gpuClock);
                // The platform object answers MHz, the unit of the "Performance" chart, as
                // they are: divided by 1000 a 2.4 GHz processor became 2.
                for (std::int32_t core = 0; core < samples_.clockCoreCount; ++core) {
                    samples_.cpuClocks.push_back(QXC::g_os->GetCpuFrequency(core));
                }
            }
            samples_.intervalMinimum.push_back(intervalMinimum_);
            samples_.intervalMaximum.push_back(intervalMaximum_);
            samples_.intervalAverage.push_back(intervalCount_ > 0 ? intervalSum_ / intervalCount_ : 0);
            intervalSum_ = intervalCount_ = 0;
            // -1 marks an empty interval, so the next frame sets both extremes.
            intervalMinimum_ = intervalMaximum_ = -1;
            samples_.sampleTimes.push_back(now);
        }

        animationTimeMs_ = next;
        previousFrameMs_ = now;
        // When renderFrame presented nothing, another pass follows in the same call, with time
        // already advanced.
        if (presented) return true;
    }
}

// Cancelling overrides even an endless run. With a loopCount of 3 the counter restarts the test at
// 1 and 2 and ends it at 3; 0, 1 and negative counts give a single run.
bool Vantrel::EndLoop() {
    ++loopCounter_;
    bool restarted = false;
    if (!isCancelled()) {
        if (descriptor_.endless) {
            restarted = true;
        } else if (!batteryTest_ && static_cast<std::uint32_t>(descriptor_.loopCount) >= 2 &&
                   loopCounter_ < descriptor_.loopCount) {
            hexrt::log::Logger::log(hexrt::log::Info, "Restarting test: %s/%s", loopCounter_ + 1,
                                    descriptor_.loopCount);
            restarted = true;
        }
    }
    if (restarted) {
        animationTimeMs_ = StartTime();
        done_ = false;
    }
    // Reached on restart and on the last loop alike, so each loop's log is appended.
    if (fpsLogOn_) {
        fpsLog_->SetLoop(loopCounter_);
        fpsLog_->Append();
    }
    return restarted;
}

// The order matters: BuildResult reads the test's records, so the test is released after it, and
// the globals go last. The null test_ then makes any later step return false.
void Vantrel::Finish() {
    test_->finishFrame();
    elapsedMs_ = FrameClockMs();
    test_->setElapsedTime(elapsedMs_);
    progress_ = 1.0f;
    BuildResult();
    test_.reset();
    ORQ::DestroyGlobals();
}

void Vantrel::HandleInputEvents() {
    if (inputSource_ == nullptr) return;
    // Events are applied before animate in the same pass. A cancel arriving here is normally
    // noticed at the next pass, since the flag was read just before.
    while (inputSource_->hasEvents()) {
        tfw::InputEvent event;
        inputSource_->pollEvent(event);
        switch (event.type) {
        case kEventCancel:
            cancel();
            break;
        case tfw::InputEvent::MOUSE_MOVED:
            test_->GetInputState().pointerX = event.a;
            test_->GetInputState().pointerY = event.b;
            break;
        case tfw::InputEvent::MOUSE_BUTTON:
            // sizeof counts bytes, so this bound holds only while the elements of buttons are one
            // byte wide.
            if (event.a >= 0 && event.a < static_cast<std::int32_t>(sizeof test_->GetInputState().buttons)) {
                test_->GetInputState().buttons[event.a] = event.b != 0 ? 1 : 0;
            }
            break;
        case tfw::InputEvent::RESIZED:
            test_->resize(event.a, event.b);
            break;
        case kEventBattery:
            if (QXC::g_os != nullptr) {
                QXC::g_os->SetBatteryCharging(event.a != 0);
                // The event carries whole percent: 57 becomes 0.57. The displacement scale below
                // is in hundredths too, 150 meaning 1.5.
                QXC::g_os->SetBatteryLevel(event.b / 100.0);
            }
            break;
        case kEventDisplacementScale:
            test_->setDisplacementScale(event.a, static_cast<float>(event.b / 100.0));
            break;
        case kEventFeature:
            test_->setFeature(event.a, event.b != 0);
            break;
        default:  // key events and anything else are not applied
            break;
        }
    }
}
