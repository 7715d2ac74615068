// Runs under an X server (Xvfb in the test scripts).
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "ngl/context_descriptor/ContextDescriptor.h"
#include "ngl/testing/host/GlTestContext.h"
#include "ngl/testing/host/VulkanTestWindow.h"

namespace {

using testfw::host::ContextSettings;
using testfw::host::FillContextDescriptor;
using testfw::host::GlTestContext;
using testfw::host::VulkanTestWindow;

// Does its own read instead of calling NativeWindowOf, so the class layout and that helper are
// checked separately.
unsigned long firstDataMember(const GraphicsContext& context) {
    unsigned long value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(&context) + sizeof(void*), sizeof value);
    return value;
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
    // glGetString gives null without a current context, and building a std::string from null is
    // undefined, so the test must stop here.
    ASSERT_NE(renderer, nullptr);
    // Passes only on Mesa's software renderer; on a hardware driver it fails and prints the
    // renderer's name.
    EXPECT_NE(std::string(renderer).find("llvmpipe"), std::string::npos) << renderer;
    // Asks OpenGL itself, where hasFlag and majorVersion asked GLFW, so the two sources have to
    // agree.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_EQ(major, 4);
    // Width and height differ, so a mix-up of the two would show.
    EXPECT_EQ(context.width(), 32);
    EXPECT_EQ(context.height(), 16);
    EXPECT_TRUE(context.swapBuffers());
    EXPECT_TRUE(context.doneCurrent());
}

TEST(GlTestContext, TwoContextsTakeTurns) {
    GlTestContext first;
    // Construction leaves the second context current, so first.makeCurrent() below is a real
    // switch. At the end the second is destroyed first, while current, and the first after it.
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
    // Fails if a data member comes to stand before m_window, in the class or in its base, since
    // the raw read would then pick up something else.
    EXPECT_EQ(firstDataMember(window), window.window());
    EXPECT_EQ(testfw::host::NativeWindowOf(window), window.window());
    EXPECT_EQ(window.type(), GraphicsContext::CONTEXT_VULKAN);

    XWindowAttributes attributes{};
    // Returns 0 on failure. The size comes from the server, whereas width() and height() would
    // only repeat the constructor's arguments.
    ASSERT_NE(XGetWindowAttributes(window.display(), window.window(), &attributes), 0);
    EXPECT_EQ(attributes.width, 96);
    EXPECT_EQ(attributes.height, 48);
}

TEST(FillContextDescriptor, RealContextsGiveTheirVersionsAndHandles) {
    GlTestContext gl;
    ASSERT_TRUE(gl.isValid());
    NGL_context_descriptor descriptor;
    ASSERT_TRUE(FillContextDescriptor(gl, ContextSettings(), descriptor));
    EXPECT_EQ(descriptor.m_api, NGL_OPENGL);
    EXPECT_EQ(descriptor.m_major_version, 4);
    EXPECT_EQ(descriptor.m_minor_version, 5);
    EXPECT_TRUE(descriptor.m_handles.empty());

    VulkanTestWindow window(64, 64);
    ASSERT_TRUE(window.isValid());
    // Reuses the descriptor that held the OpenGL result: version 4.5 has to give way to 1.0, and
    // the empty handle list to exactly two entries.
    ASSERT_TRUE(FillContextDescriptor(window, ContextSettings(), descriptor));
    EXPECT_EQ(descriptor.m_api, NGL_VULKAN);
    EXPECT_EQ(descriptor.m_major_version, 1);
    EXPECT_EQ(descriptor.m_minor_version, 0);
    ASSERT_EQ(descriptor.m_handles.size(), 2u);
    EXPECT_EQ(descriptor.m_handles[0], static_cast<void*>(window.display()));
    // Casting the slot back to an integer has to yield the same window id.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(descriptor.m_handles[1]), window.window());
}

} // namespace
