/*
 * Runs a wrapped test at one fixed scene time, captures a single frame from an offscreen target
 * and scores it against a reference image. Initialize takes the comparison size from the reference
 * and gives it to the target and to the wrapped test; animate keeps the run going; renderFrame
 * draws the scene up to the compare frame, scores it there and afterwards just shows the captured
 * image. The wrapped test runs on the shared descriptor and this object on a private copy, so
 * their sizes and times can differ. A failed load, capture or comparison stays in status_ and ends
 * the run at the next animate.
 */
#include "dx11tests/quality_match.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <qxc/file.h>
#include <qxc/image_files.h>
#include <qxc/os.h>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/image_ops.h"

namespace {

// The comparison target's colour kind; the target is RGBA8 whatever the kind.
constexpr auto kComparisonColorMode = static_cast<ORQ::FBO_COLORMODE>(7);

// 255 squared: the largest squared difference of one byte.
constexpr double kMaxSquaredDifference = 65025.0;
// PSNR of two identical images.
constexpr double kIdenticalPsnr = 20000.0;

// Formats with one whole byte per channel, which Compare can walk byte by byte. RGB565 packs its
// channels across bytes and is refused.
bool IsComparableFormat(std::int32_t format) {
    return format == QXC::FORMAT_RGB888 || format == QXC::FORMAT_RGBA8888 || format == QXC::FORMAT_I8 ||
           format == QXC::FORMAT_IA88;
}

} // namespace

// The descriptor is copied here, before Initialize changes the shared one, so settings must be in
// place before construction. A reference file name in the description replaces the built name
// entirely, folder included.
QualityMatch::QualityMatch(ORQ::GlobalsSetup* setup, ORQ::TestBase* wrapped, const std::string& referenceFolder,
                           bool borrowed)
    : TestWrapper(setup, wrapped),
      privateDescriptor_(std::make_unique<ORQ::TestDescriptor>(*setup->GetDescriptor())),
      referenceFolder_(referenceFolder),
      borrowed_(borrowed),
      saveImage_(privateDescriptor_->qmSaveImage) {
    descriptor_ = privateDescriptor_.get();
    notifications_ = ORQ::NewNotificationManagerDX::Create();

    const std::string& testName = privateDescriptor_->testName;
    // Test "dx_probe" with folder "pack" and compare frame 5 gives common/pack/ref_dx_probe_5.png;
    // without a folder the frame number is left out.
    if (!referenceFolder_.empty()) {
        referenceFileName_ = "common/" + referenceFolder_ + "/ref_" + testName + "_" +
                             std::to_string(privateDescriptor_->qmCompareFrame) + ".png";
    } else {
        referenceFileName_ = "common/ref_" + testName + ".png";
    }
    if (!privateDescriptor_->qmMetric.empty()) metric_ = privateDescriptor_->qmMetric;
    if (!privateDescriptor_->qmReferenceFilename.empty()) referenceFileName_ = privateDescriptor_->qmReferenceFilename;
}

// A borrowed test belongs to the caller, so the owning pointer must let go of it before the base
// class is destroyed, or it would be deleted twice.
QualityMatch::~QualityMatch() {
    notifications_.reset();
    target_.reset();
    if (borrowed_) static_cast<void>(wrapped_.release());
}

QXC::QXC_Status QualityMatch::Initialize() {
    windowWidth_ = privateDescriptor_->windowWidth;
    windowHeight_ = privateDescriptor_->windowHeight;
    if (!wrapped_) return QXC::QXC_OK;

    std::int32_t width = 0;
    std::int32_t height = 0;
    // Both sides of the comparison become RGB888, since Compare refuses images whose formats
    // differ.
    if (reference_.Load(referenceFileName_)) {
        if (!QXC::ImageOps::ConvertFormat(reference_, QXC::FORMAT_RGB888)) {
            status_ = QXC::QXC_UNKNOWNERROR;
            return status_;
        }
        width = static_cast<std::int32_t>(reference_.width);
        height = static_cast<std::int32_t>(reference_.height);
    } else if (!saveImage_) {
        // A missing reference is an error here only when saving is off; otherwise the run goes on
        // at the test size to produce an image.
        status_ = QXC::QXC_FILE_NOT_FOUND;
        return status_;
    } else {
        width = privateDescriptor_->testWidth;
        height = privateDescriptor_->testHeight;
    }
    // Without a reference the size comes from the description, which may not give one.
    if (width <= 0 || height <= 0) {
        status_ = QXC::QXC_INVALID_SCREEN_RESOLUTION;
        return status_;
    }

    target_ = std::make_unique<ORQ::FBO>();
    // A single-sampled target always has a quality level.
    static_cast<void>(target_->init(static_cast<unsigned>(width), static_cast<unsigned>(height),
                                    kComparisonColorMode, ORQ::FBO_DEPTH_NONE, 1));

    wrapped_->GetDescriptor()
        ->SetSingleFrame(privateDescriptor_->singleFrameMs)
        .SetScreenMode(ORQ::TestDescriptor::kOnScreen)
        .SetWindowWidth(width)
        .SetWindowHeight(height)
        .SetVirtualResolution(0);
    // Must follow the hand-over above: cleared first, the single-frame time would reach the
    // wrapped test as -1.
    privateDescriptor_->SetSingleFrame(-1)
        .SetPlayTime(kShowTimeMs)
        .SetStartAnimationTime(0)
        .SetScreenMode(ORQ::TestDescriptor::kOnScreen);

    // A failure of the wrapped test stays in the status: animate ends the run and the records
    // carry it.
    if (!borrowed_) status_ = wrapped_->Initialize();
    return QXC::QXC_OK;
}

