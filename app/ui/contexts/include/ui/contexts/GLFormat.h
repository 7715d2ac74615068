#pragma once
// The pixel format of an OpenGL test's widget, from the test's graphics record.

#include <QGLFormat>

#include <testfw/descriptor.h>

// The version of the last "GL" entry of `versions` (core profile above 3, else compatibility),
// the colour, depth and alpha sizes and the sample count of `config`. Stencil, exact and vsync
// are not used for OpenGL.
QGLFormat makeGLFormat(const tfw::Graphics& graphics);
