// The authored test scene on the recording back end: the wireframe switches' draws and the
// wireframe value each draw of the G-buffer subpass carries, the hero and villain matched on their
// full names, the fire and glow billboards of every light, and a resize of the whole scene (each render target once, both jobs' viewports, no
// attachment changed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/mesh.h"
#include "scene5/scene5_mesh.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_uniforms.h"
#include "scene5/testing/scene_driver.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;
using Strings = std::vector<std::string>;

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

// The main job's draws and custom actions in call order: "draw 0" or "draw 1" by the value of
// "debug_wireframe_mode", and the actions' texts.
Strings g_events;
uint32_t g_main_job = 0;
NGL_Draw_fn g_next_draw = nullptr;
NGL_CustomAction_fn g_next_custom_action = nullptr;
NGL_NextSubpass_fn g_next_next_subpass = nullptr;

void TracingDraw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                 const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull, const void** uniform_values)
{
    if (job == g_main_job) {
        const void* value = uniform_values[VTRL::FindUniformSlot("debug_wireframe_mode")];
        const float wireframe = value ? *static_cast<const float*>(value) : -1.0f;
        g_events.push_back(wireframe == 1.0f ? "draw 1" : wireframe == 0.0f ? "draw 0" : "draw ?");
    }
    g_next_draw(job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull, uniform_values);
}

void TracingCustomAction(uint32_t id, int32_t action)
{
    g_events.push_back("CustomAction(" + std::to_string(id) + ", " + std::to_string(action) + ")");
    g_next_custom_action(id, action);
}

void TracingNextSubpass(uint32_t job)
{
    if (job == g_main_job)
        g_events.push_back("NextSubpass");
    g_next_next_subpass(job);
}

