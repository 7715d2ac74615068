#pragma once
// The Direct3D 12 context: only the window (an X11 window id) and the requested version; the test
// library creates its own device and swap chain on the window.

#include <testfw/GraphicsContext.h>

class DxBareGraphicsContext : public GraphicsContext {
public:
    DxBareGraphicsContext(unsigned long window, int major, int minor)
        : window_(window), major_(major), minor_(minor) {}

    bool isValid() override { return true; }
    bool makeCurrent() override { return true; }
    bool doneCurrent() override { return true; }
    bool swapBuffers() override { return true; }
    int type() override { return contextType_; }
    int majorVersion() override { return major_; }
    int minorVersion() override { return minor_; }
    bool hasFlag(int) override { return true; }

    unsigned long window() const { return window_; }

private:
    unsigned long window_;  // first data member: read by the test library
    int major_;
    int minor_;
    int contextType_ = CONTEXT_DX12;
};
