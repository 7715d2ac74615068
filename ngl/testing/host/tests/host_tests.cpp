// Runs under an X server (Xvfb in the test scripts).
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "testfw/host/ContextDescriptor.h"
#include "testfw/host/GlTestContext.h"
#include "testfw/host/VulkanTestWindow.h"

namespace {

using testfw::host::ContextSettings;
using testfw::host::FillContextDescriptor;
using testfw::host::GlTestContext;
using testfw::host::VulkanTestWindow;

unsigned long firstDataMember(const GraphicsContext& context) {
    unsigned long value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(&context) + sizeof(void*), sizeof value);
    return value;
}

// A context of any type, laid out as host contexts are: the window id first.
class FakeContext : public GraphicsContext {
public:
    FakeContext(int type, unsigned long window) : m_window(window), m_type(type) {}
    bool makeCurrent() override { return true; }
    bool doneCurrent() override { return true; }
    bool swapBuffers() override { return true; }
    int type() override { return m_type; }
    int majorVersion() override { return 3; }
    int minorVersion() override { return 2; }
    bool hasFlag(int) override { return false; }

private:
    unsigned long m_window;
    int m_type;
};

void logNothing(const char*, ...) {}

ContextSettings settings() {
    ContextSettings s;
    s.device_selection = "llvmpipe;0";
    s.validation_layer = true;
    s.screenmode = 0;
    s.screenshot_frames = {1000};
    s.framebuffer_width = 320;
    s.framebuffer_height = 200;
    s.log_function = &logNothing;
    return s;
}

TEST(GlTestContext, MakesAFourFiveCoreContextCurrentOnLlvmpipe) {
    GlTestContext context(32, 16);
    ASSERT_TRUE(context.isValid());
    EXPECT_EQ(context.type(), GraphicsContext::CONTEXT_GL);
    ASSERT_TRUE(context.makeCurrent());
    EXPECT_EQ(context.majorVersion(), 4);
    EXPECT_EQ(context.minorVersion(), 5);
    EXPECT_TRUE(context.hasFlag(GraphicsContext::FLAG_CORE_PROFILE));
    EXPECT_FALSE(context.hasFlag(GraphicsContext::FLAG_COMPATIBILITY_PROFILE));

    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(std::string(renderer).find("llvmpipe"), std::string::npos) << renderer;
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(context.width(), 32);
    EXPECT_EQ(context.height(), 16);
    EXPECT_TRUE(context.swapBuffers());
    EXPECT_TRUE(context.doneCurrent());
}

TEST(GlTestContext, TwoContextsTakeTurns) {
    GlTestContext first;
    GlTestContext second;
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    EXPECT_TRUE(first.makeCurrent());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_TRUE(second.makeCurrent());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

TEST(VulkanTestWindow, FirstDataMemberIsTheWindowItCreated) {
    VulkanTestWindow window(96, 48);
    ASSERT_TRUE(window.isValid());
    ASSERT_NE(window.display(), nullptr);
    EXPECT_NE(window.window(), 0u);
    EXPECT_EQ(firstDataMember(window), window.window());
    EXPECT_EQ(testfw::host::NativeWindowOf(window), window.window());
    EXPECT_EQ(window.type(), GraphicsContext::CONTEXT_VULKAN);

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(window.display(), window.window(), &attributes), 0);
    EXPECT_EQ(attributes.width, 96);
    EXPECT_EQ(attributes.height, 48);
}

