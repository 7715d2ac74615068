// Writes the OpenGL record; the OpenGL calls themselves are in gl_api.cpp.
#include "gl_info_collector.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include <testfw/glfw/GLFWGraphicsContext.h>
#include <testfw/glfw/GLFWGraphicsWindow.h>
#include <testfw/api_definition.h>

#include "gl_api.h"
#include "glx_renderer.h"
#include "systeminfo/api_collectors.h"

namespace sysinf {
namespace {

// Enumerants of the OpenGL registry.
constexpr uint32_t kVendor = 0x1F00;
constexpr uint32_t kRenderer = 0x1F01;
constexpr uint32_t kVersion = 0x1F02;
constexpr uint32_t kExtensions = 0x1F03;
// From 3.0 on the extension names are fetched one by one and this gives their number. kExtensions
// serves both ways: for the single string below 3.0 and for the indexed query above.
constexpr uint32_t kNumExtensions = 0x821D;
constexpr uint32_t kMaxViewportDims = 0x0D3A;
constexpr uint32_t kAliasedPointSizeRange = 0x846D;
constexpr uint32_t kAliasedLineWidthRange = 0x846E;
constexpr uint32_t kNumCompressedTextureFormats = 0x86A2;
constexpr uint32_t kCompressedTextureFormats = 0x86A3;
constexpr uint32_t kShadingLanguageVersion = 0x8B8C;
constexpr uint32_t kShaderCompiler = 0x8DFA;
constexpr uint32_t kImplementationColorReadType = 0x8B9A;
constexpr uint32_t kImplementationColorReadFormat = 0x8B9B;
constexpr uint32_t kNumProgramBinaryFormats = 0x87FE;
constexpr uint32_t kProgramBinaryFormats = 0x87FF;
constexpr uint32_t kNumShaderBinaryFormats = 0x8DF9;
constexpr uint32_t kShaderBinaryFormats = 0x8DF8;
constexpr uint32_t kMaxComputeWorkGroupCount = 0x91BE;
constexpr uint32_t kMaxComputeWorkGroupSize = 0x91BF;

// Index of the last row of glVersionTable, 4.4. It has to stay one less than the table's size, 17
// - 1, so a row added at the end needs both numbers changed.
constexpr int kTopRow = 16;

// The collector's hidden window: 256 x 256, 8-bit colour without alpha, a 24-bit depth buffer
// and a desktop context of at least `major`.`minor` (the compatibility profile above 3.1).
// Raises the requirement exception when the window cannot be made.
void createInfoWindow(GLFWGraphicsWindow& window, int major, int minor) {
    GraphicsFormat format;
    format.red = format.green = format.blue = 8;
    format.alpha = 0;
    format.depth = 24;
    format.stencil = 0;
    format.samples = 0;
    window.setFormat(format);
    // The caller goes through the table's versions with this call, so a failure here is an
    // ordinary answer: it means that this version is not to be had, and the next lower one is
    // tried.
    window.create(256, 256, "glinfocollector", false, {tfw::ApiDefinition(tfw::ApiDefinition::GL, major, minor)},
                  "desktop", true);
}

} // namespace

// The number given to appendGLLimits is the version's row in glVersionTable, here 1 for 1.1. This
// holds for the query functions below too: 2.0 passes 6, because row 5 is 1.5, which has no
// function.
void queryGL11Limits(GLInfo& info) {
    appendGLLimits(1, info.limits);
    // OpenGL answers with width and height in one call, so the destination needs room for two
    // integers.
    glGetIntegers(kMaxViewportDims, info.GL_MAX_VIEWPORT_DIMS.data());
}

void queryGL12Limits(GLInfo& info) {
    appendGLLimits(2, info.limits);
    glGetIntegers(kAliasedLineWidthRange, info.GL_ALIASED_LINE_WIDTH_RANGE.data());
    glGetIntegers(kAliasedPointSizeRange, info.GL_ALIASED_POINT_SIZE_RANGE.data());
}

void queryGL13Limits(GLInfo& info) {
    appendGLLimits(3, info.limits);
    info.GL_COMPRESSED_TEXTURE_FORMATS =
        glGetEnumListChecked(kNumCompressedTextureFormats, kCompressedTextureFormats, glCompressedFormatNames);
}

void queryGL14Limits(GLInfo& info) { appendGLLimits(4, info.limits); }

// The shading language string exists only from 2.0 on, so it is read here and not in
// readGLStrings, which also runs on 1.x contexts.
void queryGL20Limits(GLInfo& info) {
    appendGLLimits(6, info.limits);
    info.GL_SHADING_LANGUAGE_VERSION = glGetStringChecked(kShadingLanguageVersion);
}

void queryGL30Limits(GLInfo& info) { appendGLLimits(8, info.limits); }
void queryGL31Limits(GLInfo& info) { appendGLLimits(9, info.limits); }
void queryGL32Limits(GLInfo& info) { appendGLLimits(10, info.limits); }
void queryGL33Limits(GLInfo& info) { appendGLLimits(11, info.limits); }
void queryGL40Limits(GLInfo& info) { appendGLLimits(12, info.limits); }

// Desktop OpenGL took these queries into its core with 4.1. On an older context the enumerants may
// be invalid, so they must not move to a lower row.
void queryGL41Limits(GLInfo& info) {
    appendGLLimits(13, info.limits);
    info.GL_SHADER_COMPILER = glGetIntegerChecked(kShaderCompiler) != 0;
    info.implementationColorReadType = enumName(glReadTypeNames, glGetIntegerChecked(kImplementationColorReadType));
    info.implementationColorReadFormat =
        enumName(glReadFormatNames, glGetIntegerChecked(kImplementationColorReadFormat));
    info.GL_PROGRAM_BINARY_FORMATS =
        glGetEnumListChecked(kNumProgramBinaryFormats, kProgramBinaryFormats, glBinaryFormatNames);
    info.GL_SHADER_BINARY_FORMATS =
        glGetEnumListChecked(kNumShaderBinaryFormats, kShaderBinaryFormats, glBinaryFormatNames);
}

void queryGL42Limits(GLInfo& info) { appendGLLimits(14, info.limits); }

void queryGL43Limits(GLInfo& info) {
    appendGLLimits(15, info.limits);
    // The work group limits have one value per dimension, x, y and z, and are read through the
    // indexed query, one component per call.
    for (uint32_t index = 0; index < 3; ++index) {
        glGetIntegerIndexed(kMaxComputeWorkGroupCount, index, &info.GL_MAX_COMPUTE_WORK_GROUP_COUNT[index]);
        glGetIntegerIndexed(kMaxComputeWorkGroupSize, index, &info.GL_MAX_COMPUTE_WORK_GROUP_SIZE[index]);
    }
}

void queryGL44Limits(GLInfo& info) { appendGLLimits(16, info.limits); }

// The ladder relies on this order: it walks down from the last row to find a context, then up from
// row 0 to read it. The query functions also pass their row number on, so a row inserted in the
// middle shifts those numbers.
const GLVersionRow glVersionTable[17] = {
    {1, 0, nullptr},         {1, 1, queryGL11Limits}, {1, 2, queryGL12Limits}, {1, 3, queryGL13Limits},
    {1, 4, queryGL14Limits}, {1, 5, nullptr},         {2, 0, queryGL20Limits}, {2, 1, nullptr},
    {3, 0, queryGL30Limits}, {3, 1, queryGL31Limits}, {3, 2, queryGL32Limits}, {3, 3, queryGL33Limits},
    {4, 0, queryGL40Limits}, {4, 1, queryGL41Limits}, {4, 2, queryGL42Limits}, {4, 3, queryGL43Limits},
    {4, 4, queryGL44Limits},
};

void readGLStrings(GLInfo& info) {
    info.GL_VENDOR = glGetStringChecked(kVendor);
    info.GL_VERSION = glGetStringChecked(kVersion);
    info.GL_RENDERER = glGetStringChecked(kRenderer);

    // What counts is the version the context reports, not the one asked for: a request for 2.1 may
    // be answered by a 4.6 context.
    tfw::ApiDefinition version;
    version.parseVersion(info.GL_VERSION);
    info.versionMajor = version.major;
    info.versionMinor = version.minor;

    // Below 3.0 the names come as one string separated by spaces. From 3.0 on they are read by
    // index, since core profiles no longer offer the single string.
    if (info.versionMajor < 3) {
        std::istringstream words(glGetStringChecked(kExtensions));
        for (std::string word; words >> word;)
            info.GL_EXTENSIONS.push_back(word);
    } else {
        int32_t count = 0;
        glGetIntegers(kNumExtensions, &count);
        for (int32_t index = 0; index < count; ++index)
            info.GL_EXTENSIONS.push_back(glGetStringiChecked(kExtensions, static_cast<uint32_t>(index)));
    }
    std::sort(info.GL_EXTENSIONS.begin(), info.GL_EXTENSIONS.end());
}

void runGLVersionLadder(GLInfo& info, bool& hasGL) {
    if (!isGLLibraryUsable())
        return;
    for (int row = kTopRow; row >= 0 && !hasGL; --row) {
        try {
            // Window and context live inside the try block, so both are destroyed, the context
            // first, before the next row is tried, also after an exception.
            GLFWGraphicsWindow window;
            createInfoWindow(window, glVersionTable[row].major, glVersionTable[row].minor);
            GLFWGraphicsContext context(window.handle(), false);
            context.makeCurrent();
            readGLStrings(info);
            const GLXRendererInfo renderer = queryGLXRenderer();
            info.rendererVideoMemoryMiB = renderer.videoMemoryMiB;
            info.rendererDriverVersion = renderer.driverVersion;
            // Limits add up over the versions. A context made for 3.0, row 8, runs the functions
            // of rows 1 to 4, 6 and 8, while rows 0, 5 and 7 hold null and are skipped.
            for (int lower = 0; lower <= row; ++lower)
                if (glVersionTable[lower].queryLimits)
                    glVersionTable[lower].queryLimits(info);
            // Set last, so that an exception in a step above leaves it false and the loop goes on
            // to the next lower version.
            hasGL = true;
        } catch (const std::exception&) {
            // This version cannot be created here: try the next lower one.
        }
    }
    // Entry points resolved through GLX do not depend on the context that was current, so later
    // contexts need no fresh resolution.
}

void collectGLInfo(SystemInfo& info) { runGLVersionLadder(info.gl, info.hasGL); }

} // namespace sysinf
