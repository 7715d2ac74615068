// Frames of the authored test scene on OpenGL 4.5 over llvmpipe and on Vulkan over lavapipe
// (validation layer on) at 320 x 180, read back and checked for plausibility: "final" is no
// constant image, the G-buffer holds the floor, the sky is not black, the lights add light, and
// both APIs agree in the mean luminance of "final". Needs an X server (run under xvfb-run).
//
// The switches of effects the scene has no objects for yet are off: shadows (5), global
// illumination (10), light shafts (11), particles (19); so are the post effects that change
// "final" or write the frame target (bloom 14, motion blur 16, depth of field 17), which have
// their own cases, and the filmic tone mapper (13), on in its own cases where the HDR object
// measures the frame and the bloom adds to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "scene5/bloom.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/hdr_processor.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/frame_context.h"
#include "scene5/testing/scene_frames.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;
using VTRL::Testing::GraphicsProblems;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr int kFrames = 3;
// The two software rasterisers agree within this much in the mean luminance of "final"
// (0 to 1): they differ in filtering and rounding, not in what is drawn.
constexpr double kApiLuminanceTolerance = 0.02;

// An RGBA8 image as read back.
struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> texels;

    double Luminance(size_t pixel) const
    {
        const uint8_t* t = &texels[pixel * 4];
        return (0.2126 * t[0] + 0.7152 * t[1] + 0.0722 * t[2]) / 255.0;
    }
    double MeanLuminance() const
    {
        double sum = 0.0;
        for (size_t i = 0; i < texels.size() / 4; ++i)
            sum += Luminance(i);
        return texels.empty() ? 0.0 : sum / static_cast<double>(texels.size() / 4);
    }
};

// What one run of the scene gives.
struct FrameResult
{
    // OpenGL reads images bottom row first, Vulkan top row first.
    bool top_row_first = false;
    Image final;
    Image normal;
    // Empty where the target cannot be read back (transient on Vulkan).
    Image color;
    // Window depth per pixel of "final"'s grid (same size).
    std::vector<float> depth;
    // Mean luminance of "lighting" over the pixels that show a surface (depth below 1), where
    // lights can add light (OpenGL only, a float target); negative when not read.
    double lighting_luminance = -1.0;
    std::vector<std::string> scene_log;
    // What after_frames read besides.
    std::vector<Image> extra;
};

// In the state the frame left it in.
Image Read(uint32_t texture)
{
    Image image;
    image.texels = VTRL::Testing::ReadTarget(texture, NGL_R8_G8_B8_A8_UNORM, &image.width, &image.height);
    return image;
}

class SceneFrames
{
public:
    // Switches on or off over the defaults, before Init.
    std::vector<std::pair<int, bool>> switches;
    // Seen from outside the rooms (the free camera), where the sky fills the top of the view.
    bool outside = false;
    // The scene's adaptation mode (test setting "adaptation_mode").
    int32_t adaptation_mode = 0;
    // After the switches, before Init; after Init (and the outside view); before each frame's
    // Animate; after the frames, before the read-back.
    std::function<void(VTRL::Scene5Pipeline&)> before_init;
    std::function<void(VTRL::Scene5Pipeline&)> after_init;
    std::function<void(VTRL::Scene5Pipeline&, int)> before_frame;
    std::function<void(VTRL::Scene5Pipeline&, FrameResult&)> after_frames;

