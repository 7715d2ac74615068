/*
 * Forwards the calls made on a test to the test it wraps, so a subclass overrides just what it
 * changes. Around animate and renderFrame the frame state is copied to the wrapped test before the
 * call and back after it, which keeps the two in step. With nothing wrapped, calls do nothing or
 * return a fixed or stored answer.
 */
#include "dx11tests/test_wrapper.h"

TestWrapper::TestWrapper(ORQ::GlobalsSetup* setup, ORQ::TestBase* wrapped) : ORQ::TestBase(setup), wrapped_(wrapped) {}

TestWrapper::~TestWrapper() = default;

// Neither copy checks wrapped_, so callers must do so first, as animate and renderFrame do.
void TestWrapper::PushState() { CopyFrameState(*this, *wrapped_); }

void TestWrapper::PullState() { CopyFrameState(*wrapped_, *this); }

QXC::QXC_Status TestWrapper::Initialize() {
    if (wrapped_) status_ = wrapped_->Initialize();
    return status_;
}

bool TestWrapper::animate(int timeMs) {
    if (!wrapped_) return false;
    PushState();
    const bool running = wrapped_->animate(timeMs);
    PullState();
    return running;
}

bool TestWrapper::renderFrame(const char* screenshotName) {
    if (!wrapped_) return false;
    PushState();
    const bool present = wrapped_->renderFrame(screenshotName);
    PullState();
    return present;
}

void TestWrapper::finishFrame() {
    if (wrapped_) wrapped_->finishFrame();
}

void TestWrapper::setProgress(float* progress) {
    if (wrapped_) wrapped_->setProgress(progress);
}

// With nothing wrapped there is nothing to resize, which counts as success.
bool TestWrapper::resize(int width, int height) { return wrapped_ ? wrapped_->resize(width, height) : true; }

bool TestWrapper::hidesFrameRate() { return wrapped_ ? wrapped_->hidesFrameRate() : false; }

int TestWrapper::reservedCount() { return wrapped_ ? wrapped_->reservedCount() : 0; }

void TestWrapper::beginFrame() {
    if (wrapped_) wrapped_->beginFrame();
}

bool TestWrapper::reservedFlag() { return wrapped_ ? wrapped_->reservedFlag() : false; }

void TestWrapper::freeResources() {
    if (wrapped_) wrapped_->freeResources();
}

void TestWrapper::reservedHook() {
    if (wrapped_) wrapped_->reservedHook();
}