// Goes on while the play time lasts or the compare frame is still to come, so a slow run gets its
// comparison too. With compare frame 1, frameCount_ has to reach 2 before time alone can end the
// run.
bool QualityMatch::animate(int timeMs) {
    if (wrapped_ && status_ == QXC::QXC_OK) {
        // The same scene time every frame.
        wrapped_->animate(wrapped_->GetDescriptor()->singleFrameMs);
        return timeMs <= privateDescriptor_->playTimeMs || frameCount_ <= static_cast<std::uint32_t>(compareFrame_);
    }
    // Off screen, the records of a failed run give the test size as their surface size instead of
    // the window size.
    privateDescriptor_->SetScreenMode(ORQ::TestDescriptor::kOffScreen);
    return false;
}

// Reads the FBO that is current, so renderFrame calls it before switching back from target_. Any
// screenshot failure is reported as QXC_OUT_OF_MEMORY.
bool QualityMatch::capture(QXC::Image& captured) {
    if (ORQ::FBO::GetScreenshotImage(captured) != ORQ::FBO::kScreenshotDone) {
        status_ = QXC::QXC_OUT_OF_MEMORY;
        return false;
    }
    QXC::ImageOps::ConvertFormat(captured, QXC::FORMAT_RGB888);
    notifications_->SetImage(captured);
    return true;
}

// The time in the name is the wrapped test's scene time: ref_dx_probe_500.tga with a folder,
// qc_dx_probe_DXT1_500_32p.tga without one.
void QualityMatch::saveCaptured(const QXC::Image& captured) {
    const ORQ::TestDescriptor& wrappedDescriptor = *wrapped_->GetDescriptor();
    const std::string time = std::to_string(wrapped_->GetCurrentTimeMs());
    std::string path = QXC::File::GetWritePath();
    if (!referenceFolder_.empty()) {
        path += "ref_" + wrappedDescriptor.testName + "_" + time + ".tga";
    } else {
        path += "qc_" + wrappedDescriptor.testName + "_" + wrappedDescriptor.textureType + "_" + time + "_" +
                std::to_string(captured.height) + "p.tga";
    }
    // The error code overload does not throw; a failed query counts as no file, and the save is
    // then attempted.
    std::error_code error;
    if (std::filesystem::exists(path, error)) return;
    if (QXC::g_os != nullptr) QXC::g_os->Log("qm_image saved: %s", path.c_str());
    const unsigned height = captured.kind == QXC::IMAGE_ROW ? 1 : captured.height;
    QXC::SaveTGA(path, captured.width, height, captured.data.get(), captured.format, false);
}

