#pragma once
// The Vulkan contexts: the test library creates its own instance, surface and swap chain, so the
// context carries only the window.

#include <testfw/GraphicsContext.h>

struct _XDisplay;

class VulkanGraphicsContext : public GraphicsContext {
public:
    bool isValid() override { return true; }
    bool makeCurrent() override { return true; }
    bool doneCurrent() override { return true; }
    bool swapBuffers() override { return true; }
    int type() override { return CONTEXT_VULKAN; }
    int majorVersion() override { return 1; }
    int minorVersion() override { return 0; }
    bool hasFlag(int) override { return true; }
};

// Over an X11 window: the window id is the first data member, directly behind the virtual-table
// pointer, and the Display* follows it, in the slot that would hold the program's module handle.
// Both are borrowed: the window and the display connection belong to the caller and must outlive
// the context.
class X11VulkanGraphicsContext : public VulkanGraphicsContext {
public:
    X11VulkanGraphicsContext(unsigned long window, _XDisplay* display) : window_(window), display_(display) {}

    unsigned long window() const { return window_; }
    _XDisplay* display() const { return display_; }

private:
    unsigned long window_;
    _XDisplay* display_;
};
