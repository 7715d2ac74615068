#pragma once
// Keyboard and mouse events that the host hands to a test through TestBase::setInputSource.
// The test polls the source on its own thread, once per frame; the host implements it.

#include <cstdint>

namespace tfw {

struct InputEvent {
    enum Type : int32_t {
        KEY = 1,           // a: key code (0..511), b: non-zero when down
        MOUSE_MOVED = 2,   // a: x, b: y
        MOUSE_BUTTON = 3,  // a: button (0..2), b: non-zero when down
        RESIZED = 4,       // the window was resized; a and b are not used
    };

    int32_t type = 0;
    int32_t a = 0;
    int32_t b = 0;
};

class InputSource {
public:
    // Never called by the test, which only borrows the source.
    virtual ~InputSource() = default;
    // Removes the oldest pending event and writes it to `event`; called only while hasEvents().
    virtual void pollEvent(InputEvent& event) = 0;
    virtual bool hasEvents() = 0;
};

} // namespace tfw
