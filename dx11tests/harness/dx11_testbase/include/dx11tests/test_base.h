#pragma once
// The test interface of the Direct3D 11 library that the adapter drives: the scene test, the
// low-level tests and the wrappers implement it. The base sets up the window or off-screen
// rendering, decides per frame whether the host presents, writes screenshots, waits for the GPU
// at the end of a run and builds the per-run result records from the test's score and unit.
// Test thread only, with the host context current.

#include <d3d11.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <qxc/camera.h>
#include <qxc/status.h>

#include "dx11tests/frame_statistics.h"
#include "dx11tests/globals_setup.h"
#include "dx11tests/test_descriptor.h"
#include "dx11tests/test_result_record.h"

class OffscreenManager;

namespace ORQ {

// Process-wide: while set, a perspective camera of a viewport taller than wide turns its view
// (the asset core's flag). Written only by TestBase::Initialize.
using QXC::g_portraitMode;

// The root interface, with defaults and no data.
class TestBase0 {
public:
    virtual ~TestBase0() = default;
    virtual QXC::QXC_Status Initialize() = 0;
    // False once the test's play time is over.
    virtual bool animate(int timeMs) = 0;
    // screenshotName: null, or the file name without folder and extension. True when the host
    // must present this frame.
    virtual bool renderFrame(const char* screenshotName) = 0;
    virtual void finishFrame() {}
    // Appends the run's records; returns how many.
    virtual int appendResults(std::vector<TestResultRecord>& records) = 0;
    virtual void setProgress(float* progress) = 0;
    virtual void setElapsedTime(int /*ms*/) {}
    virtual bool resize(int /*width*/, int /*height*/) { return false; }
    virtual void saveStatistics() {}
    virtual void addFrameStatistics(double /*frameTimeMs*/) {}
    virtual void setFeature(int /*index*/, bool /*on*/) {}
    virtual void setDisplacementScale(int /*index*/, float /*factor*/) {}
};

class TestBase : public TestBase0 {
public:
    // A key or button counts as pressed when its current flag is set and its previous one clear.
    struct InputState {
        std::uint8_t keys[512] = {};
        std::uint8_t previousKeys[512] = {};
        std::uint8_t buttons[10] = {};
        std::uint8_t previousButtons[10] = {};
        std::int32_t pointerX = 0;
        std::int32_t pointerY = 0;
    };

    // Resets and frees the off-screen manager, frees the statistics, releases the query.
    ~TestBase() override;
    TestBase(const TestBase&) = delete;
    TestBase& operator=(const TestBase&) = delete;

    // Window or off-screen set-up, then init. Off-screen set-up failure: status 15 with fsaa,
    // else 5, and init is not called. A QXC::IOException from init gives status 3; other
    // exceptions pass through.
    QXC::QXC_Status Initialize() override;
    bool renderFrame(const char* screenshotName) override;
    // Presents an off-screen run's last frame when it was not shown, then waits until the GPU
    // has finished all its work.
    void finishFrame() override;
    int appendResults(std::vector<TestResultRecord>& records) override;
    void setProgress(float* progress) override { progress_ = progress; }
    void setElapsedTime(int ms) override { elapsedTimeMs_ = ms; }
    void saveStatistics() override;
    void addFrameStatistics(double frameTimeMs) override;

    // records: null asks only for the count (2 with a fixed frame step, else 1); otherwise a new
    // array of count records, owned by the caller.
    virtual void getResults(TestResultRecord** records, int& count);
    virtual float getScore() = 0;
    // The score scaled by (play time − start animation time) / elapsed time when both are above 0.
    virtual float getNormalizedScore();
    virtual const char* getUnit() = 0;
    virtual bool hidesFrameRate() = 0;
    virtual int reservedCount() = 0;
    virtual void beginFrame() {}
    virtual bool reservedFlag() { return true; }
    virtual void freeResources() = 0;
    virtual void reservedHook() {}
    virtual unsigned getVertexCount() { return 0; }
    virtual unsigned getPrimitiveCount() { return 0; }
    virtual unsigned getDrawCalls() { return 0; }
    virtual int getTextureCount() { return -1; }
    virtual int getSamplesPassed() { return -1; }
    virtual float getPixelCoverage() { return -1.0f; }
    virtual int getInstructionCount() { return -1; }

    bool IsWarmup() const { return warmup_; }
    void SetWarmup(bool warmup) { warmup_ = warmup; }
    std::uint32_t GetFrameCount() const { return frameCount_; }
    // The adapter's warm-up frames do not count.
    void ResetFrameCount() { frameCount_ = 0; }
    QXC::QXC_Status GetStatus() const { return status_; }
    std::int32_t GetCurrentTimeMs() const { return currentTimeMs_; }
    TestDescriptor* GetDescriptor() const { return descriptor_; }
    void SetDescriptor(TestDescriptor* descriptor) { descriptor_ = descriptor; }
    GlobalsSetup* GetSetup() const { return setup_; }
    InputState& GetInputState() { return input_; }
    // Null when rendering goes straight to the back buffer.
    OffscreenManager* GetOffscreenManager() const { return offscreen_.get(); }
    const FrameStatistics& GetFrameStatistics() const { return *statistics_; }
    bool IsVirtualResolution() const { return virtualResolution_; }
    bool WasPresented() const { return presented_; }

protected:
    // The descriptor is the one the setup record holds; both are borrowed.
    explicit TestBase(GlobalsSetup* setup);

    // The test's own initialisation and one frame's drawing.
    virtual QXC::QXC_Status init() = 0;
    virtual void render() = 0;

    // Copies the current time, the status and the frame count: how a wrapper hands its frame
    // state to the test it wraps and takes it back.
    static void CopyFrameState(const TestBase& from, TestBase& to) {
        to.currentTimeMs_ = from.currentTimeMs_;
        to.status_ = from.status_;
        to.frameCount_ = from.frameCount_;
    }

    bool warmup_ = false;
    std::uint32_t frameCount_ = 0;
    float* progress_ = nullptr;
    TestDescriptor* descriptor_;
    InputState input_;
    std::int32_t windowWidth_ = 0;
    std::int32_t windowHeight_ = 0;
    std::unique_ptr<OffscreenManager> offscreen_;
    std::unique_ptr<FrameStatistics> statistics_;
    // Animation time of the frame; the concrete test's animate writes it.
    std::int32_t currentTimeMs_ = 0;
    std::int32_t elapsedTimeMs_ = 0;
    QXC::QXC_Status status_ = QXC::QXC_OK;
    bool presented_ = false;
    double lastPresentMs_ = 0.0;
    bool virtualResolution_ = false;
    GlobalsSetup* setup_;
    ID3D11Query* eventQuery_ = nullptr;

private:
    bool rendersOffscreen() const;
    void saveScreenshot(const char* name);
};

} // namespace ORQ