class PipelineCaseTest : public ::testing::Test
{
protected:
    void Start(int32_t width = 1920, int32_t height = 1080)
    {
        VTRL::Transitions::Release();
        VTRL::Testing::HarnessSettings settings;
        settings.scene_file = "scene_5_high.xml";
        settings.texture_format = "ETC2";
        settings.surface_width = width;
        settings.surface_height = height;
        driver = std::make_unique<VTRL::Testing::SceneDriver>(
            [this] {
                auto created = std::make_unique<HookedPipeline>();
                scene = created.get();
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

    void TearDown() override
    {
        if (g_next_draw)
            ::Draw = g_next_draw;
        if (g_next_custom_action)
            ::CustomAction = g_next_custom_action;
        if (g_next_next_subpass)
            ::NextSubpass = g_next_next_subpass;
        g_next_draw = nullptr;
        g_next_custom_action = nullptr;
        g_next_next_subpass = nullptr;
        driver.reset();
        VTRL::Transitions::Release();
    }

    bool Logged(const std::string& line) const
    {
        const Strings& lines = driver->Log().Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(line) != std::string::npos; });
    }

    std::function<void(HookedPipeline&)> before_init;
    HookedPipeline* scene = nullptr;
    std::unique_ptr<VTRL::Testing::SceneDriver> driver;
};

// Bit 24 replaces the solid draw with the wireframe one, bit 25 adds it after the solid draw;
// the wireframe draws, and only they, carry the value 1 and lie between actions 300 and 301.
TEST_F(PipelineCaseTest, WireframeDrawsCarryTheirValueBetweenTheCustomActions)
{
    Start();
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    g_main_job = scene->GetMainJob();
    g_next_draw = ::Draw;
    ::Draw = TracingDraw;
    g_next_custom_action = ::CustomAction;
    ::CustomAction = TracingCustomAction;
    g_next_next_subpass = ::NextSubpass;
    ::NextSubpass = TracingNextSubpass;

    // What the G-buffer subpass records, up to the main job's first NextSubpass.
    const auto gbuffer_events = [&](bool bit24, bool bit25) {
        scene->SetRenderSwitch(RenderSwitches::kWireframe, bit24);
        scene->SetRenderSwitch(RenderSwitches::kWireframeAlternate, bit25);
        g_events.clear();
        driver->Frame(40);
        const auto next = std::find(g_events.begin(), g_events.end(), "NextSubpass");
        EXPECT_NE(next, g_events.end());
        return Strings(g_events.begin(), next);
    };
    const Strings plain = gbuffer_events(false, false);
    const size_t solid = static_cast<size_t>(std::count(plain.begin(), plain.end(), "draw 0"));
    ASSERT_GT(solid, 0u);
    ASSERT_EQ(plain.size(), solid);

    const auto expected = [&](bool bit24, bool bit25) {
        Strings events;
        if (!bit24)
            events.insert(events.end(), solid, "draw 0");
        if (bit24 || bit25) {
            events.push_back("CustomAction(0, 300)");
            events.insert(events.end(), solid, "draw 1");
            events.push_back("CustomAction(0, 301)");
        }
        return events;
    };
    for (const auto& [bit24, bit25] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE("bit 24 " + std::to_string(bit24) + ", bit 25 " + std::to_string(bit25));
        EXPECT_EQ(gbuffer_events(bit24, bit25), expected(bit24, bit25));
        EXPECT_EQ(scene->GetWireframeValue(), 0.0f);
    }
}

// Both actors are found on their full 17-character names only; a missing one is logged and Init
// goes on.
TEST_F(PipelineCaseTest, HeroAndVillainMatchTheirFullNames)
{
    const struct
    {
        const char* authored;
        const char* stand_in;
        bool found;
        const char* missing_log;
    } kCases[] = {
        {"HERO_xActor_ilvor", "HERO_xActor_ilvor", true, "Can not find Ilvor!"},
        {"HERO_xActor_ilvor", "HERO_xActor_ilvo", false, "Can not find Ilvor!"},
        {"HERO_xActor_ilvor", "HERO_xActor_ilvorr", false, "Can not find Ilvor!"},
        {"HERO_xActor_ilvor", "hero_xActor_ilvor", false, "Can not find Ilvor!"},
        {"EVIL_xActor_golem", "EVIL_xActor_golem", true, "Can not find Golem!"},
        {"EVIL_xActor_golem", "EVIL_xActor_gole", false, "Can not find Golem!"},
        {"EVIL_xActor_golem", "EVIL_xActor_golem_", false, "Can not find Golem!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stand_in);
        // The authored actor of that name (the villain is not in the authored scene) is replaced
        // by an empty actor of the case's name, destroyed after the scene.
        std::unique_ptr<QXC::Actor> taken_out;
        QXC::Actor* stand_in = nullptr;
        before_init = [&](HookedPipeline& hooked) {
            for (QXC::Actor*& actor : hooked.actors) {
                if (actor->GetName() == c.authored) {
                    taken_out.reset(actor);
                    actor = stand_in = new QXC::Actor(c.stand_in, false);
                }
            }
            if (!stand_in) {
                stand_in = new QXC::Actor(c.stand_in, false);
                hooked.actors.push_back(stand_in);
            }
        };
        Start(320, 180);
        ASSERT_EQ(driver->Load(), QXC::QXC_OK);
        ASSERT_NE(stand_in, nullptr);
        const bool villain = std::string(c.authored).rfind("EVIL", 0) == 0;
        QXC::Actor* matched = villain ? scene->m_villain : scene->m_hero;
        EXPECT_EQ(matched, c.found ? stand_in : nullptr);
        EXPECT_EQ(Logged(c.missing_log), !c.found);
        EXPECT_NE(villain ? scene->m_hero : scene->m_villain, stand_in);
        TearDown();
        taken_out.reset();
    }
}

// The whole scene resized: each of the 11 render targets once with its new size (the effect
// objects resize only their own textures), both jobs' viewports, and the main job's attachments
// are the same textures.
TEST_F(PipelineCaseTest, AResizeResizesEachSceneTargetOnceAndMovesBothJobsViewports)
{
    Start(320, 180);
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    const auto& t = scene->m_targets;
    const std::map<std::string, uint32_t> targets = {
        {"gbuffer_color", t.gbuffer_color}, {"gbuffer_specular", t.gbuffer_specular},
        {"gbuffer_normal", t.gbuffer_normal}, {"indirect_light_weight", t.indirect_light_weight},
        {"gbuffer_velocity", t.gbuffer_velocity}, {"gbuffer_depth", t.gbuffer_depth},
        {"lighting", t.lighting}, {"depth_half_texture", t.depth_half_texture},
        {"half_res_transp", t.half_res_transp}, {"ssao", t.ssao}, {"final", t.final},
    };
    const std::vector<std::string> half = {"depth_half_texture", "half_res_transp", "ssao"};
    const std::vector<NGL_attachment> attachments_before = scene->GetMainJobDescriptor().m_attachments;

    driver->Backend().ClearCalls();
    scene->Resize(0, 0, 640, 360);
    std::map<uint32_t, Strings> sizes;
    Strings viewports;
    for (const std::string& text : driver->Backend().CallTexts()) {
        unsigned id = 0;
        if (std::sscanf(text.c_str(), "ResizeTexture([%u]", &id) == 1) {
            // "ResizeTexture([id], [w, h, d]) = result": the size list.
            const size_t from = text.find("], [") + 3;
            sizes[id].push_back(text.substr(from, text.find(']', from) + 1 - from));
        }
        if (text.rfind("ViewportScissor(", 0) == 0)
            viewports.push_back(text);
        EXPECT_EQ(text.rfind("GenJob(", 0), std::string::npos) << text;
    }
    for (const auto& [name, id] : targets) {
        SCOPED_TRACE(name);
        ASSERT_NE(id, 0u);
        const bool is_half = std::find(half.begin(), half.end(), name) != half.end();
        EXPECT_EQ(sizes[id], Strings{is_half ? "[320, 180, 1]" : "[640, 360, 1]"});
    }
    const std::string rect = "[0, 0, 640, 360], [0, 0, 640, 360])";
    for (uint32_t job : {scene->GetMainJob(), scene->GetForwardJob()}) {
        const std::string viewport = "ViewportScissor(" + std::to_string(job) + ", " + rect;
        EXPECT_NE(std::find(viewports.begin(), viewports.end(), viewport), viewports.end()) << viewport;
    }
    const std::vector<NGL_attachment>& attachments_after = scene->GetMainJobDescriptor().m_attachments;
    ASSERT_EQ(attachments_after.size(), attachments_before.size());
    for (size_t i = 0; i < attachments_after.size(); ++i) {
        EXPECT_EQ(attachments_after[i].m_texture, attachments_before[i].m_texture);
        EXPECT_EQ(attachments_after[i].m_level, attachments_before[i].m_level);
    }
    // The next frame records with the new size.
    driver->Frame(40);
}

QXC::Node* ChildNamed(QXC::Node* node, const std::string& name)
{
    for (QXC::Node* child : node->children) {
        if (child->GetName() == name)
            return child;
    }
    return nullptr;
}

// Every light of every actor: a fire billboard under the light when its shape has fire (offset
// 157 x the light's index, a flicker track), a glow billboard when it has glow (no flicker track),
// neither otherwise; both with the billboard geometry and a computed box.
TEST_F(PipelineCaseTest, EveryFireAndGlowLightGetsItsBillboardsUnderIt)
{
    Start(320, 180);
    ASSERT_EQ(driver->Load(), QXC::QXC_OK);
    size_t fires = 0, glows = 0;
    for (QXC::Actor* actor : scene->actors) {
        for (size_t index = 0; index < actor->lights.size(); ++index) {
            auto* light = dynamic_cast<QXC::Light*>(actor->lights[index]);
            if (!light || !light->shape)
                continue;
            SCOPED_TRACE(light->GetName());
            auto* fire = dynamic_cast<VTRL::Scene5Mesh*>(ChildNamed(light, light->GetName() + "_fire_mesh"));
            auto* glow = dynamic_cast<VTRL::Scene5Mesh*>(ChildNamed(light, light->GetName() + "_glow_mesh"));
            EXPECT_EQ(fire != nullptr, light->shape->hasFire);
            EXPECT_EQ(glow != nullptr, light->shape->glow);
            if (fire) {
                ++fires;
                EXPECT_EQ(fire->materials[0], scene->m_fire_material);
                EXPECT_EQ(fire->geometry, scene->m_billboard_geometry);
                EXPECT_EQ(fire->time_offset_ms, 157 * static_cast<int32_t>(index));
                EXPECT_NE(fire->flickerTrack, nullptr);
                EXPECT_LE(fire->box.min.x, fire->box.max.x) << "no box computed";
            }
            if (glow) {
                ++glows;
                EXPECT_EQ(glow->materials[0], scene->m_glow_material);
                EXPECT_EQ(glow->geometry, scene->m_billboard_geometry);
                EXPECT_EQ(glow->flickerTrack, nullptr);
                EXPECT_LE(glow->box.min.x, glow->box.max.x) << "no box computed";
            }
        }
    }
    EXPECT_GT(fires, 0u);
    EXPECT_GT(glows, 0u);
}

}  // namespace
