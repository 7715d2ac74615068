// The HDR processor's two compute passes on real drivers: the OpenGL back end over llvmpipe and
// the Vulkan back end over lavapipe with the validation layer, which must stay silent. Known
// images are uploaded as the input; the exposure buffer read back is checked against a CPU
// reference of the shaders' formulas. Needs an X server (xvfb-run in the test scripts).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hdr_fixture.h"
#include "scene5/testing/effect_driver.h"

namespace VTRL::testing {
namespace {

using Testing::Drivers;
using Testing::DriverNames;
using Testing::Image;
using Testing::MakeImage;
using Testing::Uniform;

// Red grows steadily to the right and green downwards, blue repeats: every channel's weight and
// every sample's position counts.
Image Pattern(int32_t width, int32_t height)
{
    // Red doubles every 50 pixels, from 0.02 at x = 0 to 40.96 at x = 550. Green runs from 0.01 to
    // 3.0 over 300 rows, and blue cycles through 0 to 3 in steps of 0.5.
    return MakeImage(width, height, [](int32_t x, int32_t y, float* p) {
        p[0] = 0.02f * std::exp2(float(x) / 50.0f);
        p[1] = 0.01f + 0.01f * float(y);
        p[2] = 0.5f * float((x * 3 + y) % 7);
    });
}

// The reduction as hdr_reduction_pass1/2 compute it: the average luminance over the sample grid.
double ReferenceAverage(const Image& image, int32_t samples_x, int32_t samples_y)
{
    // Single precision for sizes, steps and positions, as in the defines the processor builds;
    // only the sum runs in double.
    const float width = float(image.width), height = float(image.height);
    const float thread_step[2] = {width / (float(samples_x) * 128.0f), height / (float(samples_y) * 64.0f)};
    const float group_step[2] = {width * 0.125f, height * 0.125f};
    const float iteration_step[2] = {width / (float(samples_x) * 8.0f), height / (float(samples_y) * 8.0f)};
    double sum = 0.0;
    for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx)
            for (int ty = 0; ty < 8; ++ty)
                for (int tx = 0; tx < 16; ++tx)
                    for (int j = 0; j < samples_y; ++j)
                        for (int i = 0; i < samples_x; ++i) {
                            // Group offset, thread centre and iteration offset add up to a pixel
                            // position. For 600 x 300 with 4 x 4 samples, x runs from 0.586 to 525
                            // + 18.164 + 56.25 = 599.414 and y ends at 299.414, so the truncation
                            // below stays inside the image.
                            const float px = float(gx) * group_step[0] + (float(tx) + 0.5f) * thread_step[0] +
                                             float(i) * iteration_step[0];
                            const float py = float(gy) * group_step[1] + (float(ty) + 0.5f) * thread_step[1] +
                                             float(j) * iteration_step[1];
                            const float* c = image.At(int32_t(px), int32_t(py));
                            const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
                            // The offset keeps the logarithm of a black pixel finite. It also
                            // means that a uniform image of luminance 2 averages to 2.0001.
                            sum += std::log(std::max(y, 0.0) + 0.0001);
                        }
    // The exponential of the mean logarithm is the geometric mean, so a few very bright pixels
    // weigh less than in a plain average. With 4 x 4 samples the divisor is 512 * 256 = 131072.
    return std::exp(sum / (double(samples_x) * 128.0 * double(samples_y) * 64.0));
}

double ReferenceExposure(double adapted, const HDRValues& values)
{
    // The same lower bound as in Update. With a bias of 0 an adapted luminance of 0.18 gives
    // exposure 1 and a bias of 1 doubles it, before the clamp to the limits.
    const double lowest = std::max(std::exp2(double(values.exposure_min)), 0.001);
    return std::clamp(0.18 * std::exp2(double(values.exposure_bias)) / std::max(adapted, 0.0001), lowest,
                      std::exp2(double(values.exposure_max)));
}

double Adapt(double previous, double average, double delta_time, double tau)
{
    // Covers a fixed share of the remaining distance per step, whatever that distance is. With
    // 0.04 s and a tau of 3 the share is 1 - exp(-0.12), about 11.3 percent; a delta_time of 0
    // leaves the previous value.
    return previous + (average - previous) * (1.0 - std::exp(-delta_time * tau));
}

// The exposure buffer's element.
struct Exposure
{
    // The order of the fields is the layout of the buffer, since ReadExposure copies the 16 bytes
    // straight over them.
    float ev = 0.0f;
    float exposure = 0.0f;
    float adapted = 0.0f;
    float average = 0.0f;
};

template <typename Driver>
class HdrDriverTest : public ::testing::Test, protected Testing::EffectDriver
{
protected:
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 300;
    // Full resolution: 4 x 4 samples per thread, steps of 75/64 pixels.
    static constexpr int32_t kDownsample = 1;

