// GL error reporting: the error check at fixed call sites and the debug-output callback.
#pragma once

#include <epoxy/gl.h>

namespace OGL4 {

// Reads glGetError once; an error is logged with its name, the number and the location.
// True when there was one.
bool CheckGLError(const char* location, int number);

// The debug-output callback installed with validation on: logs every message as "GL Debug: ...".
void GLAPIENTRY DebugOutputCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                    const GLchar* message, const void* user);

const char* DebugSourceName(GLenum source);
const char* DebugTypeName(GLenum type);
const char* DebugSeverityName(GLenum severity);
const char* FramebufferStatusName(GLenum status);

}  // namespace OGL4
