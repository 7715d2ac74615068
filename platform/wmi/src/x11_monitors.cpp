#include "x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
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

// True when the output carries its monitor's EDID block, from which its physical size comes.
bool hasEdid(Display* display, RROutput output)
{
    const Atom edid = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
    if (edid == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XRRGetOutputProperty(display, output, edid, 0, 0, False, False, AnyPropertyType, &type,
                          &format, &items, &after, &data)
        == Success;
    if (data)
        XFree(data);
    // Asked for no data: the property's whole length is in `after`.
    return read && type != None && after >= 128;
}

// `millimetres` scaled by `part` of `whole` pixels; 0 when either is unknown.
int32_t shareOf(int millimetres, int part, int whole)
{
    if (millimetres <= 0 || whole <= 0)
        return 0;
    return static_cast<int32_t>(std::lround(static_cast<double>(millimetres) * part / whole));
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
        const int screenWidth = DisplayWidth(display.get(), screen);
        const int screenHeight = DisplayHeight(display.get(), screen);
        const int screenWidthMm = DisplayWidthMM(display.get(), screen);
        const int screenHeightMm = DisplayHeightMM(display.get(), screen);
        for (int i = 0; i < count; ++i) {
            Monitor m;
            m.connector = atomName(display.get(), found[i].name);
            m.left = found[i].x;
            m.top = found[i].y;
            m.right = found[i].x + found[i].width;
            m.bottom = found[i].y + found[i].height;
            if (found[i].noutput > 0 && hasEdid(display.get(), found[i].outputs[0])) {
                m.widthMm = found[i].mwidth;
                m.heightMm = found[i].mheight;
            } else {
                // No monitor's EDID behind it (a virtual frame buffer's output guesses its size):
                // the server's size of the screen, for the part of it that the monitor covers.
                m.widthMm = shareOf(screenWidthMm, found[i].width, screenWidth);
                m.heightMm = shareOf(screenHeightMm, found[i].height, screenHeight);
            }
            monitors.push_back(m);
        }
        if (found)
            XRRFreeMonitors(found);
        if (count == 0) {
            Monitor m;
            m.connector = "screen " + std::to_string(screen);
            m.right = screenWidth;
            m.bottom = screenHeight;
            m.widthMm = screenWidthMm;
            m.heightMm = screenHeightMm;
            monitors.push_back(m);
        }
    }
    return monitors;
}

} // namespace wmi::x11
