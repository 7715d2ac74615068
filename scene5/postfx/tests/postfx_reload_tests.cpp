// The compute motion blur and the depth of field after a reload into a new shader factory:
// RegisterShaders gives every pass the code of the shader it used, at the work-group sizes and
// kernel sizes it had, so the next dispatches and draws name those shaders in the new factory.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/dof.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "vtrl/transitions.h"

namespace VTRL::testing {
namespace {

// Draws and dispatches in call order as (job, shader code).
std::vector<std::pair<uint32_t, uint32_t>> UsedShaders(const ngl::testing::RecordingBackend& backend)
{
    std::vector<std::pair<uint32_t, uint32_t>> uses;
    for (const ngl::testing::RecordedCall& call : backend.Calls()) {
        unsigned job = 0, primitive = 0, shader = 0;
        if (call.slot == ngl::Slot::Draw &&
            std::sscanf(call.text.c_str(), "Draw(%u, %u, %u", &job, &primitive, &shader) == 3)
            uses.emplace_back(job, shader);
        else if (call.slot == ngl::Slot::Dispatch &&
                 std::sscanf(call.text.c_str(), "Dispatch(%u, %u", &job, &shader) == 2)
            uses.emplace_back(job, shader);
    }
    return uses;
}

class PostfxReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_unique<ngl::testing::RecordingBackend>();
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        ShaderFactory::CreateInstance();
        Transitions::Release();
        shapes.Init();
    }

    void TearDown() override
    {
        Transitions::Release();
        ShaderFactory::DestroyInstance();
        backend.reset();
    }

    // Records the passes, moves to a new factory whose first codes name other shaders, registers
    // the effect's shaders there and records again: every draw and dispatch names a descriptor
    // equal to the one its job used before. Returns the new uses.
    std::vector<std::pair<uint32_t, uint32_t>> ExpectOwnShadersAfterReload(
        const std::function<void()>& render, const std::function<void(ShaderFactory&)>& register_shaders)
    {
        backend->ClearCalls();
        render();
        const auto before = UsedShaders(*backend);
        EXPECT_FALSE(before.empty());
        const std::map<uint32_t, ShaderDescriptor> old_descriptors = ShaderFactory::GetInstance()->Descriptors();

        ShaderFactory::DestroyInstance();
        ShaderFactory& fresh = *ShaderFactory::CreateInstance();
        for (int i = 0; i < 3; ++i)
            fresh.AddDescriptor(ShaderDescriptor("other" + std::to_string(i) + ".comp"));
        register_shaders(fresh);

        backend->ClearCalls();
        render();
        const auto after = UsedShaders(*backend);
        EXPECT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
            SCOPED_TRACE("use " + std::to_string(i) + " in job " + std::to_string(after[i].first));
            EXPECT_EQ(after[i].first, before[i].first);
            const auto found = fresh.Descriptors().find(after[i].second);
            if (found == fresh.Descriptors().end()) {
                ADD_FAILURE() << "code " << after[i].second << " is not in the new factory";
                continue;
            }
            EXPECT_TRUE(found->second.Equals(old_descriptors.at(before[i].second))) << found->second.Name();
        }
        return after;
    }

    // A renderable 320 x 180 texture known to the state tracker.
    static uint32_t Texture(const std::string& name)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_is_renderable = true;
        descriptor.m_width = 320;
        descriptor.m_height = 180;
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr));
        Transitions::Get().RegisterTexture(id, descriptor);
        return id;
    }

    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    Shapes shapes;
    const QXC::Vector4 depth_parameters{1.0f, -0.1f, 0.1f, 100.0f};
};

TEST_F(PostfxReloadTest, MotionBlurKeepsItsMeasuredGroupSizesAcrossAReload)
{
    ComputeMotionBlur blur;
    blur.Init(&shapes, 320, 180, 8);
    blur.SetInputs(Texture("colour"), Texture("velocity"), Texture("depth"));
    // Sizes other than the default, as the warm-up's searches leave them.
    blur.BuildTileMaxShader(32);
    blur.BuildNeighborMaxShader(16);
    const auto render = [&] {
        blur.RunTileMax(0);
        blur.RunNeighborMax(0);
        blur.RenderBlur(0, &depth_parameters);
    };
    const auto after =
        ExpectOwnShadersAfterReload(render, [&](ShaderFactory& factory) { blur.RegisterShaders(factory); });
    ASSERT_EQ(after.size(), 3u);
    const auto& descriptors = ShaderFactory::GetInstance()->Descriptors();
    EXPECT_EQ(descriptors.at(after[0].second).StageFile(NGL_COMPUTE_SHADER), "mb_tile_max_reduction.comp");
    EXPECT_EQ(descriptors.at(after[1].second).StageFile(NGL_COMPUTE_SHADER), "mb_tile_neighbor_max.comp");
    EXPECT_EQ(descriptors.at(after[2].second).StageFile(NGL_FRAGMENT_SHADER), "pp_motion_blur.frag");
    EXPECT_EQ(after[0].second, blur.GetTileMaxShader());
    EXPECT_EQ(blur.GetTileMaxGroupSize(), 32u);
}

TEST_F(PostfxReloadTest, DepthOfFieldDrawsItsOwnShadersForEveryCachedKernelAfterAReload)
{
    for (const bool half_res : {false, true}) {
        SCOPED_TRACE(half_res ? "half resolution" : "full resolution");
        DOF dof;
        dof.Init(&shapes, 320, 180, false, 9, Texture("colour"), {Texture("target 0"), Texture("target 1")}, half_res);
        const uint32_t depth = Texture("depth");
        // Two kernel sizes, as the warm-up runs one per shot, over both frame targets.
        const auto render = [&] {
            for (const uint32_t kernel : {3u, 9u}) {
                dof.SetKernelSize(kernel);
                for (uint32_t target = 0; target < 2; ++target) {
                    dof.SelectTarget(target);
                    dof.Render(0, &depth_parameters, depth, 1.0f);
                }
            }
        };
        const auto after =
            ExpectOwnShadersAfterReload(render, [&](ShaderFactory& factory) { dof.RegisterShaders(factory); });
        const auto& descriptors = ShaderFactory::GetInstance()->Descriptors();
        ASSERT_EQ(descriptors.count(dof.GetApplyShader()), 1u);
        EXPECT_EQ(descriptors.at(dof.GetApplyShader()).StageFile(NGL_FRAGMENT_SHADER), "dof.frag");
        if (half_res) {
            ASSERT_EQ(descriptors.count(dof.GetDownsampleShader()), 1u);
            EXPECT_EQ(descriptors.at(dof.GetDownsampleShader()).StageFile(NGL_FRAGMENT_SHADER), "downsample.frag");
        }
        // Four uses per frame at half resolution (downsample, two blurs, apply), three otherwise.
        EXPECT_EQ(after.size(), (half_res ? 4u : 3u) * 4u);
    }
}

}  // namespace
}  // namespace VTRL::testing
