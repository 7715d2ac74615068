/*
 * Turns GL error codes, debug enums and framebuffer statuses into text, and passes errors and
 * driver messages to NGL_log_callback. The name functions return string literals, which nobody has
 * to free, with a fallback for a value they do not list, so the result can go straight into a %s.
 */
#include "gl_errors.h"

#include "ngl/ngl_table.h"

namespace OGL4 {

namespace {

const char* ErrorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "unknown GL error";
    }
}

}  // namespace

bool CheckGLError(const char* location, int number)
{
    // glGetError hands back a recorded error and clears it. The error may stem from an earlier GL
    // call than the one just before the check, so the location is only where it was noticed.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return false;
    NGL_log_callback("glGetError: %s - %d, %s", ErrorName(error), number, location);
    return true;
}

const char* DebugSourceName(GLenum source)
{
    switch (source) {
    case GL_DEBUG_SOURCE_API: return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "WINDOW_SYSTEM";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "SHADER_COMPILER";
    case GL_DEBUG_SOURCE_THIRD_PARTY: return "THIRD_PARTY";
    case GL_DEBUG_SOURCE_APPLICATION: return "APPLICATION";
    case GL_DEBUG_SOURCE_OTHER: return "OTHER";
    default: return "UNDEFINED";
    }
}

const char* DebugTypeName(GLenum type)
{
    switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "ERROR";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "DEPRECATED_BEHAVIOR";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "UNDEFINED_BEHAVIOR";
    case GL_DEBUG_TYPE_PORTABILITY: return "PORTABILITY";
    case GL_DEBUG_TYPE_PERFORMANCE: return "PERFORMANCE";
    case GL_DEBUG_TYPE_OTHER: return "OTHER";
    // Marker and group messages end up here too; this is not the UNDEFINED_BEHAVIOR type above.
    default: return "UNDEFINED";
    }
}

const char* DebugSeverityName(GLenum severity)
{
    switch (severity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION: return "NOTIFICATION";
    case GL_DEBUG_SEVERITY_HIGH: return "HIGH";
    case GL_DEBUG_SEVERITY_MEDIUM: return "MEDIUM";
    case GL_DEBUG_SEVERITY_LOW: return "LOW";
    default: return "UNDEFINED";
    }
}

const char* FramebufferStatusName(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
    // Also covers statuses without a case, such as GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE.
    default: return "unknown FBO GL error";
    }
}

// GLAPIENTRY gives the function the calling convention the driver expects. The length can be
// ignored because the message is null-terminated. EnableValidation asks for synchronous output, so
// this runs inside the GL call that raised the message.
void GLAPIENTRY DebugOutputCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei /*length*/,
                                    const GLchar* message, const void* /*user*/)
{
    NGL_log_callback("GL Debug: %s [source=%s type=%s severity=%s id=%u]", message, DebugSourceName(source),
                     DebugTypeName(type), DebugSeverityName(severity), id);
}

}  // namespace OGL4