    FrameResult Run(NGL_api api)
    {
        FrameResult result;
        result.top_row_first = api == NGL_VULKAN;
        VTRL::Testing::FrameRun<> run(api, kWidth, kHeight);
        if (!run.Created())
            return result;
        VTRL::Scene5Pipeline& scene = run.Scene();
        for (const auto& [bit, on] : switches)
            scene.SetRenderSwitch(bit, on);
        scene.m_adaptation_mode = adaptation_mode;
        if (before_init)
            before_init(scene);
        EXPECT_EQ(scene.Init(), QXC::QXC_OK);
        if (outside) {
            scene.EnableFreeCamera(true);
            scene.GetFreeCamera()->LookAt(QXC::Vector3(0.0f, 4.0f, 40.0f), QXC::Vector3(0.0f, 4.0f, 0.0f),
                                          QXC::Vector3(0.0f, 1.0f, 0.0f));
        }
        if (after_init)
            after_init(scene);
        for (int frame = 0; frame < kFrames; ++frame) {
            if (before_frame)
                before_frame(scene, frame);
            run.Frame();
        }
        ::Finish();
        if (after_frames)
            after_frames(scene, result);

        const VTRL::Scene5RenderTargets& t = scene.m_targets;
        result.final = Read(t.final);
        result.normal = Read(t.gbuffer_normal);
        if (api == NGL_OPENGL) {
            result.color = Read(t.gbuffer_color);
            uint32_t width = 0, height = 0;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(::GetTextureContent(t.gbuffer_depth, 0, 0, 0, NGL_D24_UNORM,
                                            NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE, &width, &height, &bytes));
            result.depth.resize(bytes.size() / sizeof(float));
            std::memcpy(result.depth.data(), bytes.data(), result.depth.size() * sizeof(float));
            bytes = VTRL::Testing::ReadTarget(t.lighting, NGL_R32_G32_B32_A32_FLOAT);
            double sum = 0.0;
            size_t surfaces = 0;
            const size_t pixels = std::min(bytes.size() / (4 * sizeof(float)), result.depth.size());
            for (size_t i = 0; i < pixels; ++i) {
                if (result.depth[i] >= 1.0f)
                    continue;
                float rgb[3];
                std::memcpy(rgb, bytes.data() + i * 4 * sizeof(float), sizeof rgb);
                sum += 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
                ++surfaces;
            }
            result.lighting_luminance = surfaces ? sum / static_cast<double>(surfaces) : 0.0;
        }
        run.Close();
        result.scene_log = run.Log().Lines();
        return result;
    }
};

SceneFrames WithBuiltStages()
{
    SceneFrames frames;
    for (int bit : {RenderSwitches::kShadows, RenderSwitches::kGlobalIllumination, RenderSwitches::kHalfResTransparency,
                    RenderSwitches::kFilmicTonemapper, RenderSwitches::kBloom, RenderSwitches::kMotionBlur,
                    RenderSwitches::kDepthOfField, RenderSwitches::kParticleSystems})
        frames.switches.emplace_back(bit, false);
    return frames;
}

// Checks of one API's frame; the "final" image for the comparison of the APIs.
void CheckFrame(const FrameResult& frame)
{
    ASSERT_EQ(frame.final.width, static_cast<uint32_t>(kWidth));
    ASSERT_EQ(frame.final.height, static_cast<uint32_t>(kHeight));
    const size_t pixels = frame.final.texels.size() / 4;
    double low = 1.0, high = 0.0;
    for (size_t i = 0; i < pixels; ++i) {
        low = std::min(low, frame.final.Luminance(i));
        high = std::max(high, frame.final.Luminance(i));
    }
    EXPECT_GT(high - low, 0.1) << "final is (nearly) constant";

    // The floor fills the bottom rows in the test scene's first shot: the G-buffer holds it
    // there rather than its clear value 0.
    ASSERT_EQ(frame.normal.texels.size(), frame.final.texels.size());
    size_t floor = 0, normal_set = 0, colour_set = 0;
    for (uint32_t row = 0; row < frame.final.height / 8; ++row) {
        const uint32_t y = frame.top_row_first ? frame.final.height - 1 - row : row;
        for (uint32_t x = 0; x < frame.final.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * frame.final.width + x) * 4;
            ++floor;
            if ((frame.normal.texels[i] | frame.normal.texels[i + 1] | frame.normal.texels[i + 2]) != 0)
                ++normal_set;
            if (!frame.color.texels.empty() &&
                (frame.color.texels[i] | frame.color.texels[i + 1] | frame.color.texels[i + 2]) != 0)
                ++colour_set;
        }
    }
    EXPECT_GT(normal_set, floor * 9 / 10) << normal_set << " of " << floor;
    if (!frame.color.texels.empty()) {
        EXPECT_GT(colour_set, floor * 9 / 10) << colour_set << " of " << floor;
    }
}

// Seen from outside, the top rows show the sky dome (nothing else drawn there where the depth
// can be read), and it is not black.
void CheckSky(const FrameResult& frame)
{
    ASSERT_EQ(frame.final.width, static_cast<uint32_t>(kWidth));
    const size_t pixels = frame.final.texels.size() / 4;
    size_t sky = 0, lit = 0;
    const size_t rows = pixels / 10;
    const size_t first = frame.top_row_first ? 0 : pixels - rows;
    for (size_t i = first; i < first + rows; ++i) {
        if (!frame.depth.empty() && frame.depth[i] < 1.0f)
            continue;
        ++sky;
        if (frame.final.Luminance(i) > 0.05)
            ++lit;
    }
    ASSERT_GT(sky, pixels / 20) << "no sky in view";
    EXPECT_GT(lit, sky * 9 / 10) << lit << " of " << sky;
}

