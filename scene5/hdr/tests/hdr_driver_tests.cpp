// The HDR processor's two compute passes on real drivers: the OpenGL back end over llvmpipe and
// the Vulkan back end over lavapipe with the validation layer, which must stay silent. Known
// images are uploaded as the input; the exposure buffer read back is checked against a CPU
// reference of the shaders' formulas. Needs an X server (xvfb-run in the test scripts).
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <testfw/host/ContextDescriptor.h>
#include <testfw/host/GlTestContext.h>
#include <testfw/host/VulkanTestWindow.h>

#include "hdr_fixture.h"
#include "ngl/gl/gl_backend.h"
#include "ngl/vulkan/vk_backend.h"

namespace VTRL::testing {
namespace {

// The graphics layer's messages.
std::vector<std::string>& GraphicsLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureGraphicsLog(const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    GraphicsLog().push_back(text);
}

// An RGBA image of floats, row by row from the top.
struct Image
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> rgba;

    const float* At(int32_t x, int32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

Image MakeImage(int32_t width, int32_t height, const std::function<void(int32_t, int32_t, float*)>& colour)
{
    Image image{width, height, std::vector<float>(size_t(width) * height * 4, 1.0f)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            colour(x, y, &image.rgba[(size_t(y) * width + x) * 4]);
    return image;
}

Image Uniform(int32_t width, int32_t height, float r, float g, float b)
{
    return MakeImage(width, height, [=](int32_t, int32_t, float* p) { p[0] = r, p[1] = g, p[2] = b; });
}

// Red grows steadily to the right and green downwards, blue repeats: every channel's weight and
// every sample's position counts.
Image Pattern(int32_t width, int32_t height)
{
    return MakeImage(width, height, [](int32_t x, int32_t y, float* p) {
        p[0] = 0.02f * std::exp2(float(x) / 50.0f);
        p[1] = 0.01f + 0.01f * float(y);
        p[2] = 0.5f * float((x * 3 + y) % 7);
    });
}

// The reduction as hdr_reduction_pass1/2 compute it: the average luminance over the sample grid.
double ReferenceAverage(const Image& image, int32_t samples_x, int32_t samples_y)
{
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
                            const float px = float(gx) * group_step[0] + (float(tx) + 0.5f) * thread_step[0] +
                                             float(i) * iteration_step[0];
                            const float py = float(gy) * group_step[1] + (float(ty) + 0.5f) * thread_step[1] +
                                             float(j) * iteration_step[1];
                            const float* c = image.At(int32_t(px), int32_t(py));
                            const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
                            sum += std::log(std::max(y, 0.0) + 0.0001);
                        }
    return std::exp(sum / (double(samples_x) * 128.0 * double(samples_y) * 64.0));
}

double ReferenceExposure(double adapted, const HDRValues& values)
{
    const double lowest = std::max(std::exp2(double(values.exposure_min)), 0.001);
    return std::clamp(0.18 * std::exp2(double(values.exposure_bias)) / std::max(adapted, 0.0001), lowest,
                      std::exp2(double(values.exposure_max)));
}

double Adapt(double previous, double average, double delta_time, double tau)
{
    return previous + (average - previous) * (1.0 - std::exp(-delta_time * tau));
}

// The exposure buffer's element.
struct Exposure
{
    float ev = 0.0f;
    float exposure = 0.0f;
    float adapted = 0.0f;
    float average = 0.0f;
};

// Xvfb resets itself whenever its last client disconnects and refuses connections meanwhile; one
// connection held for the whole program keeps a later window from racing that reset.
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

class DisplayKeeper : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_display = XOpenDisplay(nullptr);
        // lavapipe keeps a few bytes past vkDestroyDevice; kept loaded, the driver stays
        // nameable in leak reports, where the sanitizer suppressions list it.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

private:
    _XDisplay* m_display = nullptr;
};
::testing::Environment* const g_display_keeper = ::testing::AddGlobalTestEnvironment(new DisplayKeeper);

// OpenGL 4.5 on llvmpipe with debug output; an error message fails the test.
struct OpenGLDriver
{
    std::unique_ptr<testfw::host::GlTestContext> context;

    bool Create()
    {
        OGL4::RegisterOpenGLBackend();
        context = std::make_unique<testfw::host::GlTestContext>(64, 64);
        if (!context->isValid())
            return false;
        NGL_context_descriptor descriptor;
        descriptor.m_api = NGL_OPENGL;
        descriptor.m_major_version = 4;
        descriptor.m_minor_version = 5;
        descriptor.m_enable_validation = true;
        descriptor.m_system_width = 64;
        descriptor.m_system_height = 64;
        descriptor.m_log_function = CaptureGraphicsLog;
        return ::CreateContext(descriptor);
    }
    static bool IsProblem(const std::string& line) { return line.find("type=ERROR") != std::string::npos; }
    static bool IsChecking() { return true; }
};

// Vulkan on lavapipe with the validation layer; any validation message fails the test.
struct VulkanDriver
{
    std::unique_ptr<testfw::host::VulkanTestWindow> window;

