/*
 * Compares the whole flag list, order included, for devices with made-up OpenGL versions and
 * extensions. The expected lists are joined from the same groups that syncFlags appends, so a new
 * or moved flag must be changed here as well.
 */
#include "testlists/SyncFlags.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The test below picks entries 0 and 2 by position, so the order matters.
const std::vector<std::string> kEs31Extensions = {
    "GL_ARB_shader_storage_buffer_object", "GL_ARB_explicit_uniform_location", "GL_ARB_compute_shader"};
const std::vector<std::string> kEs3Extensions = {"GL_ARB_texture_storage", "GL_ARB_shading_language_420pack"};

sysinf::SystemInfo withGl(int major, int minor, std::vector<std::string> extensions = {}) {
    sysinf::SystemInfo info;
    info.gl.versionMajor = major;
    info.gl.versionMinor = minor;
    info.gl.GL_EXTENSIONS = std::move(extensions);
    return info;
}

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(SyncFlags, FollowTheOpenGlLevel) {
    const std::vector<std::string> base = {"quorith_dxt5", "common_dxt1", "common_etc1", "es2_dxt1"};
    const std::vector<std::string> es31 = {"es31", "es31_dxt1", "es31_aep", "es31_aep_dxt5"};
    const std::vector<std::string> es3 = {"es3", "es3_dxt1", "es3_dxt5"};
    // Leaves out the explicit uniform location extension but keeps both es3 ones, so only the es31
    // level can fail.
    std::vector<std::string> twoOfThree = {kEs31Extensions[0], kEs31Extensions[2]};
    twoOfThree.insert(twoOfThree.end(), kEs3Extensions.begin(), kEs3Extensions.end());
    struct Case { const char* name; sysinf::SystemInfo info; std::vector<std::string> flags; };
    // A version above a level needs no extensions, while a version equal to it needs all of them:
    // 4.3 passes the 4.2 level bare, but 3.3 bare fails the 3.3 level and falls back to es2.
    const Case cases[] = {
        {"GL 4.6", withGl(4, 6), concat({base, es31, es3})},
        {"GL 4.2 with two of three", withGl(4, 2, twoOfThree), concat({base, es3})},
        {"GL 4.2 with all", withGl(4, 2, concat({kEs31Extensions, kEs3Extensions})), concat({base, es31, es3})},
        {"GL 4.3 without extensions", withGl(4, 3), concat({base, es31, es3})},
        {"GL 3.3 without extensions", withGl(3, 3), concat({base, {"es2"}})},
        {"GL 3.3 with its extensions", withGl(3, 3, kEs3Extensions), concat({base, es3})},
        {"no OpenGL", sysinf::SystemInfo(), concat({base, {"es2"}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(syncFlags("windows", c.info), c.flags) << c.name;
    }
    // Four base flags, four for es31 and three for es3.
    EXPECT_EQ(syncFlags("windows", withGl(4, 6)).size(), 11u);
}

TEST(SyncFlags, LinuxIsTheDesktopPlatform) {
    EXPECT_EQ(syncFlags("linux", withGl(4, 5)), syncFlags("windows", withGl(4, 5)));
    // The same OpenGL level gives nothing on another platform, because the platform is checked
    // first.
    EXPECT_TRUE(syncFlags("android", withGl(4, 5)).empty());
}

} // namespace