TEST(Scene5Frames, OneFrameOnEachApiIsPlausibleAndBothAgree)
{
    SceneFrames frames = WithBuiltStages();
    const FrameResult gl = frames.Run(NGL_OPENGL);
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    {
        SCOPED_TRACE("OpenGL");
        CheckFrame(gl);
    }
    const FrameResult vulkan = frames.Run(NGL_VULKAN);
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    {
        SCOPED_TRACE("Vulkan");
        CheckFrame(vulkan);
    }
    const double gl_mean = gl.final.MeanLuminance();
    const double vulkan_mean = vulkan.final.MeanLuminance();
    EXPECT_NEAR(gl_mean, vulkan_mean, kApiLuminanceTolerance);
    SceneFrames outside = WithBuiltStages();
    outside.outside = true;
    const FrameResult gl_outside = outside.Run(NGL_OPENGL);
    {
        SCOPED_TRACE("OpenGL, outside");
        CheckSky(gl_outside);
    }
    const FrameResult vulkan_outside = outside.Run(NGL_VULKAN);
    {
        SCOPED_TRACE("Vulkan, outside");
        CheckSky(vulkan_outside);
    }
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    for (const FrameResult* result : {&gl, &vulkan}) {
        for (const std::string& line : result->scene_log) {
            EXPECT_EQ(line.find("rror"), std::string::npos) << line;
            // The test scene has no villain; every other "Can not" is a failure.
            if (line.find("Can not find Golem!") == std::string::npos) {
                EXPECT_EQ(line.find("Can not"), std::string::npos) << line;
            }
        }
    }
}

TEST(Scene5Frames, WithoutTheLightsTheFrameIsDarker)
{
    SceneFrames lit = WithBuiltStages();
    SceneFrames unlit = WithBuiltStages();
    unlit.switches.emplace_back(RenderSwitches::kLights, false);
    const FrameResult with_lights = lit.Run(NGL_OPENGL);
    const FrameResult without_lights = unlit.Run(NGL_OPENGL);
    EXPECT_LT(without_lights.lighting_luminance, with_lights.lighting_luminance * 0.9);
    EXPECT_LT(without_lights.final.MeanLuminance(), with_lights.final.MeanLuminance());
    const FrameResult vulkan_lit = lit.Run(NGL_VULKAN);
    const FrameResult vulkan_unlit = unlit.Run(NGL_VULKAN);
    // "lighting" is a float target Vulkan does not read back; "final" follows it.
    EXPECT_LT(vulkan_unlit.final.MeanLuminance(), vulkan_lit.final.MeanLuminance());
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
}

// Switch 13 with predefined playback of the shipped luminance file: the HDR object measures "lighting"
// and the final pass reads the exposure from its buffer instead of the manual pair.
TEST(Scene5Frames, AutomaticExposureMeasuresTheFrameOnEachApi)
{
    SceneFrames manual = WithBuiltStages();
    SceneFrames automatic = WithBuiltStages();
    automatic.switches.emplace_back(RenderSwitches::kFilmicTonemapper, true);
    automatic.adaptation_mode = 2;
    for (const NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult fixed = manual.Run(api);
        const FrameResult measured = automatic.Run(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        CheckFrame(measured);
        EXPECT_GT(std::abs(measured.final.MeanLuminance() - fixed.final.MeanLuminance()), 0.005)
            << "the exposure of the frame did not change the image";
    }
}

}  // namespace

namespace {

// A readable RGBA8 frame target of the viewport's size for the depth of field to write, made the
// scene's only and current render target.
void GiveFrameTarget(VTRL::Scene5Pipeline& scene)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "test_frame_target";
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = 1;
    descriptor.m_num_levels = 1;
    descriptor.m_num_array = 1;
    descriptor.m_is_renderable = true;
    descriptor.m_readable = true;
    descriptor.m_width = kWidth;
    descriptor.m_height = kHeight;
    descriptor.m_depth = 1;
    descriptor.m_sample_count = 1;
    uint32_t target = 0;
    ASSERT_TRUE(::GenTexture(target, descriptor, nullptr));
    VTRL::Transitions::Get().RegisterTexture(target, descriptor);
    scene.m_render_targets = {target};
    scene.m_current_render_target = target;
}

