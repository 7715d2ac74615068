#pragma once
// The graphics test base: turns the test description into settings, brings up the platform object
// and the data paths, creates the graphics layer's context on the host's context, creates the
// components, lets the derived scene test create, load and warm up its scene, runs the frame loop
// and builds the result group. Everything runs on the thread that runs the test, with the host
// context current, except cancel, which only sets atomic flags.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testbase/test_component.h"
#include "testbase/test_settings.h"
#include "qxc/status.h"
#include "testfw/TestBase.h"
#include "testfw/result.h"

struct NGL_statistics;

namespace QXC {
class OS;
}

namespace tfw {
class Descriptor;
}

namespace VTRL {
class CcTrack;
}

namespace ORQ {

class TimeComponent;
class VSyncComponent;
class ChartsComponent;
class InputComponent;
class ScreenManagerComponent;

class TestBaseGFX : public tfw::TestBase, public ComponentOwner {
public:
    TestBaseGFX();
    // Releases what terminate releases, when terminate was not called.
    ~TestBaseGFX() override;

    // Fails at the first failing step, leaving the reason in the error code and, unless the
    // derived class built one, a FAILED (CANCELLED once cancelled) result. The host context stays
    // current afterwards.
    bool init() override;
    void run() override;
    std::string result() override { return resultText_; }
    // Deletes the components, destroys the graphics layer's context, releases the platform
    // object, the data paths and the resource-state tracker, with the host context made current
    // for it and released after. Safe to call again.
    bool terminate() override;
    void setInputSource(tfw::InputSource* source) override;
    void onCancel() override { finished_ = true; }

    virtual NGL_statistics* GetPipelineStatistics() = 0;
    virtual VTRL::CcTrack* GetCcTrack() { return nullptr; }
    // Creates the graphics layer's context for the host context's type.
    virtual bool InitRenderAPI();
    virtual QXC::QXC_Status InitScene() = 0;
    virtual QXC::QXC_Status WarmUp() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual void HandleCameraInput(InputComponent* input, float frameTimeSeconds) = 0;
    // Creates the scene and reports its command buffers per frame and frames in rotation.
    virtual void CreateScene(uint32_t& buffersPerFrame, uint32_t& framesInRotation) = 0;
    virtual void SetCommandBuffers(const std::vector<uint32_t>& ids) = 0;
    virtual uint32_t GetLastCommandBuffer() = 0;
    // Copies the description's fields and reads the settings; false when the settings reader fails.
    virtual bool ApplyDescriptor(const tfw::Descriptor& descriptor);
    virtual double GetScore() { return score_; }

    // ComponentOwner.
    TestComponent* GetComponent(const char* name) override;
    const TestSettings& GetSettings() const override { return settings_; }
    int32_t GetAnimationTime() const override { return animationTimeMs_; }
    void SetAnimationTime(int32_t timeMs) override { animationTimeMs_ = timeMs; }
    uint32_t GetFrameCount() const override { return frameCount_; }
    void SetFinished() override { finished_ = true; }
    // Reads the current render target back and writes it flipped as "<write path><name>.tga".
    void SaveScreenshot(const char* name) override;
    void CustomAction(uint32_t id, int32_t action) override;

    // Makes the first command buffer ids (creating the scene) or rotates them by one frame, then
    // hands them to the scene. 0, or QXC_UNKNOWNERROR for a scene of 0 buffers or 0 frames.
    QXC::QXC_Status UpdateCommandBuffers();
    // With a group holding a result: stores and returns that group's JSON. Otherwise builds this
    // run's result (and lets every component add to it), logs it, stores and returns its JSON.
    std::string BuildResult(const tfw::ResultGroup* given = nullptr);
    // Replaces the result with a one-result group of a default result carrying the text and status.
    void MakeErrorResult(const std::string& errorText, tfw::Result::Status status);
    // The graphics layer's log: one line through the platform log, one trailing newline dropped.
    static void GraphicsLogCallback(const char* format, ...) __attribute__((format(printf, 1, 2)));

    QXC::QXC_Status GetErrorCode() const { return errorCode_; }
    int32_t GetLoadTime() const { return loadTimeMs_; }
    // From the end of the load to the end of the warm-up, in milliseconds.
    int32_t GetWarmUpTime() const { return warmUpTimeMs_; }

protected:
    // Makes the platform object init installs as QXC::g_os; by default the Linux one.
    std::function<QXC::OS*()> createPlatform_;

    std::string testId_;
    std::string deviceId_;
    int32_t deviceIndex_ = -1;
    std::string readPath_;
    std::string writePath_;
    int32_t surfaceWidth_ = 0;
    int32_t surfaceHeight_ = 0;
    ScreenManagerComponent* screenManager_ = nullptr;  // in components_
    TestSettings settings_;
    std::vector<std::unique_ptr<TestComponent>> components_;
    TimeComponent* time_ = nullptr;
    VSyncComponent* vsync_ = nullptr;
    ChartsComponent* charts_ = nullptr;
    InputComponent* input_ = nullptr;
    int32_t loadTimeMs_ = 0;
    int32_t warmUpTimeMs_ = 0;
    QXC::QXC_Status errorCode_ = QXC::QXC_OK;
    bool nglReady_ = false;
    std::atomic<bool> finished_{false};
    int32_t animationTimeMs_ = 0;
    uint32_t frameCount_ = 0;
    double score_ = 0.0;
    int32_t envWidth_ = 0;
    int32_t envHeight_ = 0;
    uint32_t buffersPerFrame_ = 0;
    uint32_t framesInRotation_ = 0;
    std::vector<uint32_t> commandBuffers_;
    tfw::ResultGroup resultGroup_;
    std::string resultText_;

private:
    // Leaves the code; builds no result. Always false.
    bool FailInit(QXC::QXC_Status code);
    // Makes the host context current around the release when `withContext` is set.
    void ReleaseAll(bool withContext);

    QXC::OS* platform_ = nullptr;  // the one init installed, until released
};

// The result's error string for a test's error code; "UNDEFINED_ERROR" for codes naming no reason.
const char* ResultErrorName(int32_t code);

} // namespace ORQ