    bool Create()
    {
        VULKAN::RegisterVulkanBackend();
        for (int attempt = 0; attempt < 10 && !(window && window->isValid()); ++attempt) {
            if (attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            window = std::make_unique<testfw::host::VulkanTestWindow>(64, 64);
        }
        if (!window->isValid())
            return false;
        testfw::host::ContextSettings settings;
        settings.validation_layer = true;
        settings.framebuffer_width = 64;
        settings.framebuffer_height = 64;
        settings.log_function = CaptureGraphicsLog;
        NGL_context_descriptor descriptor;
        return testfw::host::FillContextDescriptor(*window, settings, descriptor) && ::CreateContext(descriptor);
    }
    // The loader's own debug notes reach the same callback and are not findings.
    static bool IsProblem(const std::string& line)
    {
        return line.find("Validation layer:") != std::string::npos &&
               line.rfind("[ DEBUG ] Validation layer: Loader Message ", 0) != 0;
    }
    // A silent layer only counts when it is on.
    static bool IsChecking()
    {
        const auto& log = GraphicsLog();
        return std::find(log.begin(), log.end(), "validation_layers_is_enabled 1\n") != log.end();
    }
};

template <typename Driver>
class HdrDriverTest : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 300;
    // Full resolution: 4 x 4 samples per thread, steps of 75/64 pixels.
    static constexpr int32_t kDownsample = 1;

    void SetUp() override
    {
        GraphicsLog().clear();
        os = QXC::Testing::RecordingOS::Install();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        QXC::File::SetWritePath(folder->Path().string());
        CopyHdrShaders(*folder);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(driver.Create()) << "no graphics context; run under xvfb-run\n" << Log();
        ASSERT_TRUE(Driver::IsChecking()) << Log();
        factory = ShaderFactory::CreateInstance();
        SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
        Transitions::Release();
        scene = std::make_unique<VTRL::Testing::TestScene>();
        ASSERT_EQ(scene->Init(), QXC::QXC_OK);
        scene->GetCcTrack()->Update(0);
    }

    void TearDown() override
    {
        scene.reset();
        ::DestroyContext();
        ShaderFactory::DestroyInstance();
        Transitions::Release();
        for (const std::string& line : GraphicsLog())
            EXPECT_FALSE(Driver::IsProblem(line)) << line;
        for (const char* failure : {"compile fail", "Unable to load shaderfile"})
            EXPECT_FALSE(os->Logged(failure)) << Log();
        driver = Driver{};
        QXC::File::SetWritePath("");
        folder.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    std::string Log() const
    {
        std::string text;
        if (os)
            for (const std::string& line : os->Lines())
                text += line + "\n";
        for (const std::string& line : GraphicsLog())
            text += line + "\n";
        return text;
    }

    // A sampled RGBA float texture holding the image, in the state "read in shaders".
    uint32_t Upload(const Image& image)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "hdr input";
        descriptor.m_format = NGL_R32_G32_B32_A32_FLOAT;
        descriptor.m_width = uint32_t(image.width);
        descriptor.m_height = uint32_t(image.height);
        descriptor.m_wrap_mode = 1;
        descriptor.m_filter = 0;
        std::vector<std::vector<uint8_t>> levels(1, std::vector<uint8_t>(image.rgba.size() * sizeof(float)));
        std::memcpy(levels[0].data(), image.rgba.data(), levels[0].size());
        uint32_t texture = 0;
        EXPECT_TRUE(::GenTexture(texture, descriptor, &levels)) << Log();
        Transitions::Get().SetStates({{int32_t(texture), 0, 0, 0, -1, NGL_SHADER_RESOURCE}});
        return texture;
    }

    void Init(HDRProcessor& hdr) { hdr.Init(scene.get(), kWidth, kHeight, kDownsample); }

    // One frame: Update, the passes in command buffer 0, submitted and finished; the element read back.
    Exposure Frame(HDRProcessor& hdr, uint32_t input, const HDRValues& values, int32_t time_ms, bool cut = false)
    {
        if (cut)
            scene->GetCcTrack()->ForceChange();
        scene->GetCcTrack()->Update(0);
        hdr.Update(values, time_ms);
        hdr.SetInputTexture(input);
        ::BeginCommandBuffer(0);
        hdr.ComputeHDR(0);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::Finish();
        return ReadExposure(hdr);
    }

