/*
 * Checks the scene object on a recording back end: its factories, tiers, switches, resizing,
 * shadow maps, free camera and destruction. A fixture's driver takes the scene through creation,
 * Init and warm-up, in one Load call or step by step where a test has to act in between. The tests
 * compare recorded call texts and counts of log lines, so they clear the recordings right before
 * the action they check. ShaderFactory is a single global instance, and some tests destroy it by
 * hand to see whether the scene builds it again.
 */
#include "scene5/scene5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "ngl/ngl_backend.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/object.h"
#include "scene5/global_illumination.h"
#include "scene5/light.h"
#include "scene5/light_factory.h"
#include "scene5/material.h"
#include "scene5/material_factory.h"
#include "scene5/mesh3.h"
#include "scene5/particle_system_factory.h"
#include "scene5/scene5_mesh_factory.h"
#include "scene5/shader_factory.h"
#include "scene5/shadow_map.h"
#include "scene5/texture_factory.h"
#include "test_scene5.h"

namespace VTRL::testing {
namespace {

using Strings = std::vector<std::string>;
using S = RenderSwitches;

// The texts of the recorded calls of these slots, in order.
Strings CallsOf(const ngl::testing::RecordingBackend& backend, std::initializer_list<ngl::Slot> slots)
{
    // The texts keep the order of recording. The order of the slots in the argument has no effect,
    // so a test can check how calls of different slots follow one another.
    Strings texts;
    for (const auto& call : backend.Calls()) {
        if (std::find(slots.begin(), slots.end(), call.slot) != slots.end())
            texts.push_back(call.text);
    }
    return texts;
}

// Two actors: "lamp" (omni, shadowed) in both, "sun" (directional, shadowed) and "dim" (no
// shadow) in the first.
void WriteLitScene(const QXC::Testing::DataFolder& data)
{
    // Must be called before Load. Light type 1 is omni, 0 directional and 2 a spot. In the actor
    // list a node's line gives its name, its parent, its kind and the name of its file under
    // "lights".
    data.Write("lights/lamp_shape.json", R"({"light_type": 1, "light_cast_shadow": true})");
    data.Write("lights/sun_shape.json", R"({"light_type": 0, "light_cast_shadow": true})");
    data.Write("lights/dim_shape.json", R"({"light_type": 2, "light_cast_shadow": false})");
    data.Write("actors.txt",
               "xActor_a _ _ 0\n"
               "root xActor_a _\n"
               "lamp root light lamp_shape\n"
               "sun root light sun_shape\n"
               "dim root light dim_shape\n"
               "xActor_b _ _ 0\n"
               "root xActor_b _\n"
               "lamp root light lamp_shape\n");
}

// Returns the first light of that name in the actor, or null if there is none or the node is not a
// Light. An actor index out of range throws from at().
Light* FindLight(Scene5& scene, size_t actor, const std::string& name)
{
    for (QXC::Node* node : scene.actors.at(actor)->lights) {
        if (node->GetName() == name)
            return dynamic_cast<Light*>(node);
    }
    return nullptr;
}

TEST(Scene5, ConstructionRegistersTheFactoriesByObjectType)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
    TestScene5& scene = *f.scene;
    EXPECT_EQ(scene.sceneVersion, 8);
    EXPECT_EQ(scene.GetFactory(QXC::OBJECT_MATERIAL), &scene.Materials());
    EXPECT_EQ(scene.GetFactory(QXC::OBJECT_LIGHT), &scene.Lights());
    EXPECT_EQ(scene.GetFactory(QXC::OBJECT_EMITTER_9), &scene.ParticleSystems());
    // One mesh factory serves as the factory for mesh nodes and as the scene's mesh factory. The
    // casts pick the base class whose pointer each getter returns.
    EXPECT_EQ(scene.GetFactory(QXC::OBJECT_MESH_NODE), static_cast<QXC::FactoryBase*>(&scene.Meshes()));
    EXPECT_EQ(scene.GetMeshFactory(), static_cast<QXC::MeshFactory*>(&scene.Meshes()));
    EXPECT_EQ(scene.Lights().GetScene(), &scene);
    EXPECT_NE(dynamic_cast<TextureFactory*>(scene.GetTextureFactory()), nullptr);
    EXPECT_NE(dynamic_cast<Mesh3Factory*>(scene.GetMesh3Factory()), nullptr);

