// The warm-up of the authored test scene on the recording back end: its log lines and
// submissions in order per switch set, the depth-of-field passes per shot and render target,
// the state it leaves (time 0, no shader factory, no renderer built by the first frames nor by
// frames in shots of the other exposure kind), the light shafts it and the frames draw, and the
// shaders after a reload into a new factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/light_shape.h"
#include "qxc/testing/track_writer.h"
#include "scene5/bloom.h"
#include "scene5/cc_track.h"
#include "scene5/hdr_processor.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/light_shaft_renderer.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "scene5/testing/scene_driver.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;
using Strings = std::vector<std::string>;

const std::set<std::string> kWarmUpLines = {
    "Warmup GI...",       "Warmup motion blur...",  "Warmup particle systems...", "Warmup HDR...",
    "Warmup DoF...",      "Warm up shadow maps...", "Warm scene...",
};

// The warm-up's log lines and the submissions and waits between them, in one order.
struct Trace
{
    QXC::Testing::RecordingOS* os = nullptr;
    size_t seen_lines = 0;
    Strings items;

    void TakeLines()
    {
        for (; os && seen_lines < os->Lines().size(); ++seen_lines) {
            std::string line = os->Lines()[seen_lines];
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            if (kWarmUpLines.count(line))
                items.push_back(line);
        }
    }
};

Trace* g_trace = nullptr;
NGL_SubmitCommandBuffer_fn g_next_submit = nullptr;
NGL_Finish_fn g_next_finish = nullptr;

void TracingSubmit(uint32_t command_buffer)
{
    if (g_trace) {
        g_trace->TakeLines();
        g_trace->items.push_back("Submit(" + std::to_string(command_buffer) + ")");
    }
    g_next_submit(command_buffer);
}

void TracingFinish()
{
    if (g_trace) {
        g_trace->TakeLines();
        g_trace->items.push_back("Finish()");
    }
    g_next_finish();
}

class HookedPipeline : public VTRL::Scene5Pipeline
{
public:
    QXC::QXC_Status Init() override
    {
        if (before_init)
            before_init(*this);
        return Scene5Pipeline::Init();
    }
    std::function<void(HookedPipeline&)> before_init;
};

VTRL::Light* FindLight(VTRL::Scene5& scene, const std::string& name)
{
    for (QXC::Actor* actor : scene.actors) {
        for (QXC::Node* node : actor->lights) {
            if (node->GetName() == name)
                return dynamic_cast<VTRL::Light*>(node);
        }
    }
    return nullptr;
}

class WarmUpTest : public ::testing::Test
{
protected:
    // The driver over the authored scene, created and initialised; the warm-up is the test's.
    // With `shots` > 0 the scene runs from a copy whose camera-cut track has that many shots,
    // 2 s apart.
    void Start(const std::vector<std::pair<int, bool>>& switches, VTRL::Testing::HarnessSettings settings = {},
               int shots = 0)
    {
        VTRL::Transitions::Release();
        settings.scene_file = "scene_5_high.xml";
        settings.texture_format = "ETC2";
        if (settings.surface_width == 1920) {
            settings.surface_width = 320;
            settings.surface_height = 180;
        }
        driver = std::make_unique<VTRL::Testing::SceneDriver>(
            [this, switches] {
                auto created = std::make_unique<HookedPipeline>();
                scene = created.get();
                scene->before_init = [this, switches](HookedPipeline& hooked) {
                    for (const auto& [bit, on] : switches)
                        hooked.SetRenderSwitch(bit, on);
                    if (before_init)
                        before_init(hooked);
                };
                return created;
            },
            settings);
        if (shots > 0) {
            namespace fs = std::filesystem;
            const fs::path root = driver->Data().Path();
            fs::copy(fs::path(QXC_GENERATED_SCENES) / "scene5", root / "scene5", fs::copy_options::recursive);
            QXC::Testing::WriteTrackFile(root / "scene5/animations/cc_track", ShotTrack(0, shots));
            fs::create_directory_symlink(fs::absolute(fs::path(QXC_GENERATED_SCENES) / VANTREL_SHADER_DATA_PATH),
                                         root / "shader_data");
            QXC::File::SetWorkingDirectory(root.string());
            QXC::File::AddDataPath("shader_data");
        } else {
            QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
            QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
        }
        QXC::File::AddDataPath("scene5");
        ASSERT_EQ(driver->CreateScene(), QXC::QXC_OK);
        ASSERT_EQ(driver->InitScene(), QXC::QXC_OK);
        trace = Trace{};
        trace.os = &driver->Log();
        trace.seen_lines = driver->Log().Lines().size();
        g_trace = &trace;
        g_next_submit = ::SubmitCommandBuffer;
        ::SubmitCommandBuffer = TracingSubmit;
        g_next_finish = ::Finish;
        ::Finish = TracingFinish;
    }

