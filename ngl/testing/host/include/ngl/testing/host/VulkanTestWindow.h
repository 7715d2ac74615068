#pragma once
// A host graphics context for Vulkan tests: a plain X11 window on its own display connection.
// The X11 window id is the first data member, directly behind the virtual-table pointer, where
// the graphics layer reads the native window handle; the Display* follows it.
//
// Threads: one thread at a time; the display connection is this object's own.

#include <testfw/GraphicsContext.h>

struct _XDisplay;

namespace testfw::host {

class VulkanTestWindow : public GraphicsContext {
public:
    // Opens the display named by $DISPLAY and maps a window of the size; not valid when either
    // fails.
    VulkanTestWindow(int width, int height);
    ~VulkanTestWindow() override;
    VulkanTestWindow(const VulkanTestWindow&) = delete;
    VulkanTestWindow& operator=(const VulkanTestWindow&) = delete;

    bool isValid() override { return m_window != 0; }
    // Nothing to bind or present: the Vulkan back end owns its swap chain.
    bool makeCurrent() override { return isValid(); }
    bool doneCurrent() override { return isValid(); }
    bool swapBuffers() override { return isValid(); }
    int type() override { return CONTEXT_VULKAN; }
    int majorVersion() override { return 1; }
    int minorVersion() override { return 0; }
    bool hasFlag(int) override { return false; }

    // Resizes the window and waits until the server has done it.
    void resize(int width, int height);

    unsigned long window() const { return m_window; }  // the X11 Window
    _XDisplay* display() const { return m_display; }  // the X11 Display*
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    unsigned long m_window = 0;  // first data member: read by the graphics layer
    _XDisplay* m_display = nullptr;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace testfw::host
