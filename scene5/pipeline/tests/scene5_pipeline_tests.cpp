// The newest scene's initialisation and frame skeleton on the recording back end, over the
// authored test scene at 1920 x 1080.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/texture.h"
#include "scene5/global_illumination.h"
#include "scene5/light_shadow_map.h"
#include "scene5/mesh3.h"
#include "scene5/scene5_mesh.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/scene_driver.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;
using VTRL::Scene5Pipeline;

// The pipeline with a hook that runs after the scene is read and before it initialises.
class HookedPipeline : public Scene5Pipeline
{
public:
    // The scene's own initialisation runs whether or not a hook is set, and its status is returned
    // unchanged. The tests with broken input rely on this: the status they compare with comes back
    // through the driver's Load().
    QXC::QXC_Status Init() override
    {
        if (before_init)
            before_init(*this);
        return Scene5Pipeline::Init();
    }

    // Receives the scene by reference, so a test can change switches, actors, materials or
    // textures that Init() is about to read. Left empty, it is skipped.
    std::function<void(HookedPipeline&)> before_init;
};

// Shared set-up for the tests below. The driver is given a factory for the scene and owns what the
// factory returns, while `scene` is a plain pointer to the same object. A test normally assigns
// before_init first, then calls driver->Load(), and only then reads `scene` or the recorded calls.
// Tests that need several fresh scenes call TearDown() and SetUp() themselves.
class PipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The texture states are reached through the static Transitions::Get(), so they are not
        // tied to one scene. Releasing them before and after a test keeps states registered under
        // one scene's texture ids from being found by the next.
        VTRL::Transitions::Release();
        VTRL::Testing::HarnessSettings settings;
        settings.scene_file = "scene_5_high.xml";
        // The authored images are stored for this texture type.
        settings.texture_format = "ETC2";
        // The factory captures `this` and writes to the fixture when the driver calls it, so the
        // driver has to be gone before the fixture is. TearDown() sees to that.
        driver = std::make_unique<VTRL::Testing::SceneDriver>(
            [this] {
                auto created = std::make_unique<HookedPipeline>();
                scene = created.get();
                // Forwards to the fixture's before_init at the moment Init() runs instead of
                // copying it here. That is why a test body can assign the hook after SetUp() has
                // finished, and why a test that repeats SetUp() still has the hook it assigned.
                scene->before_init = [this](HookedPipeline& hooked) {
                    if (before_init)
                        before_init(hooked);
                };
                return created;
            },
            settings);
        QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
        QXC::File::AddDataPath("scene5");
    }

    // The driver goes first, and the scene with it, while the texture states still exist. `scene`
    // is not cleared here, so it must not be used again until the factory has made another scene.
    void TearDown() override
    {
        driver.reset();
        VTRL::Transitions::Release();
    }

    // Recorded calls that start with `prefix`, in call order. They are copies, so they stay valid
    // after ClearCalls(). Including the opening bracket in the prefix matters: "Begin(" does not
    // match "BeginCommandBuffer(", while "GenJob(main" matches whatever arguments follow.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& text : driver->Backend().CallTexts())
            if (text.rfind(prefix, 0) == 0)
                found.push_back(text);
        return found;
    }

    // Index of the first line at or after `from` that contains `part`; npos when none.
    size_t LogIndex(const std::string& part, size_t from = 0) const
    {
        // A `from` at or past the end skips the loop and gives npos, so a caller can pass the last
        // hit plus one without checking it.
        const auto& lines = driver->Log().Lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                return i;
        return std::string::npos;
    }

    std::function<void(HookedPipeline&)> before_init;
    // Not owned. Null until the factory has run for the first time.
    HookedPipeline* scene = nullptr;
    std::unique_ptr<VTRL::Testing::SceneDriver> driver;
};

// Field `index` (0-based) of a call's argument list, "Name(a, b, [c, d], e) = r".
std::string Argument(const std::string& call, size_t index)
{
    // Scans once from the opening bracket and counts square brackets, so that a comma inside a
    // list does not split the field. In "Name(a, b, [c, d], e) = r" the fields are "a", "b", "[c,
    // d]" and "e", and index 2 gives "[c, d]".
    const size_t open = call.find('(');
    std::vector<std::string> fields;
    std::string field;
    int depth = 0;
    for (size_t i = open + 1; i < call.size(); ++i) {
        const char c = call[i];
        if (c == '[')
            ++depth;
        if (c == ']')
            --depth;
        // A closing round bracket at depth 0 stores the last field and stops the scan, so the " =
        // r" result is not part of it.
        if (depth == 0 && (c == ',' || c == ')')) {
            fields.push_back(field);
            field.clear();
            if (c == ')')
                break;
            ++i;  // the space after the comma
            continue;
        }
        field += c;
    }
    // An index past the last field gives an empty string, which makes a comparison with an
    // expected value fail instead of reading out of range.
    return index < fields.size() ? fields[index] : std::string();
}

