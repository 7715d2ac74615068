#pragma once
// The host's graphics context, the one contract between the application and the test libraries.
// The application builds and owns each context and lends it to a test; the test drives the render
// surface only through these virtual operations. The order of the operations and the place of the
// window handle are shared with code built separately: never reorder them.
//
// Threads: created and destroyed on the user-interface thread, used by one other thread at a time
// (the service's command thread). The interface takes no locks.

class GraphicsContext {
public:
    // One bit per kind of context; a context has exactly one. Not the API bits of the records.
    enum ContextType {
        CONTEXT_NONE = 0,
        CONTEXT_GL = 1,
        CONTEXT_GLES = 2,
        CONTEXT_DX11 = 4,
        CONTEXT_METAL = 8,
        CONTEXT_VULKAN = 32,
        CONTEXT_DX12 = 64,
    };

    // Bits asked through hasFlag; only OpenGL contexts give them meaning.
    enum ContextFlag {
        FLAG_CORE_PROFILE = 1,
        FLAG_COMPATIBILITY_PROFILE = 2,
        FLAG_DEBUG = 4,
        FLAG_FORWARD_COMPATIBLE = 8,
        FLAG_ROBUSTNESS = 16,
    };

    // Contexts of type CONTEXT_DX12 and CONTEXT_VULKAN hold the native window handle (here the
    // X11 window id) as their first data member, directly behind the virtual-table pointer; the
    // test library reads it from there.

    virtual ~GraphicsContext() = default;
    virtual bool isValid() { return false; }
    // Binds the context to the calling thread.
    virtual bool makeCurrent() = 0;
    // Releases the context from the calling thread.
    virtual bool doneCurrent() = 0;
    // Presents the frame.
    virtual bool swapBuffers() = 0;
    // A ContextType code.
    virtual int type() = 0;
    virtual int majorVersion() = 0;
    virtual int minorVersion() = 0;
    virtual bool hasFlag(int flag) = 0;
};

// Bit sizes and sample count asked of a render surface; -1 means any.
struct GraphicsFormat {
    int red = 5;
    int green = 6;
    int blue = 5;
    int alpha = -1;
    int depth = 16;
    int stencil = -1;
    int samples = -1;
    unsigned char flag = 0;  // read by nobody
};