    // Shots first .. last - 1, shot k from 2k seconds on.
    static QXC::Testing::TrackTree ShotTrack(int first, int last)
    {
        if (last - first == 1)
            return QXC::Testing::TrackTree::Leaf({.type = QXC::KEYFRAME_CONSTANT,
                                                  .start = 2.0f * static_cast<float>(first),
                                                  .first = QXC::Vector4(static_cast<float>(first), 0, 0, 1)});
        const int middle = first + (last - first) / 2;
        return QXC::Testing::TrackTree::Split(2.0f * static_cast<float>(middle), ShotTrack(first, middle),
                                              ShotTrack(middle, last));
    }

    void WarmUp()
    {
        driver->Backend().ClearCalls();
        ASSERT_EQ(driver->WarmUp(), QXC::QXC_OK);
        trace.TakeLines();
    }

    void TearDown() override
    {
        // Every shader the warm-up and the frames asked for was found and compiled.
        if (driver) {
            for (const std::string& line : driver->Log().Lines()) {
                EXPECT_EQ(line.find("compile fail"), std::string::npos) << line;
                EXPECT_EQ(line.find("Unable to load shaderfile"), std::string::npos) << line;
            }
        }
        g_trace = nullptr;
        if (g_next_submit)
            ::SubmitCommandBuffer = g_next_submit;
        if (g_next_finish)
            ::Finish = g_next_finish;
        g_next_submit = nullptr;
        g_next_finish = nullptr;
        driver.reset();
        shaft_map.reset();
        VTRL::Transitions::Release();
    }