// Checks the log as an ordered subsequence: other lines may stand between the steps, but a step
// that is missing or too early ends the test.
TEST_F(PipelineTest, InitLogsItsStepsInOrderAndMarksTheSceneInitialised)
{
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    EXPECT_TRUE(scene->IsInitialized());

    // Parts of log lines in their expected order. The missing Golem belongs here because the test
    // scene has a hero but no villain, which the m_villain check below confirms.
    std::vector<std::string> steps = {
        "Init render pipeline 1...",
        "FLAG_GI_USE_TEXTURE_SH_ATLAS = false",
        "Fix up the content...",
        "Can not find Golem!",
        "Loading IBL cubemap: ibl.pvr",
        "IBL cubemap size: 32x32",
        "Init shaders...",
    };
    // The particle lines are expected only when the loaded scene has the switch on, so the test
    // follows the scene's settings instead of fixing them.
    if (scene->IsRenderSwitchOn(RenderSwitches::kParticleSystems)) {
        steps.push_back("Init Particle Systems...");
        // The test scene's smoke and dust.
        steps.push_back("Particle Emitter Count: 2");
    }
    for (const char* step : {"Create render targets and renderers...", "Init meshes...", "Init materials...",
                             "Init engine components...", "Adaptation mode: DISABLED"})
        steps.push_back(step);
    // Either switch alone is enough to expect the BRDF table. It is added last because it has to
    // appear after the adaptation mode line.
    if (scene->IsRenderSwitchOn(RenderSwitches::kGlobalIllumination) ||
        scene->IsRenderSwitchOn(RenderSwitches::kImageBasedLighting))
        steps.push_back("Integrate BRDF look up texture...");
    size_t at = 0;
    for (const std::string& step : steps) {
        const size_t found = LogIndex(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step;
        // The next search starts one line after this hit. Were the same position searched again,
        // one line could satisfy two steps.
        at = found + 1;
    }
    EXPECT_EQ(LogIndex("Can not find Ilvor!"), std::string::npos);
    EXPECT_EQ(LogIndex("Can not upload"), std::string::npos);
    EXPECT_EQ(LogIndex("Can not init material"), std::string::npos);
    ASSERT_NE(scene->m_hero, nullptr);
    EXPECT_EQ(scene->m_hero->GetName(), "HERO_xActor_ilvor");
    EXPECT_EQ(scene->m_villain, nullptr);
    EXPECT_NE(scene->m_shapes, nullptr);
    EXPECT_NE(scene->m_billboard_geometry, nullptr);
    EXPECT_NE(scene->m_fire_material, nullptr);
    EXPECT_NE(scene->m_glow_material, nullptr);
}

// Covers the three named modes and one value outside them: 7 must give "UNKNOWN" and still let
// Load() succeed.
TEST_F(PipelineTest, AdaptationModesAreLoggedByName)
{
    const struct
    {
        int32_t mode;
        const char* text;
    } kCases[] = {{0, "DISABLED"}, {1, "ENABLED"}, {2, "PREDEFINED"}, {7, "UNKNOWN"}};
    for (const auto& c : kCases) {
        // Each mode needs a new scene and an empty log, or the line of an earlier mode would
        // satisfy the search. The first pass simply replaces the fixture gtest has just set up.
        TearDown();
        SetUp();
        // Has to be set between SetUp(), which makes new settings, and Load(), which initialises
        // the scene with them.
        driver->Settings().adaptation_mode = c.mode;
        ASSERT_EQ(driver->Load(), QXC::QXC_OK);
        EXPECT_NE(LogIndex(std::string("Adaptation mode: ") + c.text), std::string::npos) << c.mode;
    }
}

TEST_F(PipelineTest, RenderTargetsAppearInOrderWithTheirSizesAndAreRegistered)
{
    // The switches are set in the hook because Init() decides by them which targets to create.
    // Setting them after Load() would come too late for the half-resolution targets.
    before_init = [](HookedPipeline& hooked) {
        for (int bit : {RenderSwitches::kSsao, RenderSwitches::kHalfResTransparency})
            hooked.SetRenderSwitch(bit, true);
    };
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);

    // Expected values as text, since they are compared with the fields of the recorded GenTexture
    // calls. The half-resolution targets are 1920 / 2 by 1080 / 2, so 960x540, and the five levels
    // of depth_half_texture go down to 60x33.
    const struct
    {
        const char* name;
        const char* format;
        const char* size;
        const char* levels;
    } kExpected[] = {
        {"gbuffer_color", "10", "1920x1080x1", "1"},      {"gbuffer_specular", "10", "1920x1080x1", "1"},
        {"gbuffer_normal", "10", "1920x1080x1", "1"},     {"indirect_light_weight", "16", "1920x1080x1", "1"},
        {"gbuffer_velocity", "20", "1920x1080x1", "1"},   {"gbuffer_depth", "25", "1920x1080x1", "1"},
        {"lighting", "23", "1920x1080x1", "1"},           {"depth_half_texture", "16", "960x540x1", "5"},
        {"half_res_transp", "22", "960x540x1", "1"},      {"ssao", "6", "960x540x1", "1"},
        {"final", "10", "1920x1080x1", "1"},
    };
    std::vector<std::string> targets;
    // Keeps only the textures whose name is in the table, so scene images and other internal
    // textures do not disturb the comparison. A target created twice is kept twice and then fails
    // the count check.
    for (const std::string& call : Calls("GenTexture(")) {
        const std::string name = Argument(call, 1);
        if (std::any_of(std::begin(kExpected), std::end(kExpected), [&](const auto& e) { return name == e.name; }))
            targets.push_back(call);
    }
    // Must be fatal: the loop below uses the same index for both lists.
    ASSERT_EQ(targets.size(), std::size(kExpected));
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_EQ(Argument(targets[i], 1), kExpected[i].name);
        EXPECT_EQ(Argument(targets[i], 2), "0");  // 2D
        EXPECT_EQ(Argument(targets[i], 3), kExpected[i].format);
        EXPECT_EQ(Argument(targets[i], 4), kExpected[i].size);
        EXPECT_EQ(Argument(targets[i], 5), kExpected[i].levels);
        EXPECT_EQ(Argument(targets[i], 7), "true");  // renderable
    }

    const auto& ids = scene->m_targets;
    auto& transitions = VTRL::Transitions::Get();
    // The state query is expected to throw for an id that was not registered, so the absence of an
    // exception is the proof of registration. The id is checked against 0 first, as 0 marks a
    // target that was not created.
    for (uint32_t id : {ids.gbuffer_color, ids.gbuffer_specular, ids.gbuffer_normal, ids.indirect_light_weight,
                        ids.gbuffer_velocity, ids.gbuffer_depth, ids.lighting, ids.depth_half_texture,
                        ids.half_res_transp, ids.ssao, ids.final}) {
        ASSERT_NE(id, 0u);
        EXPECT_NO_THROW(transitions.GetTextureState(id)) << id;
    }
}

