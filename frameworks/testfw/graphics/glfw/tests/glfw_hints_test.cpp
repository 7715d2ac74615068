// The window hints GLFWGraphicsWindow::create asks for.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <map>
#include <optional>

#include <gtest/gtest.h>

#include <testfw/glfw/GLFWGraphicsWindow.h>

namespace {

using tfw::ApiDefinition;
using Hints = std::map<int, int>;

// Turns the hint list into a map for lookup by hint. The count is checked before each insertion
// because the map would silently keep just the last value of a repeated hint.
Hints hintsFor(const std::vector<ApiDefinition>& apis, const std::string& api, bool hidden = true,
               const GraphicsFormat& format = GraphicsFormat{}) {
    Hints hints;
    for (const auto& [hint, value] : GLFWGraphicsWindow::windowHints(format, apis, api, hidden)) {
        EXPECT_EQ(hints.count(hint), 0u) << "hint " << hint << " given twice";
        hints[hint] = value;
    }
    return hints;
}

// An absent hint gives an empty optional, which keeps "not asked for" apart from a hint set to 0,
// the value of GLFW_FALSE.
std::optional<int> hint(const Hints& hints, int name) {
    const auto found = hints.find(name);
    return found == hints.end() ? std::nullopt : std::optional<int>(found->second);
}

// Runs each row through the hint list alone, so neither a display nor a started GLFW is needed.
// Rows use the default format and a hidden window.
TEST(GlfwHints, ClientApiVersionAndProfile) {
    const ApiDefinition gl43(ApiDefinition::GL, 4, 3), gl31(ApiDefinition::GL, 3, 1), gl32(ApiDefinition::GL, 3, 2);
    const ApiDefinition gl45(ApiDefinition::GL, 4, 5), es31(ApiDefinition::ES, 3, 1);
    struct Row {
        const char* name;
        std::vector<ApiDefinition> apis;
        const char* api;
        int clientApi;
        // An empty value means that the hint must be absent, not that it is zero.
        std::optional<int> major, minor, profile, forward;
    };
    // The 3.1 and 3.2 rows sit on either side of the profile limit: minor 1 fails the test minor >
    // 1 and minor 2 passes it. With {gl31, es31, gl45} the search takes 3.1, skips the ES entry
    // and then replaces 3.1 by 4.5.
    const Row rows[] = {
        {"core 4.3 is forward-compatible", {gl43}, "desktop_core", GLFW_OPENGL_API, 4, 3, GLFW_OPENGL_CORE_PROFILE, GLFW_TRUE},
        {"desktop 4.3 is compatibility", {gl43}, "desktop", GLFW_OPENGL_API, 4, 3, GLFW_OPENGL_COMPAT_PROFILE, {}},
        {"desktop 3.1 has no profile", {gl31}, "desktop", GLFW_OPENGL_API, 3, 1, {}, {}},
        {"core 3.1 has no profile", {gl31}, "desktop_core", GLFW_OPENGL_API, 3, 1, {}, {}},
        {"desktop 3.2 is compatibility", {gl32}, "desktop", GLFW_OPENGL_API, 3, 2, GLFW_OPENGL_COMPAT_PROFILE, {}},
        {"only exactly desktop_core is core", {gl43}, "desktop_core_x", GLFW_OPENGL_API, 4, 3, GLFW_OPENGL_COMPAT_PROFILE, {}},
        {"es ignores OpenGL definitions", {gl45, es31}, "es", GLFW_OPENGL_ES_API, 3, 1, {}, {}},
        {"the last OpenGL definition wins", {gl31, es31, gl45}, "desktop", GLFW_OPENGL_API, 4, 5, GLFW_OPENGL_COMPAT_PROFILE, {}},
        {"no definition leaves the version open", {es31}, "desktop", GLFW_OPENGL_API, {}, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Hints hints = hintsFor(row.apis, row.api);
        EXPECT_EQ(hint(hints, GLFW_CLIENT_API), row.clientApi);
        EXPECT_EQ(hint(hints, GLFW_CONTEXT_VERSION_MAJOR), row.major);
        EXPECT_EQ(hint(hints, GLFW_CONTEXT_VERSION_MINOR), row.minor);
        EXPECT_EQ(hint(hints, GLFW_OPENGL_PROFILE), row.profile);
        EXPECT_EQ(hint(hints, GLFW_OPENGL_FORWARD_COMPAT), row.forward);
        // Expected for every row, as windows have a fixed size whatever the interface.
        EXPECT_EQ(hint(hints, GLFW_RESIZABLE), GLFW_FALSE);
    }
}

// Checks the limit between -1, which must leave a hint out, and 0, which must be passed on.
TEST(GlfwHints, BufferSizesOnlyWhenRequested) {
    const std::vector<ApiDefinition> apis = {ApiDefinition(ApiDefinition::GL, 4, 5)};
    // The default format: 5/6/5, depth 16, alpha, stencil and samples not requested.
    Hints hints = hintsFor(apis, "desktop");
    EXPECT_EQ(hint(hints, GLFW_RED_BITS), 5);
    EXPECT_EQ(hint(hints, GLFW_GREEN_BITS), 6);
    EXPECT_EQ(hint(hints, GLFW_BLUE_BITS), 5);
    EXPECT_EQ(hint(hints, GLFW_DEPTH_BITS), 16);
    EXPECT_EQ(hint(hints, GLFW_ALPHA_BITS), std::nullopt);
    EXPECT_EQ(hint(hints, GLFW_STENCIL_BITS), std::nullopt);
    EXPECT_EQ(hint(hints, GLFW_SAMPLES), std::nullopt);

    // The information collector's format: zeros are requests too.
    hints = hintsFor(apis, "desktop", true, GraphicsFormat{8, 8, 8, 0, 24, 0, 0, 0});
    // Zero passes the value >= 0 check, so GLFW is told to want no alpha bits instead of applying
    // its own default.
    EXPECT_EQ(hint(hints, GLFW_ALPHA_BITS), 0);
    EXPECT_EQ(hint(hints, GLFW_DEPTH_BITS), 24);
    EXPECT_EQ(hint(hints, GLFW_STENCIL_BITS), 0);
    EXPECT_EQ(hint(hints, GLFW_SAMPLES), 0);
}

TEST(GlfwHints, HiddenWindowsAreNotVisible) {
    const std::vector<ApiDefinition> apis = {ApiDefinition(ApiDefinition::GL, 4, 5)};
    EXPECT_EQ(hint(hintsFor(apis, "desktop", true), GLFW_VISIBLE), GLFW_FALSE);
    // A visible window gets no hint at all, since GLFW shows windows by default.
    EXPECT_EQ(hint(hintsFor(apis, "desktop", false), GLFW_VISIBLE), std::nullopt);
}

} // namespace
