#pragma once
// A test that owns another test, the wrapped test, and passes most operations through to it; the
// quality-match and battery runs are built on it. Animate and renderFrame hand the wrapper's
// current time, status and frame count to the wrapped test and take them back afterwards. The
// wrapper's own init and render do nothing: the wrapped test does the work. Test thread only.

#include <memory>

#include "dx11tests/test_base.h"

class TestWrapper : public ORQ::TestBase {
public:
    // Takes ownership of `wrapped`, which may be null; both pointers to the setup record stay
    // borrowed.
    TestWrapper(ORQ::GlobalsSetup* setup, ORQ::TestBase* wrapped);
    // Deletes the wrapped test.
    ~TestWrapper() override;

    // The wrapped test's Initialize, kept as the status; 0 without a wrapped test.
    QXC::QXC_Status Initialize() override;
    // False without a wrapped test.
    bool animate(int timeMs) override;
    bool renderFrame(const char* screenshotName) override;
    void finishFrame() override;
    // Passed on only; the wrapper keeps no pointer of its own.
    void setProgress(float* progress) override;
    // True without a wrapped test.
    bool resize(int width, int height) override;
    bool hidesFrameRate() override;
    int reservedCount() override;
    void beginFrame() override;
    bool reservedFlag() override;
    void freeResources() override;
    void reservedHook() override;

    // Null when the wrapper was made without one.
    ORQ::TestBase* GetWrapped() const { return wrapped_.get(); }

protected:
    QXC::QXC_Status init() override { return QXC::QXC_OK; }
    void render() override {}

    // The wrapper's current time, status and frame count into the wrapped test, and back.
    void PushState();
    void PullState();

    std::unique_ptr<ORQ::TestBase> wrapped_;
};
