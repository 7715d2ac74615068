/*
 * Turns the X screen saver and DPMS off and later back to what they were. suspend opens a
 * connection, saves the settings and changes them; restore writes them back and closes it.
 * suspended_ pairs the two, so a repeated call of either does nothing.
 */
#include "X11State.h"

#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <hexrt/log.h>

namespace ui_display {

DisplayControl::X11State::~X11State() {
    restore();
}

// The connection lives only while suspended: the suspension ends with it, and none is left for
// process exit, when the server may already be gone.
bool DisplayControl::X11State::open() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        if (!reported_) {
            reported_ = true;
            hexrt::log::Logger::log(hexrt::log::Warning, "Keep-awake: no X display, screen saver and DPMS left alone");
        }
        return false;
    }
    int event = 0;
    int error = 0;
    hasSaverExtension_ = XScreenSaverQueryExtension(display_, &event, &error) != 0;
    if (!hasSaverExtension_ && !reported_) {
        hexrt::log::Logger::log(hexrt::log::Info, "Keep-awake: the X server has no screen-saver extension");
    }
    hasDpms_ = DPMSQueryExtension(display_, &event, &error) != 0 && DPMSCapable(display_) != 0;
    if (!hasDpms_ && !reported_) {
        hexrt::log::Logger::log(hexrt::log::Info, "Keep-awake: the X server has no DPMS");
    }
    reported_ = true;
    return true;
}

void DisplayControl::X11State::suspend() {
    // The order matters: a second open would lose the first connection, and the saved timeout
    // would become the 0 set below.
    if (suspended_ || !open()) {
        return;
    }
    XGetScreenSaver(display_, &timeout_, &interval_, &preferBlanking_, &allowExposures_);
    // A timeout of 0 turns the saver off; the other three settings are passed back unchanged.
    XSetScreenSaver(display_, 0, interval_, preferBlanking_, allowExposures_);
    if (hasSaverExtension_) {
        XScreenSaverSuspend(display_, True);
    }
    if (hasDpms_) {
        CARD16 level = 0;
        BOOL enabled = False;
        DPMSInfo(display_, &level, &enabled);
        dpmsWasEnabled_ = enabled != False;
        if (dpmsWasEnabled_) {
            DPMSDisable(display_);
        }
    }
    // Xlib buffers requests, and nothing more is sent on this connection until restore, so without
    // the sync the last ones could stay unsent.
    XSync(display_, False);
    suspended_ = true;
}

void DisplayControl::X11State::restore() {
    if (!suspended_) {
        return;
    }
    if (hasSaverExtension_) {
        XScreenSaverSuspend(display_, False);
    }
    XSetScreenSaver(display_, timeout_, interval_, preferBlanking_, allowExposures_);
    // DPMS that was already off before suspend stays off.
    if (dpmsWasEnabled_) {
        DPMSEnable(display_);
    }
    // Closing also sends the requests still buffered, so no sync is needed here.
    XCloseDisplay(display_);
    display_ = nullptr;
    suspended_ = false;
}

} // namespace ui_display