// Compares the whole run of job and state calls as text, so an extra, missing or reordered state
// call fails just as a wrong value does.
TEST_F(PipelineTest, TheScenesJobTableIsExact)
{
    before_init = [](HookedPipeline& hooked) {
        for (int bit : {RenderSwitches::kSsao, RenderSwitches::kHalfResTransparency})
            hooked.SetRenderSwitch(bit, true);
    };
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);

    const auto& jobs = scene->m_jobs;
    ASSERT_EQ(jobs.depth_downsample.size(), 5u);
    // The three jobs are optional and are dereferenced below, so the test has to stop here if one
    // is absent.
    ASSERT_TRUE(jobs.transp_render && jobs.ssao && jobs.final);
    const auto id = [](uint32_t job) { return std::to_string(job); };
    std::vector<std::string> expected;
    // One job for each depth level, its viewport halved by a shift that rounds down. Level 0 is
    // 960 x 540, level 3 is 120 x 67 (540 >> 3 = 67) and level 4 is 60 x 33.
    for (int level = 0; level < 5; ++level) {
        const std::string job = id(jobs.depth_downsample[static_cast<size_t>(level)]);
        const std::string w = std::to_string(960 >> level), h = std::to_string(540 >> level);
        expected.push_back("GenJob(depth_downsample::" + std::to_string(level) + ", 0, 1, 1) = " + job);
        expected.push_back("ViewportScissor(" + job + ", [0, 0, " + w + ", " + h + "], [0, 0, " + w + ", " + h + "])");
        expected.push_back("DepthState(" + job + ", 0, 0)");
    }
    const std::string transp = id(*jobs.transp_render), ssao = id(*jobs.ssao), final = id(*jobs.final);
    expected.push_back("GenJob(transp::render, 0, 1, 1) = " + transp);
    expected.push_back("ViewportScissor(" + transp + ", [0, 0, 960, 540], [0, 0, 960, 540])");
    expected.push_back("BlendState(" + transp + ", 0, 7, 15)");
    expected.push_back("DepthState(" + transp + ", 0, 0)");
    // The SSAO job is expected with a viewport and neither a blend nor a depth state, unlike its
    // neighbours. A state call added for it would shift the rest of the list and fail the
    // comparison.
    expected.push_back("GenJob(ssao::ssao, 0, 1, 1) = " + ssao);
    expected.push_back("ViewportScissor(" + ssao + ", [0, 0, 960, 540], [0, 0, 960, 540])");
    expected.push_back("GenJob(final, 0, 1, 1) = " + final);
    expected.push_back("ViewportScissor(" + final + ", [0, 0, 1920, 1080], [0, 0, 1920, 1080])");
    expected.push_back("BlendState(" + final + ", 0, 0, 15)");
    expected.push_back("DepthState(" + final + ", 0, 0)");

    const std::vector<std::string> texts = driver->Backend().CallTexts();
    // Starts at the first depth job, which skips the state calls of jobs made earlier in the
    // initialisation.
    const auto first = std::find(texts.begin(), texts.end(), expected.front());
    ASSERT_NE(first, texts.end());
    std::vector<std::string> actual;
    // Stops once as many calls are collected as expected, so the jobs created after "final" are
    // not compared. The prefixes exclude one another, and a call is therefore added at most once.
    for (auto it = first; it != texts.end() && actual.size() < expected.size(); ++it) {
        for (const char* prefix : {"GenJob(", "ViewportScissor(", "DepthState(", "BlendState("})
            if (it->rfind(prefix, 0) == 0)
                actual.push_back(*it);
    }
    EXPECT_EQ(actual, expected);
}

// The counterpart of the job table test: with the switches off, ids keep the value 0, the job list
// is empty and the optional job has no value.
TEST_F(PipelineTest, WithoutTheHalfResolutionSwitchesNeitherTheirTargetsNorTheirJobsExist)
{
    // The four switches are cleared together, and the absence checked below is that of this
    // combination. Other code that tests a single switch should not be judged by it.
    before_init = [](HookedPipeline& hooked) {
        for (int bit : {RenderSwitches::kSsao, RenderSwitches::kHalfResTransparency,
                        RenderSwitches::kDepthOfFieldVariant, RenderSwitches::kParticleSystems})
            hooked.SetRenderSwitch(bit, false);
    };
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    for (const std::string& call : Calls("GenTexture(")) {
        EXPECT_NE(Argument(call, 1), "depth_half_texture");
        EXPECT_NE(Argument(call, 1), "half_res_transp");
    }
    for (const std::string& call : Calls("GenJob(")) {
        EXPECT_EQ(call.find("depth_downsample"), std::string::npos) << call;
        EXPECT_EQ(call.find("transp::render"), std::string::npos) << call;
    }
    EXPECT_EQ(scene->m_targets.depth_half_texture, 0u);
    EXPECT_EQ(scene->m_targets.half_res_transp, 0u);
    EXPECT_TRUE(scene->m_jobs.depth_downsample.empty());
    EXPECT_FALSE(scene->m_jobs.transp_render);
    // The ssao target is still expected although kSsao is off, unlike the other two
    // half-resolution targets. Code may therefore not take a non-zero ssao id as a sign that the
    // switch is on.
    EXPECT_NE(scene->m_targets.ssao, 0u);
    EXPECT_EQ(LogIndex("Init Particle Systems..."), std::string::npos);
}

