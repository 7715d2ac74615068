/*
 * Tests the scene's shader table in two ways: the descriptors that SceneShaderRows builds from
 * settings, and the registration that CollectShaders performs with the factory. Descriptors are
 * flattened to text so that whole rows can be compared at once. The fixture supplies a recording
 * OS and a recording graphics back end, whose integers stand behind the device queries. Tests
 * index rows from 0, while the comments count them from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/recording_os.h"
#include "scene5/scene_shader_list.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

using Texts = std::vector<std::string>;

// Stage files, headers and defines of a descriptor as one text.
std::string Describe(const ShaderDescriptor& descriptor)
{
    // Defines come out sorted by name, not in the order they were added, and one added without a
    // value reads as 1. So SHADOWMAP_SIZE appears after LINEAR_SHADOW_FILTER, although the table
    // adds it first. Headers keep their order.
    std::string text = descriptor.StageFile(0) + " " + descriptor.StageFile(1);
    for (const std::string& header : descriptor.HeaderFiles())
        text += " +" + header;
    for (const auto& [name, value] : descriptor.Defines())
        text += " " + name + "=" + value;
    return text;
}

// The names are in alphabetical order to match Describe, unlike the source table. This constant
// has to stay above kDefaultRows, which uses it during its own initialisation; within a file, such
// objects are initialised from top to bottom.
const std::string kDebugViewOff =
    " DEBUG_VIEW_ALBEDO=0 DEBUG_VIEW_ALPHA=0 DEBUG_VIEW_BLOOM=0 DEBUG_VIEW_BRIGHT=0 DEBUG_VIEW_DEPTH=0"
    " DEBUG_VIEW_DEPTH_DOWNSAMPLE=0 DEBUG_VIEW_DEPTH_LINEAR=0 DEBUG_VIEW_DIRECT_SHADOW=0 DEBUG_VIEW_DOF=0"
    " DEBUG_VIEW_DOF_INPUT=0 DEBUG_VIEW_EMISSIVE=0 DEBUG_VIEW_ENERGY_CONSERVATIVITY_CHECK=0 DEBUG_VIEW_GLOSSNESS=0"
    " DEBUG_VIEW_HALF_RES_TRANSPARENT=0 DEBUG_VIEW_INDIRECT_SHADOW=0 DEBUG_VIEW_MOTION_BLUR=0"
    " DEBUG_VIEW_NEIGHBOR_MAX=0 DEBUG_VIEW_NORMALS=0 DEBUG_VIEW_ROUGHNESS=0 DEBUG_VIEW_SPECULAR=0 DEBUG_VIEW_SSAO=0"
    " DEBUG_VIEW_TEXTURE_DENSITY=0 DEBUG_VIEW_VELOCITY=0 DEBUG_VIEW_VISUALIZE_MIPMAP=0";

// The rows of the default switches, a 2048 shadow map, a 256 IBL cube map (9 levels), 64
// probes and linear D24 filtering.
const Texts kDefaultRows = {
    "main.vert main.frag +velocity.h",
    "sky.vert sky.frag",
    "fire.vert fire.frag +billboard.h",
    "glow.vert glow.frag +billboard.h",
    "light_omni.vert light_omni.frag",
    "light_omni.vert light_omni.frag HAS_SHADOW=1",
    "light_directional.vert light_directional.frag",
    "light_directional.vert light_directional.frag +sun_shadow.h HAS_SHADOW=1",
    "light_directional_cube.vert light_directional_cube.frag",
    "light_directional_cube.vert light_directional_cube.frag +shadow.h HAS_SHADOW=1 LINEAR_SHADOW_FILTER=1 SHADOWMAP_SIZE=2048",
    "light_spot.vert light_spot.frag",
    "light_spot.vert light_spot.frag +shadow.h HAS_SHADOW=1 LINEAR_SHADOW_FILTER=1 SHADOWMAP_SIZE=2048",
    "light_emissive.vert light_emissive.frag",
    "glow.vert glow.frag +billboard.h",
    "ibl.vert ibl.frag HAS_SHADOW=1 MAX_LOD_LEVEL=9",
    "light_irradiance.vert light_irradiance.frag MAX_LOD_LEVEL=9 MAX_NUM_OF_PROBES=64 USE_TEXTURE_SH_ATLAS=1",
    "normalize_indirect.vert normalize_indirect.frag",
    "sao.vert sao.frag",
    "apply_ssao.vert apply_ssao.frag",
    "final.vert final.frag +tonemapper.h +fog.h EXPOSURE_MANUAL=1",
    "final.vert final.frag +tonemapper.h +fog.h",
    "forward.vert forward.frag",
    "debug/debug_view.vert debug/debug_view.frag" + kDebugViewOff,
    "bilateral_upsample.vert bilateral_upsample.frag",
    "depth_downsample.vert depth_downsample.frag LINEARIZE_DEPTH=0",
    "depth_downsample.vert depth_downsample.frag LINEARIZE_DEPTH=1",
};

class SceneShaderListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        // These values are the ones behind kDefaultRows; changing one here means changing the
        // expected rows too.
        settings.shadow_map_size = 2048;
        settings.ibl_cube_map_size = 256;
        settings.gi_probe_limit = 64;
        // The rows query the context for D24 filtering, so even a test that only builds rows needs
        // one.
        Context(1);
    }

    void TearDown() override
    {
        // The factory is shared state that outlives a test. Destroying it gives the next test
        // fresh codes starting at 1 and keeps the "already exists" message out of its log.
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    void Context(int32_t d24_linear_filter)
    {
        // The old back end goes before the new one is made, so a test can call this again for
        // other device values without having two alive.
        backend.reset();
        ngl::testing::RecordingSettings recording;
        recording.integers[NGL_D24_LINEAR_FILTER] = d24_linear_filter;
        backend = std::make_unique<ngl::testing::RecordingBackend>(recording);
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on.
        ASSERT_TRUE(CreateContext(context));
    }

    // The code of each row, in table order: rows 1 to 4 found by name, the others kept.
    std::vector<int32_t> RowCodes(const ShaderFactory& factory) const
    {
        std::vector<int32_t> result;
        for (const char* name : {"main", "sky", "fire", "glow"}) {
            // The lookup by name gives a descriptor but not its code, so the code is found by
            // searching the map for the entry at the same address. A name that is not registered
            // leaves the code at 0.
            const ShaderDescriptor* found = factory.FindDescriptor(name);
            int32_t code = 0;
            for (const auto& [registered_code, registered] : factory.Descriptors()) {
                if (&registered == found)
                    code = static_cast<int32_t>(registered_code);
            }
            result.push_back(code);
        }
        const SceneShaderCodes& c = codes;
        // This list must follow the order of rows 5 to 26, or codes would be compared with the
        // wrong rows.
        for (int32_t code : {c.light_omni, c.light_omni_shadow, c.light_directional, c.light_directional_shadow,
                             c.light_directional_cube, c.light_directional_cube_shadow, c.light_spot,
                             c.light_spot_shadow, c.light_emissive, c.glow, c.ibl, c.light_irradiance,
                             c.normalize_indirect, c.sao, c.apply_ssao, c.final_manual_exposure, c.final, c.forward,
                             c.debug_view, c.bilateral_upsample, c.depth_downsample, c.depth_downsample_linearize})
            result.push_back(code);
        return result;
    }

    // Follows each kept code back to its descriptor, so a code stored in the wrong member shows up
    // as the wrong row text. A code that is not registered gives "(none)" instead of dereferencing
    // the end iterator.
    Texts RegisteredRows(const ShaderFactory& factory) const
    {
        Texts rows;
        for (int32_t code : RowCodes(factory)) {
            const auto found = factory.Descriptors().find(static_cast<uint32_t>(code));
            rows.push_back(found == factory.Descriptors().end() ? "(none)" : Describe(found->second));
        }
        return rows;
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    SceneShaderSettings settings;
    SceneShaderCodes codes;
};

TEST_F(SceneShaderListTest, RegistersTheRowsInOrderAndKeepsTheirCodes)
{
    // Each hook records how many descriptors exist when it runs, which pins down its place in the
    // sequence.
    Texts events;
    SceneShaderHooks hooks;
    hooks.setup_environment = [&](ShaderFactory& factory) {
        events.push_back("environment after " + std::to_string(factory.Descriptors().size()));
        SetupShaderEnvironment(factory, {});
    };
    hooks.create_light_shafts = [&] {
        ShaderFactory* factory = ShaderFactory::GetInstance();
        events.push_back("light shafts after " + std::to_string(factory->Descriptors().size()));
        // Registers one extra descriptor, which takes code 23 and so accounts for the gap between
        // 22 and 24 in the expected codes.
        factory->AddDescriptor(ShaderDescriptor("slice.vert", "lightshaft.frag"));
    };
    ShaderFactory& factory = CollectShaders(settings, hooks, codes);
    EXPECT_EQ(&factory, ShaderFactory::GetInstance());
    // The second "glow" row resolves to the descriptor registered under the name, and its text is
    // the same because the name is not part of it.
    EXPECT_EQ(RegisteredRows(factory), kDefaultRows);

    // Registration order: each new row gets the next code; the kept "glow" row is the named
    // one again. Rows 1 to 23 are 22 descriptors, then the light shafts', then rows 24 to 26.
    const std::vector<int32_t> expected_codes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                 4,  14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26};
    EXPECT_EQ(RowCodes(factory), expected_codes);
    // 23 rows have been added when the light shafts are created, but the repeated "glow" leaves 22
    // descriptors.
    EXPECT_EQ(events, (Texts{"environment after 0", "light shafts after 22"}));
    EXPECT_EQ(factory.FindDescriptor("main")->Name(), "main");
    EXPECT_FALSE(os->Logged("Shader factory already exists."));
}

TEST_F(SceneShaderListTest, SecondCallKeepsTheFactoryAndTheCodes)
{
    ShaderFactory& first = CollectShaders(settings, {}, codes);
    const std::vector<int32_t> first_codes = RowCodes(first);
    const size_t registered = first.Descriptors().size();
    // The kept codes are cleared so that the comparison below can succeed only if the second call
    // fills them in again.
    codes = SceneShaderCodes();

    ShaderFactory& second = CollectShaders(settings, {}, codes);
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(RowCodes(second), first_codes);
    // Adding descriptors that are already registered must not enlarge the factory.
    EXPECT_EQ(second.Descriptors().size(), registered);
    // The first call creates the factory quietly; the one message comes from the second.
    EXPECT_EQ(os->CountOf("Shader factory already exists."), 1);
}

TEST_F(SceneShaderListTest, ShadowAndAtlasDefinesFollowTheirSwitches)
{
    struct Case
    {
        const char* name;
        uint32_t switches;
        const char* ibl;
        const char* irradiance;
    };
    // Each mask clears a single bit of the defaults, bit 5 for shadows and bit 29 for the SH
    // atlas, so that a changed define can be traced to one switch.
    const uint32_t kOff5 = RenderSwitches::kDefaults & ~RenderSwitches::Bit(5);
    const uint32_t kOff29 = RenderSwitches::kDefaults & ~RenderSwitches::Bit(29);
    const Case kCases[] = {
        {"defaults", RenderSwitches::kDefaults, "ibl.vert ibl.frag HAS_SHADOW=1 MAX_LOD_LEVEL=9",
         "light_irradiance.vert light_irradiance.frag MAX_LOD_LEVEL=9 MAX_NUM_OF_PROBES=64 USE_TEXTURE_SH_ATLAS=1"},
        {"shadows off", kOff5, "ibl.vert ibl.frag MAX_LOD_LEVEL=9",
         "light_irradiance.vert light_irradiance.frag MAX_LOD_LEVEL=9 MAX_NUM_OF_PROBES=64 USE_TEXTURE_SH_ATLAS=1"},
        {"SH atlas off", kOff29, "ibl.vert ibl.frag HAS_SHADOW=1 MAX_LOD_LEVEL=9",
         "light_irradiance.vert light_irradiance.frag MAX_LOD_LEVEL=9 MAX_NUM_OF_PROBES=64"},
        {"every switch off", 0, "ibl.vert ibl.frag MAX_LOD_LEVEL=9",
         "light_irradiance.vert light_irradiance.frag MAX_LOD_LEVEL=9 MAX_NUM_OF_PROBES=64"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        settings.switches = RenderSwitches(c.switches);
        const std::vector<ShaderDescriptor> rows = SceneShaderRows(settings);
        // An ASSERT, since the fixed indices below would read past the end of a shorter list.
        ASSERT_EQ(rows.size(), static_cast<size_t>(kSceneShaderRowCount));
        // Index 14 is row 15, ibl; index 15 is row 16, light_irradiance.
        EXPECT_EQ(Describe(rows[14]), c.ibl);
        EXPECT_EQ(Describe(rows[15]), c.irradiance);
        // The shadowed light rows carry HAS_SHADOW whatever switch 5 says.
        for (int row : {5, 7, 9, 11})
            EXPECT_EQ(Describe(rows[row]), kDefaultRows[row]) << "row " << row + 1;
    }
}

TEST_F(SceneShaderListTest, SizesAndFilteringComeFromTheSettingsAndTheBackEnd)
{
    struct Case
    {
        int32_t d24_linear_filter;
        int32_t shadow_map_size;
        uint32_t ibl_size;
        int32_t probes;
        const char* spot_shadow;
        const char* irradiance;
    };
    // The first case has no linear filtering and a 128 cube map with 8 levels. The second reports
    // 5 for the filter, which must still become 1, and uses the smallest cube map, with a single
    // level.
    const Case kCases[] = {
        {0, 1024, 128, 32, "light_spot.vert light_spot.frag +shadow.h HAS_SHADOW=1 LINEAR_SHADOW_FILTER=0 SHADOWMAP_SIZE=1024",
         "light_irradiance.vert light_irradiance.frag MAX_LOD_LEVEL=8 MAX_NUM_OF_PROBES=32 USE_TEXTURE_SH_ATLAS=1"},
        {5, 4096, 1, 64, "light_spot.vert light_spot.frag +shadow.h HAS_SHADOW=1 LINEAR_SHADOW_FILTER=1 SHADOWMAP_SIZE=4096",
         "light_irradiance.vert light_irradiance.frag MAX_LOD_LEVEL=1 MAX_NUM_OF_PROBES=64 USE_TEXTURE_SH_ATLAS=1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.spot_shadow);
        // The filter value belongs to the back end, so each case needs a new context, whereas the
        // other inputs are plain settings.
        Context(c.d24_linear_filter);
        settings.shadow_map_size = c.shadow_map_size;
        settings.ibl_cube_map_size = c.ibl_size;
        settings.gi_probe_limit = c.probes;
        const std::vector<ShaderDescriptor> rows = SceneShaderRows(settings);
        EXPECT_EQ(Describe(rows[11]), c.spot_shadow);
        EXPECT_EQ(Describe(rows[15]), c.irradiance);
    }
}

TEST_F(SceneShaderListTest, DebugViewDefinesSelectTheModeAndTheShadowMapKind)
{
    struct Case
    {
        int32_t mode;
        int32_t shadow_map_type;
        Texts on;  // the defines of value 1; every other debug-view define is 0
    };
    // Covers modes with no define (0 and 25), with one, and with two (23 and 24). The last three
    // cases vary the shadow map type, where type 1 must add nothing. Names in a case have to be
    // listed alphabetically, the order in which they are collected.
    const Case kCases[] = {
        {0, 0, {}},
        {1, 0, {"DEBUG_VIEW_ALBEDO"}},
        {12, 0, {"DEBUG_VIEW_SSAO"}},
        {22, 0, {"DEBUG_VIEW_ENERGY_CONSERVATIVITY_CHECK"}},
        {23, 0, {"DEBUG_VIEW_ALBEDO", "DEBUG_VIEW_TEXTURE_DENSITY"}},
        {24, 0, {"DEBUG_VIEW_ALBEDO", "DEBUG_VIEW_VISUALIZE_MIPMAP"}},
        {25, 0, {}},
        {0, 3, {"DEBUG_SHADOW_ARRAY"}},
        {0, 2, {"DEBUG_SHADOW_CUBE"}},
        {0, 1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.shadow_map_type));
        settings.debug_view_mode = c.mode;
        settings.shadow_map_type = c.shadow_map_type;
        // A copy is needed here: the vector is a temporary, and a reference to one of its elements
        // would dangle after this statement.
        const ShaderDescriptor debug_view = SceneShaderRows(settings)[22];
        EXPECT_EQ(debug_view.StageFile(0), "debug/debug_view.vert");
        Texts on;
        size_t view_defines = 0;
        for (const auto& [name, value] : debug_view.Defines()) {
            // Shadow defines have value 1 as well, so they are collected here together with the
            // mode defines.
            if (value == "1")
                on.push_back(name);
            // The prefix leaves out DEBUG_SHADOW_ARRAY and DEBUG_SHADOW_CUBE, so this counts just
            // the mode defines, which must all be present whatever the mode.
            if (name.rfind("DEBUG_VIEW_", 0) == 0)
                ++view_defines;
        }
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(view_defines, 24u);
        // The total makes sure that nothing else slips in: 24 defines for types 0 and 1, and 25
        // for types 2 and 3.
        EXPECT_EQ(debug_view.Defines().size(), 24u + (c.shadow_map_type == 2 || c.shadow_map_type == 3 ? 1u : 0u));
    }
}

}  // namespace
}  // namespace VTRL