    EXPECT_EQ(scene.GetRenderSwitches().Word(), S::kDefaults);
    // No tier has been applied to a scene that is only created: the level is -1 and the blur size
    // stays 0 until ApplyTierSettings runs.
    EXPECT_EQ(scene.GetTierLevel(), -1);
    EXPECT_EQ(scene.GetEffectSizes().ssao_blur_size, 0);
    EXPECT_EQ(scene.m_scale_values[0], 4096.0f);
    EXPECT_EQ(scene.m_scale_values[1], 16384.0f);
    EXPECT_EQ(scene.m_scale_values[2], 262144.0f);
    EXPECT_FALSE(scene.IsFreeCameraEnabled());
}

TEST(Scene5, SceneFilesLoadThroughTheSceneFactories)
{
    Scene5Fixture f;
    WriteLitScene(f.driver.Data());
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    TestScene5& scene = *f.scene;
    Light* lamp = FindLight(scene, 0, "lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetFactory(), &scene.Lights());
    // Missing material files give the fallback material, made by the scene's material factory.
    EXPECT_NE(dynamic_cast<Material*>(scene.LoadMaterial("engine_fire_mat")), nullptr);
}

TEST(Scene5, TierSlotAppliesTheSceneSettingsTier)
{
    struct Case
    {
        const char* tier;
        QXC::QXC_Status status;
        int32_t level;
        bool particle_systems;
        uint32_t max_texture_levels;
    };
    // An unknown tier returns an error and changes nothing: the level stays -1, the particle
    // switch stays on and the texture levels stay 0. "normal" is the row that turns the particles
    // off and sets a number of levels.
    const Case kCases[] = {
        {"high", QXC::QXC_OK, 1, true, 0},
        {"normal", QXC::QXC_OK, 0, false, 11},
        {"medium", QXC::QXC_INVALID_SCENE_VERSION, -1, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tier);
        Scene5Fixture f;
        ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
        // Set by hand on a scene that is created but not initialised, so only the explicit call
        // below applies the tier.
        f.scene->tier = c.tier;
        EXPECT_EQ(f.scene->ApplyTierSettings(), c.status);
        EXPECT_EQ(f.scene->GetTierLevel(), c.level);
        EXPECT_EQ(f.scene->IsRenderSwitchOn(S::kParticleSystems), c.particle_systems);
        EXPECT_EQ(f.scene->Textures().GetMaxTextureLevels(), c.max_texture_levels);
    }
    // A separate scene, so that the log holds the message of a single call.
    Scene5Fixture f;
    ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
    f.scene->tier = "medium";
    f.scene->ApplyTierSettings();
    EXPECT_EQ(f.driver.Log().CountOf("Unknown tier level: medium"), 1);
}

TEST(Scene5, ShaderEnvironmentCarriesTheSwitchesOfTheTier)
{
    for (const char* tier : {"high", "normal"}) {
        SCOPED_TRACE(tier);
        Scene5Fixture f;
        f.driver.Data().Write("scene.xml", std::string("<ORQ_SCENE_SETTINGS><tier>") + tier +
                                               "</tier></ORQ_SCENE_SETTINGS>");
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        // The defines are read from the shader factory, so the shaders are collected first to have
        // the factory filled from the current switches.
        f.scene->CollectShaders();
        const std::string defines = ShaderFactory::GetInstance()->GetDefinesText();
        // The name has to match the scene's define letter for letter. The newline at the end keeps
        // "1" from matching the start of a longer number.
        const std::string expected =
            std::string("#define PARTCILE_SYSTEMS_ENABLED ") + (std::string(tier) == "high" ? "1" : "0") + "\n";
        EXPECT_NE(defines.find(expected), std::string::npos) << defines;
    }
}

TEST(Scene5, SwitchChangesBeforeInitOrWithoutChangeDoNothingMore)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
    f.driver.Backend().ClearCalls();
    // Before Init a change is only stored: no call reaches the back end, and even the atlas
    // switch, which is refused later, can be set.
    f.scene->SetRenderSwitch(S::kGiTextureShAtlas, false);
    EXPECT_TRUE(f.scene->IsRenderSwitchOff(S::kGiTextureShAtlas));
    f.scene->SetRenderSwitch(S::kImageBasedLighting, true);
    EXPECT_TRUE(f.scene->IsRenderSwitchOn(S::kImageBasedLighting));
    EXPECT_TRUE(f.driver.Backend().Calls().empty());
    EXPECT_EQ(f.scene->GetDepthOfField(), nullptr);

    ASSERT_EQ(f.driver.InitScene(), QXC::QXC_OK);
    // With the factory gone, a needless reload would show, because it would create a new one. The
    // switch below is already on from before Init, so setting it again must leave the instance
    // null.
    ShaderFactory::DestroyInstance();
    f.driver.Backend().ClearCalls();
    f.scene->SetRenderSwitch(S::kImageBasedLighting, true);
    EXPECT_TRUE(f.driver.Backend().Calls().empty());
    EXPECT_EQ(ShaderFactory::GetInstance(), nullptr);
}

TEST(Scene5, AtlasSwitchIsRefusedWhileRunning)
{
    // Both starting values are tried, so the refusal is shown to keep the current value and not to
    // force a fixed one.
    for (const bool initial : {true, false}) {
        SCOPED_TRACE(initial);
        Scene5Fixture f;
        ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
        // This has to come before Init, while the switch can still be changed.
        f.scene->SetRenderSwitch(S::kGiTextureShAtlas, initial);
        ASSERT_EQ(f.driver.InitScene(), QXC::QXC_OK);
        ASSERT_EQ(f.driver.WarmUp(), QXC::QXC_OK);
        f.driver.Log().ClearLines();
        f.scene->SetRenderSwitch(S::kGiTextureShAtlas, !initial);
        EXPECT_EQ(f.scene->IsRenderSwitchOn(S::kGiTextureShAtlas), initial);
        EXPECT_EQ(f.driver.Log().CountOf("Cannot change FLAG_GI_USE_TEXTURE_SH_ATLAS while running"), 1);
        // Setting the value it has changes nothing and logs nothing.
        f.scene->SetRenderSwitch(S::kGiTextureShAtlas, initial);
        // The count is still 1 from the refused change above, so the second call added no line.
        EXPECT_EQ(f.driver.Log().CountOf("Cannot change FLAG_GI_USE_TEXTURE_SH_ATLAS while running"), 1);
    }
}

TEST(Scene5, RunningSwitchChangeReloadsAndSetsUpInTheFirstCommandBuffer)
{
    struct Case
    {
        const char* name;
        int bit;
        bool on;
        Strings buffer_calls;
        int brdf_logs;
    };
    // A single command buffer, number 0, is begun, ended and submitted for the setup work.
    const Strings kFirstBuffer = {"BeginCommandBuffer(0)", "EndCommandBuffer(0)", "SubmitCommandBuffer(0)"};
    // The look-up texture is needed by global illumination and by image-based lighting. It is
    // therefore made in the first two cases, while the third leaves both off and so has nothing to
    // put into a command buffer.
    const Case kCases[] = {
        // Switch 10 reads the look-up texture too (the irradiance volumes).
        {"GI stays on: the first buffer with the look-up texture", S::kSsao, false, kFirstBuffer, 1},
        {"IBL on: the look-up texture", S::kImageBasedLighting, true, kFirstBuffer, 1},
        {"GI off with IBL off: no command buffer", S::kGlobalIllumination, false, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene5Fixture f;
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        // Distinct job numbers, set by hand, let each DeleteRenderers text show which job it came
        // from. The final job is 0 to check that 0 counts as a real job and is not skipped.
        f.scene->m_jobs.depth_downsample = {4, 5, 6, 7, 8};
        f.scene->m_jobs.ssao = 9;
        f.scene->m_jobs.final = 0;
        // The instance is destroyed so that finding one after the change proves that the change
        // built it.
        ShaderFactory::DestroyInstance();
        f.driver.Backend().ClearCalls();
        f.driver.Log().ClearLines();

        f.scene->SetRenderSwitch(c.bit, c.on);
        EXPECT_EQ(f.scene->IsRenderSwitchOn(c.bit), c.on);
        EXPECT_NE(ShaderFactory::GetInstance(), nullptr);
        EXPECT_NE(f.scene->m_shader_codes.final, 0);
        // The order matters: the depth downsample jobs, then SSAO, then the final job.
        Strings deleted = {"DeleteRenderers(4)", "DeleteRenderers(5)", "DeleteRenderers(6)", "DeleteRenderers(7)",
                           "DeleteRenderers(8)", "DeleteRenderers(9)", "DeleteRenderers(0)"};
        // With switch 10 the global-illumination object is created in the first buffer; its SH
        // shader is built at work-group size 8.
        EXPECT_EQ(f.scene->GetGlobalIllumination() != nullptr, f.scene->IsRenderSwitchOn(S::kGlobalIllumination));
        // This job number is known only once the object exists, so its deletion is appended here,
        // after the fixed ones.
        if (const GlobalIllumination* gi = f.scene->GetGlobalIllumination())
            deleted.push_back("DeleteRenderers(" + std::to_string(gi->GetShJob()) + ")");
        EXPECT_EQ(CallsOf(f.driver.Backend(), {ngl::Slot::DeleteRenderers}), deleted);
        EXPECT_EQ(CallsOf(f.driver.Backend(), {ngl::Slot::BeginCommandBuffer, ngl::Slot::EndCommandBuffer,
                                               ngl::Slot::SubmitCommandBuffer}),
                  c.buffer_calls);
        EXPECT_EQ(f.driver.Log().CountOf("Integrate BRDF look up texture..."), c.brdf_logs);
        ASSERT_NE(f.scene->GetDepthOfField(), nullptr);
    }
}

TEST(Scene5, ReloadGivesTheMaterialsCodesOfTheNewFactory)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    // No file exists for this name, so the scene gives its fallback material, which uses the
    // "main" shader compared below.
    auto* material = dynamic_cast<Material*>(f.scene->LoadMaterial("wall_mat"));
    ASSERT_NE(material, nullptr);
    f.scene->ReloadShaders();
    // The codes from the first reload belong to the factory destroyed here. The key press must
    // therefore give the material new ones, or the searches below would go by old codes.
    ShaderFactory::DestroyInstance();
    f.driver.PressKey('H');
    const ShaderFactory* factory = ShaderFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    const ShaderDescriptor* main = factory->FindDescriptor("main");
    ASSERT_NE(main, nullptr);
    for (int variant = 0; variant < Material::kVariantCount; ++variant) {
        // The table is keyed by unsigned code, hence the cast. All variants must have the stage
        // files of "main" and differ from it by their defines only.
        const auto found = factory->Descriptors().find(static_cast<uint32_t>(material->GetShaderCode(variant)));
        ASSERT_NE(found, factory->Descriptors().end()) << variant;
        for (int stage = 0; stage < ShaderDescriptor::kStageCount; ++stage)
            EXPECT_EQ(found->second.StageFile(stage), main->StageFile(stage)) << variant;
    }
    EXPECT_EQ(factory->Descriptors().at(static_cast<uint32_t>(material->GetShaderCode(Material::kSkeletal)))
                  .Defines()
                  .count("SKELETAL"),
              1u);
}

TEST(Scene5, DepthOfFieldIsSetUpAgainOnlyForAnotherVariant)
{
    Testing::HarnessSettings settings;
    // A surface taller than it is wide, which is what the portrait flag is expected to report.
    settings.surface_width = 1080;
    settings.surface_height = 1920;
    settings.render_targets = {0, 7};
    Scene5Fixture f(settings);
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    // The test pipeline's targets are set by hand; this number should come back as the effect's
    // input texture.
    f.scene->m_targets.final = 21;
    f.scene->SetupDepthOfField();
    ASSERT_NE(f.scene->GetDepthOfField(), nullptr);
    // A copy, so that it can be compared with the scene's setup after later switch changes.
    const DepthOfFieldSetup first = *f.scene->GetDepthOfField();
    EXPECT_EQ(first.width, 1080);
    EXPECT_EQ(first.height, 1920);
    EXPECT_TRUE(first.portrait);
    EXPECT_EQ(first.input_texture, 21u);
    EXPECT_EQ(first.render_targets, (std::vector<uint32_t>{0, 7}));
    EXPECT_FALSE(first.half_resolution);

    // The new target number works as a probe. The SSAO change must leave the whole setup as it
    // was, with input texture 21; only the change of variant sets it up again and picks up 22, now
    // at half resolution.
    f.scene->m_targets.final = 22;
    f.scene->SetRenderSwitch(S::kSsao, false);
    EXPECT_EQ(*f.scene->GetDepthOfField(), first);
    f.scene->SetRenderSwitch(S::kDepthOfFieldVariant, true);
    EXPECT_TRUE(f.scene->GetDepthOfField()->half_resolution);
    EXPECT_EQ(f.scene->GetDepthOfField()->input_texture, 22u);
}

TEST(Scene5, RenderCountsStatisticsOnlyWithAFlagSet)
{
    struct Case
    {
        const char* name;
        int flag;  // -1: none
        Strings calls;
    };
    // BeginCommandBuffer(5) marks the pipeline's own work. With a flag set, Finish and
    // BeginStatistic come before it and EndStatistic after it. The first and the last index are
    // tried to show that the whole flag array is looked at.
    const Case kCases[] = {
        {"no flag: the pipeline alone", -1, {"BeginCommandBuffer(5)"}},
        {"first flag", 0, {"Finish()", "BeginStatistic()", "BeginCommandBuffer(5)", "EndStatistic()"}},
        {"last flag", NGL_STATISTICS_QUERY_COUNT - 1,
         {"Finish()", "BeginStatistic()", "BeginCommandBuffer(5)", "EndStatistic()"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene5Fixture f;
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        if (c.flag >= 0)
            f.scene->m_pipeline_statistics.m_query_flags[c.flag] = 1;
        f.driver.Backend().ClearCalls();
        // The warm-up has rendered its frame.
        f.scene->pipeline_runs = 0;
        f.driver.Frame(16);
        EXPECT_EQ(f.scene->pipeline_runs, 1);
        // The slots are collected in one list, so their order relative to the pipeline's call is
        // checked as well as their presence.
        EXPECT_EQ(CallsOf(f.driver.Backend(), {ngl::Slot::Finish, ngl::Slot::BeginStatistic, ngl::Slot::EndStatistic,
                                               ngl::Slot::BeginCommandBuffer}),
                  c.calls);
    }
}

TEST(Scene5, ResizeResizesEachTargetOnceAndSetsTheJobViewports)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    Scene5RenderTargets& t = f.scene->m_targets;
    // Numbers in the order of the struct's members. The expected list below is in the order of the
    // resize calls, which is different, so the numbers show which target each call meant.
    t = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    f.scene->m_jobs = {{0, 1, 2, 3, 4}, 5, 6, 7};
    f.driver.Backend().ClearCalls();
    f.scene->Resize(0, 0, 1280, 720);
    const Strings resized = CallsOf(f.driver.Backend(), {ngl::Slot::ResizeTexture});
    // The first eight targets take the full size and the last three half of it. "= false" is the
    // recorded result of the call; it does not stop the remaining targets or the viewports from
    // being handled.
    EXPECT_EQ(resized, (Strings{
                           "ResizeTexture([11], [1280, 720, 1]) = false",  // gbuffer_color
                           "ResizeTexture([13], [1280, 720, 1]) = false",  // gbuffer_normal
                           "ResizeTexture([12], [1280, 720, 1]) = false",  // gbuffer_specular
                           "ResizeTexture([15], [1280, 720, 1]) = false",  // gbuffer_velocity
                           "ResizeTexture([16], [1280, 720, 1]) = false",  // gbuffer_depth
                           "ResizeTexture([17], [1280, 720, 1]) = false",  // lighting
                           "ResizeTexture([14], [1280, 720, 1]) = false",  // indirect_light_weight
                           "ResizeTexture([21], [1280, 720, 1]) = false",  // final
                           "ResizeTexture([18], [640, 360, 1]) = false",   // depth_half_texture
                           "ResizeTexture([20], [640, 360, 1]) = false",   // ssao
                           "ResizeTexture([19], [640, 360, 1]) = false",   // half_res_transp
                       }));
    // Each depth level halves the one before with integer division, starting at half size: job 3
    // has 80 x 45, and 45 / 2 gives 22 for job 4. Jobs 5 and 6 run at half size and job 7 at full
    // size.
    EXPECT_EQ(CallsOf(f.driver.Backend(), {ngl::Slot::ViewportScissor}),
              (Strings{
                  "ViewportScissor(0, [0, 0, 640, 360], [0, 0, 640, 360])",
                  "ViewportScissor(1, [0, 0, 320, 180], [0, 0, 320, 180])",
                  "ViewportScissor(2, [0, 0, 160, 90], [0, 0, 160, 90])",
                  "ViewportScissor(3, [0, 0, 80, 45], [0, 0, 80, 45])",
                  "ViewportScissor(4, [0, 0, 40, 22], [0, 0, 40, 22])",
                  "ViewportScissor(5, [0, 0, 640, 360], [0, 0, 640, 360])",
                  "ViewportScissor(6, [0, 0, 640, 360], [0, 0, 640, 360])",
                  "ViewportScissor(7, [0, 0, 1280, 720], [0, 0, 1280, 720])",
              }));
    EXPECT_EQ(f.scene->viewportWidth, 1280);
    EXPECT_EQ(f.scene->viewportHeight, 720);
}

TEST(Scene5, ResizeKeepsViewportsAtLeastOneAndSkipsWhatDoesNotExist)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    // Only two targets and two kinds of job are given numbers. The others keep their unset value,
    // and the expected lists show that no call is made for them.
    f.scene->m_targets.gbuffer_color = 11;
    f.scene->m_targets.ssao = 20;
    f.scene->m_jobs.depth_downsample = {0, 1, 2, 3, 4};
    f.scene->m_jobs.ssao = 6;
    f.driver.Backend().ClearCalls();
    f.scene->Resize(0, 0, 6, 3);
    // The half-size target gets 6 / 2 = 3 by 3 / 2 = 1.
    EXPECT_EQ(CallsOf(f.driver.Backend(), {ngl::Slot::ResizeTexture}),
              (Strings{"ResizeTexture([11], [6, 3, 1]) = false", "ResizeTexture([20], [3, 1, 1]) = false"}));
    // Job 0 has 3 x 1. The next halving would give 1 x 0, so the height is held at 1, and the
    // levels after it stay at 1 x 1 instead of reaching zero.
    EXPECT_EQ(CallsOf(f.driver.Backend(), {ngl::Slot::ViewportScissor}),
              (Strings{
                  "ViewportScissor(0, [0, 0, 3, 1], [0, 0, 3, 1])",
                  "ViewportScissor(1, [0, 0, 1, 1], [0, 0, 1, 1])",
                  "ViewportScissor(2, [0, 0, 1, 1], [0, 0, 1, 1])",
                  "ViewportScissor(3, [0, 0, 1, 1], [0, 0, 1, 1])",
                  "ViewportScissor(4, [0, 0, 1, 1], [0, 0, 1, 1])",
                  "ViewportScissor(6, [0, 0, 3, 1], [0, 0, 3, 1])",
              }));
}

TEST(Scene5, EffectSizesFollowTheViewportHeight)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
    // The tier comes first because the blur size is 0 on a new scene; the resize then derives the
    // scaled sizes for a height of 720.
    f.scene->tier = "high";
    ASSERT_EQ(f.scene->ApplyTierSettings(), QXC::QXC_OK);
    f.scene->Resize(0, 0, 1280, 720);
    EXPECT_EQ(f.scene->GetEffectSizes().scaled_ssao_blur_size, 12);
    EXPECT_EQ(f.scene->GetEffectSizes().scaled_bloom_size, 6);
}