bool QualityMatch::renderFrame(const char* /*screenshotName*/) {
    const bool atCompareFrame = frameCount_ == static_cast<std::uint32_t>(compareFrame_);
    QXC::Image captured;
    if (frameCount_ <= static_cast<std::uint32_t>(compareFrame_)) {
        if (!wrapped_ || !target_) return false;
        ORQ::FBO* previous = ORQ::FBO::GetCurrent();
        ORQ::FBO::SetCurrent(target_.get());
        ORQ::FBO::bind(target_.get());
        wrapped_->renderFrame(nullptr);
        const bool captureFailed = atCompareFrame && !capture(captured);
        // Restored before the failure is acted on, so a failed capture does not leave later
        // drawing bound to target_. A null previous stands for the back buffer.
        ORQ::FBO::SetCurrent(previous);
        ORQ::FBO::bind(previous);
        if (captureFailed) return false;
    }

    const D3D11_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(windowWidth_), static_cast<float>(windowHeight_),
                                  0.0f, 1.0f};
    // The captured image is shown across the window, whose size can differ from the comparison
    // size.
    D3DStateStack::Instance()->SetViewport(&viewport);

    if (frameCount_ >= static_cast<std::uint32_t>(compareFrame_)) notifications_->Draw(true, false);

    if (atCompareFrame) {
        // Saving comes first, so the image is written even though a run without a reference then
        // fails. With a reference the frame is both saved and scored.
        if (saveImage_) {
            saveCaptured(captured);
            if (!reference_.data) {
                score_ = -1.0;
                status_ = QXC::QXC_FILE_NOT_FOUND;
                return false;
            }
        }
        Metrics metrics;
        if (!Compare(reference_, captured, metrics)) {
            status_ = QXC::QXC_INVALID_SCREEN_RESOLUTION;
            return false;
        }
        score_ = scoreOf(metrics);
    }

    ++frameCount_;
    return true;
}

// The ratios become percentages; psnr is already in mB, hundredths of a decibel. Names are
// case-sensitive, so "mse" scores PSNR. getUnit must branch on the same names.
double QualityMatch::scoreOf(const Metrics& metrics) const {
    if (metric_ == "MSE") return metrics.mse * 100.0;
    if (metric_ == "ME") return metrics.me * 100.0;
    if (metric_ == "MRE") return metrics.mre * 100.0;
    if (metric_ == "ERRCNT") return metrics.errcnt * 100.0;
    return metrics.psnr;
}

const char* QualityMatch::getUnit() {
    if (metric_ == "MSE") return "% MSE";
    if (metric_ == "ME") return "% ME";
    if (metric_ == "MRE") return "% MRE";
    if (metric_ == "ERRCNT") return "% ERRCNT";
    return "mB PSNR";
}

// Leaves results untouched when it returns false. Each byte weighs the same, alpha included.
bool QualityMatch::Compare(const QXC::Image& reference, const QXC::Image& captured, Metrics& results) {
    if (reference.width != captured.width || reference.height != captured.height ||
        reference.format != captured.format || !IsComparableFormat(reference.format)) {
        return false;
    }
    const std::uint64_t bytesPerPixel = QXC::GetBitsPerPixel(static_cast<unsigned>(reference.format)) / 8;
    const std::uint64_t pixels = static_cast<std::uint64_t>(reference.width) * reference.height;
    const std::uint64_t bytes = pixels * bytesPerPixel;
    // An empty image has no mean, and a short one would be read past its end.
    if (pixels == 0 || !reference.data || !captured.data || reference.dataSize < bytes || captured.dataSize < bytes) {
        return false;
    }

    double squares = 0.0;
    double sum = 0.0;
    double rootSum = 0.0;
    std::uint64_t differentPixels = 0;
    const std::uint8_t* r = reference.data.get();
    const std::uint8_t* c = captured.data.get();
    // Both pointers run straight through the buffers, so rows must be packed without padding.
    for (std::uint64_t pixel = 0; pixel < pixels; ++pixel) {
        bool different = false;
        for (std::uint64_t byte = 0; byte < bytesPerPixel; ++byte, ++r, ++c) {
            const int d = std::abs(static_cast<int>(*c) - static_cast<int>(*r));
            // A difference of 64 adds 4096 to squares, 64 to sum and about 0.501 to rootSum; the
            // root lifts small differences.
            squares += static_cast<double>(d) * d;
            sum += d;
            rootSum += std::sqrt(d / 255.0);
            if (d != 0) different = true;
        }
        if (different) ++differentPixels;
    }

    const double n = static_cast<double>(pixels);
    const double b = static_cast<double>(bytesPerPixel);
    // One byte off by 255 in a single RGBA pixel gives 65025 / 65025 / 4 / 1 = 0.25.
    results.mse = squares / kMaxSquaredDifference / b / n;
    results.me = sum / 255.0 / b / n;
    results.mre = rootSum / b / n;
    // Counted per pixel: one differing byte makes the whole pixel count.
    results.errcnt = static_cast<double>(differentPixels) / n;
    // An mse of 0 would divide by zero, so it gets a fixed figure. An mse of 0.25 gives 1000 *
    // log10(4) = 602.06; reaching 20000 would take 1e-20.
    results.psnr = results.mse > 0.0 ? 1000.0 * std::log10(1.0 / results.mse) : kIdenticalPsnr;
    return true;
}
