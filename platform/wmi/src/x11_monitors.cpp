#include "x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace wmi::x11 {

namespace {

std::string atomName(Display* display, Atom atom)
{
    if (atom == None)
        return {};
    char* text = XGetAtomName(display, atom);
    const std::string name = text ? text : "";
    XFree(text);
    return name;
}

bool hasRandr(Display* display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    // Monitors came with RandR 1.5.
    return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor)
        && (major > 1 || (major == 1 && minor >= 5));
}

} // namespace

std::optional<std::vector<Monitor>> desktopMonitors(const std::string& displayName)
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(displayName.c_str()), XCloseDisplay);
    if (!display)
        return std::nullopt;
    const bool randr = hasRandr(display.get());
    std::vector<Monitor> monitors;
    for (int screen = 0; screen < ScreenCount(display.get()); ++screen) {
        const Window root = RootWindow(display.get(), screen);
        int count = 0;
        XRRMonitorInfo* found = randr ? XRRGetMonitors(display.get(), root, True, &count) : nullptr;
        for (int i = 0; i < count; ++i) {
            Monitor m;
            m.connector = atomName(display.get(), found[i].name);
            m.left = found[i].x;
            m.top = found[i].y;
            m.right = found[i].x + found[i].width;
            m.bottom = found[i].y + found[i].height;
            monitors.push_back(m);
        }
        if (found)
            XRRFreeMonitors(found);
        if (count == 0) {
            Monitor m;
            m.connector = "screen " + std::to_string(screen);
            m.right = DisplayWidth(display.get(), screen);
            m.bottom = DisplayHeight(display.get(), screen);
            monitors.push_back(m);
        }
    }
    return monitors;
}

} // namespace wmi::x11
