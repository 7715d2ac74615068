#pragma once
// The steps of the OpenGL information collector, for the collector and its tests.

#include "systeminfo/api_records.h"

namespace sysinf {

// One OpenGL version and what it adds to the record, read with a current context of at least
// that version; null where the version adds nothing that is read.
struct GLVersionRow {
    int major;
    int minor;
    void (*queryLimits)(GLInfo& info);
};

// 1.0 to 4.4 in ascending order.
extern const GLVersionRow glVersionTable[17];

// Tries 4.4 down to 1.0 until a context exists, reads it and sets `hasGL`; does nothing once
// `hasGL` is true or when no OpenGL library is usable.
void runGLVersionLadder(GLInfo& info, bool& hasGL);

// Vendor, version, renderer and the sorted extensions of the current context.
void readGLStrings(GLInfo& info);

void queryGL11Limits(GLInfo& info);
void queryGL12Limits(GLInfo& info);
void queryGL13Limits(GLInfo& info);
void queryGL14Limits(GLInfo& info);
void queryGL20Limits(GLInfo& info);
void queryGL30Limits(GLInfo& info);
void queryGL31Limits(GLInfo& info);
void queryGL32Limits(GLInfo& info);
void queryGL33Limits(GLInfo& info);
void queryGL40Limits(GLInfo& info);
void queryGL41Limits(GLInfo& info);
void queryGL42Limits(GLInfo& info);
void queryGL43Limits(GLInfo& info);
void queryGL44Limits(GLInfo& info);

} // namespace sysinf
