/*
 * Carries a test through its run, from set-up through frames to result records, on the window or
 * through an off-screen manager. Initialize must come first: it settles the render path, the saved
 * window size and the event query that later calls depend on. Each renderFrame draws through the
 * subclass's beginFrame and render, then decides whether the host presents; finishFrame uses that
 * last decision to show a pending picture before draining the GPU. The frame count, elapsed time
 * and status gathered on the way feed getResults, which appendResults calls to fill the caller's
 * list.
 */
#include "dx11tests/test_base.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include <qxc/file.h>
#include <qxc/image.h>
#include <qxc/image_files.h>
#include <qxc/io_exception.h>
#include <qxc/os.h>

#include "dx11tests/device_access.h"
#include "dx11tests/fbo.h"
#include "dx11tests/image_ops.h"
#include "dx11tests/offscreen_manager.h"
#include "dx11tests/unexpected_error.h"

namespace ORQ {

namespace {

constexpr double kPresentIntervalMs = 5000.0;

// Without an OS object the clock stays at 0, so the interval above never elapses.
double NowMs() { return QXC::g_os != nullptr ? QXC::g_os->GetTimeMs() : 0.0; }

} // namespace

TestBase::TestBase(GlobalsSetup* setup)
    : descriptor_(setup->GetDescriptor()),
      statistics_(std::make_unique<FrameStatistics>(setup->GetDescriptor())),
      setup_(setup) {}

TestBase::~TestBase() {
    if (offscreen_) offscreen_->Reset();
    offscreen_.reset();
    statistics_.reset();
    if (eventQuery_ != nullptr) eventQuery_->Release();
}

// Depends on virtualResolution_, so the answer is only valid once Initialize has set that flag.
bool TestBase::rendersOffscreen() const {
    return descriptor_->GetScreenMode() != TestDescriptor::kOnScreen || virtualResolution_;
}

QXC::QXC_Status TestBase::Initialize() {
    // Saved before the descriptor's window size is overwritten below; renderFrame still needs the
    // real window size for the off-screen manager's Render.
    windowWidth_ = descriptor_->windowWidth;
    windowHeight_ = descriptor_->windowHeight;
    g_portraitMode = true;
    virtualResolution_ = descriptor_->GetScreenMode() == TestDescriptor::kOnScreen && descriptor_->virtualResolution;

    if (rendersOffscreen()) {
        // From here on the descriptor reports the test size as the window size, so init and, with
        // virtual resolution, getResults see the test size.
        descriptor_->SetWindowWidth(descriptor_->testWidth).SetWindowHeight(descriptor_->testHeight);
        offscreen_.reset(OffscreenManager::Create(descriptor_->testWidth, descriptor_->testHeight));
        if (offscreen_->Init(windowWidth_, windowHeight_, *descriptor_) != 0) {
            status_ = descriptor_->fsaa != 0 ? QXC::QXC_OFFSCREEN_NOT_SUPPORTED_IN_MSAA
                                             : QXC::QXC_OFFSCREEN_NOT_SUPPORTED;
            return status_;
        }
        g_portraitMode = false;
    }

    QXC::QXC_Status status;
    try {
        status = init();
    } catch (const QXC::IOException&) {
        status = QXC::QXC_FILE_NOT_FOUND;
    }

    status_ = status;
    // Taken after init, so loading time does not count towards the first present interval.
    lastPresentMs_ = NowMs();
    D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
    if (FAILED(GetD3DDevice()->CreateQuery(&desc, &eventQuery_))) {
        // Cleared before the error is raised, so the destructor does not release an invalid
        // pointer.
        eventQuery_ = nullptr;
        UVQ::ThrowUnexpectedError("HRESULT ID3D11Device::CreateQuery(const D3D11_QUERY_DESC*, ID3D11Query**)");
    }
    return status_;
}

void TestBase::saveScreenshot(const char* name) {
    QXC::Image image;
    if (FBO::GetScreenshotImage(image) != FBO::kScreenshotDone) return;
    if (image.kind != QXC::IMAGE_ROW && image.kind != QXC::IMAGE_2D) return;
    QXC::ImageOps::FlipVertical(image);
    const std::filesystem::path path = QXC::File::GetWritePath() + name + ".tga";
    // The name may contain subfolders; a failure to create them lands in the error code instead of
    // throwing.
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const unsigned height = image.kind == QXC::IMAGE_ROW ? 1 : image.height;
    QXC::SaveTGA(path.string(), image.width, height, image.data.get(), image.format, true);
}

bool TestBase::renderFrame(const char* screenshotName) {
    const bool offscreen = rendersOffscreen() && offscreen_ != nullptr;
    if (offscreen) offscreen_->BindTarget();

    beginFrame();
    render();

    if (screenshotName != nullptr) saveScreenshot(screenshotName);

    bool present = true;
    if (offscreen) {
        const double now = NowMs();
        // Strictly greater: with a last present at 12000 ms, a frame at 17000 is not due but one
        // at 17001 is.
        const bool due = now - lastPresentMs_ > kPresentIntervalMs;
        offscreen_->Render(static_cast<std::uint32_t>(currentTimeMs_), static_cast<int>(frameCount_),
                           windowWidth_, windowHeight_, due);
        // The counter is read after Render has handled this frame. Off-screen frames are thus
        // shown when the mosaic is full or the interval has passed, while virtual resolution
        // presents each frame.
        present = offscreen_->GetMosaicCounter() == OffscreenManager::kMosaicTiles || due || virtualResolution_;
        if (present) lastPresentMs_ = now;
    }
    presented_ = present;

    ++frameCount_;
    // Copied after drawing, so a key that goes down counts as pressed for one frame only, even if
    // it is held.
    std::copy(std::begin(input_.keys), std::end(input_.keys), std::begin(input_.previousKeys));
    std::copy(std::begin(input_.buttons), std::end(input_.buttons), std::begin(input_.previousButtons));
    return present;
}

void TestBase::finishFrame() {
    if (descriptor_->GetScreenMode() != TestDescriptor::kOnScreen && !virtualResolution_ && offscreen_ != nullptr &&
        !presented_) {
        setup_->GetGraphicsContext()->swapBuffers();
    }
    if (eventQuery_ == nullptr) return;
    ID3D11DeviceContext* context = GetD3DContext();
    context->End(eventQuery_);
    // S_FALSE means the GPU has not reached the event yet. Flag 0 lets GetData flush queued
    // commands, without which the wait might not end; an error code also leaves the loop.
    while (context->GetData(eventQuery_, nullptr, 0, 0) == S_FALSE) {
    }
}

float TestBase::getNormalizedScore() {
    const float span = static_cast<float>(descriptor_->playTimeMs - descriptor_->startAnimationTimeMs);
    // For example, 600 frames in 20000 ms with a 10000 ms span give 600 * 10000 / 20000 = 300.
    if (span > 0 && elapsedTimeMs_ > 0) return getScore() * span / static_cast<float>(elapsedTimeMs_);
    return getScore();
}

void TestBase::getResults(TestResultRecord** records, int& count) {
    count = descriptor_->IsFixedTimeStep() ? 2 : 1;
    if (records == nullptr) return;

    const std::string unit = getUnit();
    const bool framesUnit = unit == "frames";
    const bool fpsUnit = unit == "fps";
    // Frames per millisecond times 1000: 1200 frames in 20000 ms give 60. The elapsed time is the
    // divisor, so setElapsedTime must have been called before.
    const float measuredFps = static_cast<float>(frameCount_) / static_cast<float>(elapsedTimeMs_) * 1000.0f;
    // Stays -1 when the unit is neither frames nor fps, or when a frames test hides its rate or
    // its animation time is still 0.
    double fps = -1.0;
    if (!hidesFrameRate() && currentTimeMs_ != 0 && framesUnit) {
        fps = measuredFps;
    } else if (fpsUnit) {
        fps = getScore();
    }
    const bool offscreen = descriptor_->GetScreenMode() != TestDescriptor::kOnScreen;
    const std::int32_t width = offscreen ? descriptor_->testWidth : descriptor_->windowWidth;
    const std::int32_t height = offscreen ? descriptor_->testHeight : descriptor_->windowHeight;
    const std::string& name = descriptor_->testName;
    const auto record = [&](float score, const std::string& recordUnit, const std::string& resultName) {
        TestResultRecord result(score, fps, recordUnit, resultName, static_cast<std::int32_t>(frameCount_), width,
                                height, -1, -1, status_);
        result.descriptor = *descriptor_;
        return result;
    };

    auto* out = new TestResultRecord[count];
    if (count == 1) {
        // Only frame counts are scaled to the play time; tests with "battery" in their name keep
        // the raw score.
        const bool normalized = framesUnit && name.find("battery") == std::string::npos;
        out[0] = record(normalized ? getNormalizedScore() : getScore(), unit, name);
    } else {
        out[0] = record(measuredFps, "fps", name + "_fps");
        out[1] = record(static_cast<float>(elapsedTimeMs_), "msec", name + "_time");
    }
    *records = out;
}

int TestBase::appendResults(std::vector<TestResultRecord>& records) {
    TestResultRecord* results = nullptr;
    int count = 0;
    getResults(&results, count);
    // Takes ownership at once, so the array is freed even if the insert throws.
    const std::unique_ptr<TestResultRecord[]> owned(results);
    if (results == nullptr) return 0;
    records.insert(records.end(), results, results + count);
    return count;
}

void TestBase::addFrameStatistics(double frameTimeMs) { statistics_->AddFrame(frameTimeMs, *this); }

void TestBase::saveStatistics() { statistics_->Save(StatisticsFileName()); }

} // namespace ORQ
