#pragma once
// The X server's screen saver and DPMS: saved at suspend, restored exactly at restore.

#include <X11/Xlib.h>

#include "ui/display/DisplayControl.h"

namespace ui_display {

class DisplayControl::X11State {
public:
    X11State() = default;
    ~X11State();
    X11State(const X11State&) = delete;
    X11State& operator=(const X11State&) = delete;

    // Saves the screen-saver timeout and the DPMS state, then switches both off, on a connection
    // of its own to $DISPLAY; without one it does nothing.
    void suspend();
    // Puts back what suspend saved and closes the connection.
    void restore();

private:
    bool open();

    Display* display_ = nullptr;
    bool reported_ = false; // what is missing has been logged
    bool hasSaverExtension_ = false;
    bool hasDpms_ = false;
    bool suspended_ = false;
    int timeout_ = 0;
    int interval_ = 0;
    int preferBlanking_ = 0;
    int allowExposures_ = 0;
    bool dpmsWasEnabled_ = false;
};

} // namespace ui_display