    void SetUp() override
    {
        InstallLog();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        // SaveLuminanceValues writes below this path, so the file of the playback test lands in
        // the test's own folder.
        QXC::File::SetWritePath(folder->Path().string());
        CopyHdrShaders(*folder);
        // A fatal assertion inside a helper only leaves the helper, so SetUp has to ask before
        // going on.
        if (HasFatalFailure())
            return;
        OpenDriver(Driver::kDriver);
        if (HasFatalFailure())
            return;
        scene = std::make_unique<VTRL::Testing::TestScene>();
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        scene->GetCcTrack()->Update(0);
    }

    void TearDown() override
    {
        // The scene goes while the driver it was created under is still open.
        scene.reset();
        CloseDriver();
        // Checked before ReleaseLog, and after the driver has closed so that its last messages
        // count too.
        ExpectNotLogged({"compile fail", "Unable to load shaderfile"});
        QXC::File::SetWritePath("");
        folder.reset();
        ReleaseLog();
    }

    // A sampled RGBA float texture holding the image, in the state "read in shaders".
    uint32_t Upload(const Image& image) { return EffectDriver::Upload(image, NGL_R32_G32_B32_A32_FLOAT, "hdr input"); }

    void Init(HDRProcessor& hdr) { hdr.Init(scene.get(), kWidth, kHeight, kDownsample); }

    // One frame: Update, the passes in command buffer 0, submitted and finished; the element read back.
    Exposure Frame(HDRProcessor& hdr, uint32_t input, const HDRValues& values, int32_t time_ms, bool cut = false)
    {
        // The track's time stays at 0, so cuts come from ForceChange alone. The track is brought
        // up to date before hdr.Update, which asks it whether it has changed.
        if (cut)
            scene->GetCcTrack()->ForceChange();
        scene->GetCcTrack()->Update(0);
        // Update has to precede ComputeHDR, which records its passes with the mode, shader and
        // constants chosen here.
        hdr.Update(values, time_ms);
        hdr.SetInputTexture(input);
        ::BeginCommandBuffer(0);
        hdr.ComputeHDR(0);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::Finish();
        // Read only after Finish, when the GPU has written the element.
        return ReadExposure(hdr);
    }

    Exposure ReadExposure(const HDRProcessor& hdr)
    {
        const std::vector<uint8_t> bytes = BufferContent(hdr.GetExposureBuffer());
        Exposure element;
        EXPECT_GE(bytes.size(), sizeof element);
        // The expectation above only reports, so this check keeps the copy from reading past a
        // short buffer; the caller then gets zeros.
        if (bytes.size() >= sizeof element)
            std::memcpy(&element, bytes.data(), sizeof element);
        return element;
    }

    static HDRValues WithMode(int32_t mode)
    {
        HDRValues values;
        values.exposure_mode = mode;
        return values;
    }

