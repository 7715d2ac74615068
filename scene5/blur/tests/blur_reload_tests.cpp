// The blurs and both blooms after a reload into a new shader factory: RegisterShaders gives every
// pass the code of its own shader in the new factory, the kernel sizes a separable pass has cached
// included, so the next draws name the shaders of the draws before.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "scene5/bloom.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "vtrl/transitions.h"

namespace VTRL::testing {
namespace {

// Draws in call order as (job, shader code).
std::vector<std::pair<uint32_t, uint32_t>> DrawnShaders(const ngl::testing::RecordingBackend& backend)
{
    std::vector<std::pair<uint32_t, uint32_t>> draws;
    for (const ngl::testing::RecordedCall& call : backend.Calls()) {
        unsigned job = 0, primitive = 0, shader = 0;
        if (call.slot == ngl::Slot::Draw &&
            std::sscanf(call.text.c_str(), "Draw(%u, %u, %u", &job, &primitive, &shader) == 3)
            draws.emplace_back(job, shader);
    }
    return draws;
}

class BlurReloadTest : public ::testing::Test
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
        source = Texture("lit colour");
    }

    void TearDown() override
    {
        Transitions::Release();
        ShaderFactory::DestroyInstance();
        backend.reset();
    }

    // Records the passes, moves to a new factory whose first codes name other shaders, registers
    // the effect's shaders there and records the passes again: every draw names a descriptor
    // equal to the one its job drew with before, under a new code.
    void ExpectOwnShadersAfterReload(const std::function<void()>& render,
                                     const std::function<void(ShaderFactory&)>& register_shaders)
    {
        backend->ClearCalls();
        render();
        const auto before = DrawnShaders(*backend);
        ASSERT_FALSE(before.empty());
        const std::map<uint32_t, ShaderDescriptor> old_descriptors = ShaderFactory::GetInstance()->Descriptors();

        ShaderFactory::DestroyInstance();
        ShaderFactory& fresh = *ShaderFactory::CreateInstance();
        for (int i = 0; i < 3; ++i)
            fresh.AddDescriptor(ShaderDescriptor("other.vert", "other" + std::to_string(i) + ".frag"));
        register_shaders(fresh);

        backend->ClearCalls();
        render();
        const auto after = DrawnShaders(*backend);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE("draw " + std::to_string(i) + " into job " + std::to_string(after[i].first));
            ASSERT_EQ(after[i].first, before[i].first);
            const auto found = fresh.Descriptors().find(after[i].second);
            ASSERT_NE(found, fresh.Descriptors().end()) << "code " << after[i].second << " is not in the new factory";
            EXPECT_TRUE(found->second.Equals(old_descriptors.at(before[i].second))) << found->second.Name();
            EXPECT_NE(found->second.StageFile(NGL_FRAGMENT_SHADER).rfind("other", 0), 0u);
        }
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
        ASSERT_FALSE(HasFatalFailure());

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
    ASSERT_FALSE(HasFatalFailure());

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
