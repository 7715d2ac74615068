/*
 * Creates a real graphics context on a software driver or the reference device and gathers what it
 * logs. The constructor clears the shared log, registers one back end, opens its host and creates
 * the context; the destructor undoes this in reverse. The log is one program-wide list that the
 * static methods read, so it outlives the context, and the checks for the validation layer and for
 * driver errors work by matching its lines. BuildRenderer goes past the function table and fills a
 * job's requested state itself before asking for a renderer.
 */
#include "ngl/testing/driver_context.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

#include <ngl/context_descriptor/ContextDescriptor.h>
#include <ngl/testing/host/GlTestContext.h>
#include <ngl/testing/host/VulkanTestWindow.h>

#include "driver_context_d3d11.h"
#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/log_capture.h"
#include "ngl/vulkan/vk_backend.h"
#include "vk_instance.h"
#include "vk_jobs.h"

namespace ngl::testing {

namespace {

// Xvfb resets itself when its last client disconnects and refuses connections meanwhile; one
// connection held for the rest of the program keeps the next window from racing that reset.
// lavapipe keeps a few bytes past vkDestroyDevice; kept loaded, it stays nameable in leak reports,
// where the sanitizer suppressions list it.
void KeepDisplayAndDriver()
{
    // Function statics run once, on the first call, and are not closed again, which is what holds
    // the connection and the library until the program ends.
    static Display* const display = XOpenDisplay(nullptr);
    static void* const driver = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    (void)display;
    (void)driver;
}

// The result is not null, as the loop runs at least once, but after ten failed tries it can be an
// invalid window, so the caller must test isValid().
std::unique_ptr<::GraphicsContext> OpenWindow(Driver driver, int width, int height)
{
    std::unique_ptr<::GraphicsContext> host;
    // Another test program may just have closed the server's last connection (see above).
    for (int attempt = 0; attempt < 10 && !(host && host->isValid()); ++attempt) {
        // No wait before the first try; the nine that can follow wait 200 ms each, so a missing
        // server costs at least 1.8 seconds.
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (driver == Driver::Lavapipe)
            host = std::make_unique<testfw::host::VulkanTestWindow>(width, height);
        else
            host = std::make_unique<testfw::host::GlTestContext>(width, height);
    }
    return host;
}

// The back end lists every installed layer while it creates the instance.
bool HasValidationLayer()
{
    // Works from the log, so it gives an answer just after the context was created with CaptureLog
    // as its log function.
    for (const std::string& line : LoggedLines()) {
        if (line == "Installed Layer: VK_LAYER_KHRONOS_validation")
            return true;
    }
    return false;
}

}  // namespace

std::string DriverName(Driver driver)
{
    switch (driver) {
    case Driver::Lavapipe: return "lavapipe";
    case Driver::ReferenceDevice: return "reference";
    default: return "llvmpipe";
    }
}

std::vector<Driver> SoftwareDrivers()
{
    return {Driver::Llvmpipe, Driver::Lavapipe};
}

DriverContext::DriverContext(Driver driver, int width, int height)
    : m_driver(driver), m_reference(nullptr, DestroyReferenceHost)
{
    // The log is shared by all contexts; without this, messages of an earlier one would count as
    // complaints of this one.
    LoggedLines().clear();
    if (driver == Driver::ReferenceDevice) {
        // This driver needs no window, so m_host stays null and the X11 steps below are skipped.
        m_reference.reset(CreateReferenceContext(width, height, CaptureLog));
        m_created = m_reference != nullptr;
        return;
    }
    // Must come before OpenWindow, so that the held connection is already there when the window
    // connects.
    KeepDisplayAndDriver();
    if (driver == Driver::Lavapipe)
        VULKAN::RegisterVulkanBackend();
    else
        OGL4::RegisterOpenGLBackend();
    m_host = OpenWindow(driver, width, height);
    if (!m_host->isValid()) {
        LoggedLines().push_back("no window: run under an X server");
        return;
    }
    testfw::host::ContextSettings settings;
    settings.validation_layer = true;
    settings.framebuffer_width = width;
    settings.framebuffer_height = height;
    settings.screenshot_frames = {1};
    settings.log_function = CaptureLog;
    NGL_context_descriptor descriptor;
    // CreateContext runs only if the descriptor could be filled from the window.
    m_created = testfw::host::FillContextDescriptor(*m_host, settings, descriptor) && ::CreateContext(descriptor);
    // This check has to follow CreateContext, which logs the layer list. Clearing m_created after
    // the context is destroyed here keeps the destructor from destroying it again.
    if (m_created && driver == Driver::Lavapipe && !HasValidationLayer()) {
        LoggedLines().push_back("the validation layer is not installed");
        ::DestroyContext();
        m_created = false;
    }
}

NGL_log_function DriverContext::LogFunction()
{
    return CaptureLog;
}

bool DriverContext::ResizeWindow(int width, int height)
{
    // The cast gives null both for the OpenGL window and for the null host of the reference
    // device, so both end in false.
    auto* window = dynamic_cast<testfw::host::VulkanTestWindow*>(m_host.get());
    if (!window)
        return false;
    window->resize(width, height);
    return true;
}

DriverContext::~DriverContext()
{
    // The context goes first, while its window or device still exists. The device messages are
    // read next, so those raised by the teardown are included, and the host that holds them is
    // released last.
    if (m_created)
        ::DestroyContext();
    if (m_reference) {
        for (const std::string& text : ReferenceDeviceMessages(*m_reference))
            LoggedLines().push_back("Device message: " + text);
    }
    m_reference.reset();
    m_host.reset();
}

NGL_api DriverContext::Api() const
{
    switch (m_driver) {
    case Driver::Lavapipe: return NGL_VULKAN;
    case Driver::ReferenceDevice: return NGL_DIRECT3D_11;
    default: return NGL_OPENGL;
    }
}

bool DriverContext::BuildRenderer(uint32_t job, uint32_t subpass, uint32_t shader_code,
                                  const std::vector<uint32_t>& vertex_buffers) const
{
    if (m_created && m_driver == Driver::ReferenceDevice)
        return BuildReferenceRenderer(job, subpass, shader_code, vertex_buffers);
    // Stays null unless a Vulkan context was created, so llvmpipe and a failed creation both end
    // in false below.
    VULKAN::VK_instance* instance = m_created && m_driver == Driver::Lavapipe ? VULKAN::Instance() : nullptr;
    VULKAN::VK_job* record = instance ? instance->m_jobs.Find(job) : nullptr;
    if (!record)
        return false;
    // The renderer key as Draw sets it.
    NGL_pipeline_state& requested = record->m_requested_state;
    // Summed afresh, as the job keeps its requested state between calls: buffers with sums 30 and
    // 12 give 42. An unknown buffer id adds nothing.
    requested.m_layout_sum = 0;
    for (uint32_t id : vertex_buffers) {
        if (const VULKAN::VK_vertex_buffer* buffer = instance->m_vertex_buffers.Find(id))
            requested.m_layout_sum += int32_t(buffer->m_layout_sum);
    }
    requested.m_shader_code = int32_t(shader_code);
    requested.m_subpass = int32_t(subpass);
    requested.m_primitive = NGL_TRIANGLES;
    requested.m_cull_mode = NGL_CULL_NONE;
    // The subpass is held twice, in the requested state and on the job; both are set so that they
    // agree.
    record->m_current_subpass = subpass;
    // A renderer that already matches the requested state is enough; a new one is created only
    // when none is found.
    return record->FindRenderer() ||
           record->CreateRenderer(uint32_t(vertex_buffers.size()), vertex_buffers.data()) != nullptr;
}

const std::vector<std::string>& DriverContext::Messages()
{
    return LoggedLines();
}

std::string DriverContext::MessagesText()
{
    // Each line gets a line break of its own, though some logged lines already end with one, as
    // the text compared in ChecksEnabled does.
    std::string text;
    for (const std::string& line : LoggedLines())
        text += line + "\n";
    return text;
}

bool DriverContext::ChecksEnabled() const
{
    if (m_driver != Driver::Lavapipe)
        return true;
    for (const std::string& line : LoggedLines()) {
        // The comparison is exact, so the line break at the end is part of it.
        if (line == "validation_layers_is_enabled 1\n")
            return true;
    }
    return false;
}

std::vector<std::string> DriverContext::Complaints()
{
    std::vector<std::string> complaints;
    for (const std::string& line : LoggedLines()) {
        const bool gl_error = line.find("type=ERROR") != std::string::npos;
        // rfind with position 0 tests for a prefix; this one is what the destructor puts before
        // each device message.
        const bool device = line.rfind("Device message: ", 0) == 0;
        const bool validation = line.find("Validation layer:") != std::string::npos &&
                                line.rfind("[ DEBUG ] Validation layer: Loader Message ", 0) != 0;
        if (gl_error || validation || device)
            complaints.push_back(line);
    }
    return complaints;
}

}  // namespace ngl::testing