    size_t LogCount(const std::string& text) const
    {
        const Strings& lines = driver->Log().Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    // The sun's shaft as the frames draw it: its shape casts shadows and its shadow map has a
    // texture (the scene's own maps get theirs with the lights' shadow maps).
    void GiveTheSunAShaftShadowMap()
    {
        before_init = [](HookedPipeline& hooked) {
            hooked.SetRenderSwitch(RenderSwitches::kHalfResTransparency, true);
            VTRL::Light* sun = FindLight(hooked, "sun_cube");
            ASSERT_NE(sun, nullptr);
            sun->shape->castShadow = true;
        };
    }
    void InstallShaftShadowMap()
    {
        VTRL::Light* sun = FindLight(*scene, "sun_cube");
        ASSERT_NE(sun, nullptr);
        shaft_map = VTRL::InitShadowMap(scene, sun, nullptr, 64);
        ASSERT_NE(shaft_map, nullptr);
        sun->SetShadowMap(shaft_map.get());
    }

    std::unique_ptr<VTRL::LightShadowMap> shaft_map;
    std::unique_ptr<VTRL::Testing::SceneDriver> driver;
    HookedPipeline* scene = nullptr;
    std::function<void(HookedPipeline&)> before_init;
    Trace trace;
};

TEST_F(WarmUpTest, LogLinesAndSubmissionsComeInOrderForEachSwitchSet)
{
    const struct
    {
        const char* name;
        bool gi;
        bool motion_blur;
        bool particles;
    } kCases[] = {
        {"every warm-up switch on", true, true, true},
        {"particles off: nothing for them", true, true, false},
        {"only the steps without a switch", false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Start({{RenderSwitches::kGlobalIllumination, c.gi},
               {RenderSwitches::kMotionBlur, c.motion_blur},
               {RenderSwitches::kParticleSystems, c.particles}});
        ASSERT_FALSE(HasFatalFailure());
        WarmUp();
        const uint32_t shots = scene->GetCcTrack()->GetShotCount();
        ASSERT_EQ(shots, 2u);
        Strings expected;
        // The GI work-group search submits twice; the motion blur renders one animated frame
        // (buffers 0 to 2, then Finish) and its two searches submit twice each.
        if (c.gi)
            expected.insert(expected.end(), {"Warmup GI...", "Submit(0)", "Submit(0)"});
        if (c.motion_blur)
            expected.insert(expected.end(), {"Warmup motion blur...", "Submit(0)", "Submit(1)", "Submit(2)",
                                             "Finish()", "Submit(0)", "Submit(0)", "Submit(0)", "Submit(0)"});
        if (c.particles)
            expected.insert(expected.end(), {"Warmup particle systems...", "Submit(0)", "Finish()"});
        expected.insert(expected.end(), {"Warmup HDR...", "Submit(0)", "Submit(0)", "Warmup DoF..."});
        for (uint32_t pass = 0; pass < shots; ++pass)
            expected.push_back("Submit(0)");
        // The warm frame, then the bloom and the final pass in the other shot's exposure kind.
        expected.insert(expected.end(), {"Warm up shadow maps...", "Submit(0)", "Warm scene...", "Submit(0)",
                                         "Submit(1)", "Submit(2)", "Submit(0)"});
        EXPECT_EQ(trace.items, expected);
        if (!c.particles) {
            EXPECT_EQ(LogCount("Warmup particle systems..."), 0u);
        }
    }
}

TEST_F(WarmUpTest, ThreeShotsAndTwoRenderTargetsRunTheDepthOfFieldPassSixTimes)
{
    VTRL::Testing::HarnessSettings settings;
    settings.render_targets = {0, 4};
    Start({}, settings, 3);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(scene->GetCcTrack()->GetShotCount(), 3u);
    WarmUp();
    const auto from = std::find(trace.items.begin(), trace.items.end(), "Warmup DoF...");
    const auto to = std::find(trace.items.begin(), trace.items.end(), "Warm up shadow maps...");
    ASSERT_LT(from, to);
    EXPECT_EQ(std::count(from, to, "Submit(0)"), 6);
}

// Step 9: a single-frame run restores the particle state saved for its time; -1 restores nothing.
TEST_F(WarmUpTest, OnlyASingleFrameRunRestoresTheParticleState)
{
    for (const int32_t single_frame : {-1, 2500}) {
        SCOPED_TRACE(single_frame);
        TearDown();
        VTRL::Testing::HarnessSettings settings;
        settings.single_frame = single_frame;
        Start({}, settings);
        ASSERT_FALSE(HasFatalFailure());
        WarmUp();
        EXPECT_EQ(LogCount("particle_state_002500.bin"), single_frame < 0 ? 0u : 1u);
    }
}

// The point of the warm-up: no renderer is built, and no shader asked for, once it is over.
TEST_F(WarmUpTest, AfterwardsTimeIsZeroTheFactoryIsGoneAndTheFirstFramesBuildNoRenderer)
{
    for (const int32_t width : {320, 1280}) {
        SCOPED_TRACE(width);
        TearDown();
        VTRL::Testing::HarnessSettings settings;
        settings.surface_width = width;
        settings.surface_height = width * 9 / 16;
        Start({}, settings);
        ASSERT_FALSE(HasFatalFailure());
        scene->animationTimeMs = 1234;
        scene->SetWarmingUp(true);
        EXPECT_EQ(scene->WarmUp(), QXC::QXC_OK);
        scene->SetWarmingUp(false);
        EXPECT_EQ(scene->animationTimeMs, 0u);
        EXPECT_EQ(scene->GetCcTrack()->GetCurrent(), 0);
        EXPECT_EQ(VTRL::ShaderFactory::GetInstance(), nullptr);
        EXPECT_GT(driver->Backend().ShaderLoads().size(), 0u);

        const size_t loads = driver->Backend().ShaderLoads().size();
        const size_t warnings = LogCount("Shader factory not exists");
        for (int frame = 0; frame < 3; ++frame)
            driver->Frame(40);
        EXPECT_EQ(driver->Backend().ShaderLoads().size(), loads);
        EXPECT_EQ(LogCount("Shader factory not exists"), warnings);
    }
}

// The bloom's bright pass and the final pass have a shader for manual exposure and one that reads
// the exposure buffer. Whatever the mode at time 0, a frame in every shot, past the first shot of
// the other mode, loads no shader and draws both passes with the shaders of the shot's mode.
TEST_F(WarmUpTest, FramesInEveryShotDrawTheBloomAndTheFinalPassWithoutLoadingAShader)
{
    const struct
    {
        const char* name;
        int shots;  // 0: the authored track; else shot k from 2k seconds, manual exposure first
        int32_t adaptation_mode;
    } kCases[] = {
        {"authored track, adaptation off", 0, 0},
        {"authored track, adaptation on", 0, 1},
        {"manual shot first, adaptation on", 2, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        VTRL::Testing::HarnessSettings settings;
        settings.adaptation_mode = c.adaptation_mode;
        Start({{RenderSwitches::kFilmicTonemapper, true}, {RenderSwitches::kBloom, true}}, settings, c.shots);
        ASSERT_FALSE(HasFatalFailure());
        WarmUp();
        ASSERT_EQ(VTRL::ShaderFactory::GetInstance(), nullptr);
        const VTRL::Bloom* bloom = scene->GetBloom();
        ASSERT_NE(bloom, nullptr);
        const VTRL::HDRProcessor& hdr = *scene->GetHDR();
        const uint32_t final_job = *scene->m_jobs.final;
        const size_t warnings = LogCount("Shader factory not exists");

        std::vector<VTRL::CcTrack::Shot> shots;
        scene->GetCcTrack()->CopyShots(shots);
        ASSERT_GE(shots.size(), 2u);
        std::set<bool> manual_frames;
        for (const VTRL::CcTrack::Shot& shot : shots) {
            SCOPED_TRACE("shot starting at " + std::to_string(shot.start) + " ms");
            driver->Backend().ClearCalls();
            driver->Frame(std::max(shot.start + 40 - driver->AnimationTimeMs(), 40));
            const bool manual = hdr.GetExposureMode() == VTRL::HDRProcessor::kManual;
            manual_frames.insert(manual);
            const uint32_t bright = manual ? bloom->BrightShaderManual() : bloom->BrightShaderAuto();
            // A measured shot's final pass reads the exposure buffer it is given, adaptation on or off.
            const bool final_reads_buffer = !manual;
            const uint32_t final_shader = static_cast<uint32_t>(
                final_reads_buffer ? scene->m_shader_codes.final : scene->m_shader_codes.final_manual_exposure);
            Strings expected = {"Draw(" + std::to_string(bloom->BrightJob()) + ", 2, " + std::to_string(bright) + ",",
                                "Draw(" + std::to_string(final_job) + ", 2, " + std::to_string(final_shader) + ","};
            Strings drawn;
            for (const auto& call : driver->Backend().Calls()) {
                for (const std::string& start : expected) {
                    if (call.slot == ngl::Slot::Draw && call.text.rfind(start, 0) == 0)
                        drawn.push_back(start);
                }
            }
            EXPECT_EQ(drawn, expected);
            EXPECT_EQ(driver->Backend().ShaderLoads().size(), 0u);
        }
        EXPECT_EQ(manual_frames, (std::set<bool>{false, true})) << "the shots have both kinds of exposure";
        EXPECT_EQ(LogCount("Shader factory not exists"), warnings);
    }
}

TEST_F(WarmUpTest, TheWarmUpFrameDrawsTheShaftCapWithTheDummyVertexAndTheFramesDrawTheSunsShaft)
{
    GiveTheSunAShaftShadowMap();
    Start({});
    ASSERT_FALSE(HasFatalFailure());
    InstallShaftShadowMap();
    ASSERT_FALSE(HasFatalFailure());
    const VTRL::LightShaftRenderer* shafts = scene->GetLightShafts();
    ASSERT_NE(shafts, nullptr);
    const uint32_t transp = *scene->m_jobs.transp_render;
    const auto shaft_draws = [&] {
        Strings draws;
        for (const auto& call : driver->Backend().Calls()) {
            if (call.slot != ngl::Slot::Draw)
                continue;
            for (const uint32_t shader : {shafts->GetSliceBoxShader(), shafts->GetBoxShader()}) {
                if (call.text.rfind("Draw(" + std::to_string(transp) + ", 2, " + std::to_string(shader) + ",", 0) == 0)
                    draws.push_back(call.text);
            }
        }
        return draws;
    };
    WarmUp();
    // The cap with no vertex buffer through the cap's index buffer, then the box on the cube.
    const VTRL::Shapes& shapes = *scene->m_shapes;
    const std::string box = "Draw(" + std::to_string(transp) + ", 2, " + std::to_string(shafts->GetBoxShader()) +
                            ", 1, [" + std::to_string(shapes.cube.vertex_buffer) + "], " +
                            std::to_string(shapes.cube.index_buffer) + ", 0)";
    const std::string cap = "Draw(" + std::to_string(transp) + ", 2, " + std::to_string(shafts->GetSliceBoxShader()) +
                            ", 0, null, " + std::to_string(shafts->GetIndexBuffer()) + ", 0)";
    // Once in the motion blur's animated frame, once in the warm-up frame.
    EXPECT_EQ(shaft_draws(), (Strings{cap, box, cap, box}));
    EXPECT_EQ(shafts->GetCapVertices().size(), 2u) << "the dummy vertex and the terminator";
    EXPECT_FALSE(shafts->IsWarmUp());

    // Seen from far in front of the box: the box alone, with the sun's values.
    scene->EnableFreeCamera(true);
    scene->GetFreeCamera()->LookAt(QXC::Vector3(0.0f, 6.0f, 80.0f), QXC::Vector3(0.0f, 6.0f, -6.0f),
                                   QXC::Vector3(0.0f, 1.0f, 0.0f));
    driver->Backend().ClearCalls();
    driver->Frame(40);
    EXPECT_EQ(shaft_draws(), (Strings{box}));
    VTRL::Light* sun = FindLight(*scene, "sun_cube");
    const VTRL::ShaftValues& values = sun->GetLightshaft()->current;
    EXPECT_FLOAT_EQ(values.intensity, 0.4f);
    EXPECT_EQ(values.samples, 32);
}

// A reload after the warm-up collects the scene's shaders into a new factory: the HDR
// processor's and the light shafts' codes name their own shaders there, and their jobs load
// real sources again.
TEST_F(WarmUpTest, AReloadIntoANewFactoryRegistersTheHdrAndLightShaftShadersAgain)
{
    VTRL::Testing::HarnessSettings settings;
    // Predefined playback: the exposure is measured every frame.
    settings.adaptation_mode = 2;
    Start({{RenderSwitches::kFilmicTonemapper, true}}, settings);
    ASSERT_FALSE(HasFatalFailure());
    WarmUp();
    ASSERT_EQ(VTRL::ShaderFactory::GetInstance(), nullptr);
    const VTRL::LightShaftRenderer* old_shafts = scene->GetLightShafts();
    driver->PressKey('H');
    VTRL::ShaderFactory* factory = VTRL::ShaderFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(scene->GetLightShafts(), old_shafts) << "the light shafts are made anew";

    const VTRL::HDRProcessor& hdr = *scene->GetHDR();
    const struct
    {
        const char* name;
        uint32_t code;
        const char* file;
    } kShaders[] = {
        {"reduction", hdr.GetReductionShader(), "hdr_reduction_pass1.shader"},
        {"automatic", hdr.GetAutomaticShader(), "hdr_reduction_pass2.shader"},
        {"adaptive", hdr.GetAdaptiveShader(), "hdr_reduction_pass2.shader"},
        {"light-shaft box", scene->GetLightShafts()->GetBoxShader(), "lightshaft.frag"},
    };
    for (const auto& shader : kShaders) {
        SCOPED_TRACE(shader.name);
        const auto found = factory->Descriptors().find(shader.code);
        ASSERT_NE(found, factory->Descriptors().end());
        const VTRL::ShaderDescriptor& descriptor = found->second;
        const bool has_file = descriptor.StageFile(NGL_COMPUTE_SHADER) == shader.file ||
                              descriptor.StageFile(NGL_FRAGMENT_SHADER) == shader.file;
        EXPECT_TRUE(has_file) << descriptor.Name();
    }

    const size_t before = driver->Backend().ShaderLoads().size();
    driver->Frame(40);
    size_t hdr_loads = 0;
    const auto& loads = driver->Backend().ShaderLoads();
    for (size_t i = before; i < loads.size(); ++i) {
        if (loads[i].job != hdr.GetReductionJob() && loads[i].job != hdr.GetExposureJob())
            continue;
        ++hdr_loads;
        EXPECT_FALSE(loads[i].sources[NGL_COMPUTE_SHADER].m_source_data.empty()) << "shader " << loads[i].shader_code;
    }
    EXPECT_EQ(hdr_loads, 2u);
}

}  // namespace
