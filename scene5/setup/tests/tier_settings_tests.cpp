/*
 * Checks how a tier name turns into effect sizes, render switches and a texture level limit, and
 * how UpdateEffectSizes scales sizes to the viewport height. The fixture holds the four outputs of
 * ApplyTierSettings in their starting state. One test passes the resulting switches on to
 * SetupShaderEnvironment to see them arrive as defines.
 */
#include <gtest/gtest.h>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/texture_factory.h"
#include "scene5/tier_settings.h"

namespace VTRL {
namespace {

using S = RenderSwitches;

class TierSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { os = QXC::Testing::RecordingOS::Install(); }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    QXC::Testing::RecordingOS* os = nullptr;
    // Starts at a value that a refused tier must leave in place.
    int32_t level = -1;
    EffectSizes sizes;
    RenderSwitches switches;
    TextureFactory textures;
};

TEST_F(TierSettingsTest, HighSetsSizesAndLeavesSwitchesAndTextures)
{
    ASSERT_EQ(ApplyTierSettings("high", level, sizes, switches, textures), QXC::QXC_OK);
    EXPECT_EQ(level, kTierHigh);
    EXPECT_EQ(sizes.ssao_blur_size, 18);
    EXPECT_EQ(sizes.gi_probe_limit, 64);
    EXPECT_EQ(sizes.bloom_size, 9);
    EXPECT_EQ(sizes.transparency_blur_size, 8);
    EXPECT_EQ(sizes.motion_blur_value, 8);
    // The high tier leaves this at 0; UpdateEffectSizes fills it from its own argument.
    EXPECT_EQ(sizes.depth_of_field_size, 0);
    EXPECT_EQ(switches, RenderSwitches());
    EXPECT_EQ(textures.GetMaxTextureLevels(), 0u);
    EXPECT_EQ(os->Lines(), std::vector<std::string>{"Tier level: high"});
}

TEST_F(TierSettingsTest, NormalLimitsTexturesAndTurnsHeavyPassesOff)
{
    ASSERT_EQ(ApplyTierSettings("normal", level, sizes, switches, textures), QXC::QXC_OK);
    EXPECT_EQ(level, kTierNormal);
    EXPECT_EQ(sizes.ssao_blur_size, 9);
    EXPECT_EQ(sizes.gi_probe_limit, 32);
    EXPECT_EQ(sizes.bloom_size, 9);
    EXPECT_EQ(sizes.transparency_blur_size, 8);
    EXPECT_EQ(sizes.motion_blur_value, 8);
    EXPECT_EQ(textures.GetMaxTextureLevels(), 11u);
    // From the defaults, bits 19, 11 and 7 are cleared and bits 15 and 18 set; the others must
    // stay. Bit 19 drives PARTCILE_SYSTEMS_ENABLED and bit 15 BLOOM_MOBILE, which the defines
    // below confirm.
    const uint32_t expected = (RenderSwitches::kDefaults & ~(S::Bit(19) | S::Bit(11) | S::Bit(7))) | S::Bit(15) | S::Bit(18);
    EXPECT_EQ(switches.Word(), expected);
    EXPECT_EQ(os->Lines(), std::vector<std::string>{"Tier level: normal"});

    // The particle systems' define follows.
    ngl::testing::RecordingBackend backend;
    NGL_context_descriptor context;
    context.m_api = NGL_OPENGL;
    ASSERT_TRUE(CreateContext(context));
    ShaderFactory* factory = ShaderFactory::CreateInstance();
    SetupShaderEnvironment(*factory, {switches, false, 2});
    EXPECT_NE(factory->GetDefinesText().find("#define PARTCILE_SYSTEMS_ENABLED 0\n"), std::string::npos);
    EXPECT_NE(factory->GetDefinesText().find("#define BLOOM_MOBILE 1\n"), std::string::npos);
    // The fixture releases only the OS, so factory and context are torn down here, while the local
    // backend is still alive.
    ShaderFactory::DestroyInstance();
    DestroyContext();
}

TEST_F(TierSettingsTest, OtherTiersAreRefusedWithTheirText)
{
    // The name must match exactly: upper case and a trailing space are enough for a refusal.
    for (const char* tier : {"medium", "", "High", "normal "}) {
        SCOPED_TRACE(tier);
        os->ClearLines();
        EXPECT_EQ(ApplyTierSettings(tier, level, sizes, switches, textures), QXC::QXC_INVALID_SCENE_VERSION);
        EXPECT_EQ(os->Lines(), std::vector<std::string>{std::string("Unknown tier level: ") + tier});
    }
    // After four refusals the outputs still hold their starting values, so a refused name changes
    // none of them.
    EXPECT_EQ(level, -1);
    EXPECT_EQ(sizes.ssao_blur_size, 0);
    EXPECT_EQ(switches, RenderSwitches());
    EXPECT_EQ(textures.GetMaxTextureLevels(), 0u);
}

TEST(EffectSizesTest, ScaledToTheViewportHeightInWholeTexels)
{
    struct Case
    {
        int32_t height;
        int32_t ssao, dof, bloom, transparency;
    };
    // Sizes 18, 6, 9 and 8 at 1080 lines.
    const Case kCases[] = {
        {1080, 18, 6, 9, 8}, {720, 12, 4, 6, 5}, {2160, 36, 12, 18, 16}, {540, 9, 3, 4, 4}, {100, 1, 0, 0, 0}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        EffectSizes sizes;
        sizes.ssao_blur_size = 18;
        sizes.bloom_size = 9;
        sizes.transparency_blur_size = 8;
        sizes.motion_blur_value = 8;
        UpdateEffectSizes(sizes, 6, c.height);
        EXPECT_EQ(sizes.depth_of_field_size, 6);
        EXPECT_EQ(sizes.scaled_ssao_blur_size, c.ssao);
        EXPECT_EQ(sizes.scaled_depth_of_field_size, c.dof);
        EXPECT_EQ(sizes.scaled_bloom_size, c.bloom);
        EXPECT_EQ(sizes.scaled_transparency_blur_size, c.transparency);
        // The unscaled size stays as it was, so a later call with another height starts from 18
        // again and not from a scaled value.
        EXPECT_EQ(sizes.ssao_blur_size, 18);
        EXPECT_EQ(sizes.motion_blur_value, 8);
    }
}

}  // namespace
}  // namespace VTRL
