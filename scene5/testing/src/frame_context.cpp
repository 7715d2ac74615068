/*
 * Opens an OpenGL or Vulkan context on a host window for frame tests and closes it again. The
 * constructor registers the back end, fills one descriptor for either API and routes validation
 * messages to CaptureGraphicsLog. Failures are recorded without throwing, and m_created remembers
 * whether there is a context to destroy. Close may be called early; the destructor calls it again
 * without harm.
 */
#include "scene5/testing/frame_context.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <ngl/context_descriptor/ContextDescriptor.h>
#include <ngl/testing/host/GlTestContext.h>
#include <ngl/testing/host/VulkanTestWindow.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "ngl/vulkan/vk_backend.h"
#include "qxc/math_utils.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/scene_frames.h"

namespace VTRL::Testing {

namespace {

// lavapipe keeps a few bytes past vkDestroyDevice; kept loaded, the driver stays nameable in
// leak reports, where the sanitizer suppressions list it.
void KeepDriverLoaded()
{
    // The static runs dlopen once per process, and RTLD_NODELETE keeps the library mapped even
    // after other handles to it are closed.
    static void* const driver = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    (void)driver;
}

}  // namespace

FrameContext::FrameContext(NGL_api api, int32_t width, int32_t height, bool readable_system_buffer)
{
    NGL_context_descriptor descriptor;
    if (api == NGL_OPENGL) {
        OGL4::RegisterOpenGLBackend();
        auto context = std::make_unique<testfw::host::GlTestContext>(width, height);
        EXPECT_TRUE(context->isValid()) << "no OpenGL context; run under xvfb-run";
        descriptor.m_api = NGL_OPENGL;
        descriptor.m_major_version = 4;
        descriptor.m_minor_version = 5;
        descriptor.m_enable_validation = true;
        descriptor.m_system_width = width;
        descriptor.m_system_height = height;
        descriptor.m_log_function = CaptureGraphicsLog;
        m_host = std::move(context);
    } else {
        KeepDriverLoaded();
        VULKAN::RegisterVulkanBackend();
        auto window = std::make_unique<testfw::host::VulkanTestWindow>(width, height);
        EXPECT_TRUE(window->isValid()) << "no X11 display; run under xvfb-run";
        testfw::host::ContextSettings settings;
        settings.validation_layer = true;
        settings.framebuffer_width = width;
        settings.framebuffer_height = height;
        settings.log_function = CaptureGraphicsLog;
        EXPECT_TRUE(testfw::host::FillContextDescriptor(*window, settings, descriptor));
        m_host = std::move(window);
    }
    descriptor.m_system_color_buffer_readable = readable_system_buffer;
    // The host is tested first, so no context is requested on an invalid window. When either part
    // fails, m_created stays false and Close skips the destroy calls.
    m_created = m_host->isValid() && ::CreateContext(descriptor);
    if (!m_created)
        ADD_FAILURE() << "no context for API " << api;
}

FrameContext::~FrameContext()
{
    Close();
}

// Needs a live context, since it asks that context for its depth range. The setting lies outside
// this object, so a flag notes that Close has to put it back.
void FrameContext::FollowDepthRange()
{
    QXC::SetZeroToOneDepth(::GetInteger(NGL_DEPTH_RANGE) == NGL_ZERO_TO_ONE);
    m_follows_depth_range = true;
}

// The factory goes before the context its shaders belong to, and the host window goes last because
// the context was made on it. Clearing each flag makes a second call do nothing.
void FrameContext::Close()
{
    if (m_created) {
        VTRL::ShaderFactory::DestroyInstance();
        ::DestroyContext();
        m_created = false;
    }
    if (m_follows_depth_range) {
        QXC::SetZeroToOneDepth(false);
        m_follows_depth_range = false;
    }
    m_host.reset();
}

}  // namespace VTRL::Testing