TEST_F(PipelineTest, TheMainAndForwardJobsHaveTheirAttachmentsAndSubpasses)
{
    // Initialised only: the warm-up destroys the shader factory whose defines are checked below.
    ASSERT_EQ(driver->CreateScene(), QXC::QXC_OK);
    ASSERT_EQ(driver->InitScene(), QXC::QXC_OK);
    const auto& t = scene->m_targets;
    const NGL_job_descriptor& main = scene->GetMainJobDescriptor();
    // Listed in attachment order, which carries meaning: the usage lists of the subpasses below
    // refer to attachments by this position.
    const struct
    {
        uint32_t texture;
        int32_t load;
        int32_t store;
    } kAttachments[] = {
        {t.gbuffer_color, 1, 1},    {t.gbuffer_normal, 1, 0}, {t.gbuffer_specular, 1, 1},
        {t.gbuffer_velocity, 1, 0}, {t.gbuffer_depth, 1, 0},  {t.lighting, 1, 0},
        {t.indirect_light_weight, 1, 1},
    };
    ASSERT_EQ(main.m_attachments.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(main.m_attachments[i].m_texture, static_cast<int32_t>(kAttachments[i].texture));
        EXPECT_EQ(main.m_attachments[i].m_load_action, kAttachments[i].load);
        EXPECT_EQ(main.m_attachments[i].m_store_action, kAttachments[i].store);
        EXPECT_EQ(main.m_attachments[i].m_level, 0);
    }
    ASSERT_EQ(main.m_subpasses.size(), 3u);
    EXPECT_EQ(main.m_subpasses[0].m_name, "main");
    // One usage per attachment, in the order of the table above. Position 6,
    // indirect_light_weight, goes from 2 here to 0 in the indirect subpass and 1 in the direct
    // one, while position 4, the depth, goes from 3 to 5 and stays there. Inserting an attachment
    // shifts the three lists together.
    EXPECT_EQ(main.m_subpasses[0].m_usages, (std::vector<int32_t>{0, 0, 0, 0, 3, 2, 2}));
    EXPECT_EQ(main.m_subpasses[1].m_name, "indirect lighting");
    EXPECT_EQ(main.m_subpasses[1].m_usages, (std::vector<int32_t>{1, 1, 1, 2, 5, 0, 0}));
    EXPECT_EQ(main.m_subpasses[2].m_name, "direct lighting");
    EXPECT_EQ(main.m_subpasses[2].m_usages, (std::vector<int32_t>{1, 1, 1, 2, 5, 0, 1}));
    EXPECT_EQ(main.m_load_shader_callback, &VTRL::ShaderFactory::LoadShaderCallback);
    EXPECT_EQ(main.m_setting0, 1);
    EXPECT_EQ(main.m_setting1, 0);

    // The forward job draws on "lighting" and "gbuffer_depth" of the main job, so the ids must be
    // the same textures and not copies.
    const NGL_job_descriptor& forward = scene->GetForwardJobDescriptor();
    ASSERT_EQ(forward.m_attachments.size(), 2u);
    EXPECT_EQ(forward.m_attachments[0].m_texture, static_cast<int32_t>(t.lighting));
    EXPECT_EQ(forward.m_attachments[1].m_texture, static_cast<int32_t>(t.gbuffer_depth));
    ASSERT_EQ(forward.m_subpasses.size(), 1u);
    EXPECT_EQ(forward.m_subpasses[0].m_name, "forward");
    EXPECT_EQ(forward.m_subpasses[0].m_usages, (std::vector<int32_t>{0, 5}));

    std::vector<NGL_texture_barrier> entry, last;
    VTRL::Transitions::GetJobTransitions(main, entry, last);
    // One transition and one final state for each of the seven attachments of the main job.
    EXPECT_EQ(scene->GetEntryTransitions().size(), 7u);
    EXPECT_EQ(scene->GetFinalStates().size(), 7u);

    const std::string m = std::to_string(scene->GetMainJob()), f = std::to_string(scene->GetForwardJob());
    // The last two arguments repeat the descriptor's counts: seven attachments and three subpasses
    // for the main job, two and one for the forward job.
    EXPECT_EQ(Calls("GenJob(main").front(), "GenJob(main, 0, 7, 3) = " + m);
    EXPECT_EQ(Calls("GenJob(forward").front(), "GenJob(forward, 0, 2, 1) = " + f);
    const std::vector<std::string> viewports = Calls("ViewportScissor(");
    const std::string full = "[0, 0, 1920, 1080], [0, 0, 1920, 1080])";
    EXPECT_NE(std::find(viewports.begin(), viewports.end(), "ViewportScissor(" + m + ", " + full), viewports.end());
    EXPECT_NE(std::find(viewports.begin(), viewports.end(), "ViewportScissor(" + f + ", " + full), viewports.end());
    ASSERT_NE(VTRL::ShaderFactory::GetInstance(), nullptr);
    // The render target indices reach the shaders as defines. Only the presence of the two names
    // is checked, not their values.
    const std::string defines = VTRL::ShaderFactory::GetInstance()->GetDefinesText();
    EXPECT_NE(defines.find("LIGHTING_RT_INDEX"), std::string::npos) << defines;
    EXPECT_NE(defines.find("LIGHTING_WEIGHT_RT_INDEX"), std::string::npos) << defines;
}

// Looks at the stretch of calls between the creation of the final job and that of the main job,
// where the set-up work is expected as one complete command buffer followed by a wait for the
// device.
TEST_F(PipelineTest, TheSetUpWorkGoesIntoTheFirstCommandBufferAndEndsWithFinish)
{
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    const std::vector<std::string> texts = driver->Backend().CallTexts();
    const auto final_job = std::find_if(texts.begin(), texts.end(),
                                        [](const std::string& t) { return t.rfind("GenJob(final,", 0) == 0; });
    const auto main_job = std::find_if(texts.begin(), texts.end(),
                                       [](const std::string& t) { return t.rfind("GenJob(main,", 0) == 0; });
    ASSERT_NE(final_job, texts.end());
    ASSERT_NE(main_job, texts.end());
    std::vector<std::string> buffer_calls;
    // Reaches main_job only because the final job is created before it. Reversing the two in
    // Init() would break this loop and not just the comparison.
    for (auto it = final_job; it != main_job; ++it) {
        for (const char* prefix : {"BeginCommandBuffer(", "EndCommandBuffer(", "SubmitCommandBuffer(", "Finish("})
            if (it->rfind(prefix, 0) == 0)
                buffer_calls.push_back(*it);
    }
    EXPECT_EQ(buffer_calls, (std::vector<std::string>{"BeginCommandBuffer(0)", "EndCommandBuffer(0)",
                                                      "SubmitCommandBuffer(0)", "Finish()"}));
}

