#pragma once
// The quality-match run: the wrapped scene test renders into a target of the reference image's
// size; at the compare frame the frame is captured, shown over the whole back buffer, optionally
// saved as a TGA, compared byte by byte with the reference image and scored in one metric. Later
// frames only show the captured frame until the animation time passes 3000 ms.
// The run works on a private copy of the adapter's descriptor (its play time, single frame and
// screen mode change); the wrapped test keeps the adapter's, set to render on screen at the
// comparison size. Create after ORQ::SetGraphicsContext and ORQ::CreateGlobals (the notification
// manager needs them). Test thread only.
//
// Statuses: 3 no reference image and saving off, or saving on and no reference at the compare
// frame; 4 the reference cannot be converted to RGB888; 10 the frame cannot be read back; 16 the
// frame and the reference differ in size or format (or the comparison size is not positive).

#include <cstdint>
#include <memory>
#include <string>

#include "dx11tests/fbo.h"
#include "dx11tests/notification_manager.h"
#include "dx11tests/test_descriptor.h"
#include "dx11tests/test_wrapper.h"
#include "qxc/image.h"

class QualityMatch : public TestWrapper {
public:
    // Differences of two images; MSE, ME, MRE and ERRCNT are fractions, PSNR is in millibels.
    struct Metrics {
        double mse = 0.0;
        double me = 0.0;
        double mre = 0.0;
        double psnr = 0.0;
        double errcnt = 0.0;
    };

    // The frame that is captured and compared.
    static constexpr std::int32_t kCompareFrame = 1;
    // Animation time the captured frame stays shown.
    static constexpr std::int32_t kShowTimeMs = 3000;

    // Takes ownership of `wrapped` unless `borrowed` is set; a borrowed test is neither
    // initialised nor deleted. With a reference folder the reference is
    // "common/<folder>/ref_<test name>_<qm_compare_frame>.png", else "common/ref_<test name>.png";
    // a non-empty qm_reference_filename replaces it.
    QualityMatch(ORQ::GlobalsSetup* setup, ORQ::TestBase* wrapped, const std::string& referenceFolder, bool borrowed);
    ~QualityMatch() override;

    QXC::QXC_Status Initialize() override;
    // Animates the wrapped test at its single-frame time; true while the time is within the show
    // time or the compare frame is not passed. False at once once the status is not 0.
    bool animate(int timeMs) override;
    // The screenshot name is not used.
    bool renderFrame(const char* screenshotName) override;
    float getScore() override { return static_cast<float>(score_); }
    // "% MSE", "% ME", "% MRE", "% ERRCNT", otherwise "mB PSNR".
    const char* getUnit() override;

    // False unless both images have the same size and the same format, one of RGB888, RGBA8888,
    // I8 and IA88, and hold all their pixels.
    static bool Compare(const QXC::Image& reference, const QXC::Image& captured, Metrics& results);

    const std::string& GetReferenceFileName() const { return referenceFileName_; }
    const std::string& GetMetric() const { return metric_; }
    // The copy of the adapter's descriptor that this run's records are built from.
    const ORQ::TestDescriptor& GetPrivateDescriptor() const { return *privateDescriptor_; }

private:
    // Captures the comparison target into `captured` as RGB888; status 10 on failure.
    bool capture(QXC::Image& captured);
    void saveCaptured(const QXC::Image& captured);
    double scoreOf(const Metrics& metrics) const;

    // First, so that it outlives everything that might read it.
    std::unique_ptr<ORQ::TestDescriptor> privateDescriptor_;
    std::string referenceFolder_;
    bool borrowed_;
    bool saveImage_;
    std::string referenceFileName_;
    std::string metric_ = "PSNR";
    std::unique_ptr<ORQ::FBO> target_;
    QXC::Image reference_;
    double score_ = -1.0;
    std::unique_ptr<ORQ::NewNotificationManagerDX> notifications_;
    std::int32_t compareFrame_ = kCompareFrame;
};

// The exported quality-match tests' class; adds nothing.
template <typename T>
class QualityMatchA : public QualityMatch {
public:
    using QualityMatch::QualityMatch;
};
