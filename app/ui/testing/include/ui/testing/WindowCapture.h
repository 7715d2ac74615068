#pragma once
// Looks at real windows under an X server (the xcb platform): waits until a widget's window is
// mapped and painted, then reads its pixels back from the server.

#include <QImage>
#include <QString>

class QWidget;

namespace ui_testing {

// True when the application runs on the xcb platform (tests that need one skip otherwise).
bool onXcb();
// Delivers what is pending now, without waiting on the clock: the layouts, resizes and queued
// calls that a click or a show posts, then the window system's events already received.
void settle();
// Waits up to 5 seconds for the window to be exposed, lets it paint, and grabs it from the
// screen; a null image when it never showed. With a file name the picture is also saved there.
QImage captureWindow(QWidget* widget, const QString& saveAs = QString());
// The widget rendered by Qt (no server), once two renders 100 ms apart agree, at most 2 seconds:
// a layout posted by the last change has then run.
QImage settledRender(QWidget* widget);

} // namespace ui_testing
