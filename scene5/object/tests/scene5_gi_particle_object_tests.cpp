// The global illumination of a scene without the irradiance model and "probes.json": the
// object is made on switch 10 all the same, logs what is missing and gives the frame no GI work.
#include <gtest/gtest.h>

#include <algorithm>

#include "scene5/global_illumination.h"
#include "scene5/particle_emitter.h"
#include "scene5/particle_system.h"
#include "scene5/particle_system_factory.h"
#include "scene5/scene5.h"
#include "test_scene5.h"

namespace VTRL::testing {
namespace {

TEST(Scene5GlobalIllumination, MissingMeshAndProbesAreLoggedAndLeaveNoWork)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    ASSERT_EQ(f.scene->GetGlobalIllumination(), nullptr);
    f.driver.Log().ClearLines();

    // The load leaves the object null. A real change of a switch on a running scene makes it set
    // up its effects again, and as switch 10 is on, that creates the object; the SSAO switch
    // serves only as the trigger.
    f.scene->SetRenderSwitch(RenderSwitches::kSsao, false);
    const GlobalIllumination* gi = f.scene->GetGlobalIllumination();
    ASSERT_NE(gi, nullptr);
    EXPECT_EQ(f.driver.Log().CountOf("Error: meshes/irradiance_model_shapeShape is missing!"), 1);
    EXPECT_EQ(f.driver.Log().CountOf("Can not load probes: probes.json"), 1);
    EXPECT_TRUE(gi->gi_meshes.empty());
    EXPECT_TRUE(gi->GetProbes().empty());
    EXPECT_TRUE(f.scene->GetProbes().empty());

    f.driver.Backend().ClearCalls();
    f.scene->UpdateGlobalIllumination(1);
    const auto calls = f.driver.Backend().CallTexts();
    // rfind with position 0 matches at the start of the text only, so this is a prefix test for
    // draws and dispatches.
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(),
                             [](const std::string& t) { return t.rfind("Dispatch(", 0) == 0 || t.rfind("Draw(", 0) == 0; }));
}

TEST(Scene5GlobalIllumination, AChangeOfTheAtlasSwitchIsRefusedOnceRunning)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    // This change is here to create the object, whose atlas mode is then compared with the switch.
    f.scene->SetRenderSwitch(RenderSwitches::kSsao, false);
    ASSERT_NE(f.scene->GetGlobalIllumination(), nullptr);
    const bool atlas = f.scene->GetGlobalIllumination()->IsTextureAtlasMode();
    EXPECT_EQ(atlas, f.scene->IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas));
    // Asks for the opposite value, so that a refusal can be seen: the switch keeps its old value
    // and one line is logged.
    f.scene->SetRenderSwitch(RenderSwitches::kGiTextureShAtlas, !atlas);
    EXPECT_EQ(f.scene->IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas), atlas);
    EXPECT_EQ(f.driver.Log().CountOf("Cannot change FLAG_GI_USE_TEXTURE_SH_ATLAS while running"), 1);
}

TEST(Scene5ParticleSystem, TheSceneOwnsOneSystemBehindTheEmitterFactory)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    ParticleSystem* system = f.scene->GetParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(f.scene->ParticleSystems().GetParticleSystem(), system);
    // The factory creates the emitters through the system.
    QXC::Object* emitter = f.scene->ParticleSystems().Create("puff", nullptr, nullptr);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(system->GetEmitterCount(), 1);
    // The caller owns the emitter that Create returned. Deleting it also takes it off the system's
    // count, which goes from 1 back to 0.
    delete emitter;
    EXPECT_EQ(system->GetEmitterCount(), 0);
}

}  // namespace
}  // namespace VTRL::testing
