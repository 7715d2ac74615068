// The context descriptor filled from the application's host contexts (Direct3D 11 on the reference
// device) and from contexts laid out as they are; the tests' own hosts are filled in the host
// tests (ngl/testing/host).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <d3dref/system.h>

#include "testfw/contexts/DxBareGraphicsContext.h"
#include "testfw/contexts/DxWin32GraphicsContext.h"
#include "testfw/contexts/VulkanGraphicsContext.h"
#include "ngl/context_descriptor/ContextDescriptor.h"

namespace {

using testfw::host::ContextSettings;
using testfw::host::FillContextDescriptor;

// A context of any type, laid out as host contexts are: the window id first, the Display* next.
class FakeContext : public GraphicsContext {
public:
    // The window never reaches the base class and has no accessor here, so a descriptor can get it
    // only from the object's layout.
    FakeContext(int type, unsigned long window) : m_window(window), m_type(type) {}
    bool makeCurrent() override { return true; }
    bool doneCurrent() override { return true; }
    bool swapBuffers() override { return true; }
    int type() override { return m_type; }
    // The fixed version 3.2 shows which types pass the context's version on: the table below
    // expects 3.2 for GL and GLES, and 1.0 for the rest.
    int majorVersion() override { return 3; }
    int minorVersion() override { return 2; }
    bool hasFlag(int) override { return false; }

private:
    // The declaration order is part of the test: with m_type or m_display moved ahead of the
    // window, the handles expected for Vulkan and Direct3D 12 would no longer be found.
    unsigned long m_window;
    void* m_display = nullptr;  // a fake has no display of its own
    int m_type;
};

// Only its address matters: the tests compare it with m_log_function to see that the pointer was
// passed on.
void logNothing(const char*, ...) {}

// Baseline for every test. Screen mode 0 together with one screenshot frame is the combination
// that makes the system colour buffer readable.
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

// Turns a window id into the pointer form the handle list uses; the result is compared, never
// dereferenced.
void* handle(uintptr_t value) { return reinterpret_cast<void*>(value); }

TEST(FillContextDescriptor, EachContextTypeGivesItsApiVersionAndHandles) {
    struct Case {
        int type;
        NGL_api api;
        int major, minor;
        std::vector<void*> handles;
    };
    // Every case gets window 0x1234, so an empty list means that the type hands no window down.
    // Vulkan expects the display before the window, the reverse of their order in the context; the
    // null there is the fake's display.
    const Case cases[] = {
        {GraphicsContext::CONTEXT_NONE, NGL_NO_API, 1, 0, {}},
        {GraphicsContext::CONTEXT_GL, NGL_OPENGL, 3, 2, {}},
        {GraphicsContext::CONTEXT_GLES, NGL_OPENGL_ES, 3, 2, {}},
        {GraphicsContext::CONTEXT_METAL, NGL_METAL_B, 1, 0, {}},
        {GraphicsContext::CONTEXT_VULKAN, NGL_VULKAN, 1, 0, {nullptr, handle(0x1234)}},
        {GraphicsContext::CONTEXT_DX12, NGL_DIRECT3D_12, 1, 0, {handle(0x1234)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FakeContext context(c.type, 0x1234);
        // A fresh descriptor for each case, so values left by an earlier type cannot satisfy the
        // checks.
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
        EXPECT_EQ(descriptor.m_handles, c.handles);
    }
}

// One descriptor serves all three contexts, so each fill has to replace the handle list rather
// than append to it: two entries for Vulkan, then one for Direct3D 12, then three for Direct3D 11.
TEST(FillContextDescriptor, ApplicationContextsHandTheirObjectsDown) {
    constexpr unsigned long kWindow = 0x2a00005;
    // No display exists at this address; the pointer is only expected to come back unchanged as
    // the first handle.
    auto* display = reinterpret_cast<_XDisplay*>(uintptr_t{0x1234560});
    NGL_context_descriptor descriptor;

    X11VulkanGraphicsContext vulkan(kWindow, display);
    ASSERT_TRUE(FillContextDescriptor(vulkan, settings(), descriptor));
    EXPECT_EQ(descriptor.m_api, NGL_VULKAN);
    EXPECT_EQ(descriptor.m_handles, (std::vector<void*>{display, handle(kWindow)}));

    DxBareGraphicsContext dx12(kWindow, 12, 0);
    ASSERT_TRUE(FillContextDescriptor(dx12, settings(), descriptor));
    EXPECT_EQ(descriptor.m_api, NGL_DIRECT3D_12);
    EXPECT_EQ(descriptor.m_major_version, 1);
    EXPECT_EQ(descriptor.m_handles, (std::vector<void*>{handle(kWindow)}));

    // The reference system is shared by the whole process, so it is reset before and after use.
    // The adapter and the window's client size are in place before init runs.
    d3dref::resetSystem();
    d3dref::setSystem(d3dref::SystemDesc{{d3dref::AdapterDesc{}}});
    d3dref::setWindowClientSize(kWindow, 64, 32);
    {
        // The inner scope destroys the context before the final resetSystem, while the system its
        // device came from is still set up.
        DxWin32GraphicsContext dx11(kWindow);
        ASSERT_TRUE(dx11.init("", false));
        ASSERT_TRUE(FillContextDescriptor(dx11, settings(), descriptor));
        EXPECT_EQ(descriptor.m_api, NGL_DIRECT3D_11);
        EXPECT_EQ(descriptor.m_major_version, 1);
        EXPECT_EQ(descriptor.m_minor_version, 0);
        // Without this check, three null handles would equal three null getters and the comparison
        // below would prove nothing.
        ASSERT_NE(dx11.device(), nullptr);
        EXPECT_EQ(descriptor.m_handles, (std::vector<void*>{dx11.device(), dx11.deviceContext(), dx11.renderTargetView()}));
    }
    d3dref::resetSystem();
}

// A refused context must leave the descriptor untouched. Direct3D 11 is among the refused types
// because the fake has no device to give, unlike the real context in the test above.
TEST(FillContextDescriptor, OtherTypesAndDirect3D11WithoutADeviceFillNothing) {
    // The cast makes every element an int, as the braced list needs one common type.
    for (int type : {3, 16, 128, -1, int(GraphicsContext::CONTEXT_DX11)}) {
        SCOPED_TRACE(type);
        FakeContext context(type, 1);
        NGL_context_descriptor descriptor;
        // A successful fill would overwrite this with the device selection, so its survival shows
        // that nothing was written before the refusal.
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
        std::vector<int32_t> frames;
        bool readable;
    };
    // Both conditions are needed: frame 0 alone counts as a screenshot frame, an empty list on
    // screen mode 0 gives false, and two frames on screen mode 1 still give false.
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

} // namespace