    std::unique_ptr<QXC::Testing::DataFolder> folder;
    std::unique_ptr<VTRL::Testing::TestScene> scene;
};

TYPED_TEST_SUITE(HdrDriverTest, Drivers, DriverNames);

// Relative tolerance of the GPU's single-precision sums of 131072 logarithms against the
// reference's double-precision ones.
constexpr double kTolerance = 1e-4;

TYPED_TEST(HdrDriverTest, AutomaticExposureMatchesTheReferenceAndFallsWithBrightness)
{
    HDRProcessor hdr;
    this->Init(hdr);
    // 600 / 128 and 300 / 64 both round down to 4, the counts passed to the reference below.
    ASSERT_EQ(hdr.GetSamplesX(), 4);
    ASSERT_EQ(hdr.GetSamplesY(), 4);
    HDRValues values = this->WithMode(HDRProcessor::kAutomatic);
    // The limits become 1/64 and 64; a result between them is the formula's own value, untouched
    // by the clamp.
    values.exposure_min = -6.0f;
    values.exposure_max = 6.0f;
    const struct
    {
        const char* name;
        Image image;
    } kImages[] = {
        {"dark", Uniform(this->kWidth, this->kHeight, 0.04f, 0.05f, 0.03f)},
        {"pattern", Pattern(this->kWidth, this->kHeight)},
        {"bright", Uniform(this->kWidth, this->kHeight, 3.0f, 4.0f, 5.0f)},
    };
    std::vector<float> exposures;
    int32_t time_ms = 0;
    for (const auto& c : kImages) {
        const uint32_t input = this->Upload(c.image);
        // Automatic frames do not depend on earlier ones, so the images can follow each other in
        // one processor, and the adapted luminance has to equal the average.
        const Exposure result = this->Frame(hdr, input, values, time_ms += 40);
        const double average = ReferenceAverage(c.image, 4, 4);
        EXPECT_NEAR(result.average, average, average * kTolerance) << c.name << "\n" << this->Log();
        EXPECT_NEAR(result.adapted, average, average * kTolerance) << c.name;
        const double exposure = ReferenceExposure(average, values);
        EXPECT_NEAR(result.exposure, exposure, exposure * kTolerance) << c.name;
        // The tolerance is absolute because an EV can lie near zero. A relative exposure error of
        // 1e-4 shifts the EV by about 0.00014, well inside it.
        EXPECT_NEAR(result.ev, std::log2(exposure), 1e-3) << c.name;
        exposures.push_back(result.exposure);
    }
    EXPECT_GT(exposures[0], exposures[1]);
    EXPECT_GT(exposures[1], exposures[2]);

    // The limits hold: a bright image under a high floor gets the floor, a dark one under a low
    // ceiling the ceiling.
    values.exposure_min = -2.0f;
    // The floor is 2^-2 = 0.25 and the ceiling further down 2^1 = 2. Update computes both on the
    // CPU and the clamp passes them through, so the comparison can be tighter than the relative
    // tolerance.
    EXPECT_FLOAT_EQ(this->Frame(hdr, this->Upload(kImages[2].image), values, time_ms += 40).exposure, 0.25f);
    values.exposure_max = 1.0f;
    EXPECT_FLOAT_EQ(this->Frame(hdr, this->Upload(kImages[0].image), values, time_ms += 40).exposure, 2.0f);
}

TYPED_TEST(HdrDriverTest, AdaptiveExposureMovesTowardTheTargetAndRestartsAtACut)
{
    HDRProcessor hdr;
    this->Init(hdr);
    const Image dark = Uniform(this->kWidth, this->kHeight, 0.05f, 0.05f, 0.05f);
    const Image bright = Uniform(this->kWidth, this->kHeight, 2.0f, 2.0f, 2.0f);
    const uint32_t dark_input = this->Upload(dark);
    const uint32_t bright_input = this->Upload(bright);
    HDRValues values = this->WithMode(HDRProcessor::kAdaptive);
    // This is the tau handed to Adapt below; both sides must use the same 3.
    values.adaptation_speed = 3.0f;
    const double dark_average = ReferenceAverage(dark, 4, 4);
    const double bright_average = ReferenceAverage(bright, 4, 4);

    // The first frame has no previous one: automatic.
    Exposure result = this->Frame(hdr, dark_input, values, 0);
    EXPECT_EQ(hdr.GetExposureMode(), HDRProcessor::kAutomatic);
    EXPECT_NEAR(result.adapted, dark_average, dark_average * kTolerance) << this->Log();

    double expected = dark_average;
    float previous_exposure = result.exposure;
    for (int32_t frame = 1; frame <= 5; ++frame) {
        result = this->Frame(hdr, bright_input, values, frame * 40);
        EXPECT_EQ(hdr.GetExposureMode(), HDRProcessor::kAdaptive);
        // The product is formed in single precision as in Update, so both sides start from the
        // same step. Each expected value builds on the previous one, which makes an error in any
        // frame show up in the later ones.
        expected = Adapt(expected, bright_average, double(float(40) * 0.001f), 3.0);
        EXPECT_NEAR(result.adapted, expected, expected * kTolerance) << frame;
        EXPECT_NEAR(result.average, bright_average, bright_average * kTolerance) << frame;
        // After five frames 1 - exp(-0.6), about 45 percent of the way, is covered: from 0.05
        // toward 2 that is roughly 0.93, far below the limit of 1.8.
        EXPECT_LT(result.adapted, bright_average * 0.9) << "still on its way, frame " << frame;
        EXPECT_LT(result.exposure, previous_exposure) << frame;
        previous_exposure = result.exposure;
    }

    // A camera cut measures at once.
    result = this->Frame(hdr, bright_input, values, 240, true);
    // The shot still asks for adaptive; the getter returns what Update made of it.
    EXPECT_EQ(hdr.GetExposureMode(), HDRProcessor::kAutomatic);
    EXPECT_NEAR(result.adapted, bright_average, bright_average * kTolerance);
    // With the cut over, the frame adapts again, starting from the bright luminance the cut
    // measured rather than from the value before it.
    result = this->Frame(hdr, dark_input, values, 280);
    // The tolerance follows the bright average because the result has moved only about 11 percent
    // away from it.
    EXPECT_NEAR(result.adapted, Adapt(bright_average, dark_average, double(float(40) * 0.001f), 3.0),
                bright_average * kTolerance);
}

TYPED_TEST(HdrDriverTest, PlaybackOfASavedRunReproducesItsExposuresFrameByFrame)
{
    const Image dark = Uniform(this->kWidth, this->kHeight, 0.1f, 0.08f, 0.05f);
    const Image bright = Pattern(this->kWidth, this->kHeight);
    const uint32_t inputs[] = {this->Upload(dark), this->Upload(bright)};
    // One mode serves both runs: the recorder measures such a shot adaptively, the player looks
    // its values up.
    const HDRValues shot = this->WithMode(HDRProcessor::kPredefined);
    const std::string file = HDRProcessor::LuminanceFileName("high");
    // Cuts at frames 4 and 7.
    const int kFrames = 10;
    auto cut_at = [](int frame) { return frame == 4 || frame == 7; };
    // Two dark frames alternate with two bright ones. The cut at frame 4 falls on a change of
    // image, the one at frame 7 inside a bright pair, so both cases are recorded.
    auto input_at = [&](int frame) { return inputs[(frame / 2) % 2]; };

    std::vector<Exposure> saved;
    {
        HDRProcessor recorder;
        // The processor copies the flag in Init, so it is set only around that call; the player's
        // Init further down must find it off.
        this->scene->m_hdr_save_luminance_values = true;
        this->Init(recorder);
        this->scene->m_hdr_save_luminance_values = false;
        ASSERT_TRUE(recorder.IsSaveMode());
        // The warm-up is no frame and records nothing.
        recorder.WarmUp(0, inputs[0]);
        recorder.ResetAdaptation();
        EXPECT_TRUE(recorder.GetLuminanceValues().empty());
        for (int frame = 0; frame < kFrames; ++frame)
            saved.push_back(this->Frame(recorder, input_at(frame), shot, frame * 40, cut_at(frame)));
        recorder.SaveLuminanceValues(file);
        ASSERT_EQ(recorder.GetLuminanceValues().size(), size_t(kFrames)) << "one pair per frame";
        EXPECT_EQ(recorder.GetLuminanceValues().at(0), -1.0f);
        EXPECT_EQ(recorder.GetLuminanceValues().at(4 * 40), -1.0f) << "the cut measures automatically";
        // The comparison is exact because both sides are readbacks of the same stored float, taken
        // before frame 1 overwrites it.
        EXPECT_EQ(recorder.GetLuminanceValues().at(40), saved[0].adapted) << "the previous frame's result";
        EXPECT_FALSE(this->os->Logged("Can not read back")) << this->Log();
    }

    // A fresh processor with its own buffers, so what it knows of the saved run comes from the
    // file alone.
    HDRProcessor player;
    this->Init(player);
    player.LoadLuminanceValues(file);
    ASSERT_EQ(player.GetLuminanceValues().size(), size_t(kFrames));
    for (int frame = 0; frame < kFrames; ++frame) {
        // Playback ignores the track's cuts: the recorded -1 makes those frames automatic.
        const Exposure played = this->Frame(player, input_at(frame), shot, frame * 40);
        // The entries at 0, 160 and 280 ms are -1 and lead to automatic; the others hold a
        // luminance and lead to adaptive.
        EXPECT_EQ(player.GetExposureMode(),
                  frame == 0 || cut_at(frame) ? HDRProcessor::kAutomatic : HDRProcessor::kAdaptive)
            << frame;
        // An adaptive frame starts from the recorded luminance of its predecessor and uses the
        // file's delta_time of 0.04, the step of the recorded run, so differences cannot build up
        // from frame to frame.
        EXPECT_FLOAT_EQ(played.adapted, saved[size_t(frame)].adapted) << frame;
        EXPECT_FLOAT_EQ(played.exposure, saved[size_t(frame)].exposure) << frame;
    }
}

TYPED_TEST(HdrDriverTest, WarmUpRunsBothPassesCleanly)
{
    HDRProcessor hdr;
    this->Init(hdr);
    const Image image = Pattern(this->kWidth, this->kHeight);
    hdr.WarmUp(0, this->Upload(image));
    ::Finish();
    const Exposure result = this->ReadExposure(hdr);
    // The adaptive pass of the warm-up starts from the automatic one's measurement.
    const double average = ReferenceAverage(image, 4, 4);
    // No Update has run, so delta_time is still 0, and both passes see the same image. The
    // adaptive step therefore leaves the luminance where the automatic pass put it; had that pass
    // not run first, the result would not match the average.
    EXPECT_NEAR(result.adapted, average, average * kTolerance) << this->Log();
}

}  // namespace
}  // namespace VTRL::testing
