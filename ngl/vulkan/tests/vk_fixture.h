// The Vulkan back end created on lavapipe for an X11 test window (run under Xvfb), validation on
// so that the Khronos validation layer is loaded, every message of the graphics layer captured.
// A test fails on any "Validation layer:" line.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ngl/context_descriptor/ContextDescriptor.h>
#include <ngl/testing/host/VulkanTestWindow.h>

#include "ngl/testing/log_capture.h"
#include "ngl/vulkan/vk_backend.h"
#include "vk_instance.h"

using ngl::testing::CaptureLog;
using ngl::testing::Logged;
using ngl::testing::LoggedContaining;
using ngl::testing::LoggedLines;

// Every "Validation layer:" line but the loader's own debug notes, which the debug-report
// callback receives too (with validation on, lavapipe's loader reports "Copying old device 0 into
// new device 0" at each device enumeration).
inline std::vector<std::string> ValidationMessages()
{
    std::vector<std::string> messages;
    for (const std::string& line : LoggedLines()) {
        if (line.find("Validation layer:") != std::string::npos &&
            line.rfind("[ DEBUG ] Validation layer: Loader Message ", 0) != 0)
            messages.push_back(line);
    }
    return messages;
}

// Xvfb resets itself whenever its last client disconnects, and refuses connections meanwhile;
// one connection held for the whole program keeps the next window's XOpenDisplay from racing the
// reset after a test closed its window.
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
        // lavapipe keeps a few bytes of its blit shaders past vkDestroyDevice; kept loaded, the
        // driver stays nameable in leak reports, where the sanitizer suppressions list it.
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

inline constexpr int kWindowWidth = 160;
inline constexpr int kWindowHeight = 96;

// The window only; tests that create the back end their own way start from here.
class VulkanWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoggedLines().clear();
        VULKAN::RegisterVulkanBackend();
        // Another test program may just have closed the server's last connection (see above).
        for (int attempt = 0; attempt < 10 && !(m_window && m_window->isValid()); ++attempt) {
            if (attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            m_window = std::make_unique<testfw::host::VulkanTestWindow>(kWindowWidth, kWindowHeight);
        }
        ASSERT_TRUE(m_window->isValid()) << "no X11 display; run under xvfb-run";
    }

    void TearDown() override
    {
        ::DestroyContext();
        EXPECT_EQ(VULKAN::Instance(), nullptr);
        EXPECT_EQ(ValidationMessages(), std::vector<std::string>{});
        m_window.reset();
    }

    NGL_context_descriptor Descriptor(const std::string& device = "", bool validation = true, bool readable = true)
    {
        testfw::host::ContextSettings settings;
        settings.device_selection = device;
        settings.validation_layer = validation;
        settings.framebuffer_width = kWindowWidth;
        settings.framebuffer_height = kWindowHeight;
        if (readable)
            settings.screenshot_frames = {1};
        settings.log_function = CaptureLog;
        NGL_context_descriptor descriptor;
        EXPECT_TRUE(testfw::host::FillContextDescriptor(*m_window, settings, descriptor));
        return descriptor;
    }

    std::unique_ptr<testfw::host::VulkanTestWindow> m_window;
};

// The back end created on the window with validation and a readable swap chain.
class VulkanBackendTest : public VulkanWindowTest
{
protected:
    void SetUp() override
    {
        VulkanWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(::CreateContext(Descriptor()));
        ASSERT_NE(VULKAN::Instance(), nullptr);
    }

    VULKAN::VK_instance& Instance() { return *VULKAN::Instance(); }
};
