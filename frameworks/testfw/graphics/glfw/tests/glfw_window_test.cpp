// GLFW windows and contexts on llvmpipe (needs a display).

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <hexrt/log.h>
#include <hexrt/require.h>
#include <testfw/glfw/GLFWGraphicsContext.h>
#include <testfw/glfw/GLFWGraphicsWindow.h>

namespace {

using tfw::ApiDefinition;

// Keeps the text of messages at Error severity or above, so that tests can check what was logged
// and in which order.
class ErrorLines : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        if (message.severity() >= hexrt::log::Error)
            lines.push_back(message.text());
    }
    std::vector<std::string> lines;
};

// Gives each test its own logger and error list, so lines from one test can't satisfy or break
// another. GLFW itself is not restarted between tests: the first window created ties it to that
// thread for the rest of the process.
class GlfwWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        errors_ = std::make_shared<ErrorLines>();
        auto logger = std::make_shared<hexrt::log::Logger>();
        logger->addSink(errors_);
        hexrt::log::Logger::setTheGlobal(logger);
    }
    void TearDown() override { hexrt::log::Logger::setTheGlobal(nullptr); }

    static GraphicsFormat collectorFormat() { return GraphicsFormat{8, 8, 8, 0, 24, 0, 0, 0}; }

    std::shared_ptr<ErrorLines> errors_;
};

