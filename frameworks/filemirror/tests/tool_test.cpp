// The command-line tool end to end, judged by md5sum.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "test_support.h"

namespace filemirror::testing {
namespace {

// Runs the built tool through the shell and lets md5sum judge the mirrored tree, so the verdict
// does not rest on the mirror's own checks. The exit code is the result, or -1 when the command
// did not end normally.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MirrorTool, MirrorsATreeThatMd5sumAccepts) {
    HttpFixture server;
    TempDir scratch;
    const std::vector<TestFile> files = {
        {"a.txt", "alpha\n"}, {"dir/b.bin", patternBytes(70000, 1), "", true}, {"dir/c d.txt", "spaced\n"}};
    const std::string source = publishStream(server, "/m/", files);
    writeFile(scratch / "mirror/stray.txt", "stray");

    const std::string tool = FILEMIRROR_TOOL_PATH;
    EXPECT_EQ(run("'" + tool + "' '" + source + "' '" + (scratch / "mirror").native() + "' > /dev/null"), 0);
    {
        // The scope closes the file, and so writes out its lines, before md5sum reads it.
        std::ofstream sums(scratch / "sums");
        for (const TestFile& file : files) {
            sums << md5Hex(file.content) << "  " << file.path << "\n";
        }
    }
    EXPECT_EQ(run("cd '" + (scratch / "mirror").native() + "' && md5sum --quiet -c '" + (scratch / "sums").native() +
                  "'"),
              0);
    // md5sum looks only at listed files, so the removal of stray.txt needs this check.
    EXPECT_EQ(listTree(scratch / "mirror"), (std::vector<std::string>{"a.txt", "dir/b.bin", "dir/c d.txt"}));

    // An address that serves no manifest and a call without arguments both give exit code 2.
    EXPECT_EQ(run("'" + tool + "' '" + server.url("/nothing.json") + "' '" + (scratch / "other").native() +
                  "' > /dev/null"),
              2);
    EXPECT_EQ(run("'" + tool + "' > /dev/null 2>&1"), 2);
}

} // namespace
} // namespace filemirror::testing
