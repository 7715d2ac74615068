#pragma once
// Host graphics contexts with scripted answers, and a platform object that forwards to a
// TestPlatform, for driving the graphics test base without a window.

#include <string>
#include <vector>

#include "testbase/testing/test_platform.h"
#include "qxc/os.h"
#include "testfw/DXGraphicsContext.h"
#include "testfw/GraphicsContext.h"

namespace orq_testing {

// Laid out as the hosts of Vulkan and Direct3D 12 are: the X11 window id first, the Display* next.
class FakeHostContext : public GraphicsContext {
public:
    explicit FakeHostContext(int contextType = CONTEXT_GL, std::vector<std::string>* events = nullptr)
        : contextType_(contextType), events_(events) {}

    unsigned long window = 0x5a01;
    void* display = reinterpret_cast<void*>(0xd15a);

    bool isValid() override { return true; }
    bool makeCurrent() override { Note("makeCurrent"); return makeCurrentAnswer; }
    bool doneCurrent() override { Note("doneCurrent"); return true; }
    bool swapBuffers() override { Note("swapBuffers"); ++swaps; return swapAnswer; }
    int type() override { return contextType_; }
    int majorVersion() override { return 4; }
    int minorVersion() override { return 5; }
    bool hasFlag(int) override { return false; }

    bool makeCurrentAnswer = true;
    bool swapAnswer = true;
    int swaps = 0;

private:
    void Note(const char* text) {
        if (events_) {
            events_->emplace_back(text);
        }
    }

    int contextType_;
    std::vector<std::string>* events_;
};

// A Direct3D 11 host whose device, immediate context and render-target view are three distinct
// opaque pointers that nothing dereferences.
class FakeDXHost : public DXGraphicsContext {
public:
    bool isValid() override { return true; }
    bool makeCurrent() override { return true; }
    bool doneCurrent() override { return true; }
    bool swapBuffers() override { return true; }
    int type() override { return CONTEXT_DX11; }
    int majorVersion() override { return 11; }
    int minorVersion() override { return 0; }
    bool hasFlag(int) override { return false; }
    ID3D11Device* device() override { return reinterpret_cast<ID3D11Device*>(0x1001); }
    ID3D11DeviceContext* deviceContext() override { return reinterpret_cast<ID3D11DeviceContext*>(0x1002); }
    ID3D11RenderTargetView* renderTargetView() override { return reinterpret_cast<ID3D11RenderTargetView*>(0x1003); }
    ID3D11DepthStencilView* depthStencilView() override { return nullptr; }
    D3D11_VIEWPORT* viewport() override { return nullptr; }
    void resize(int, int) override {}
    void setFormat(int, int, int, int, int, int, int) override {}
    void createRenderTargets(ID3D11Texture2D*) override {}
};

// Installed by the test base as its platform object; clock, sleep and log are the target's.
class ForwardingPlatform : public QXC::OS {
public:
    explicit ForwardingPlatform(TestPlatform& target) : target_(target) {}

    void Sleep(int ms) override { target_.Sleep(ms); }
    double GetTimeMs() override { return target_.GetTimeMs(); }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));

private:
    TestPlatform& target_;
};

} // namespace orq_testing
