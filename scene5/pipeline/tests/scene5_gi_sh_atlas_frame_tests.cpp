// The spherical-harmonics coefficients of the test scene's probes in real frames, on OpenGL 4.5
// over llvmpipe and on Vulkan over lavapipe (validation layer on), at 320 x 180, kept in the SH
// buffer and in the texture atlas "gi_sh_atlas" (switch 29): a probe lit by the scene's lights
// gets finite, non-zero coefficients, the two modes agree, and so do the two APIs; with GI the
// mean luminance of "lighting" is higher than without. Needs an X server (run under xvfb-run).
//
// Tolerances: the atlas holds half floats (11-bit mantissa), so each atlas coefficient is within
// 1 % of the probe's largest coefficient of the buffer's; across APIs the lightmap is rasterised
// by two drivers, and each coefficient is within 5 % of the largest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "scene5/global_illumination.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/scene_frames.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;

// Nine RGB coefficients.
using Coefficients = std::array<std::array<float, 3>, 9>;

// Per visible probe index, its coefficients after the frames; the mean luminance of "lighting".
struct ShResult
{
    std::map<int32_t, Coefficients> probes;
    double lighting_luminance = -1.0;
    std::vector<std::string> problems;
    bool atlas_mode = false;
};

Coefficients FromBuffer(const std::vector<uint8_t>& bytes, int32_t probe)
{
    Coefficients c{};
    const size_t offset = static_cast<size_t>(probe) * 256;
    if (bytes.size() < offset + 144) {
        ADD_FAILURE() << "SH buffer of " << bytes.size() << " bytes";
        return c;
    }
    for (size_t i = 0; i < 9; ++i)
        std::memcpy(c[i].data(), bytes.data() + offset + i * 16, 12);
    return c;
}

// `row` is the texel row of the probe as the back end returns it.
Coefficients FromAtlas(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t row)
{
    Coefficients c{};
    if (width != 9 || bytes.size() < (static_cast<size_t>(row) + 1) * width * 16) {
        ADD_FAILURE() << "SH atlas " << width << " wide, " << bytes.size() << " bytes";
        return c;
    }
    for (size_t i = 0; i < 9; ++i)
        std::memcpy(c[i].data(), bytes.data() + (static_cast<size_t>(row) * width + i) * 16, 12);
    return c;
}

// The mean luminance of a float colour target, read back as four floats per texel.
double MeanLuminance(uint32_t texture)
{
    const std::vector<uint8_t> bytes = VTRL::Testing::ReadTarget(texture, NGL_R32_G32_B32_A32_FLOAT);
    const size_t pixels = bytes.size() / (4 * sizeof(float));
    double sum = 0.0;
    for (size_t i = 0; i < pixels; ++i) {
        float rgb[3];
        std::memcpy(rgb, bytes.data() + i * 4 * sizeof(float), sizeof rgb);
        sum += 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    }
    return pixels ? sum / static_cast<double>(pixels) : 0.0;
}

ShResult RunScene(NGL_api api, bool atlas, bool gi = true)
{
    ShResult result;
    VTRL::Testing::FrameRun<> run(api, kWidth, kHeight, VTRL::Testing::RunDepthRange::kBackEnd);
    if (!run.Created())
        return result;
    VTRL::Scene5Pipeline& scene = run.Scene();
    scene.m_gi_use_texture_sh_atlas = atlas;
    // The effects the check does not need stay off.
    for (int bit : {RenderSwitches::kShadows, RenderSwitches::kSsaoBlur, RenderSwitches::kHalfResTransparency,
                    RenderSwitches::kFilmicTonemapper, RenderSwitches::kBloom, RenderSwitches::kMotionBlur,
                    RenderSwitches::kDepthOfField, RenderSwitches::kTransparencyBlur,
                    RenderSwitches::kParticleSystems})
        scene.SetRenderSwitch(bit, false);
    scene.SetRenderSwitch(RenderSwitches::kGlobalIllumination, gi);
    EXPECT_EQ(scene.Init(), QXC::QXC_OK);
    for (int frame = 0; frame < 3; ++frame)
        run.Frame();
    ::Finish();

    result.lighting_luminance = MeanLuminance(scene.m_targets.lighting);
    const VTRL::GlobalIllumination* illumination = scene.GetGlobalIllumination();
    if (illumination) {
        result.atlas_mode = illumination->IsTextureAtlasMode();
        std::vector<uint8_t> bytes;
        uint32_t width = 0, height = 0;
        if (illumination->IsTextureAtlasMode()) {
            bytes = VTRL::Testing::ReadTarget(illumination->GetShAtlas(), NGL_R16_G16_B16_A16_FLOAT, &width, &height);
        } else {
            const auto state = static_cast<NGL_resource_state>(
                VTRL::Transitions::Get().GetBufferState(illumination->GetShBuffer()));
            EXPECT_TRUE(::GetVertexBufferContent(illumination->GetShBuffer(), state, &bytes));
        }
        for (const QXC::EnvProbe* probe : scene.GetVisibleLists().probes) {
            const int32_t index = illumination->ProbeIndex(probe);
            if (index < 0)
                continue;
            // The Vulkan back end returns rows bottom-up from its upper-left origin.
            const uint32_t row =
                api == NGL_VULKAN ? height - 1 - static_cast<uint32_t>(index) : static_cast<uint32_t>(index);
            result.probes[index] =
                illumination->IsTextureAtlasMode() ? FromAtlas(bytes, width, row) : FromBuffer(bytes, index);
        }
    }
    run.Close();
    result.problems = VTRL::Testing::GraphicsProblems();
    return result;
}

