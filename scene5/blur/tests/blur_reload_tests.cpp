// The blurs and both blooms after a reload into a new shader factory: RegisterShaders gives every
// pass the code of its own shader in the new factory, the kernel sizes a separable pass has cached
// included, so the next draws name the shaders of the draws before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scene5/bloom.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "scene5/testing/shader_reload_test.h"

namespace VTRL::testing {
namespace {

class BlurReloadTest : public VTRL::Testing::ShaderReloadTest
{
protected:
    void SetUpOnContext() override
    {
        ShaderReloadTest::SetUpOnContext();
        shapes.Init();
        source = RenderableTexture("lit colour");
    }

    Shapes shapes;
    uint32_t source = 0;
};

TEST_F(BlurReloadTest, BothBloomsDrawTheirOwnShadersAfterAReload)
{
    for (const BloomVariant variant : {BloomVariant::kFull, BloomVariant::kMobile}) {
        SCOPED_TRACE(variant == BloomVariant::kFull ? "full" : "mobile");
        Bloom bloom(variant);
        if (variant == BloomVariant::kFull)
            bloom.InitFull(&shapes, nullptr, 320, 180, 4, 9, NGL_R8_G8_B8_A8_UNORM);
        else
            bloom.InitMobile(&shapes, nullptr, 160, 90, 5, 15, 8, NGL_R8_G8_B8_A8_UNORM);
        const auto render = [&] {
                bloom.RenderBrightPass(0, source);
            if (variant == BloomVariant::kFull) {
                for (uint32_t i = 0; i + 1 < bloom.GetLevelCount(); ++i)
                    bloom.RenderChainStep(0, i);
                for (uint32_t i = 0; i < bloom.GetLevelCount(); ++i) {
                    bloom.RenderLevelBlurVertical(0, i);
                    bloom.RenderLevelBlurHorizontal(0, i);
                }
            } else {
                for (uint32_t i = 1; i < bloom.GetLevelCount(); ++i)
                    bloom.RenderDown(0, i);
                for (uint32_t i = 1; i < bloom.GetLevelCount(); ++i)
                    bloom.RenderUp(0, i);
            }
        };
        ExpectOwnShadersAfterReload(render, [&](ShaderFactory& factory) { bloom.RegisterShaders(factory); });
        ASSERT_FALSE(HasFailure());

        // The automatic bright shader, not drawn here, also names its own descriptor.
        const auto& descriptors = ShaderFactory::GetInstance()->Descriptors();
        const ShaderDescriptor& automatic = descriptors.at(bloom.BrightShaderAuto());
        EXPECT_EQ(automatic.Defines().count("EXPOSURE_MANUAL"), 0u);
        EXPECT_EQ(automatic.StageFile(NGL_FRAGMENT_SHADER),
                  variant == BloomVariant::kFull ? "bright_pass.frag" : "bright_pass_mobile.frag");
        EXPECT_EQ(descriptors.at(bloom.BrightShaderManual()).Defines().count("EXPOSURE_MANUAL"), 1u);
    }
}

// The SSAO and transparency blurs: one level, the kernel chosen once; a second kernel size that
// was cached before the reload stays usable without a factory afterwards.
TEST_F(BlurReloadTest, FragmentBlurKeepsEveryCachedKernelUsableAfterAReload)
{
    FragmentBlur blur;
    blur.SetChannels(1);
    blur.SetPrecision("half");
    blur.Init("ssao::blur", &shapes, source, 160, 90, 12, NGL_R8_UNORM, 1);
    // Caches kernel 5 in both passes, then goes back to 12.
    blur.VerticalPass().SetKernelSize(5);
    blur.HorizontalPass().SetKernelSize(5);
    blur.VerticalPass().SetKernelSize(12);
    blur.HorizontalPass().SetKernelSize(12);
    const auto render = [&] {
        blur.RenderVertical(0, 0, true);
        blur.RenderHorizontal(0, 0, true);
    };
    ExpectOwnShadersAfterReload(render, [&](ShaderFactory& factory) { blur.RegisterShaders(factory); });
    ASSERT_FALSE(HasFailure());

    ShaderFactory& fresh = *ShaderFactory::GetInstance();
    for (SeparableBlur* pass : {&blur.VerticalPass(), &blur.HorizontalPass()}) {
        ASSERT_EQ(pass->ShaderCache().size(), 2u);
        for (const auto& [key, code] : pass->ShaderCache()) {
            SCOPED_TRACE("kernel " + std::to_string(key.first));
            ASSERT_EQ(fresh.Descriptors().count(code), 1u);
            EXPECT_EQ(fresh.Descriptors().at(code).Defines().at("KS"), std::to_string(key.first + 1));
        }
    }
    // Without any factory the cached kernel 5 keeps its new code.
    const uint32_t cached_five = blur.VerticalPass().ShaderCache().begin()->second;
    ShaderFactory::DestroyInstance();
    blur.VerticalPass().SetKernelSize(5);
    EXPECT_EQ(blur.VerticalPass().Shader(), cached_five);
    ShaderFactory::CreateInstance();
}

}  // namespace
}  // namespace VTRL::testing