double MeanAbsoluteDifference(const Image& a, const Image& b)
{
    EXPECT_EQ(a.texels.size(), b.texels.size());
    if (a.texels.empty() || a.texels.size() != b.texels.size())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.texels.size() / 4; ++i)
        sum += std::abs(a.Luminance(i) - b.Luminance(i));
    return sum / static_cast<double>(a.texels.size() / 4);
}

// Mean luminance step between horizontal neighbours: what a blur along the rows lowers.
double HorizontalDetail(const Image& image)
{
    double sum = 0.0;
    size_t count = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x + 1 < image.width; ++x, ++count) {
            const size_t pixel = static_cast<size_t>(y) * image.width + x;
            sum += std::abs(image.Luminance(pixel + 1) - image.Luminance(pixel));
        }
    return count ? sum / static_cast<double>(count) : 0.0;
}

// The frames with the tone mapper on (the bloom needs it), each post effect off unless asked.
SceneFrames WithToneMapper(std::initializer_list<std::pair<int, bool>> more)
{
    SceneFrames frames = WithBuiltStages();
    frames.switches.emplace_back(RenderSwitches::kFilmicTonemapper, true);
    frames.switches.insert(frames.switches.end(), more.begin(), more.end());
    return frames;
}

// The depth of field writes the frame target; after the frames it is read as the first extra.
void WriteFrameTarget(SceneFrames& frames)
{
    frames.before_init = GiveFrameTarget;
    frames.after_frames = [](VTRL::Scene5Pipeline& scene, FrameResult& result) {
        result.extra.push_back(Read(scene.m_current_render_target));
    };
}

// Every shot's bloom threshold lowered and its intensity raised, so that the dim test scene has
// areas bright enough to bloom.
void StrongBloom(VTRL::Scene5Pipeline& scene)
{
    for (VTRL::ShotValues& shot : scene.GetEnvironment()->GetShots()) {
        shot.hdr.bloom_threshold = 0.2f;
        shot.hdr.bloom_intensity = 1.0f;
    }
}

// The bloom adds light around what is bright: near the brightest pixels of the frame without
// bloom, "final" gets brighter with it (the final pass reads the four bloom levels; on Vulkan
// its draw was left out while "bloom_texture0" was never given).
TEST(Scene5PostEffectFrames, BloomBrightensAroundTheBrightAreasOnEachApi)
{
    SceneFrames without = WithToneMapper({});
    without.after_init = StrongBloom;
    SceneFrames with = WithToneMapper({{RenderSwitches::kBloom, true}});
    with.after_init = StrongBloom;
    for (NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult plain = without.Run(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const FrameResult bloomed = with.Run(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const Image& a = plain.final;
        const Image& b = bloomed.final;
        ASSERT_EQ(a.texels.size(), b.texels.size());
        ASSERT_FALSE(a.texels.empty());

        // The brightest tenth of the frame without bloom, and the pixels within 6 of it.
        std::vector<double> sorted;
        for (size_t i = 0; i < a.texels.size() / 4; ++i)
            sorted.push_back(a.Luminance(i));
        std::sort(sorted.begin(), sorted.end());
        const double bright = sorted[sorted.size() * 9 / 10];
        constexpr int kReach = 6;
        double before = 0.0, after = 0.0;
        size_t count = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t pixel = static_cast<size_t>(y) * kWidth + static_cast<size_t>(x);
                if (a.Luminance(pixel) >= bright)
                    continue;
                bool near = false;
                for (int32_t dy = -kReach; dy <= kReach && !near; ++dy)
                    for (int32_t dx = -kReach; dx <= kReach && !near; ++dx) {
                        const int32_t nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight &&
                               a.Luminance(static_cast<size_t>(ny) * kWidth + static_cast<size_t>(nx)) >= bright;
                    }
                if (!near)
                    continue;
                before += a.Luminance(pixel);
                after += b.Luminance(pixel);
                ++count;
            }
        }
        ASSERT_GT(count, 0u);
        EXPECT_GT((after - before) / static_cast<double>(count), 0.005)
            << "around the bright areas: " << before / count << " without bloom, " << after / count << " with";
        EXPECT_GT(b.MeanLuminance(), a.MeanLuminance());
    }
}