    Exposure ReadExposure(const HDRProcessor& hdr)
    {
        std::vector<uint8_t> bytes;
        const auto state = NGL_resource_state(Transitions::Get().GetBufferState(hdr.GetExposureBuffer()));
        Exposure element;
        EXPECT_TRUE(::GetVertexBufferContent(hdr.GetExposureBuffer(), state, &bytes)) << Log();
        EXPECT_GE(bytes.size(), sizeof element);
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

    Driver driver;
    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<QXC::Testing::DataFolder> folder;
    ShaderFactory* factory = nullptr;
    std::unique_ptr<VTRL::Testing::TestScene> scene;
};

using Drivers = ::testing::Types<OpenGLDriver, VulkanDriver>;

class DriverNames
{
public:
    template <typename T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, OpenGLDriver> ? "llvmpipe" : "lavapipe";
    }
};
TYPED_TEST_SUITE(HdrDriverTest, Drivers, DriverNames);

// Relative tolerance of the GPU's single-precision sums of 131072 logarithms against the
// reference's double-precision ones.
constexpr double kTolerance = 1e-4;

TYPED_TEST(HdrDriverTest, AutomaticExposureMatchesTheReferenceAndFallsWithBrightness)
{
    HDRProcessor hdr;
    this->Init(hdr);
    ASSERT_EQ(hdr.GetSamplesX(), 4);
    ASSERT_EQ(hdr.GetSamplesY(), 4);
    HDRValues values = this->WithMode(HDRProcessor::kAutomatic);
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
        const Exposure result = this->Frame(hdr, input, values, time_ms += 40);
        const double average = ReferenceAverage(c.image, 4, 4);
        EXPECT_NEAR(result.average, average, average * kTolerance) << c.name << "\n" << this->Log();
        EXPECT_NEAR(result.adapted, average, average * kTolerance) << c.name;
        const double exposure = ReferenceExposure(average, values);
        EXPECT_NEAR(result.exposure, exposure, exposure * kTolerance) << c.name;
        EXPECT_NEAR(result.ev, std::log2(exposure), 1e-3) << c.name;
        exposures.push_back(result.exposure);
    }
    EXPECT_GT(exposures[0], exposures[1]);
    EXPECT_GT(exposures[1], exposures[2]);

    // The limits hold: a bright image under a high floor gets the floor, a dark one under a low
    // ceiling the ceiling.
    values.exposure_min = -2.0f;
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
        expected = Adapt(expected, bright_average, double(float(40) * 0.001f), 3.0);
        EXPECT_NEAR(result.adapted, expected, expected * kTolerance) << frame;
        EXPECT_NEAR(result.average, bright_average, bright_average * kTolerance) << frame;
        EXPECT_LT(result.adapted, bright_average * 0.9) << "still on its way, frame " << frame;
        EXPECT_LT(result.exposure, previous_exposure) << frame;
        previous_exposure = result.exposure;
    }

    // A camera cut measures at once.
    result = this->Frame(hdr, bright_input, values, 240, true);
    EXPECT_EQ(hdr.GetExposureMode(), HDRProcessor::kAutomatic);
    EXPECT_NEAR(result.adapted, bright_average, bright_average * kTolerance);
    result = this->Frame(hdr, dark_input, values, 280);
    EXPECT_NEAR(result.adapted, Adapt(bright_average, dark_average, double(float(40) * 0.001f), 3.0),
                bright_average * kTolerance);
}

TYPED_TEST(HdrDriverTest, PlaybackOfASavedRunReproducesItsExposuresFrameByFrame)
{
    const Image dark = Uniform(this->kWidth, this->kHeight, 0.1f, 0.08f, 0.05f);
    const Image bright = Pattern(this->kWidth, this->kHeight);
    const uint32_t inputs[] = {this->Upload(dark), this->Upload(bright)};
    const HDRValues shot = this->WithMode(HDRProcessor::kPredefined);
    const std::string file = HDRProcessor::LuminanceFileName("high");
    // Cuts at frames 4 and 7.
    const int kFrames = 10;
    auto cut_at = [](int frame) { return frame == 4 || frame == 7; };
    auto input_at = [&](int frame) { return inputs[(frame / 2) % 2]; };

    std::vector<Exposure> saved;
    {
        HDRProcessor recorder;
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
        EXPECT_EQ(recorder.GetLuminanceValues().at(40), saved[0].adapted) << "the previous frame's result";
        EXPECT_FALSE(this->os->Logged("Can not read back")) << this->Log();
    }

    HDRProcessor player;
    this->Init(player);
    player.LoadLuminanceValues(file);
    ASSERT_EQ(player.GetLuminanceValues().size(), size_t(kFrames));
    for (int frame = 0; frame < kFrames; ++frame) {
        // Playback ignores the track's cuts: the recorded -1 makes those frames automatic.
        const Exposure played = this->Frame(player, input_at(frame), shot, frame * 40);
        EXPECT_EQ(player.GetExposureMode(),
                  frame == 0 || cut_at(frame) ? HDRProcessor::kAutomatic : HDRProcessor::kAdaptive)
            << frame;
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
    EXPECT_NEAR(result.adapted, average, average * kTolerance) << this->Log();
}

}  // namespace
}  // namespace VTRL::testing
