// The compute motion blur and the depth of field after a reload into a new shader factory:
// RegisterShaders gives every pass the code of the shader it used, at the work-group sizes and
// kernel sizes it had, so the next dispatches and draws name those shaders in the new factory.
#include <gtest/gtest.h>

#include <cstdint>

#include "scene5/compute_motion_blur.h"
#include "scene5/dof.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "scene5/testing/shader_reload_test.h"

namespace VTRL::testing {
namespace {

class PostfxReloadTest : public VTRL::Testing::ShaderReloadTest
{
protected:
    void SetUpOnContext() override
    {
        ShaderReloadTest::SetUpOnContext();
        shapes.Init();
    }

    Shapes shapes;
    const QXC::Vector4 depth_parameters{1.0f, -0.1f, 0.1f, 100.0f};
};

TEST_F(PostfxReloadTest, MotionBlurKeepsItsMeasuredGroupSizesAcrossAReload)
{
    ComputeMotionBlur blur;
    blur.Init(&shapes, 320, 180, 8);
    blur.SetInputs(RenderableTexture("colour"), RenderableTexture("velocity"), RenderableTexture("depth"));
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
        dof.Init(&shapes, 320, 180, false, 9, RenderableTexture("colour"),
                 {RenderableTexture("target 0"), RenderableTexture("target 1")}, half_res);
        const uint32_t depth = RenderableTexture("depth");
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
