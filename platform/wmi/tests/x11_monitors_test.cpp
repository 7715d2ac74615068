// The desktop's monitors read from an X server of the test's own, of a known size.

#include "wmi/system_state.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <utility>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "wmi/testing/fixture_tree.h"

namespace {

using namespace wmi;

// A virtual frame buffer of one 1280 x 720 screen, ended with the test. It never resets, so a
// client that connects just after another left is not refused.
class PrivateXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        server = ::fork();
        if (server == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char c = 0;
        while (server > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty())
            GTEST_SKIP() << "Xvfb did not start";
        display = ":" + number;
    }
    void TearDown() override
    {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }

    pid_t server = -1;
    std::string display;
};

TEST_F(PrivateXServer, TheScreenIsTheDesktopsMonitorWhereNoOutputIsConnected)
{
    // A tree without DRM outputs, as in a container with a virtual display.
    test::FixtureTree tree;
    Sources sources = tree.sources();
    EXPECT_TRUE(enumerateMonitors(sources).empty()) << "no X display named, no connector";

    sources.xDisplay = display;
    const auto monitors = enumerateMonitors(sources);
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].left, 0);
    EXPECT_EQ(monitors[0].top, 0);
    EXPECT_EQ(monitors[0].right, 1280);
    EXPECT_EQ(monitors[0].bottom, 720);
    EXPECT_FALSE(monitors[0].connector.empty());
}

// The size the X server reports for its screen, as xdpyinfo prints it: "dimensions: WxH pixels
// (AxB millimeters)"; 0, 0 when the tool is missing or prints no such line.
std::pair<int, int> screenMillimetresByXdpyinfo(const std::string& display)
{
    const std::string command = "xdpyinfo -display " + display + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {0, 0};
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ::pclose(pipe);
    const std::size_t line = output.find("dimensions:");
    int widthMm = 0;
    int heightMm = 0;
    if (line == std::string::npos ||
        std::sscanf(output.c_str() + line, "dimensions: %*dx%*d pixels (%dx%d millimeters)", &widthMm, &heightMm) != 2)
        return {0, 0};
    return {widthMm, heightMm};
}

TEST_F(PrivateXServer, TheScreensPhysicalSizeIsTheOneTheServerReports)
{
    const auto [widthMm, heightMm] = screenMillimetresByXdpyinfo(display);
    if (widthMm == 0)
        GTEST_SKIP() << "xdpyinfo is not installed";
    test::FixtureTree tree;
    Sources sources = tree.sources();
    sources.xDisplay = display;
    const auto monitors = enumerateMonitors(sources);
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].widthMm, widthMm);
    EXPECT_EQ(monitors[0].heightMm, heightMm);
}

} // namespace
