/*
 * Opens a surfaceless EGL display with a desktop OpenGL 4.5 core context and compiles and links
 * stage texts in it. The constructor stops at the first step that fails and leaves the reason in
 * failure, which the other calls test before they touch OpenGL. The destructor takes down whatever
 * was recorded in display and context. The context is current on the constructing thread, so calls
 * and destruction belong there too.
 */
#include "gl_driver_judge.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "driver_cache_folder.h"

namespace {

GLenum ShaderKind(int32_t stage)
{
    switch (stage) {
    case 0: return GL_VERTEX_SHADER;
    case 1: return GL_FRAGMENT_SHADER;
    default: return GL_COMPUTE_SHADER;
    }
}

// The info log of a shader or a program, read through the matching pair of queries.
std::string InfoLog(GLuint object, PFNGLGETSHADERIVPROC getValue, PFNGLGETSHADERINFOLOGPROC getLog)
{
    GLint length = 0;
    getValue(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing zero and written does not: a log of 10 characters gives 11 and
    // 10, and the resize drops the extra byte. Without a log the text ends up empty.
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    GLsizei written = 0;
    if (length > 0)
        getLog(object, length, &written, text.data());
    text.resize(static_cast<size_t>(written));
    return text;
}

}  // namespace

GlDriverJudge::GlDriverJudge()
{
    // No window and no GPU needed: the software rasteriser behind a surfaceless display.
    UsePrivateDriverCache();
    // The last argument 0 keeps a value already in the environment. The variables have to be set
    // before EGL loads the driver that reads them.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    EGLDisplay eglDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY || !eglInitialize(eglDisplay, nullptr, nullptr)) {
        failure = "no surfaceless EGL display";
        return;
    }
    // Kept only once initialised, so that the destructor terminates no display that never came up.
    display = eglDisplay;
    // EGL starts out with OpenGL ES as the current API, and eglCreateContext follows the bound
    // one.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        failure = "EGL has no desktop OpenGL";
        return;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext eglContext = eglCreateContext(eglDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (eglContext == EGL_NO_CONTEXT) {
        failure = "no OpenGL 4.5 core context";
        return;
    }
    // Stored before the context is made current, so it is destroyed even if that step fails.
    context = eglContext;
    if (!eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext))
        failure = "the OpenGL context cannot be made current";
}

GlDriverJudge::~GlDriverJudge()
{
    if (!display)
        return;
    // A context that is still current would outlive eglDestroyContext, so it is released first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context)
        eglDestroyContext(display, context);
    eglTerminate(display);
    eglReleaseThread();
}

std::string GlDriverJudge::Renderer() const
{
    if (!failure.empty())
        return {};
    return std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + " | " +
           reinterpret_cast<const char*>(glGetString(GL_VERSION));
}

GlslVerdict GlDriverJudge::CompileAndLink(const std::vector<std::pair<int32_t, std::string>>& stages,
                                          const std::string& version_line)
{
    GlslVerdict verdict;
    if (!failure.empty()) {
        verdict.log = failure;
        return verdict;
    }
    const GLuint program = glCreateProgram();
    std::vector<GLuint> shaders;
    bool compiled = true;
    for (const auto& [stage, text] : stages) {
        const std::string source = version_line + text;
        const char* sources[] = {source.c_str()};
        const GLuint shader = glCreateShader(ShaderKind(stage));
        glShaderSource(shader, 1, sources, nullptr);
        glCompileShader(shader);
        GLint status = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (status != GL_TRUE) {
            compiled = false;
            verdict.log += "stage " + std::to_string(stage) + ": " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        }
        glAttachShader(program, shader);
        shaders.push_back(shader);
    }
    // The loop goes on after a failed stage, so the log names every bad one; linking is tried only
    // if none failed.
    if (compiled) {
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        verdict.accepted = status == GL_TRUE;
        verdict.log += InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    }
    // Shaders still attached are only marked here and go away with the program.
    for (GLuint shader : shaders)
        glDeleteShader(shader);
    glDeleteProgram(program);
    return verdict;
}
