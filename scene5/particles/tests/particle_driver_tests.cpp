// The test scene's smoke emitter drawn with particle.shader into a half-resolution transparency
// target on llvmpipe and lavapipe (validation layer on): after the warm-up draw and three seconds
// of simulation the smoke changes the target around the emitter's projected position and leaves
// the rest as cleared. Needs an X server (xvfb-run).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "scene5/particle_emitter.h"
#include "scene5/particle_system.h"
#include "scene5/particle_system_factory.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/driver_test.h"
#include "scene5/testing/test_scene.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

// Each target is 48 by 48, so the read-back holds 2304 texels; the limits of 20 changed and 200
// unchanged texels further down are out of that number.
constexpr uint32_t kSize = 48;

// The three colour channels take the clear value and alpha takes 1. The texture is also registered
// with Transitions, because the test later moves both targets through that singleton.
uint32_t Target(const char* name, NGL_format format, float clear)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_format = format;
    descriptor.m_width = descriptor.m_height = kSize;
    descriptor.m_wrap_mode = 1;
    descriptor.m_is_renderable = true;
    descriptor.m_clear_value[0] = clear;
    descriptor.m_clear_value[1] = clear;
    descriptor.m_clear_value[2] = clear;
    descriptor.m_clear_value[3] = 1.0f;
    uint32_t texture = 0;
    EXPECT_TRUE(::GenTexture(texture, descriptor, nullptr));
    Transitions::Get().RegisterTexture(texture, descriptor);
    return texture;
}

// Clearing is a load action, so a job that is begun and ended with no draw still fills its target
// with the clear value. That is how the depth target gets its contents.
uint32_t Job(uint32_t target, const char* name)
{
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(target);
    attachment.m_load_action = NGL_LOAD_CLEAR;
    NGL_job_descriptor descriptor;
    descriptor.m_attachments = {attachment};
    descriptor.m_subpasses = {{name, {NGL_COLOR_ATTACHMENT}}};
    descriptor.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    descriptor.m_user_data = ShaderFactory::GetInstance();
    const uint32_t job = ::GenJob(descriptor);
    const int32_t viewport[4] = {0, 0, static_cast<int32_t>(kSize), static_cast<int32_t>(kSize)};
    ::ViewportScissor(job, viewport, viewport);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);
    return job;
}

using ParticleDriverTest = Testing::DriverTest;

TEST_P(ParticleDriverTest, SmokeChangesTheTransparencyTargetWhereItStands)
{
    QXC::File::AddDataPath(QXC_GENERATED_SCENES "/scene5/");
    Testing::TestScene scene;
    scene.SetTextureType("ETC2");
    ParticleSystem system;
    ParticleSystemFactory factory(&system);
    // The cast gives null if the factory made another type, which the assertion below catches. The
    // pointer owns the emitter and is declared after the system, so it is destroyed first.
    std::unique_ptr<ParticleEmitter> smoke(dynamic_cast<ParticleEmitter*>(factory.Create("smoke", nullptr, nullptr)));
    ASSERT_NE(smoke, nullptr);
    ASSERT_TRUE(smoke->LoadParameters("emitters/smoke.json"));
    // Seen from 9 units away with a 60 degree view, x = 1 projects to about 0.5 + 0.5 * 1 / (9 *
    // tan 30°) = 0.6 of the width, clearly off the middle.
    smoke->worldTransforms[0].Translate({1.0f, 0.0f, 0.0f});
    system.Init(&scene);
    smoke->Init();
    system.AllocateGatherList();
    ASSERT_NE(system.GetColorTextureId(), 0u) << Log();
    ASSERT_NE(system.GetNormalTextureId(), 0u) << Log();
    // 76 updates, from 0 to 3000 ms in strides of 40; the empty list asks for no state files.
    for (int32_t t = 0; t <= 3000; t += 40)
        system.Update(t, {});
    ASSERT_GT(smoke->GetLiveCount(), 5u);

    QXC::Camera camera;
    camera.LookAt({0.0f, 1.5f, 9.0f}, {0.0f, 1.5f, 0.0f}, {0.0f, 1.0f, 0.0f});
    camera.Perspective(60.0f, kSize, kSize, 0.1f, 100.0f);
    camera.Update();

    const uint32_t transparency = Target("half_res_transp", NGL_R16_G16_B16_A16_FLOAT, 0.0f);
    // 1000 is ten times the camera's far distance of 100, so the stored depth stands for a
    // background behind the smoke. A half float can hold it.
    const uint32_t depth = Target("depth_half_texture", NGL_R16_FLOAT, 1000.0f);
    const uint32_t depth_job = Job(depth, "depth clear");
    const uint32_t job = Job(transparency, "transp::render");
    ::BlendState(job, 0, NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA, 15);

    BeginCommands();
    ::Begin(depth_job, 0);
    ::End(depth_job);
    // The depth texture is an attachment in the first job and an input of the draws in the second,
    // so its transition has to sit between the two.
    Transitions::Get().TransitionTexture(depth, NGL_SHADER_RESOURCE).TransitionTexture(transparency, 0).Flush(0);
    ::Begin(job, 0);
    // The warm-up goes into the same target and job as the real draw, so anything it left there
    // would count in the texel check.
    system.WarmUp(job, depth, camera);
    system.Render(job, depth, camera);
    ::End(job);
    SubmitAndWait();
    EXPECT_GT(system.GetGatheredCount(), 5u);

    // Where the live particles stand on the screen, on average.
    float centre = 0.0f;
    int live = 0;
    for (uint32_t slot = 0; slot < smoke->GetMaxParticleCount(); ++slot) {
        if (!smoke->IsAlive(slot))
            continue;
        // Positions are multiplied by the view-projection alone, so they are already in world
        // space. A clip.x / clip.w of 0.2 becomes 0.6, the same 0 to 1 scale as the texel's u.
        const QXC::Vector4 clip = camera.viewProjection * QXC::Vector4(smoke->GetParticles()[slot].position, 1.0f);
        centre += clip.x / clip.w * 0.5f + 0.5f;
        ++live;
    }
    centre /= static_cast<float>(live);

    const std::vector<Testing::ReadTexel> texels = ReadBack(transparency, kSize, false);
    ASSERT_EQ(texels.size(), size_t{kSize} * kSize);
    int changed = 0, unchanged = 0;
    float changed_u = 0.0f;
    for (const Testing::ReadTexel& texel : texels) {
        // Red was cleared to 0, so a value above the small threshold means that something was
        // drawn there.
        if (texel.r > 0.01f) {
            ++changed;
            changed_u += texel.u;
        } else {
            ++unchanged;
        }
    }
    EXPECT_GT(changed, 20) << Log();
    EXPECT_GT(unchanged, 200);
    // The expectation above doesn't end the test when it fails, so a count of zero can get here
    // and must not become a divisor.
    if (changed > 0) {
        // The tolerance is about 7 texels of 48: texels count equally whatever their brightness,
        // while the other mean counts particles, so the two agree only roughly.
        EXPECT_NEAR(changed_u / static_cast<float>(changed), centre, 0.15f);
    }
    EXPECT_GT(centre, 0.5f);  // the emitter stands right of the view axis
    smoke.reset();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ParticleDriverTest,
                         ::testing::Values(Testing::DriverApi::OpenGL, Testing::DriverApi::Vulkan),
                         Testing::DriverApiName);

}  // namespace
}  // namespace VTRL
