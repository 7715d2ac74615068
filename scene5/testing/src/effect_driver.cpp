/*
 * Uploads float images as textures, draws single full-quad passes on a driver and reads the pixels
 * back for comparison. The order is InstallLog, OpenDriver, the uploads and passes, CloseDriver,
 * then ReleaseLog. Textures are registered with the shared Transitions tracker as they are
 * created, because later passes and read-backs take their resource states from it. Failed checks
 * append Log, which joins the recorded engine lines with the driver's own messages.
 */
#include "scene5/testing/effect_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ngl/ngl_table.h"
#include "qxc/os.h"
#include "scene5/shader_environment.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::Testing {

// Each pixel starts as four ones, so a callback that writes only three channels leaves alpha
// opaque, as Uniform does. The callback gets a pointer to the pixel's red value: at width 4, pixel
// (1, 2) starts at (2 * 4 + 1) * 4 = 36.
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

void EffectDriver::InstallLog()
{
    os = QXC::Testing::RecordingOS::Install();
}

void EffectDriver::ReleaseLog()
{
    QXC::OS::Release(&QXC::g_os);
    // Log tests this pointer, so clearing it lets Log still be called after the recorder is
    // released.
    os = nullptr;
}

// The ASSERTs leave only this method, so a caller must test HasFatalFailure before using the
// factory.
void EffectDriver::OpenDriver(ngl::testing::Driver driver)
{
    context = std::make_unique<ngl::testing::DriverContext>(driver, 64, 64);
    ASSERT_TRUE(context->Created()) << "no graphics context; run under xvfb-run\n" << Log();
    ASSERT_TRUE(context->ChecksEnabled()) << Log();
    factory = ShaderFactory::CreateInstance();
    SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
    // Texture ids can repeat in a new context, so states tracked for an earlier one must not carry
    // over.
    Transitions::Release();
}

void EffectDriver::CloseDriver()
{
    context.reset();
    ShaderFactory::DestroyInstance();
    factory = nullptr;
    Transitions::Release();
    // Complaints are collected after the context is gone, so messages raised while it was being
    // destroyed fail the test too.
    for (const std::string& line : ngl::testing::DriverContext::Complaints())
        ADD_FAILURE() << line;
}

void EffectDriver::ExpectNotLogged(std::initializer_list<const char*> parts) const
{
    for (const char* part : parts)
        EXPECT_FALSE(os->Logged(part)) << Log();
}

std::string EffectDriver::Log() const
{
    std::string text;
    if (os) {
        for (const std::string& line : os->Lines())
            text += line + "\n";
    }
    return text + ngl::testing::DriverContext::MessagesText();
}

// The 8-bit format is clamped and rounded per channel: 0.5 becomes 128 and 1.3 becomes 255. Any
// other format receives the floats unchanged, so it must hold four 32-bit floats per pixel. The
// single level is tightly packed.
uint32_t EffectDriver::Upload(const Image& image, NGL_format format, const char* name)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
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
    // Gives the tracker the texture's starting state, from which later transitions are worked out.
    Transitions::Get().SetStates({{int32_t(texture), 0, 0, 0, -1, NGL_SHADER_RESOURCE}});
    return texture;
}

// Command buffer 0 must already be recording, since this method adds to it, then ends it, submits
// it and waits. The quad covers width by height from the corner, and the target may be larger:
// with 32 drawn into 64, the remaining pixels keep the clear value.
Readback EffectDriver::CopyPass(const ShaderDescriptor& shader, const UniformValues& uniforms, uint32_t width,
                                uint32_t height, uint32_t target_width, uint32_t target_height)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "test read-back";
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_wrap_mode = 1;
    descriptor.m_is_renderable = true;
    descriptor.m_readable = true;
    descriptor.m_width = target_width;
    descriptor.m_height = target_height;
    uint32_t target = 0;
    EXPECT_TRUE(::GenTexture(target, descriptor, nullptr)) << Log();
    Transitions::Get().RegisterTexture(target, descriptor);

    NGL_job_descriptor job;
    NGL_attachment attachment;
    attachment.m_texture = int32_t(target);
    attachment.m_load_action = NGL_LOAD_CLEAR;
    job.m_attachments.push_back(attachment);
    job.m_subpasses.push_back(NGL_subpass{"test read-back", {NGL_COLOR_ATTACHMENT}});
    // The job loads its shaders through this callback, with the factory as user data, so the
    // factory must outlive the draw below.
    job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    job.m_user_data = factory;
    const uint32_t copy_job = ::GenJob(job);
    ::DepthState(copy_job, NGL_DEPTH_DISABLED, 0);
    const int32_t rect[4] = {0, 0, int32_t(width), int32_t(height)};
    ::ViewportScissor(copy_job, rect, rect);
    const uint32_t code = factory->AddDescriptor(shader);

    // The barrier has to be recorded before Begin, because the target must already be a colour
    // attachment when the pass starts.
    Transitions::Get().TransitionTexture(target, NGL_COLOR_ATTACHMENT).Flush(0);
    UniformValues values = uniforms;
    ::Begin(copy_job, 0);
    ::Draw(copy_job, NGL_TRIANGLES, code, 1, &shapes.quad.vertex_buffer, shapes.quad.index_buffer, NGL_CULL_NONE,
           values.data());
    ::End(copy_job);
    ::EndCommandBuffer(0);
    ::SubmitCommandBuffer(0);
    ::Finish();

    Readback readback;
    EXPECT_TRUE(::GetTextureContent(target, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &readback.width,
                                    &readback.height, &readback.rgba))
        << Log();
    EXPECT_EQ(readback.rgba.size(), size_t(readback.width) * readback.height * 4);
    // The EXPECT above does not stop the test. Resizing keeps callers that index by width and
    // height inside the vector even after a failed read.
    readback.rgba.resize(size_t(readback.width) * readback.height * 4);
    return readback;
}

// The read uses the state the tracker holds for the buffer, so state changes made outside the
// tracker would make it wrong.
std::vector<uint8_t> EffectDriver::BufferContent(uint32_t buffer)
{
    std::vector<uint8_t> bytes;
    const auto state = NGL_resource_state(Transitions::Get().GetBufferState(buffer));
    EXPECT_TRUE(::GetVertexBufferContent(buffer, state, &bytes)) << Log();
    return bytes;
}

}  // namespace VTRL::Testing