TEST_F(PipelineTest, OnlyTheHerosFullNameMakesTheHero)
{
    // The true name, one with a letter added and one with a letter missing. A prefix comparison
    // would accept the second, so the cases force a match of the full name.
    const struct
    {
        const char* name;
        bool hero;
    } kCases[] = {{"HERO_xActor_ilvor", true}, {"HERO_xActor_ilvorX", false}, {"HERO_xActor_ilvo", false}};
    for (const auto& c : kCases) {
        TearDown();
        SetUp();
        // The authored hero is taken out of the scene and an empty actor of the case's name put
        // in its place; the hero is destroyed after the scene.
        std::unique_ptr<QXC::Actor> authored_hero;
        QXC::Actor* stand_in = nullptr;
        before_init = [&](HookedPipeline& hooked) {
            for (QXC::Actor*& actor : hooked.actors) {
                if (actor->GetName() == "HERO_xActor_ilvor") {
                    authored_hero.reset(actor);
                    actor = stand_in = new QXC::Actor(c.name, false);
                }
            }
        };
        ASSERT_EQ(driver->Load(), QXC::QXC_OK);
        // Confirms that the hook found the authored hero. Without it the two negative cases would
        // pass on a scene that has no hero at all.
        ASSERT_NE(stand_in, nullptr);
        EXPECT_EQ(scene->m_hero, c.hero ? stand_in : nullptr) << c.name;
        // The message and the pointer must agree: the log reports a missing Ilvor exactly when
        // m_hero is null.
        EXPECT_EQ(LogIndex("Can not find Ilvor!") != std::string::npos, !c.hero) << c.name;
        // The scene is destroyed before the authored hero is freed, in case it still refers to the
        // actor. SetUp() then leaves a whole fixture for the next pass or for gtest's closing
        // TearDown().
        TearDown();
        authored_hero.reset();
        SetUp();
    }
}

TEST_F(PipelineTest, DefaultAndMissingEmissiveTexturesGiveNoEmissiveFlag)
{
    // Filled by the hook and read after Load(), when Init() has decided on the flags. The
    // materials stay owned by the scene.
    QXC::Material* plain = nullptr;
    QXC::Material* named_default = nullptr;
    QXC::Material* no_texture = nullptr;
    before_init = [&](HookedPipeline& hooked) {
        // Three materials, three distinct textures placed into their emissive slots.
        std::vector<QXC::Texture*> textures;
        for (QXC::Texture* texture : hooked.textures)
            if (texture && textures.size() < 3)
                textures.push_back(texture);
        // A fatal assertion inside a hook leaves the hook, not the test, so Init() still runs
        // after a failure here.
        ASSERT_EQ(textures.size(), 3u);
        ASSERT_GE(hooked.materials.size(), 3u);
        plain = hooked.materials[0];
        named_default = hooked.materials[1];
        no_texture = hooked.materials[2];
        // One ordinary name, one with "default" in the middle and one "no_texture". The second
        // shows that the word counts even when it is not the whole file name.
        const char* names[] = {"textures/glow_emissive", "textures/my_default_emissive_map", "textures/no_texture"};
        QXC::Material* materials[] = {plain, named_default, no_texture};
        for (int i = 0; i < 3; ++i) {
            textures[static_cast<size_t>(i)]->name = names[i];
            // Slot 4 is the one that the emissive flag is derived from.
            materials[i]->textures[4] = textures[static_cast<size_t>(i)];
            // Cleared beforehand, so a true flag after Load() can only have been set during
            // initialisation, and not by the scene file.
            materials[i]->hasEmissive = false;
        }
    };
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    EXPECT_TRUE(plain->hasEmissive);
    EXPECT_FALSE(named_default->hasEmissive);
    EXPECT_FALSE(no_texture->hasEmissive);
}

// Follows an upload failure to its consequences: the status comes out of Load(), the scene stays
// uninitialised, and neither the material step nor the main job is reached.
TEST_F(PipelineTest, AMeshThatFailsToUploadGivesFourAndLeavesTheSceneUninitialised)
{
    std::string failing;
    before_init = [&](HookedPipeline& hooked) {
        for (QXC::Actor* actor : hooked.actors)
            for (QXC::Node* node : actor->meshes)
                if (auto* mesh = dynamic_cast<QXC::Mesh*>(node); mesh && mesh->geometry && failing.empty()) {
                    // A mesh without positions cannot be uploaded. Its name is kept both for the
                    // log check and to stop the search, so just the first mesh with a geometry is
                    // emptied.
                    mesh->geometry->positions.clear();
                    failing = mesh->GetName();
                }
    };
    EXPECT_EQ(driver->Load(), QXC::QXC_UNKNOWNERROR);
    ASSERT_FALSE(failing.empty());
    EXPECT_FALSE(scene->IsInitialized());
    EXPECT_NE(LogIndex("Can not upload mesh to NGL: " + failing), std::string::npos);
    EXPECT_EQ(LogIndex("Init materials..."), std::string::npos);
    EXPECT_TRUE(Calls("GenJob(main").empty());
}