TEST(Scene5, ShadowMapsAreSharedByLightNameWithTheirSizeAndDepthFormat)
{
    Scene5Fixture f;
    WriteLitScene(f.driver.Data());
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    TestScene5& scene = *f.scene;
    ASSERT_EQ(scene.shadowMapSize, 1024);
    // Called twice on purpose: the second call must not add maps. The four lights give two maps,
    // one shared by both lights named "lamp" and one for "sun", while "dim" casts no shadow.
    scene.CreateShadowMaps();
    scene.CreateShadowMaps();

    ASSERT_EQ(scene.GetShadowMaps().size(), 2u);
    Light* lamp_a = FindLight(scene, 0, "lamp");
    Light* lamp_b = FindLight(scene, 1, "lamp");
    Light* sun = FindLight(scene, 0, "sun");
    Light* dim = FindLight(scene, 0, "dim");
    ASSERT_TRUE(lamp_a && lamp_b && sun && dim);
    ASSERT_NE(lamp_a->GetShadowMap(), nullptr);
    EXPECT_EQ(lamp_a->GetShadowMap(), lamp_b->GetShadowMap());
    // The omni light's map has half the scene's shadow map size, 1024 / 2 = 512, while the
    // directional light below gets the full 1024.
    EXPECT_EQ(lamp_a->GetShadowMap()->GetSize(), 512);
    ASSERT_NE(sun->GetShadowMap(), nullptr);
    EXPECT_EQ(sun->GetShadowMap()->GetSize(), 1024);
    EXPECT_EQ(sun->GetShadowMap()->GetDepthFormat(), NGL_D24_UNORM);
    EXPECT_EQ(dim->GetShadowMap(), nullptr);
}

