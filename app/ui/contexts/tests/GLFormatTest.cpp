// The OpenGL widget's pixel format from a test's graphics record, and the context's requirement.

#include <gtest/gtest.h>

#include <hexrt/require.h>
#include <ui/contexts/GLFormat.h>
#include <ui/contexts/QGraphicsContext.h>

namespace {

using tfw::ApiDefinition;

// Sets only the versions; the config keeps the defaults of tfw::Graphics, so the rows of the
// version test differ in their version lists alone.
tfw::Graphics graphicsWith(std::vector<ApiDefinition> versions) {
    tfw::Graphics graphics;
    graphics.versions = std::move(versions);
    return graphics;
}

TEST(MakeGLFormat, VersionAndProfileFromTheLastOpenGLEntry) {
    struct Row {
        const char* name;
        std::vector<ApiDefinition> versions;
        int major, minor;
        QGLFormat::OpenGLContextProfile profile;
    };
    // The row without a GL entry expects the version a fresh QGLFormat starts with, so it is read
    // from Qt and not written as numbers.
    const QGLFormat defaults;
    // The order inside the lists matters. The first row ends in an ES entry, so taking the last
    // entry of any type would give 3.1. The fourth lists 4.5 before 3.2, so stopping at the first
    // GL entry would give 4.5 core.
    const Row rows[] = {
        {"GL 4.3 and ES 3.1 give 4.3 core", {ApiDefinition(ApiDefinition::GL, 4, 3), ApiDefinition(ApiDefinition::ES, 3, 1)}, 4, 3,
         QGLFormat::CoreProfile},
        {"GL 3.1 gives compatibility", {ApiDefinition(ApiDefinition::GL, 3, 1)}, 3, 1, QGLFormat::CompatibilityProfile},
        {"GL 3.3 is not above 3", {ApiDefinition(ApiDefinition::GL, 3, 3)}, 3, 3, QGLFormat::CompatibilityProfile},
        {"the last GL entry wins", {ApiDefinition(ApiDefinition::GL, 4, 5), ApiDefinition(ApiDefinition::GL, 3, 2)}, 3, 2,
         QGLFormat::CompatibilityProfile},
        {"no GL entry keeps Qt's version", {ApiDefinition(ApiDefinition::ES, 3, 1)}, defaults.majorVersion(), defaults.minorVersion(),
         QGLFormat::CompatibilityProfile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QGLFormat format = makeGLFormat(graphicsWith(row.versions));
        EXPECT_EQ(format.majorVersion(), row.major);
        EXPECT_EQ(format.minorVersion(), row.minor);
        EXPECT_EQ(format.profile(), row.profile);
    }
}

TEST(MakeGLFormat, BuffersFromTheConfig) {
    tfw::Graphics graphics = graphicsWith({ApiDefinition(ApiDefinition::GL, 4, 5)});
    graphics.config.red_size = 8;
    graphics.config.green_size = 8;
    graphics.config.blue_size = 8;
    graphics.config.depth_size = 24;
    graphics.config.alpha_size = 8;
    graphics.config.samples = 4;
    // Set only to be ignored: the format is compared with a fresh QGLFormat below, where a
    // forwarded 8 would show.
    graphics.config.stencil_size = 8;
    graphics.config.vsync = false;
    QGLFormat format = makeGLFormat(graphics);
    EXPECT_EQ(format.redBufferSize(), 8);
    EXPECT_EQ(format.greenBufferSize(), 8);
    EXPECT_EQ(format.blueBufferSize(), 8);
    EXPECT_TRUE(format.depth());
    EXPECT_EQ(format.depthBufferSize(), 24);
    EXPECT_TRUE(format.alpha());
    EXPECT_EQ(format.alphaBufferSize(), 8);
    // makeGLFormat never asks for sample buffers; setSamples turns them on for a count above zero.
    EXPECT_TRUE(format.sampleBuffers());
    EXPECT_EQ(format.samples(), 4);
    // Stencil and vsync are not used for OpenGL.
    EXPECT_EQ(format.stencilBufferSize(), QGLFormat().stencilBufferSize());
    EXPECT_EQ(format.swapInterval(), QGLFormat().swapInterval());

    graphics.config.depth_size = -1;
    graphics.config.alpha_size = -1;
    // Zero is a request: setSamples(0) runs and turns sample buffers off, whereas -1 skips the
    // call.
    graphics.config.samples = 0;
    format = makeGLFormat(graphics);
    EXPECT_FALSE(format.depth());
    EXPECT_FALSE(format.alpha());
    EXPECT_FALSE(format.sampleBuffers());

    graphics.config.samples = -1;  // not requested: Qt's default
    EXPECT_EQ(makeGLFormat(graphics).sampleBuffers(), QGLFormat().sampleBuffers());
}

TEST(QGraphicsContextTest, NullWidgetRaisesTheRequirement) {
    try {
        QGraphicsContext context(nullptr);
        FAIL() << "no exception";
    } catch (const hexrt::RequireException& e) {
        EXPECT_EQ(e.expression(), "widget");
        EXPECT_EQ(e.file(), "qgraphicscontext");
        // The file name and the 11 are literals in the constructor, not __FILE__ and __LINE__, so
        // moving its code does not change them.
        EXPECT_EQ(e.line(), 11);
        EXPECT_EQ(e.function(), "QGraphicsContext::QGraphicsContext");
    }
}

} // namespace