TEST_F(PipelineTest, EachFrameSubmitsTheFirstTwoBuffersAndLeavesTheThirdOpen)
{
    // The scene's own jobs; the post effects' passes have their own trace test.
    before_init = [](HookedPipeline& hooked) {
        // Turned off in the hook so that these effects' passes are not part of the frame compared
        // below. SSAO itself and the half-resolution transparency are left as the scene has them.
        for (int bit : {VTRL::RenderSwitches::kSsaoBlur, VTRL::RenderSwitches::kBloom,
                        VTRL::RenderSwitches::kMotionBlur, VTRL::RenderSwitches::kDepthOfField,
                        VTRL::RenderSwitches::kTransparencyBlur})
            hooked.SetRenderSwitch(bit, false);
    };
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    // Three buffers in each of three sets give the ids 0 to 8, which is the range the table below
    // moves through.
    uint32_t count = 0, sets = 0;
    scene->GetCommandBufferConfiguration(count, sets);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(sets, 3u);
    const std::string m = std::to_string(scene->GetMainJob()), f = std::to_string(scene->GetForwardJob());

    // Buffer id = set * 3 + position. The first frame after Load() uses set 1 (3, 4, 5), the next
    // set 2 (6, 7, 8), and the third wraps round to set 0, so the wrap is tested too.
    const uint32_t kFrameIds[3][3] = {{3, 4, 5}, {6, 7, 8}, {0, 1, 2}};
    for (const auto& ids : kFrameIds) {
        // Leaves only this frame's calls in the record. The checks on the last two entries and on
        // the order depend on it.
        driver->Backend().ClearCalls();
        driver->Frame(40);
        // The scene hands its third buffer over still open, and the harness has to learn which one
        // it is in order to end and submit it.
        EXPECT_EQ(scene->GetLastCommandBuffer(), ids[2]);
        const std::string a = std::to_string(ids[0]), b = std::to_string(ids[1]), c = std::to_string(ids[2]);
        std::vector<std::string> texts = driver->Backend().CallTexts();
        ASSERT_GE(texts.size(), 2u);
        // The harness ends and submits the third after the scene.
        EXPECT_EQ(texts[texts.size() - 2], "EndCommandBuffer(" + c + ")");
        EXPECT_EQ(texts.back(), "SubmitCommandBuffer(" + c + ")");
        // Drops the harness's two calls, so what remains was recorded by the scene itself.
        texts.resize(texts.size() - 2);

        // The shadow maps' passes in the first buffer are checked in scene5_shadow_wiring_tests.
        std::set<std::string> shadow_passes = {"Barrier(" + a + ","};
        for (const auto& map : scene->GetShadowMaps()) {
            // Entries of another type are passed over, as the job list read here belongs to
            // LightShadowMap.
            if (const auto* light_map = dynamic_cast<const VTRL::LightShadowMap*>(map.get())) {
                for (uint32_t job : light_map->jobs) {
                    shadow_passes.insert("Begin(" + std::to_string(job) + ", " + a + ")");
                    shadow_passes.insert("End(" + std::to_string(job) + ")");
                }
            }
        }
        // Reduces the frame to buffers, barriers, passes and subpasses. Draws and state changes
        // are left out, so changing what a pass draws does not fail this test.
        std::vector<std::string> skeleton;
        for (const std::string& text : texts) {
            if (std::any_of(shadow_passes.begin(), shadow_passes.end(),
                            [&](const std::string& pass) { return text.rfind(pass, 0) == 0; }))
                continue;
            // The bracket in each prefix keeps "End(" apart from "EndCommandBuffer(". The text is
            // cut after its first closing bracket, which removes whatever follows the arguments.
            for (const char* prefix : {"BeginCommandBuffer(", "EndCommandBuffer(", "SubmitCommandBuffer(", "Barrier(",
                                       "Begin(", "NextSubpass(", "End("})
                if (text.rfind(prefix, 0) == 0)
                    skeleton.push_back(text.substr(0, text.find(')') + 1));
        }
        std::vector<std::string> expected = {
            "BeginCommandBuffer(" + a + ")", "EndCommandBuffer(" + a + ")", "SubmitCommandBuffer(" + a + ")",
            "BeginCommandBuffer(" + b + ")",
        };
        // The second holds the global illumination's direct light (after the shadow maps it reads
        // move to the shader-read state), atlas transfer and SH passes.
        if (const VTRL::GlobalIllumination* gi = scene->GetGlobalIllumination()) {
            // Each of the three passes reads what an earlier one wrote, hence one barrier before
            // each. Without global illumination the second buffer is expected empty between begin
            // and end.
            for (uint32_t job : {gi->GetDirectLightJob(), gi->GetTransferJob(), gi->GetShJob()}) {
                expected.push_back("Barrier(" + b + ")");
                expected.push_back("Begin(" + std::to_string(job) + ", " + b + ")");
                expected.push_back("End(" + std::to_string(job) + ")");
            }
        }
        for (const std::string& text :
             {"EndCommandBuffer(" + b + ")", "SubmitCommandBuffer(" + b + ")", "BeginCommandBuffer(" + c + ")",
              "Barrier(" + c + ")", "Begin(" + m + ", " + c + ")", "NextSubpass(" + m + ")",
              "NextSubpass(" + m + ")", "End(" + m + ")"})
            expected.push_back(text);
        // The depth chain (SSAO is on), the half-resolution transparency, SSAO, the forward job
        // ("lighting" back from the final pass's read state) and the final pass, each after its
        // barrier.
        const auto& jobs = scene->m_jobs;
        // A copy, so the jobs appended below do not reach the scene's own list.
        std::vector<uint32_t> stage_jobs = jobs.depth_downsample;
        // The optional jobs are dereferenced without a check, which relies on the test scene
        // having the half-resolution transparency and SSAO switched on, as the hook above does not
        // set them.
        stage_jobs.push_back(*jobs.transp_render);
        stage_jobs.push_back(*jobs.ssao);
        stage_jobs.push_back(scene->GetForwardJob());
        stage_jobs.push_back(*jobs.final);
        for (uint32_t job : stage_jobs) {
            expected.push_back("Barrier(" + c + ")");
            expected.push_back("Begin(" + std::to_string(job) + ", " + c + ")");
            expected.push_back("End(" + std::to_string(job) + ")");
        }
        // Barrier texts carry their lists; compare up to the command buffer.
        for (std::string& text : skeleton)
            if (text.rfind("Barrier(", 0) == 0)
                text = text.substr(0, text.find(',')) + ")";
        EXPECT_EQ(skeleton, expected);
        auto& transitions = VTRL::Transitions::Get();
        // The final pass reads "lighting".
        EXPECT_EQ(transitions.GetTextureState(scene->m_targets.lighting), 6);
        // The states left at the end of a frame are what the next frame's barriers start from.
        // Checking them in each of the three frames shows that they settle and do not drift.
        EXPECT_EQ(transitions.GetTextureState(scene->m_targets.gbuffer_depth),
                  NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE);
        EXPECT_EQ(transitions.GetTextureState(scene->m_targets.gbuffer_color), NGL_READ_ONLY_INPUT_ATTACHMENT);
    }
}