TEST(Scene5, FreeCameraCopiesTheActiveCameraAndGoesWhenOff)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    // A frame runs first, so that the free camera has an up-to-date active camera to copy.
    f.driver.Frame(40);
    f.driver.PressKey('U');
    ASSERT_TRUE(f.scene->IsFreeCameraEnabled());
    EXPECT_EQ(f.scene->GetFreeCamera()->eye, f.scene->activeCamera->eye);
    EXPECT_EQ(f.scene->GetFreeCamera()->fov, f.scene->activeCamera->fov);
    // Kept to show that enabling a camera that is already on returns the same object instead of
    // making a new copy, which would lose the place the user has moved to.
    QXC::Camera* first = f.scene->GetFreeCamera();
    f.scene->EnableFreeCamera(true);
    EXPECT_EQ(f.scene->GetFreeCamera(), first);
    // The same key turns the camera off again, and the scene then returns null, so first must not
    // be used after this.
    f.driver.PressKey('U');
    EXPECT_FALSE(f.scene->IsFreeCameraEnabled());
    EXPECT_EQ(f.scene->GetFreeCamera(), nullptr);
}

TEST(Scene5, DestructionLeavesNoShaderFactoryAndNoLeak)
{
    {
        // The inner block ends the fixture's life before the leak check, so that whatever was not
        // freed with it can be found there.
        Scene5Fixture f;
        WriteLitScene(f.driver.Data());
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        f.scene->LoadMaterial("wall_mat");
        f.scene->CreateShadowMaps();
        f.scene->SetupDepthOfField();
        f.scene->CollectShaders();
        f.driver.PressKey('U');
        for (int frame = 0; frame < 3; ++frame)
            f.driver.Frame(16);
        // The scene is destroyed by hand while the driver is still alive, so that the factory can
        // be checked right after it.
        f.driver.DestroyScene();
        f.driver.Log().ClearLines();
        EXPECT_EQ(ShaderFactory::GetInstance(), nullptr);
    }
#if defined(__SANITIZE_ADDRESS__)
    // This check returns non-zero when it finds leaks and lets the process go on, so a leak fails
    // this test alone. It is compiled only where the compiler defines the address sanitizer macro.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace VTRL::testing
