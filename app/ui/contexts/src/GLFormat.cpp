/*
 * Turns a test's graphics record into a QGLFormat. One pass over the versions settles the OpenGL
 * version and profile, then the sizes of the config are laid over Qt's defaults.
 */
#include "ui/contexts/GLFormat.h"

QGLFormat makeGLFormat(const tfw::Graphics& graphics) {
    QGLFormat format;
    int major = -1;
    int minor = -1;
    for (const tfw::ApiDefinition& definition : graphics.versions) {
        if (definition.type == tfw::ApiDefinition::GL) {
            major = definition.major;
            minor = definition.minor;
        }
    }
    // Qt refuses a version below 1 with a warning and keeps its default.
    if (major >= 1)
        format.setVersion(major, minor < 0 ? 0 : minor);
    // Only the major number counts: 3.3 gives compatibility and 4.0 gives core. Without a GL entry
    // major is still -1, which gives compatibility.
    format.setProfile(major > 3 ? QGLFormat::CoreProfile : QGLFormat::CompatibilityProfile);

    const tfw::Config& config = graphics.config;
    // Qt warns about negative sizes: -1 ("not requested") leaves Qt's default.
    if (config.red_size >= 0)
        format.setRedBufferSize(config.red_size);
    if (config.green_size >= 0)
        format.setGreenBufferSize(config.green_size);
    if (config.blue_size >= 0)
        format.setBlueBufferSize(config.blue_size);
    // A negative depth size turns the buffer off instead of keeping Qt's default, which has one.
    if (config.depth_size < 0) {
        format.setDepth(false);
    } else {
        format.setDepth(true);
        format.setDepthBufferSize(config.depth_size);
    }
    if (config.alpha_size < 0) {
        format.setAlpha(false);
    } else {
        format.setAlpha(true);
        format.setAlphaBufferSize(config.alpha_size);
    }
    if (config.samples >= 0)
        format.setSamples(config.samples);
    return format;
}