TEST_F(PipelineTest, TheWireframeSwitchesShapeTheGBufferSubpass)
{
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    const std::string m = std::to_string(scene->GetMainJob());
    const std::string solid = "DepthState(" + m + ", 1, 1)";
    // The first flag replaces the solid draw, the second adds an overlay after it. With both set
    // there is one draw, without the solid one, and it takes the overlay's depth state and line
    // width 2 instead of 1.
    const struct
    {
        bool bit24;
        bool bit25;
        std::vector<std::string> calls;
    } kCases[] = {
        {false, false, {solid}},
        {true, false, {"CustomAction(0, 300)", solid, "LineWidth(" + m + ", 1)", "CustomAction(0, 301)"}},
        {false, true,
         {solid, "CustomAction(0, 300)", "DepthState(" + m + ", 6, 0)", "LineWidth(" + m + ", 2)",
          "CustomAction(0, 301)"}},
        {true, true,
         {"CustomAction(0, 300)", "DepthState(" + m + ", 6, 0)", "LineWidth(" + m + ", 2)", "CustomAction(0, 301)"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.bit24) + std::to_string(c.bit25));
        scene->SetRenderSwitch(RenderSwitches::kWireframe, c.bit24);
        scene->SetRenderSwitch(RenderSwitches::kWireframeAlternate, c.bit25);
        driver->Backend().ClearCalls();
        driver->Frame(40);
        const std::vector<std::string> texts = driver->Backend().CallTexts();
        // Cuts out the first subpass, from the main job's Begin to its first NextSubpass. If Begin
        // is missing the second search also ends at the end of the list, so the one assertion
        // covers both.
        const auto begin = std::find_if(texts.begin(), texts.end(),
                                        [&](const std::string& t) { return t.rfind("Begin(" + m + ",", 0) == 0; });
        const auto next = std::find(begin, texts.end(), "NextSubpass(" + m + ")");
        ASSERT_NE(next, texts.end());
        std::vector<std::string> actual;
        int blends = 0;
        for (auto it = begin; it != next; ++it) {
            // Counted apart from the ordered list because the blend calls come in groups of eight,
            // which would bury the sequence being compared.
            if (it->rfind("BlendState(" + m + ",", 0) == 0)
                ++blends;
            for (const char* prefix : {"DepthState(", "LineWidth(", "CustomAction("})
                if (it->rfind(prefix, 0) == 0)
                    actual.push_back(*it);
        }
        EXPECT_EQ(actual, c.calls);
        // Blend 0 on all eight colour slots before each draw of the subpass.
        const int draws = (c.bit24 ? 0 : 1) + (c.bit24 || c.bit25 ? 1 : 0);
        // With only the overlay flag set there are two draws, so 16 blend calls; with both flags
        // set there is one, so 8.
        EXPECT_EQ(blends, 8 * draws);
        // The wireframe value must be back at 0 once the frame is over, or it would carry into
        // later draws.
        EXPECT_EQ(scene->GetWireframeValue(), 0.0f);
    }
}

// A resize changes the viewports of the existing jobs. The targets keep their size and identity,
// so the smaller picture uses a part of them.
TEST_F(PipelineTest, AResizeMovesBothJobsViewportsAndNoAttachment)
{
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    // Deliberately a copy: the getter returns a reference to the live descriptor, and comparing
    // that with itself after the resize would prove nothing.
    const NGL_job_descriptor before = scene->GetMainJobDescriptor();
    const std::string m = std::to_string(scene->GetMainJob()), f = std::to_string(scene->GetForwardJob());
    driver->Backend().ClearCalls();
    scene->Resize(0, 0, 1280, 720);
    const std::vector<std::string> viewports = Calls("ViewportScissor(");
    // Protects the index size() - 2 below, which would wrap round for a shorter list.
    ASSERT_GE(viewports.size(), 2u);
    const std::string rect = "[0, 0, 1280, 720], [0, 0, 1280, 720])";
    // The main job's viewport is set second to last and the forward job's last. Calls before these
    // two are allowed, since other parts may resize as well.
    EXPECT_EQ(viewports[viewports.size() - 2], "ViewportScissor(" + m + ", " + rect);
    EXPECT_EQ(viewports.back(), "ViewportScissor(" + f + ", " + rect);
    EXPECT_TRUE(Calls("GenJob(").empty());
    const NGL_job_descriptor& after = scene->GetMainJobDescriptor();
    ASSERT_EQ(after.m_attachments.size(), before.m_attachments.size());
    for (size_t i = 0; i < after.m_attachments.size(); ++i)
        EXPECT_EQ(after.m_attachments[i].m_texture, before.m_attachments[i].m_texture);
}

TEST_F(PipelineTest, FrameTargetsFillTheGBufferSlotsOnly)
{
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    // Zero-initialised, so a slot that GetFrameTargets() does not fill stays null and is caught by
    // the check below.
    VTRL::UniformValues values{};
    const int sentinel = 7;
    // A negative result means that the shaders have no such uniform. The emissive part of the test
    // is then skipped, not failed.
    const int32_t emissive = VTRL::FindUniformSlot("gbuffer_emissive_texture");
    if (emissive >= 0)
        values[static_cast<size_t>(emissive)] = &sentinel;
    scene->GetFrameTargets(values);
    const auto& t = scene->m_targets;
    const struct
    {
        const char* slot;
        uint32_t id;
    } kSlots[] = {{"gbuffer_color_texture", t.gbuffer_color},       {"gbuffer_normal_texture", t.gbuffer_normal},
                  {"gbuffer_specular_texture", t.gbuffer_specular}, {"gbuffer_velocity_texture", t.gbuffer_velocity},
                  {"gbuffer_depth_texture", t.gbuffer_depth}};
    for (const auto& s : kSlots) {
        const int32_t slot = VTRL::FindUniformSlot(s.slot);
        ASSERT_GE(slot, 0) << s.slot;
        // The table holds pointers to the texture ids, not the ids themselves, so the scene's id
        // must still exist when the value is read.
        const auto* value = static_cast<const uint32_t*>(values[static_cast<size_t>(slot)]);
        ASSERT_NE(value, nullptr) << s.slot;
        EXPECT_EQ(*value, s.id) << s.slot;
    }
    if (emissive >= 0) {
        // Compares addresses: the slot must still point at the local sentinel, which shows that it
        // was not overwritten, not even with an equal value.
        EXPECT_EQ(values[static_cast<size_t>(emissive)], &sentinel);
    }
}

