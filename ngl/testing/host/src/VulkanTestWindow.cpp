/*
 * Opens its own X11 connection and maps a plain window on it for a Vulkan surface. The constructor
 * stops at a failed connection with m_window still 0, which is what isValid and resize test. The
 * destructor destroys the window before closing the connection it was created on.
 */
#include "ngl/testing/host/VulkanTestWindow.h"

#include <X11/Xlib.h>

#include <type_traits>

#include <hexrt/log.h>

namespace testfw::host {

// The header names these types without including Xlib.h; the build stops here if they ever differ
// from Xlib's.
static_assert(std::is_same_v<Window, unsigned long>, "the window member holds an X11 Window");
static_assert(std::is_same_v<Display, _XDisplay>, "the display member holds an X11 Display");

VulkanTestWindow::VulkanTestWindow(int width, int height) : m_width(width), m_height(height) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        hexrt::log::Logger::log(hexrt::log::Error, "No X11 display for the Vulkan test window");
        return;
    }
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, BlackPixel(m_display, screen),
                                   BlackPixel(m_display, screen));
    XStoreName(m_display, m_window, "vantrel test");
    XMapWindow(m_display, m_window);
    // Xlib buffers requests. Waiting here means the server knows the window before another
    // connection uses its id; False keeps queued events.
    XSync(m_display, False);
}

void VulkanTestWindow::resize(int width, int height) {
    if (!m_window)
        return;
    XResizeWindow(m_display, m_window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_display, False);
    // These are the requested sizes, not values read back from the server.
    m_width = width;
    m_height = height;
}

VulkanTestWindow::~VulkanTestWindow() {
    if (!m_display)
        return;
    if (m_window)
        XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

} // namespace testfw::host
