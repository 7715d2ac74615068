// The effect passes on real drivers: the OpenGL back end over llvmpipe and the Vulkan back end
// over lavapipe with the validation layer, which must stay silent; uploads of known images and
// read-backs of what the passes wrote. Needs an X server (xvfb-run in the test scripts).
#pragma once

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
#include <type_traits>
#include <vector>

#include <testfw/host/ContextDescriptor.h>
#include <testfw/host/GlTestContext.h>
#include <testfw/host/VulkanTestWindow.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/vulkan/vk_backend.h"
#include "postfx_fixture.h"
#include "scene5/shader_uniforms.h"
#include "scene5/warmup_helper.h"

namespace VTRL::testing {

// The graphics layer's messages.
inline std::vector<std::string>& GraphicsLog()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void CaptureGraphicsLog(const char* format, ...)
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

inline Image MakeImage(int32_t width, int32_t height, const std::function<void(int32_t, int32_t, float*)>& colour)
{
    Image image{width, height, std::vector<float>(size_t(width) * height * 4, 1.0f)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            colour(x, y, &image.rgba[(size_t(y) * width + x) * 4]);
    return image;
}

inline Image Uniform(int32_t width, int32_t height, float r, float g, float b)
{
    return MakeImage(width, height, [=](int32_t, int32_t, float* p) { p[0] = r, p[1] = g, p[2] = b; });
}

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
inline ::testing::Environment* const g_display_keeper = ::testing::AddGlobalTestEnvironment(new DisplayKeeper);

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


// An RGBA8 read-back, row by row as the back end gives it.
struct Readback
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// The read-back pass: the input texture, point-sampled at the pixel centres of the target.
constexpr const char* kCopyShader = R"(in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> input_texture;

void main()
{
    out_color = textureLod(input_texture, v_uv, 0.0);
}
)";

template <typename Driver>
class PostfxDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsLog().clear();
        os = QXC::Testing::RecordingOS::Install();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        QXC::File::SetWritePath(folder->Path().string());
        CopyPostfxShaders(*folder);
        if (HasFatalFailure())
            return;
        folder->Write("shaders/scene5/test_copy.frag", kCopyShader);
        ASSERT_TRUE(driver.Create()) << "no graphics context; run under xvfb-run\n" << Log();
        ASSERT_TRUE(Driver::IsChecking()) << Log();
        factory = ShaderFactory::CreateInstance();
        SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
        Transitions::Release();
        shapes.Init();
    }

    void TearDown() override
    {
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

    // A point-sampled texture holding the image (RGBA floats or RGBA8), in the state "read in
    // shaders".
    uint32_t Upload(const Image& image, NGL_format format)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "test input";
        descriptor.m_format = format;
        descriptor.m_width = uint32_t(image.width);
        descriptor.m_height = uint32_t(image.height);
        descriptor.m_wrap_mode = 1;
        descriptor.m_filter = 0;
        std::vector<std::vector<uint8_t>> levels(1);
        if (format == NGL_R8_G8_B8_A8_UNORM) {
            for (float value : image.rgba)
                levels[0].push_back(uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)));
        } else {
            levels[0].resize(image.rgba.size() * sizeof(float));
            std::memcpy(levels[0].data(), image.rgba.data(), levels[0].size());
        }
        uint32_t texture = 0;
        EXPECT_TRUE(::GenTexture(texture, descriptor, &levels)) << Log();
        Transitions::Get().RegisterTexture(texture, descriptor);
        Transitions::Get().SetStates({{int32_t(texture), 0, 0, 0, -1, NGL_SHADER_RESOURCE}});
        return texture;
    }

    // The texture as RGBA8, row y as row y of an upload: copied by a full-screen pass into a
    // readable target of the size (widths a multiple of 8, which every back end reads whole),
    // read back, and turned upside down when a marker image shows that the read-back rows run
    // the other way.
    Readback Read(uint32_t texture, uint32_t width, uint32_t height)
    {
        if (rows_flipped < 0) {
            rows_flipped = 0;
            const Image marker = MakeImage(8, 8, [](int32_t, int32_t y, float* p) { p[0] = y == 0 ? 1.0f : 0.0f; });
            rows_flipped = Read(Upload(marker, NGL_R8_G8_B8_A8_UNORM), 8, 8).At(0, 0)[0] < 128 ? 1 : 0;
        }
        Readback readback = ReadCopy(texture, width, height);
        if (rows_flipped) {
            Readback upright = readback;
            for (uint32_t y = 0; y < readback.height; ++y)
                std::memcpy(&upright.rgba[size_t(y) * width * 4], readback.At(0, readback.height - 1 - y), size_t(width) * 4);
            return upright;
        }
        return readback;
    }

    Readback ReadCopy(uint32_t texture, uint32_t width, uint32_t height)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "test read-back";
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_wrap_mode = 1;
        descriptor.m_is_renderable = true;
        descriptor.m_readable = true;
        descriptor.m_width = width;
        descriptor.m_height = height;
        uint32_t target = 0;
        EXPECT_TRUE(::GenTexture(target, descriptor, nullptr)) << Log();
        Transitions::Get().RegisterTexture(target, descriptor);

        NGL_job_descriptor job;
        job.m_kind = 0;
        NGL_attachment attachment;
        attachment.m_texture = int32_t(target);
        attachment.m_load_action = NGL_LOAD_DISCARD;
        job.m_attachments.push_back(attachment);
        job.m_subpasses.push_back(NGL_subpass{"test read-back", {NGL_COLOR_ATTACHMENT}});
        job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        const uint32_t copy_job = ::GenJob(job);
        ::DepthState(copy_job, NGL_DEPTH_DISABLED, 0);
        const int32_t rect[4] = {0, 0, int32_t(width), int32_t(height)};
        ::ViewportScissor(copy_job, rect, rect);
        const uint32_t shader = factory->AddDescriptor(ShaderDescriptor("pp_motion_blur.vert", "test_copy.frag"));

        ::BeginCommandBuffer(0);
        Transitions::Get()
            .TransitionTexture(texture, NGL_SHADER_RESOURCE)
            .TransitionTexture(target, NGL_COLOR_ATTACHMENT)
            .Flush(0);
        UniformValues values{};
        values[size_t(FindUniformSlot("input_texture"))] = &texture;
        const uint32_t quad[1] = {shapes.quad.vertex_buffer};
        ::Begin(copy_job, 0);
        ::Draw(copy_job, NGL_TRIANGLES, shader, 1, quad, shapes.quad.index_buffer, NGL_CULL_NONE, values.data());
        ::End(copy_job);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::Finish();

        Readback readback;
        EXPECT_TRUE(::GetTextureContent(target, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &readback.width,
                                        &readback.height, &readback.rgba))
            << Log();
        EXPECT_EQ(readback.rgba.size(), size_t(readback.width) * readback.height * 4);
        readback.rgba.resize(size_t(readback.width) * readback.height * 4);
        return readback;
    }

    Driver driver;
    // -1 until the first read-back finds out.
    int rows_flipped = -1;
    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<QXC::Testing::DataFolder> folder;
    ShaderFactory* factory = nullptr;
    Shapes shapes;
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

}  // namespace VTRL::testing