TEST(FillContextDescriptor, EachContextTypeGivesItsApiVersionAndHandles) {
    struct Case {
        int type;
        NGL_api api;
        int major, minor;
        size_t handles;
    };
    const Case cases[] = {
        {GraphicsContext::CONTEXT_NONE, NGL_NO_API, 1, 0, 0},
        {GraphicsContext::CONTEXT_GL, NGL_OPENGL, 3, 2, 0},
        {GraphicsContext::CONTEXT_GLES, NGL_OPENGL_ES, 3, 2, 0},
        {GraphicsContext::CONTEXT_DX11, NGL_DIRECT3D_11, 1, 0, 0},
        {GraphicsContext::CONTEXT_METAL, NGL_METAL_B, 1, 0, 0},
        {GraphicsContext::CONTEXT_VULKAN, NGL_VULKAN, 1, 0, 2},
        {GraphicsContext::CONTEXT_DX12, NGL_DIRECT3D_12, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FakeContext context(c.type, 0x1234);
        NGL_context_descriptor descriptor;
        ASSERT_TRUE(FillContextDescriptor(context, settings(), descriptor));
        EXPECT_EQ(descriptor.m_api, c.api);
        EXPECT_EQ(descriptor.m_major_version, c.major);
        EXPECT_EQ(descriptor.m_minor_version, c.minor);
        EXPECT_EQ(descriptor.m_info, "llvmpipe;0");
        EXPECT_TRUE(descriptor.m_enable_validation);
        EXPECT_TRUE(descriptor.m_system_color_buffer_readable);
        EXPECT_FALSE(descriptor.m_no_fullscreen);
        EXPECT_EQ(descriptor.m_system_width, 320);
        EXPECT_EQ(descriptor.m_system_height, 200);
        EXPECT_EQ(descriptor.m_log_function, &logNothing);
        ASSERT_EQ(descriptor.m_handles.size(), c.handles);
        if (c.handles == 2) {
            EXPECT_EQ(descriptor.m_handles[0], nullptr);  // a fake has no display of its own
            EXPECT_EQ(descriptor.m_handles[1], reinterpret_cast<void*>(0x1234));
        }
    }
}

TEST(FillContextDescriptor, OtherTypesFillNothing) {
    for (int type : {3, 16, 128, -1}) {
        SCOPED_TRACE(type);
        FakeContext context(type, 1);
        NGL_context_descriptor descriptor;
        descriptor.m_info = "kept";
        EXPECT_FALSE(FillContextDescriptor(context, settings(), descriptor));
        EXPECT_EQ(descriptor.m_info, "kept");
        EXPECT_EQ(descriptor.m_api, NGL_NO_API);
        EXPECT_EQ(descriptor.m_log_function, nullptr);
    }
}

TEST(FillContextDescriptor, ColourBufferIsReadableOnScreenWithScreenshotFrames) {
    struct Case {
        int32_t screenmode;
        std::vector<int64_t> frames;
        bool readable;
    };
    const Case cases[] = {{0, {0}, true}, {0, {}, false}, {1, {500, 1000}, false}, {1, {}, false}};
    for (const Case& c : cases) {
        ContextSettings s = settings();
        s.screenmode = c.screenmode;
        s.screenshot_frames = c.frames;
        FakeContext context(GraphicsContext::CONTEXT_GL, 0);
        NGL_context_descriptor descriptor;
        ASSERT_TRUE(FillContextDescriptor(context, s, descriptor));
        EXPECT_EQ(descriptor.m_system_color_buffer_readable, c.readable)
            << "screenmode " << c.screenmode << ", " << c.frames.size() << " frames";
    }
}

TEST(FillContextDescriptor, RealContextsGiveTheirVersionsAndHandles) {
    GlTestContext gl;
    ASSERT_TRUE(gl.isValid());
    NGL_context_descriptor descriptor;
    ASSERT_TRUE(FillContextDescriptor(gl, settings(), descriptor));
    EXPECT_EQ(descriptor.m_api, NGL_OPENGL);
    EXPECT_EQ(descriptor.m_major_version, 4);
    EXPECT_EQ(descriptor.m_minor_version, 5);
    EXPECT_TRUE(descriptor.m_handles.empty());

    VulkanTestWindow window(64, 64);
    ASSERT_TRUE(window.isValid());
    ASSERT_TRUE(FillContextDescriptor(window, settings(), descriptor));
    EXPECT_EQ(descriptor.m_api, NGL_VULKAN);
    EXPECT_EQ(descriptor.m_major_version, 1);
    EXPECT_EQ(descriptor.m_minor_version, 0);
    ASSERT_EQ(descriptor.m_handles.size(), 2u);
    EXPECT_EQ(descriptor.m_handles[0], static_cast<void*>(window.display()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(descriptor.m_handles[1]), window.window());
}

} // namespace