// After the warm-up the shader factory is gone. A frame in the first shot whose exposure is of the
// other kind than time 0's (manual or measured) draws the bloom all the same: the drivers report
// no renderer that could not be built, and on OpenGL, where the bright target can be read back,
// the bright pass leaves it other than the frame before the cut left it (a skipped pass leaves it
// as it was), with content. Every shot's exposure is 0 EV and its bloom strong, so that both
// kinds find bright areas in the dim test scene.
TEST(Scene5PostEffectFrames, TheBloomIsDrawnInAShotOfTheOtherExposureKindAfterTheWarmUp)
{
    // Mean absolute difference (0 to 1) above which the bright target changed, and the share of
    // its texels that must be lit: a drawn pass beats both by far.
    constexpr double kChanged = 1.0e-3;
    constexpr double kLitShare = 0.01;
    const auto lit_share = [](const Image& image) {
        size_t lit = 0;
        for (size_t i = 0; i < image.texels.size() / 4; ++i)
            lit += image.Luminance(i) > 0.0;
        return image.texels.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(image.texels.size() / 4);
    };
    for (NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        VTRL::Testing::FrameRun<> run(api, kWidth, kHeight);
        if (!run.Created())
            continue;
        VTRL::Scene5Pipeline& scene = run.Scene();
        for (const auto& [bit, on] : WithToneMapper({{RenderSwitches::kBloom, true}}).switches)
            scene.SetRenderSwitch(bit, on);
        ASSERT_EQ(scene.Init(), QXC::QXC_OK);
        StrongBloom(scene);
        for (VTRL::ShotValues& shot : scene.GetEnvironment()->GetShots())
            shot.hdr.exposure = 0.0f;
        scene.SetWarmingUp(true);
        EXPECT_EQ(scene.WarmUp(), QXC::QXC_OK);
        scene.SetWarmingUp(false);

        std::vector<VTRL::CcTrack::Shot> shots;
        scene.GetCcTrack()->CopyShots(shots);
        const auto is_manual = [&](const VTRL::CcTrack::Shot& shot) {
            VTRL::EnvironmentValues values = scene.GetEnvironment()->GetValues();
            scene.GetEnvironment()->CollectValues(static_cast<uint32_t>(shot.shot), values);
            return values.hdr.exposure_mode == VTRL::HDRProcessor::kManual;
        };
        ASSERT_FALSE(shots.empty());
        const auto other = std::find_if(shots.begin(), shots.end(),
                                        [&](const auto& shot) { return is_manual(shot) != is_manual(shots[0]); });
        ASSERT_NE(other, shots.end()) << "the test scene has shots of both kinds";
        ASSERT_GE(other->start, 80);

        const uint32_t bright = scene.GetBloom()->BrightTextures().at(0);
        const bool is_readable = api == NGL_OPENGL;
        run.Frame(40);
        run.Frame(static_cast<uint32_t>(other->start - 80));
        ::Finish();
        const Image before = is_readable ? Read(bright) : Image{};
        run.Frame(80);
        ::Finish();
        EXPECT_EQ(scene.GetCcTrack()->GetCurrentShot().start, other->start);
        if (is_readable) {
            const Image after = Read(bright);
            ASSERT_EQ(before.texels.size(), after.texels.size());
            EXPECT_GT(lit_share(before), kLitShare) << "before the cut";
            EXPECT_GT(lit_share(after), kLitShare) << "after the cut";
            EXPECT_GT(MeanAbsoluteDifference(after, before), kChanged);
        }
        run.Close();
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    }
}

// The free camera outside the rooms, focused at 10, moving sideways by a unit per frame.
void MovingOutsideView(SceneFrames& frames)
{
    frames.outside = true;
    frames.before_frame = [](VTRL::Scene5Pipeline& scene, int frame) {
        const float x = static_cast<float>(frame);
        scene.GetFreeCamera()->LookAt(QXC::Vector3(x, 4.0f, 40.0f), QXC::Vector3(x, 4.0f, 0.0f),
                                      QXC::Vector3(0.0f, 1.0f, 0.0f));
    };
}

// Camera 0 moving sideways through the hall from z = `start_z` at 0 s to z = 2 at 0.4 s, still
// looking into the office: the animated camera's path, whose pose 5 ms earlier the scene base
// takes as the previous frame's (the free camera gives no camera motion).
void CameraPath(VTRL::Scene5Pipeline& scene, float start_z)
{
    auto* segment = new QXC::KeyframeSegment;
    segment->type = QXC::KEYFRAME_LINEAR_VECTOR3;
    segment->startTime = 0.0f;
    segment->inverseDuration = 1.0f / 0.4f;
    segment->firstValue = QXC::Vector4(-6.0f, 1.7f, start_z, 1.0f);
    segment->secondValue = QXC::Vector4(-6.0f, 1.7f, 2.0f, 1.0f);
    auto* track = new QXC::KeyframeNode;
    track->segment = segment;
    QXC::KeyframeNode::Destroy(scene.cameraPositionTracks[0]);
    scene.cameraPositionTracks[0] = track;
}

