/*
 * Checks what SetupShaderEnvironment leaves in a ShaderFactory: version header, defines, shader
 * directory, header file, highp flag and log lines. Each test asks Context for a recording backend
 * that reports a chosen API id and chosen integer properties, and gets back a factory already
 * filled with old values. It then runs the set-up and compares the factory with the expected
 * result. Expected defines are mostly collected in a map and turned into one text, so the
 * comparison also pins their order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

using Defines = std::map<std::string, std::string>;

// The map hands out its entries sorted by name, so the text is in name order whatever order the
// entries were inserted in.
std::string Text(const Defines& defines)
{
    std::string text;
    for (const auto& [name, value] : defines)
        text += "#define " + name + " " + value + "\n";
    return text;
}

// The feature defines of the default switches.
const Defines kDefaultFeatures = {
    {"NORMAL_MAPPING_ENABLED", "1"}, {"TONEMAPPER_FILMIC", "1"},       {"BLOOM_ENABLED", "1"},
    {"BLOOM_MOBILE", "0"},           {"GAMMA_ENABLED", "1"},           {"GAMMA_CORRECTION_FAST", "1"},
    {"SHARPEN_FILTER", "1"},         {"IBL_ENABLED", "0"},             {"GI_ENABLED", "1"},
    {"SSAO_ENABLED", "1"},           {"MID_RANGE_SSAO_ENABLED", "1"},  {"RENDER_PROBES_SH", "0"},
    {"MOTION_BLUR_ENABLED", "1"},    {"PARTCILE_SYSTEMS_ENABLED", "1"}, {"COLORIZE_SHADOW_CASTERS", "0"},
    {"COLORIZE_LOD_LEVELS", "0"},    {"WIREFRAME", "0"},
};

// Holds the recording OS and backend for one test. Each Context call rebuilds the backend, which
// lets a single test walk through a table of APIs.
class ShaderEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override { os = QXC::Testing::RecordingOS::Install(); }

    void TearDown() override
    {
        // The factory goes first, then the backend, and the OS last, the reverse of the order they
        // were set up in.
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    // A recording context answering the API id and the properties; a factory with a stale
    // environment that the set-up must replace.
    ShaderFactory& Context(int32_t api, std::map<int32_t, int32_t> integers)
    {
        // Tests call this in a loop, so the previous round's factory has to go first. Without the
        // reset, make_unique would build the new backend while the old one still exists.
        ShaderFactory::DestroyInstance();
        backend.reset();
        ngl::testing::RecordingSettings settings;
        settings.api = api;
        settings.integers = std::move(integers);
        backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        EXPECT_TRUE(CreateContext(context));
        ShaderFactory& factory = *ShaderFactory::CreateInstance();
        // These values differ from what the set-up is expected to write, so one that survives
        // shows up as a wrong header or an extra define, directory or file.
        factory.AddShaderDirectory("old").AddHeaderFile("old.h").SetVersionHeader("#version 100\n").AddDefine("OLD");
        factory.SetForceHighp(true);
        os->ClearLines();
        return factory;
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
};

TEST_F(ShaderEnvironmentTest, VersionHeaderAndDefinesPerApi)
{
    struct Case
    {
        const char* name;
        int32_t api;
        int32_t minor_version;
        // Null expects an empty header. An empty text means something else for API id 1: the
        // precision lines are still expected, just without a version line in front.
        const char* version_header;
        Defines api_defines;
    };
    const std::string kPrecision =
        "precision highp float;\nprecision highp sampler2D;\nprecision highp sampler2DArray;\n"
        "precision highp sampler2DArrayShadow;\nprecision highp samplerCube;\nprecision highp samplerCubeShadow;\n"
        "precision highp image2D;\n";
    const std::vector<Case> kCases = {
        {"OpenGL", 0, 0, "#version 430 core\n", {{"SHADER_GLSL", "1"}}},
        {"OpenGL ES 3.0", 1, 0, "#version 300 es\n", {{"SHADER_GLSL", "1"}}},
        {"OpenGL ES 3.1", 1, 1, "#version 310 es\n", {{"SHADER_GLSL", "1"}}},
        {"OpenGL ES 3.2", 1, 2, "#version 320 es\n", {{"SHADER_GLSL", "1"}}},
        {"OpenGL ES of another minor version", 1, 3, "", {{"SHADER_GLSL", "1"}}},
        {"Direct3D 11", 2, 0, nullptr, {{"SHADER_HLSL", "1"}}},
        {"Direct3D 12", 3, 0, nullptr, {{"SHADER_HLSL", "1"}}},
        {"Metal 4", 4, 0, nullptr, {{"SHADER_METAL_IOS", "1"}, {"SHADER_METAL", "1"}}},
        {"Metal 5", 5, 0, nullptr, {{"SHADER_METAL_OSX", "1"}, {"SHADER_METAL", "1"}}},
        {"Vulkan", 6, 0, "#version 310 es\n#extension GL_OES_shader_io_blocks : require\n", {{"SHADER_VULKAN", "1"}}},
        {"above Vulkan", 7, 0, nullptr, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShaderFactory& factory = Context(c.api, {{NGL_MINOR_VERSION, c.minor_version}, {NGL_ORIGIN, 1}});
        SetupShaderEnvironment(factory, {});

        // Only API id 1 gets the precision lines. Minor version 3 therefore expects kPrecision
        // alone, while Vulkan expects its two lines without them although it also names 310 es.
        const std::string header = c.version_header ? std::string(c.version_header) + (c.api == 1 ? kPrecision : "")
                                                    : std::string();
        EXPECT_EQ(factory.VersionHeader(), header);
        Defines defines = kDefaultFeatures;
        defines.insert(c.api_defines.begin(), c.api_defines.end());
        defines.insert({{"NGL_ORIGIN_UPPER_LEFT", "1"}, {"NGL_ZERO_TO_ONE", "1"}, {"SKY_FORMAT_RGBE", "1"}});
        EXPECT_EQ(factory.GetDefinesText(), Text(defines));
        EXPECT_EQ(factory.ShaderDirectories(), std::vector<std::string>{"shaders/scene5/"});
        EXPECT_EQ(factory.HeaderFiles(), std::vector<std::string>{"common.h"});
        // Context switched the flag on, so false proves that the set-up writes it even when highp
        // is not asked for.
        EXPECT_FALSE(factory.IsForceHighp());
        EXPECT_EQ(os->Lines(), std::vector<std::string>{"Sky encoding: SKY_FORMAT_RGBE"});
    }
}

TEST_F(ShaderEnvironmentTest, OpenGLESMinorOneGivesTheEightLineHeader)
{
    ShaderFactory& factory = Context(1, {{NGL_MINOR_VERSION, 1}});
    SetupShaderEnvironment(factory, {});
    EXPECT_EQ(factory.VersionHeader(),
              "#version 310 es\n"
              "precision highp float;\n"
              "precision highp sampler2D;\n"
              "precision highp sampler2DArray;\n"
              "precision highp sampler2DArrayShadow;\n"
              "precision highp samplerCube;\n"
              "precision highp samplerCubeShadow;\n"
              "precision highp image2D;\n");
}

TEST_F(ShaderEnvironmentTest, OriginDepthRangeAndSkyDefines)
{
    struct Case
    {
        const char* name;
        int32_t origin;
        int32_t depth_range;
        // Only 0 and 1 select RGB and RGBM; the rows with 2, 7 and -1 expect RGBE.
        int32_t sky_format;
        Defines expected;
    };
    const Case kCases[] = {
        {"lower left, zero to one, RGB", 0, 0, 0,
         {{"NGL_ORIGIN_LOWER_LEFT", "1"}, {"NGL_ZERO_TO_ONE", "1"}, {"SKY_FORMAT_RGB", "1"}}},
        {"upper left, minus one to one, RGBM", 1, 1, 1,
         {{"NGL_ORIGIN_UPPER_LEFT", "1"}, {"NGL_NEGATIVE_ONE_TO_ONE", "1"}, {"SKY_FORMAT_RGBM", "1"}}},
        {"flipped, RGBE", 2, 0, 2,
         {{"NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP", "1"}, {"NGL_ZERO_TO_ONE", "1"}, {"SKY_FORMAT_RGBE", "1"}}},
        {"unknown origin and range, other sky", 3, 2, 7, {{"SKY_FORMAT_RGBE", "1"}}},
        {"negative sky", 0, 0, -1, {{"NGL_ORIGIN_LOWER_LEFT", "1"}, {"NGL_ZERO_TO_ONE", "1"}, {"SKY_FORMAT_RGBE", "1"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // API id 7 has no define of its own, as the table test above shows, so the text holds just
        // the feature, origin, depth range and sky defines.
        ShaderFactory& factory = Context(7, {{NGL_ORIGIN, c.origin}, {NGL_DEPTH_RANGE, c.depth_range}});
        SetupShaderEnvironment(factory, {RenderSwitches(), false, c.sky_format});
        Defines defines = kDefaultFeatures;
        defines.insert(c.expected.begin(), c.expected.end());
        EXPECT_EQ(factory.GetDefinesText(), Text(defines));
        // "SKY_" sorts after "NGL_", so the last key of the map is the sky define.
        const std::string sky = c.expected.rbegin()->first;
        EXPECT_TRUE(os->Logged("Sky encoding: " + sky)) << sky;
    }
}

TEST_F(ShaderEnvironmentTest, EveryFeatureDefineFollowsItsSwitch)
{
    // The number is the bit position in the switch word. WIREFRAME is listed twice because either
    // of bits 24 and 25 turns it on.
    const std::pair<const char*, int> kFeatureSwitches[] = {
        {"NORMAL_MAPPING_ENABLED", 1}, {"TONEMAPPER_FILMIC", 13},         {"BLOOM_ENABLED", 14},
        {"BLOOM_MOBILE", 15},          {"GAMMA_ENABLED", 22},             {"GAMMA_CORRECTION_FAST", 23},
        {"SHARPEN_FILTER", 21},        {"IBL_ENABLED", 12},               {"GI_ENABLED", 10},
        {"SSAO_ENABLED", 6},           {"MID_RANGE_SSAO_ENABLED", 7},     {"RENDER_PROBES_SH", 3},
        {"MOTION_BLUR_ENABLED", 16},   {"PARTCILE_SYSTEMS_ENABLED", 19},  {"COLORIZE_SHADOW_CASTERS", 26},
        {"COLORIZE_LOD_LEVELS", 27},   {"WIREFRAME", 24},                 {"WIREFRAME", 25},
    };
    Defines all_on;
    for (const auto& [name, bit] : kFeatureSwitches)
        all_on[name] = "1";

    for (const auto& [name, bit] : kFeatureSwitches) {
        SCOPED_TRACE(std::string(name) + " from switch " + std::to_string(bit));
        // Origin 3 and depth range 2 give no define, which leaves only the feature defines and the
        // sky define to compare.
        ShaderFactory& factory = Context(7, {{NGL_ORIGIN, 3}, {NGL_DEPTH_RANGE, 2}});
        // Only this switch on: its define alone is 1.
        SetupShaderEnvironment(factory, {RenderSwitches(1u << bit), false, 0});
        Defines expected;
        for (const auto& [other, unused] : all_on)
            expected[other] = other == std::string(name) ? "1" : "0";
        expected["SKY_FORMAT_RGB"] = "1";
        EXPECT_EQ(factory.GetDefinesText(), Text(expected));
        // Only this switch off: its define alone is 0 (wireframe needs both off).
        SetupShaderEnvironment(factory, {RenderSwitches(~(1u << bit)), false, 0});
        // The sky define is in the map too and keeps its 1. For bit 13 TONEMAPPER_FILMIC alone
        // becomes 0; for bit 24 WIREFRAME stays 1, because bit 25 is still set.
        for (auto& [other, value] : expected)
            value = other == std::string(name) && other != "WIREFRAME" ? "0" : "1";
        EXPECT_EQ(factory.GetDefinesText(), Text(expected));
    }
    ShaderFactory& factory = Context(7, {});
    // The loop clears one wireframe bit at a time, so the case with both cleared needs a run of
    // its own.
    SetupShaderEnvironment(factory, {RenderSwitches(~((1u << 24) | (1u << 25))), false, 0});
    EXPECT_NE(factory.GetDefinesText().find("#define WIREFRAME 0\n"), std::string::npos);
}

TEST_F(ShaderEnvironmentTest, ForceHighpIsLoggedAndSwitchedOn)
{
    ShaderFactory& factory = Context(1, {{NGL_MINOR_VERSION, 2}});
    // Context leaves the flag on; clearing it first makes the expectation below depend on the
    // set-up.
    factory.SetForceHighp(false);
    SetupShaderEnvironment(factory, {RenderSwitches(), true, 1});
    EXPECT_TRUE(factory.IsForceHighp());
    EXPECT_EQ(os->Lines(), (std::vector<std::string>{"Force highp enabled", "Sky encoding: SKY_FORMAT_RGBM"}));
}

}  // namespace
}  // namespace VTRL
