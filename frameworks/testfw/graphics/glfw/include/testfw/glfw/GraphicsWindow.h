#pragma once
// The test framework's abstract window.

class GraphicsWindow {
public:
    virtual ~GraphicsWindow() = default;
    virtual int width() = 0;   // current size in screen coordinates
    virtual int height() = 0;
    // True once closing has been requested.
    virtual bool shouldClose() = 0;
    // Processes the pending window events of the process.
    virtual void pollEvents() = 0;
    virtual void requestClose() = 0;
};