// At 20 units a second.
void MovingCameraPath(VTRL::Scene5Pipeline& scene)
{
    CameraPath(scene, -6.0f);
}

// The depth of field writes the frame target from "final", blurred beyond the focus; with the
// motion blur on it reads the motion blur's output instead, which smears the moving view.
TEST(Scene5PostEffectFrames, DepthOfFieldAndMotionBlurChangeTheFrameOnEachApi)
{
    SceneFrames dof = WithToneMapper({{RenderSwitches::kDepthOfField, true}});
    WriteFrameTarget(dof);
    dof.after_init = MovingCameraPath;
    SceneFrames motion = WithToneMapper({{RenderSwitches::kDepthOfField, true}, {RenderSwitches::kMotionBlur, true}});
    WriteFrameTarget(motion);
    motion.after_init = MovingCameraPath;
    for (NGL_api api : {NGL_OPENGL, NGL_VULKAN}) {
        SCOPED_TRACE(api == NGL_OPENGL ? "OpenGL" : "Vulkan");
        const FrameResult focused = dof.Run(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        const FrameResult moving = motion.Run(api);
        EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
        ASSERT_EQ(focused.extra.size(), 1u);
        ASSERT_EQ(moving.extra.size(), 1u);
        // The same frames give the same images; each effect changes them (the dim scene's mean
        // luminance is about 0.05) and takes detail away.
        EXPECT_LT(MeanAbsoluteDifference(moving.final, focused.final), 1.0e-6);
        EXPECT_GT(MeanAbsoluteDifference(focused.extra[0], focused.final), 5.0e-4) << "depth of field against final";
        EXPECT_GT(MeanAbsoluteDifference(moving.extra[0], focused.extra[0]), 5.0e-4) << "motion blur on against off";
        EXPECT_LT(HorizontalDetail(focused.extra[0]), HorizontalDetail(focused.final));
        EXPECT_LT(HorizontalDetail(moving.extra[0]), HorizontalDetail(focused.extra[0]));
    }
}

class Scene5ApiFrames : public ::testing::TestWithParam<NGL_api>
{
};

std::string ApiName(const ::testing::TestParamInfo<NGL_api>& info)
{
    return info.param == NGL_OPENGL ? "OpenGL" : "Vulkan";
}

// The frame target at 400 ms of camera 0 on its path from `start_z`, reached in the steps given,
// with the depth of field on and the motion blur as asked.
Image MotionFrameAt400(NGL_api api, bool motion_blur, float start_z, const std::vector<uint32_t>& steps)
{
    Image image;
    VTRL::Testing::FrameRun<> run(api, kWidth, kHeight);
    if (!run.Created())
        return image;
    VTRL::Scene5Pipeline& scene = run.Scene();
    SceneFrames frames = WithBuiltStages();
    frames.switches.emplace_back(RenderSwitches::kDepthOfField, true);
    frames.switches.emplace_back(RenderSwitches::kMotionBlur, motion_blur);
    for (const auto& [bit, on] : frames.switches)
        scene.SetRenderSwitch(bit, on);
    GiveFrameTarget(scene);
    EXPECT_EQ(scene.Init(), QXC::QXC_OK);
    CameraPath(scene, start_z);
    for (uint32_t step : steps)
        run.Frame(step);
    ::Finish();
    EXPECT_EQ(scene.animationTimeMs, 400u);
    image = Read(scene.m_current_render_target);
    run.Close();
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    return image;
}

// Mean absolute luminance difference (0 to 1) of two frames: the same frame within rounding
// stays below kSameFrame; the motion blur changes the frame by more than kBlurred.
constexpr double kSameFrame = 2.0e-4;
constexpr double kBlurred = 5.0e-4;

// The motion blur of a frame depends on the camera path, not on the frame rate: the frame at
// 400 ms of the camera moving at 20 units a second is the same image within rounding whether it
// is reached at 5, 50 or 200 frames a second (the frame before at 200, 380 or 395 ms). Taking the
// frame rendered before as the previous one blurred four times as far at 50 frames a second as
// at 200 (at 5 the motion reaches the longest the blur draws). And it is blurred: it differs from
// the frame without the motion blur.
TEST_P(Scene5ApiFrames, MotionBlurIsTheSameAtFiveFiftyAndTwoHundredFramesASecond)
{
    constexpr float kStart = -6.0f;
    const Image at_5 = MotionFrameAt400(GetParam(), true, kStart, {200, 200});
    const Image at_50 = MotionFrameAt400(GetParam(), true, kStart, {360, 20, 20});
    const Image at_200 = MotionFrameAt400(GetParam(), true, kStart, {380, 5, 5, 5, 5});
    const Image unblurred = MotionFrameAt400(GetParam(), false, kStart, {360, 20, 20});
    ASSERT_FALSE(at_5.texels.empty());
    EXPECT_LT(MeanAbsoluteDifference(at_5, at_50), kSameFrame) << "5 against 50 frames a second";
    EXPECT_LT(MeanAbsoluteDifference(at_200, at_50), kSameFrame) << "200 against 50 frames a second";
    EXPECT_GT(MeanAbsoluteDifference(at_50, unblurred), kBlurred) << "motion blur on against off";
}

// A camera standing still is not blurred, whatever the frames before it showed.
TEST_P(Scene5ApiFrames, AStillCameraIsNotBlurred)
{
    const Image blurred = MotionFrameAt400(GetParam(), true, 2.0f, {360, 20, 20});
    const Image unblurred = MotionFrameAt400(GetParam(), false, 2.0f, {360, 20, 20});
    ASSERT_FALSE(blurred.texels.empty());
    EXPECT_LT(MeanAbsoluteDifference(blurred, unblurred), kSameFrame);
}

// The shot's colour correction and sharpening reach "final" as the final pass reads them:
// saturation 0 leaves every pixel grey, contrast 0 every pixel at the contrast centre (0.4, on
// the display's scale), sharpening limited to 0 changes nothing and sharpening with a wide limit
// changes the frame. The authored shots keep the defaults, at which a wrong order of the values
// does not show. One scene draws every case at the same animation time.
TEST_P(Scene5ApiFrames, TheShotsColourCorrectionAndSharpeningShapeTheFinalImage)
{
    // Bytes per channel: rounding of two frames, and what sharpening changes at least in some pixels.
    constexpr int kRounding = 1;
    constexpr int kSharpened = 8;
    constexpr int kCentre = 102;  // 0.4 x 255
    VTRL::Testing::FrameRun<> run(GetParam(), kWidth, kHeight);
    if (!run.Created())
        return;
    VTRL::Scene5Pipeline& scene = run.Scene();
    for (const auto& [bit, on] : WithBuiltStages().switches)
        scene.SetRenderSwitch(bit, on);
    ASSERT_EQ(scene.Init(), QXC::QXC_OK);
    const auto frame_with = [&](const std::function<void(VTRL::ShotValues&)>& change, uint32_t step_ms) {
        for (VTRL::ShotValues& shot : scene.GetEnvironment()->GetShots()) {
            shot.contrast = 1.0f, shot.contrast_center = 0.5f, shot.saturation = 1.0f;
            shot.sharpen_strength = 0.0f;
            change(shot);
        }
        run.Frame(step_ms);
        ::Finish();
        return Read(scene.m_targets.final);
    };
    const Image plain = frame_with([](VTRL::ShotValues&) {}, 40);
    const Image grey = frame_with([](VTRL::ShotValues& shot) { shot.saturation = 0.0f; }, 0);
    const Image flat = frame_with(
        [](VTRL::ShotValues& shot) {
            shot.contrast = 0.0f;
            shot.contrast_center = 0.4f;
        },
        0);
    const Image limited = frame_with(
        [](VTRL::ShotValues& shot) {
            shot.sharpen_strength = 2.0f;
            shot.sharpen_limit = 0.0f;
        },
        0);
    const Image sharpened = frame_with(
        [](VTRL::ShotValues& shot) {
            shot.sharpen_strength = 2.0f;
            shot.sharpen_limit = 10.0f;
        },
        0);
    run.Close();
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});

    const size_t pixels = plain.texels.size() / 4;
    ASSERT_GT(pixels, 0u);
    for (const Image* image : {&grey, &flat, &limited, &sharpened})
        ASSERT_EQ(image->texels.size(), plain.texels.size());
    const auto spread = [](const Image& image, size_t pixel) {
        const uint8_t* t = &image.texels[pixel * 4];
        return std::max({t[0], t[1], t[2]}) - std::min({t[0], t[1], t[2]});
    };
    size_t coloured = 0, not_grey = 0, not_flat = 0, limited_changed = 0, sharpened_changed = 0;
    for (size_t i = 0; i < pixels; ++i) {
        coloured += spread(plain, i) > 10;
        not_grey += spread(grey, i) > kRounding;
        for (size_t byte = i * 4; byte < i * 4 + 3; ++byte) {
            not_flat += std::abs(flat.texels[byte] - kCentre) > kRounding;
            limited_changed += std::abs(limited.texels[byte] - plain.texels[byte]) > kRounding;
            sharpened_changed += std::abs(sharpened.texels[byte] - plain.texels[byte]) > kSharpened;
        }
    }
    EXPECT_GT(coloured, pixels / 100) << "the plain frame has colour";
    EXPECT_EQ(not_grey, 0u) << "saturation 0";
    EXPECT_EQ(not_flat, 0u) << "contrast 0 about 0.4";
    EXPECT_EQ(limited_changed, 0u) << "sharpening limited to 0";
    EXPECT_GT(sharpened_changed, pixels / 100) << "sharpening with a wide limit";
}