// The jobs' renderers are built from shaders, so a reload has to drop them for both jobs, the main
// one first. Deletions by other parts may come before these two.
TEST_F(PipelineTest, AShaderReloadRebuildsBothJobsRenderers)
{
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    driver->Backend().ClearCalls();
    scene->ReloadShaders();
    const std::vector<std::string> deletes = Calls("DeleteRenderers(");
    ASSERT_GE(deletes.size(), 2u);
    EXPECT_EQ(deletes[deletes.size() - 2], "DeleteRenderers(" + std::to_string(scene->GetMainJob()) + ")");
    EXPECT_EQ(deletes.back(), "DeleteRenderers(" + std::to_string(scene->GetForwardJob()) + ")");
}

}  // namespace

namespace {

// Depth-first search of a node and its children that returns the first match, testing a parent
// before its children. A null start gives null, so results can be passed on without a check.
QXC::Node* FindNode(QXC::Node* node, const std::string& name)
{
    if (!node)
        return nullptr;
    if (node->GetName() == name)
        return node;
    for (QXC::Node* child : node->children)
        if (QXC::Node* found = FindNode(child, name))
            return found;
    return nullptr;
}

TEST_F(PipelineTest, FireAndGlowLightsGetTheirBillboards)
{
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    QXC::Actor* lamps = nullptr;
    for (QXC::Actor* actor : scene->actors)
        if (actor->GetName() == "xActor_lamps")
            lamps = actor;
    ASSERT_NE(lamps, nullptr);
    // Starts at the list's size as the mark for "not found", which the assertion below tests
    // before the index is used.
    size_t brazier_index = lamps->lights.size();
    for (size_t i = 0; i < lamps->lights.size(); ++i)
        if (lamps->lights[i]->GetName() == "brazier")
            brazier_index = i;
    ASSERT_LT(brazier_index, lamps->lights.size());
    QXC::Node* brazier = lamps->lights[brazier_index];

    // A missing node and a node of another type both give null here, so the two assertions cover
    // either case.
    auto* fire = dynamic_cast<VTRL::Scene5Mesh*>(FindNode(brazier, "brazier_fire_mesh"));
    auto* glow = dynamic_cast<VTRL::Scene5Mesh*>(FindNode(brazier, "brazier_glow_mesh"));
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(glow, nullptr);
    // Compared as pointers: the billboards share the scene's one fire material, glow material and
    // geometry, so a change to one of these shows on all lights that use them.
    EXPECT_EQ(fire->materials[0], scene->m_fire_material);
    EXPECT_EQ(glow->materials[0], scene->m_glow_material);
    EXPECT_EQ(fire->geometry, scene->m_billboard_geometry);
    EXPECT_EQ(glow->geometry, scene->m_billboard_geometry);
    // The offset grows by 157 ms with the light's place in its actor's list, so a brazier at index
    // 2 starts at 314 ms. Reordering the lights changes their offsets.
    EXPECT_EQ(fire->time_offset_ms, 157 * static_cast<int32_t>(brazier_index));
    // The other lamps have neither fire nor glow.
    EXPECT_EQ(FindNode(lamps->root, "lamp_omni_fire_mesh"), nullptr);
    // The billboard geometry was uploaded with the meshes.
    auto* billboard = dynamic_cast<VTRL::Mesh3*>(scene->m_billboard_geometry);
    ASSERT_NE(billboard, nullptr);
    // Two triangles of three indices. The count is filled in by the upload, so a value of 6 also
    // shows that the upload took place.
    EXPECT_EQ(billboard->index_count, 6u);
}

TEST_F(PipelineTest, SkyMaterialsGetTheSkyShaderAndRoomListsAreKeptPerRoom)
{
    QXC::Material* sky_material = nullptr;
    before_init = [&](HookedPipeline& hooked) {
        ASSERT_FALSE(hooked.skyMeshes.empty());
        sky_material = hooked.skyMeshes[0]->materials[0];
        ASSERT_NE(sky_material, nullptr);
        // Overwritten with another shader name, so that "sky" after Load() must come from Init()
        // and not from the scene file.
        sky_material->shaderNames[0] = "main";
    };
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    EXPECT_EQ(sky_material->shaderNames[0], "sky");
    // The sky is in no room but drawn by the forward pass: its geometry is uploaded too.
    auto* sky_geometry = dynamic_cast<VTRL::Mesh3*>(scene->skyMeshes[0]->geometry);
    ASSERT_NE(sky_geometry, nullptr);
    EXPECT_GT(sky_geometry->index_count, 0u);
    // Initialising the material is also expected to leave its parameter file under the write path.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QXC::File::GetWritePath()) /
                                        sky_material->GetParameterFilename()));

    // One mesh list per room, with the same index as `rooms`. Room 0 exists but stays empty, which
    // is why the loop below starts at 1.
    ASSERT_EQ(scene->m_room_meshes.size(), scene->rooms.size());
    EXPECT_TRUE(scene->m_room_meshes[0].empty());
    for (size_t room = 1; room < scene->rooms.size(); ++room)
        EXPECT_FALSE(scene->m_room_meshes[room].empty()) << room;
    EXPECT_FALSE(scene->roomVisibility.empty());
}

// The same chain as for a failing mesh, one step later: the log names the material, Load() returns
// the error, and the engine components are not reached.
TEST_F(PipelineTest, AMaterialThatCannotInitialiseEndsInitWithItsStatus)
{
    std::string failing;
    before_init = [&](HookedPipeline& hooked) {
        // Just the last material gets a shader name that does not exist, so the others are left
        // able to initialise and the logged name identifies the one that failed.
        hooked.materials.back()->shaderNames[0] = "no_such_shader";
        failing = hooked.materials.back()->GetName();
    };
    EXPECT_EQ(driver->Load(), QXC::QXC_UNKNOWNERROR);
    EXPECT_FALSE(scene->IsInitialized());
    EXPECT_NE(LogIndex("Can not init material: " + failing), std::string::npos);
    EXPECT_EQ(LogIndex("Init engine components..."), std::string::npos);
}

}  // namespace