// Creates a real window and context per row and compares what the driver delivered with what was
// asked for.
TEST_F(GlfwWindowTest, HiddenWindowsGetTheContextsAskedFor) {
    struct Row {
        const char* name;
        ApiDefinition definition;
        const char* api;
        int type;
        int major;
        int flags;      // all of these
        int notFlags;   // none of these
    };
    const Row rows[] = {
        {"4.5 core", ApiDefinition(ApiDefinition::GL, 4, 5), "desktop_core", GraphicsContext::CONTEXT_GL, 4,
         GraphicsContext::FLAG_CORE_PROFILE | GraphicsContext::FLAG_FORWARD_COMPATIBLE, GraphicsContext::FLAG_COMPATIBILITY_PROFILE},
        {"4.5 compatibility", ApiDefinition(ApiDefinition::GL, 4, 5), "desktop", GraphicsContext::CONTEXT_GL, 4,
         GraphicsContext::FLAG_COMPATIBILITY_PROFILE, GraphicsContext::FLAG_CORE_PROFILE | GraphicsContext::FLAG_FORWARD_COMPATIBLE},
        {"ES 3.1", ApiDefinition(ApiDefinition::ES, 3, 1), "es", GraphicsContext::CONTEXT_GLES, 3, 0,
         GraphicsContext::FLAG_CORE_PROFILE | GraphicsContext::FLAG_COMPATIBILITY_PROFILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The window is declared before the context that borrows it, so at the end of each round
        // the context goes first and the window destroys itself afterwards.
        GLFWGraphicsWindow window;
        window.setFormat(collectorFormat());
        window.create(256, 256, "glinfocollector", false, {row.definition}, row.api, true);
        ASSERT_NE(window.handle(), nullptr);
        EXPECT_EQ(window.width(), 256);
        EXPECT_EQ(window.height(), 256);
        EXPECT_EQ(glfwGetWindowAttrib(window.handle(), GLFW_VISIBLE), GLFW_FALSE);

        GLFWGraphicsContext context(window.handle(), false);
        EXPECT_TRUE(context.isValid());
        EXPECT_EQ(context.type(), row.type);
        EXPECT_EQ(context.majorVersion(), row.major);
        // A driver may deliver a later compatible version, for example ES 3.2 for a request of
        // 3.1, so the minor version is only a lower bound.
        EXPECT_GE(context.minorVersion(), row.definition.minor);
        // Tries each flag bit alone. For "4.5 core" the expected flags are 1 | 8 = 9, so bits 1
        // and 8 must be set and bit 2 must not; bits named in neither mask go unchecked here.
        for (int flag : {1, 2, 4, 8, 16}) {
            if (row.flags & flag) {
                EXPECT_TRUE(context.hasFlag(flag)) << flag;
            }
            if (row.notFlags & flag) {
                EXPECT_FALSE(context.hasFlag(flag)) << flag;
            }
        }
        EXPECT_FALSE(context.hasFlag(GraphicsContext::FLAG_DEBUG));

        ASSERT_TRUE(context.makeCurrent());
        // glfwGetProcAddress needs a current context, so this must follow makeCurrent. The address
        // may differ between contexts and is fetched anew for each row.
        auto getString = reinterpret_cast<const unsigned char* (*)(unsigned)>(glfwGetProcAddress("glGetString"));
        ASSERT_NE(getString, nullptr);
        const std::string version = reinterpret_cast<const char*>(getString(0x1F02 /* GL_VERSION */));
        // The version text of an ES context contains "OpenGL ES" and that of a desktop context
        // doesn't, so the driver confirms the type independently of the window attributes.
        EXPECT_EQ(version.find("OpenGL ES") != std::string::npos, row.type == GraphicsContext::CONTEXT_GLES) << version;
        EXPECT_TRUE(context.swapBuffers());
        EXPECT_TRUE(context.doneCurrent());
        EXPECT_EQ(glfwGetCurrentContext(), nullptr);
    }
    // Checked after all rows, so a GLFW error in any round fails the test.
    EXPECT_TRUE(errors_->lines.empty());
}

// hasFlag answers true when any asked bit is set, not only when all are. The core context has bits
// 1 and 8: asking 3 (1 | 2) overlaps in bit 1, while debug with compatibility (4 | 2 = 6) overlaps
// in none.
TEST_F(GlfwWindowTest, AnyMatchingBitAnswersTrue) {
    GLFWGraphicsWindow window;
    window.create(64, 64, "core", false, {ApiDefinition(ApiDefinition::GL, 4, 3)}, "desktop_core", true);
    GLFWGraphicsContext context(window.handle(), false);
    EXPECT_TRUE(context.hasFlag(3));
    EXPECT_FALSE(context.hasFlag(GraphicsContext::FLAG_DEBUG | GraphicsContext::FLAG_COMPATIBILITY_PROFILE));
}

// The fullscreen argument is false and the height is valid, so the zero width alone must select
// the monitor and replace both dimensions.
TEST_F(GlfwWindowTest, WidthZeroCoversThePrimaryMonitor) {
    GLFWGraphicsWindow window;
    window.create(0, 600, "full", false, {ApiDefinition(ApiDefinition::GL, 4, 5)}, "desktop", true);
    ASSERT_NE(window.handle(), nullptr);
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(glfwGetWindowMonitor(window.handle()), glfwGetPrimaryMonitor());
    EXPECT_EQ(window.width(), mode->width);
    EXPECT_EQ(window.height(), mode->height);
}

// requestClose only sets GLFW's close flag, so it can be read back at once without another poll,
// and the window stays open until it is destroyed.
TEST_F(GlfwWindowTest, CloseRequestsAreSeen) {
    GLFWGraphicsWindow window;
    window.create(64, 64, "close", false, {ApiDefinition(ApiDefinition::GL, 3, 1)}, "desktop", true);
    EXPECT_FALSE(window.shouldClose());
    window.pollEvents();
    window.requestClose();
    EXPECT_TRUE(window.shouldClose());
}

// Asks for OpenGL 9.9, which no driver offers, so glfwCreateWindow returns null and create raises
// its exception.
TEST_F(GlfwWindowTest, ImpossibleWindowRaisesTheRequirementAfterGlfwSaysWhy) {
    GLFWGraphicsWindow window;
    try {
        window.create(64, 64, "none", false, {ApiDefinition(ApiDefinition::GL, 9, 9)}, "desktop_core", true);
        FAIL() << "no exception";
    } catch (const hexrt::RequireException& e) {
        EXPECT_EQ(e.expression(), "window_ != NULL");
        EXPECT_EQ(e.file(), "glfwgraphicswindow");
        // The line is a literal that create passes, not its current position in the source, so
        // both places must change together.
        EXPECT_EQ(e.line(), 149);
        EXPECT_EQ(e.function(), "GLFWGraphicsWindow::create");
    }
    EXPECT_EQ(window.handle(), nullptr);
    ASSERT_FALSE(errors_->lines.empty());
    // rfind with position 0 can match only at the start, so the result 0 means that the line
    // begins with this text.
    EXPECT_EQ(errors_->lines.front().rfind("GLFW error: 65543: ", 0), 0u) << errors_->lines.front();
}

// The constructor throws before its first GLFW call, so this works even when GLFW was never
// started. The destructor does not run for an object whose constructor threw, so the ownership
// argument has no effect.
TEST_F(GlfwWindowTest, NullWindowRaisesTheRequirement) {
    try {
        GLFWGraphicsContext context(nullptr, true);
        FAIL() << "no exception";
    } catch (const hexrt::RequireException& e) {
        EXPECT_EQ(e.expression(), "window");
        EXPECT_EQ(e.file(), "glfwgraphicscontext");
        EXPECT_EQ(e.line(), 9);
        EXPECT_EQ(e.function(), "GLFWGraphicsContext::GLFWGraphicsContext");
    }
}

TEST_F(GlfwWindowTest, OwningContextDestroysItsWindow) {
    GLFWGraphicsWindow window;
    // This call also starts GLFW and leaves its hints in force, so the window created directly
    // below is hidden and asks for OpenGL 4.5 as well.
    window.create(64, 64, "owned", false, {ApiDefinition(ApiDefinition::GL, 4, 5)}, "desktop", true);
    // A second window whose context takes it over; the leak checker sees it go.
    GLFWwindow* owned = glfwCreateWindow(32, 32, "owned", nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    auto context = std::make_unique<GLFWGraphicsContext>(owned, true);
    ASSERT_TRUE(context->makeCurrent());
    // The context is still current here, which makes the destructor release it before destroying
    // the window.
    context.reset();
    EXPECT_EQ(glfwGetCurrentContext(), nullptr);
}

TEST_F(GlfwWindowTest, GlfwStaysOnTheThreadThatStartedIt) {
    GLFWGraphicsWindow first;
    // Creating a window here first makes this thread the owner even when the test runs alone.
    first.create(64, 64, "owner", false, {ApiDefinition(ApiDefinition::GL, 4, 5)}, "desktop", true);
    bool refused = false;
    std::thread other([&refused] {
        GLFWGraphicsWindow window;
        // The exception must be caught inside the thread, as one leaving a thread's function ends
        // the process. The refused window stays null, so its destructor makes no GLFW call on the
        // wrong thread.
        try {
            window.create(64, 64, "other", false, {ApiDefinition(ApiDefinition::GL, 4, 5)}, "desktop", true);
        } catch (const hexrt::RequireException&) {
            refused = true;
        }
    });
    // Joining first makes the plain bool and the error list readable here without further
    // synchronisation.
    other.join();
    EXPECT_TRUE(refused);
    ASSERT_FALSE(errors_->lines.empty());
    EXPECT_NE(errors_->lines.back().find("another thread"), std::string::npos);
}

} // namespace