INSTANTIATE_TEST_SUITE_P(Apis, Scene5ApiFrames, ::testing::Values(NGL_OPENGL, NGL_VULKAN), ApiName);

// How two read-backs of one target differ: the count of differing bytes and the largest difference.
struct ByteDifference
{
    size_t count = 0;
    int largest = 0;
};

ByteDifference CompareBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    ByteDifference difference;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const int step = std::abs(int(a[i]) - int(b[i]));
        if (step != 0) {
            ++difference.count;
            difference.largest = std::max(difference.largest, step);
        }
    }
    return difference;
}

// Two renders of the same frames on Vulkan give the same bytes in every target read back: every
// built post effect on, the view moving outside the rooms so that the sky fills the top rows where
// no geometry is drawn into the G-buffer. A target that a pass reads where nothing wrote it this
// frame (a "don't care" load, a new image) would give whatever lavapipe's memory held, which the
// render between them, without the motion blur and so with other objects, changes. That render's
// "final" (before the motion blur) is the same too.
TEST(Scene5PostEffectFrames, TwoRendersOfTheFullFrameOnVulkanAreByteIdentical)
{
    const auto full_frame = [](bool motion_blur) {
        SceneFrames frames = WithToneMapper({{RenderSwitches::kBloom, true},
                                             {RenderSwitches::kMotionBlur, motion_blur},
                                             {RenderSwitches::kDepthOfField, true}});
        MovingOutsideView(frames);
        frames.before_init = GiveFrameTarget;
        frames.after_frames = [](VTRL::Scene5Pipeline& scene, FrameResult& result) {
            result.extra.push_back(Read(scene.m_current_render_target));
            Image lighting;
            lighting.texels = VTRL::Testing::ReadTarget(scene.m_targets.lighting, NGL_R32_G32_B32_A32_FLOAT,
                                                        &lighting.width, &lighting.height);
            result.extra.push_back(std::move(lighting));
        };
        return frames;
    };
    const FrameResult first = full_frame(true).Run(NGL_VULKAN);
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    const FrameResult between = full_frame(false).Run(NGL_VULKAN);
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    const FrameResult second = full_frame(true).Run(NGL_VULKAN);
    EXPECT_EQ(GraphicsProblems(), std::vector<std::string>{});
    ASSERT_EQ(first.extra.size(), 2u);
    ASSERT_EQ(second.extra.size(), 2u);
    const struct
    {
        const char* name;
        const Image& first;
        const Image& second;
    } kTargets[] = {
        {"final", first.final, second.final},
        {"gbuffer_normal", first.normal, second.normal},
        {"frame target (depth of field)", first.extra[0], second.extra[0]},
        {"lighting (as floats)", first.extra[1], second.extra[1]},
        {"final without the motion blur", first.final, between.final},
    };
    for (const auto& target : kTargets) {
        SCOPED_TRACE(target.name);
        ASSERT_FALSE(target.first.texels.empty());
        ASSERT_EQ(target.first.texels.size(), target.second.texels.size());
        const ByteDifference difference = CompareBytes(target.first.texels, target.second.texels);
        EXPECT_EQ(difference.count, 0u) << "of " << target.first.texels.size() << " bytes differ, by up to "
                                        << difference.largest;
    }
}

}  // namespace