float Largest(const Coefficients& c)
{
    float largest = 0.0f;
    for (const auto& rgb : c)
        for (float v : rgb)
            largest = std::max(largest, std::fabs(v));
    return largest;
}

// The visible probe with the largest coefficient.
int32_t LitProbe(const ShResult& result)
{
    int32_t lit = -1;
    float best = 0.0f;
    for (const auto& [index, c] : result.probes) {
        if (Largest(c) > best) {
            best = Largest(c);
            lit = index;
        }
    }
    return lit;
}

void ExpectClose(const Coefficients& actual, const Coefficients& expected, double relative, const char* what)
{
    const double tolerance = relative * Largest(expected);
    for (size_t i = 0; i < 9; ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(actual[i][k], expected[i][k], tolerance) << what << ", coefficient " << i << ", channel " << k;
}

TEST(Scene5GiShAtlasFrames, ALitProbeHasTheSameCoefficientsInBothModesAndOnBothApisAndGiBrightensLighting)
{
    std::map<NGL_api, ShResult> buffers;
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const ShResult buffer = RunScene(api, false);
        EXPECT_EQ(buffer.problems, std::vector<std::string>{});
        const ShResult atlas = RunScene(api, true);
        EXPECT_EQ(atlas.problems, std::vector<std::string>{});
        EXPECT_FALSE(buffer.atlas_mode);
        EXPECT_TRUE(atlas.atlas_mode);

        const int32_t lit = LitProbe(buffer);
        ASSERT_GE(lit, 0) << "no visible probe has light";
        ASSERT_EQ(atlas.probes.count(lit), 1u);
        const Coefficients& c = atlas.probes.at(lit);
        for (const auto& rgb : c)
            for (float v : rgb)
                EXPECT_TRUE(std::isfinite(v));
        // The constant term of a lit probe: positive in every channel.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_GT(c[0][k], 1e-4f) << "channel " << k;
        ExpectClose(c, buffer.probes.at(lit), 0.01, "atlas against buffer");

        const ShResult without_gi = RunScene(api, false, false);
        EXPECT_EQ(without_gi.problems, std::vector<std::string>{});
        EXPECT_TRUE(without_gi.probes.empty());
        EXPECT_GT(buffer.lighting_luminance, without_gi.lighting_luminance * 1.02)
            << buffer.lighting_luminance << " with GI, " << without_gi.lighting_luminance << " without";
        EXPECT_GT(atlas.lighting_luminance, without_gi.lighting_luminance * 1.02)
            << atlas.lighting_luminance << " with GI (atlas), " << without_gi.lighting_luminance << " without";
        buffers[api] = buffer;
    }
    const int32_t lit = LitProbe(buffers[NGL_OPENGL]);
    ASSERT_EQ(buffers[NGL_VULKAN].probes.count(lit), 1u);
    ExpectClose(buffers[NGL_VULKAN].probes.at(lit), buffers[NGL_OPENGL].probes.at(lit), 0.05, "Vulkan against OpenGL");
}

}  // namespace
