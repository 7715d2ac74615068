// The authored test scene's frame on the recording back end, as the lights, the main culler and
// the shadow maps shape it: the visible lists and depth range of the culler, the light values and
// shadow slots of the light draws, the shadow pass in the first command buffer, the move of the
// visible lights' maps to the shader-read state before lighting, and the maps' shader reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "scene5/frustum_cull.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/mesh.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/authored_scene_test.h"
#include "ngl/transitions/transitions.h"

namespace {

using VTRL::RenderSwitches;

// The bytes of the slots the tests compare.
const std::map<std::string, size_t> kValueSizes = {
    {"light_pos", 16},   {"light_dir", 16},     {"light_color", 16},      {"attenuation_parameters", 16},
    {"spot_cos", 16},    {"model", 64},         {"shadow_map", 4},        {"shadow_matrix", 64},
    {"shadow_light_pos", 16}, {"normal_texture", 4},
};

// One Draw: its job and shader, and the slots that held a value, with copies of the values of
// the slots above.
struct DrawRecord
{
    uint32_t job = 0;
    uint32_t shader = 0;
    std::map<std::string, std::vector<uint8_t>> slots;

    template <typename T>
    bool Holds(const std::string& slot, const T& expected) const
    {
        const auto found = slots.find(slot);
        return found != slots.end() && found->second.size() == sizeof(T) &&
               std::memcmp(found->second.data(), &expected, sizeof(T)) == 0;
    }
    bool Has(const std::string& slot) const { return slots.count(slot) != 0; }
};

std::vector<DrawRecord>& Draws()
{
    static std::vector<DrawRecord> draws;
    return draws;
}

void CapturingDraw(uint32_t job, NGL_primitive, uint32_t shader_code, uint32_t, const uint32_t*, uint32_t,
                   NGL_cull_mode, const void** uniform_values)
{
    DrawRecord record{job, shader_code, {}};
    for (size_t slot = 0; slot < VTRL::kBuiltinUniformCount; ++slot) {
        if (!uniform_values[slot])
            continue;
        const std::string name = VTRL::kBuiltinUniforms[slot].name;
        const auto size = kValueSizes.find(name);
        const auto* bytes = static_cast<const uint8_t*>(uniform_values[slot]);
        record.slots[name] = size == kValueSizes.end() ? std::vector<uint8_t>{}
                                                       : std::vector<uint8_t>(bytes, bytes + size->second);
    }
    Draws().push_back(std::move(record));
}

class ShadowWiringTest : public VTRL::Testing::AuthoredSceneTest
{
protected:
    void Start(bool shadows = true)
    {
        Load(
            [this, shadows] {
                auto created = std::make_unique<ShadowSwitchPipeline>(shadows);
                scene = created.get();
                return created;
            },
            VTRL::Testing::AuthoredSceneSettings(), CapturingDraw);
    }

    void Frame()
    {
        Draws().clear();
        RunFrame();
    }

    VTRL::Light* FindLight(const std::string& name) const
    {
        for (QXC::Actor* actor : scene->actors)
            for (QXC::Node* node : actor->lights)
                if (node->GetName() == name)
                    return dynamic_cast<VTRL::Light*>(node);
        return nullptr;
    }

    std::vector<const VTRL::LightShadowMap*> Maps() const
    {
        std::vector<const VTRL::LightShadowMap*> maps;
        for (const auto& map : scene->GetShadowMaps())
            maps.push_back(dynamic_cast<const VTRL::LightShadowMap*>(map.get()));
        return maps;
    }

    // The calls from the command buffer's BeginCommandBuffer to its SubmitCommandBuffer.
    std::vector<std::string> BufferCalls(uint32_t command_buffer) const
    {
        const std::string id = std::to_string(command_buffer);
        std::vector<std::string> calls;
        bool inside = false;
        for (const std::string& text : driver->Backend().CallTexts()) {
            if (text == "BeginCommandBuffer(" + id + ")")
                inside = true;
            if (inside) {
                // Job calls with their arguments, the rest by name.
                const std::string name = text.substr(0, text.find('('));
                calls.push_back(name == "Begin" || name == "End" ? text.substr(0, text.find(')') + 1) : name);
            }
            if (text == "SubmitCommandBuffer(" + id + ")")
                break;
        }
        return calls;
    }

    class ShadowSwitchPipeline : public VTRL::Scene5Pipeline
    {
    public:
        explicit ShadowSwitchPipeline(bool shadows) : m_shadows(shadows) {}
        QXC::QXC_Status Init() override
        {
            // The global-illumination object does not exist yet.
            SetRenderSwitch(RenderSwitches::kGlobalIllumination, false);
            SetRenderSwitch(RenderSwitches::kShadows, m_shadows);
            return Scene5Pipeline::Init();
        }
        uint32_t FirstFrameBuffer() const { return m_first_command_buffer; }

    private:
        bool m_shadows;
    };

    ShadowSwitchPipeline* scene = nullptr;
};

// The frame's lists are the main culler's, and the active camera takes the culler's depth range
// with the far end 2 further; the free camera keeps its fixed planes.
TEST_F(ShadowWiringTest, TheVisibleListsAndDepthRangeComeFromTheMainCuller)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    const VTRL::FrustumCull* cull = scene->GetFrustumCull();
    ASSERT_NE(cull, nullptr);
    ASSERT_GE(cull->buckets.size(), static_cast<size_t>(VTRL::VisibleLists::kBucketCount));
    size_t meshes = 0;
    for (int bucket = 0; bucket < VTRL::VisibleLists::kBucketCount; ++bucket) {
        const std::vector<VTRL::Mesh*>& culled = cull->buckets[static_cast<size_t>(bucket)];
        EXPECT_EQ(scene->m_visible.buckets[bucket], std::vector<QXC::Mesh*>(culled.begin(), culled.end())) << bucket;
        meshes += culled.size();
    }
    EXPECT_GT(meshes, 0u);
    EXPECT_EQ(scene->m_visible.lights, cull->lights);
    EXPECT_EQ(scene->m_visible.lights.size(), 5u);
    const QXC::Camera* camera = scene->GetViewCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->nearZ, cull->GetNear());
    EXPECT_FLOAT_EQ(camera->farZ, cull->GetFar() + VTRL::Scene5::kDepthRangeMargin);
    EXPECT_LT(camera->farZ, 100.0f) << "the rooms span 16 units";

    scene->EnableFreeCamera(true);
    Frame();
    EXPECT_FLOAT_EQ(scene->GetViewCamera()->nearZ, VTRL::Scene5::kFreeCameraNear);
    EXPECT_FLOAT_EQ(scene->GetViewCamera()->farZ, VTRL::Scene5::kFreeCameraFar);
}

// Every light draw carries the light's own constants and volume; the shadow-casting spot its
// map's texture, matrix and position; lights without a map no shadow slot. Mesh draws give a
// material without a normal map the flat normal texture.
TEST_F(ShadowWiringTest, LightDrawsCarryTheLightsValuesAndTheirShadowMaps)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    const VTRL::SceneShaderCodes& codes = scene->m_shader_codes;
    const VTRL::Light* spot = FindLight("lamp_spot");
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(spot->GetShadowMap(), nullptr);
    const auto* spot_map = dynamic_cast<const VTRL::LightShadowMap*>(spot->GetShadowMap());
    ASSERT_NE(spot_map, nullptr);

    size_t light_draws = 0;
    for (const DrawRecord& draw : Draws()) {
        if (draw.job != scene->GetMainJob() || !draw.Has("light_color"))
            continue;
        ++light_draws;
        const auto light = std::find_if(scene->m_visible.lights.begin(), scene->m_visible.lights.end(),
                                        [&](const VTRL::Light* l) { return draw.Holds("light_pos", l->light_pos) &&
                                                                           draw.Holds("light_dir", l->light_dir); });
        ASSERT_NE(light, scene->m_visible.lights.end());
        EXPECT_TRUE(draw.Holds("light_color", (*light)->light_color));
        EXPECT_TRUE(draw.Holds("attenuation_parameters", (*light)->attenuation_parameters));
        EXPECT_TRUE(draw.Holds("spot_cos", (*light)->spot_cos));
        EXPECT_TRUE(draw.Holds("model", (*light)->volume_matrix));
        if (*light == spot) {
            EXPECT_EQ(draw.shader, static_cast<uint32_t>(codes.light_spot_shadow));
            EXPECT_TRUE(draw.Holds("shadow_map", spot_map->GetTexture()));
            EXPECT_TRUE(draw.Holds("shadow_matrix", spot_map->GetShadowMatrix()));
            EXPECT_TRUE(draw.Holds("shadow_light_pos", QXC::Vector4(spot->world_position, 1.0f)));
        } else if (!(*light)->GetShadowMap()) {
            EXPECT_FALSE(draw.Has("shadow_map")) << (*light)->GetName();
            EXPECT_FALSE(draw.Has("shadow_matrix")) << (*light)->GetName();
        }
    }
    EXPECT_EQ(light_draws, 5u);

    size_t flat = 0;
    for (const DrawRecord& draw : Draws()) {
        if (draw.job == scene->GetMainJob() && draw.Has("normal_texture") &&
            draw.Holds("normal_texture", scene->m_flat_normal_texture))
            ++flat;
    }
    EXPECT_GT(flat, 0u);
    EXPECT_NE(scene->m_flat_normal_texture, scene->m_empty_slot_texture);
}

// The first command buffer holds the shadow pass. The first frame draws each map's face, its
// casters with the caster shaders (the spot's camera, along its -z, sees none; the sun's sees
// three room meshes). The next frame redraws nothing: no camera moved and no caster is an actor.
// Once the spot moves, its face alone is drawn again, after a barrier that gives its depth
// texture back to the attachment state (the frame before left it readable). The third buffer
// moves every visible map to the shader-read state in its first barrier.
TEST_F(ShadowWiringTest, TheShadowPassFillsTheFirstBufferAndLightingReadsTheMaps)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Maps().size(), 2u);
    const VTRL::Light* spot = FindLight("lamp_spot");
    ASSERT_NE(spot, nullptr);
    const auto pass_of = [&](const std::vector<std::string>& calls, const VTRL::LightShadowMap& map) {
        const std::string job = std::to_string(map.jobs.at(0));
        const auto begin = std::find(calls.begin(), calls.end(),
                                     "Begin(" + job + ", " + std::to_string(scene->FirstFrameBuffer()) + ")");
        const auto end = std::find(begin, calls.end(), "End(" + job + ")");
        return std::make_pair(begin, end);
    };

    Frame();
    std::vector<std::string> calls = BufferCalls(scene->FirstFrameBuffer());
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "BeginCommandBuffer");
    EXPECT_EQ(calls[calls.size() - 2], "EndCommandBuffer");
    ptrdiff_t pass_draws = 0;
    for (const VTRL::LightShadowMap* map : Maps()) {
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->jobs.size(), 1u);
        const auto [begin, end] = pass_of(calls, *map);
        ASSERT_NE(begin, calls.end()) << map->name << ::testing::PrintToString(calls);
        ASSERT_NE(end, calls.end()) << map->name;
        pass_draws += std::count(begin, end, "Draw");
    }
    size_t caster_draws = 0;
    for (const DrawRecord& draw : Draws()) {
        for (const VTRL::LightShadowMap* map : Maps()) {
            if (draw.job != map->jobs[0])
                continue;
            ++caster_draws;
            EXPECT_TRUE(draw.shader == map->caster_shader || draw.shader == map->caster_shader_alpha_test ||
                        draw.shader == map->caster_shader_skinned);
        }
    }
    EXPECT_EQ(caster_draws, 3u);
    EXPECT_EQ(static_cast<ptrdiff_t>(caster_draws), pass_draws);

    Frame();
    EXPECT_EQ(BufferCalls(scene->FirstFrameBuffer()),
              (std::vector<std::string>{"BeginCommandBuffer", "EndCommandBuffer", "SubmitCommandBuffer"}));

    FindLight("lamp_spot")->localTransform.m[12] += 0.5f;
    Frame();
    calls = BufferCalls(scene->FirstFrameBuffer());
    const auto* spot_map = dynamic_cast<const VTRL::LightShadowMap*>(spot->GetShadowMap());
    ASSERT_NE(spot_map, nullptr);
    const auto [begin, end] = pass_of(calls, *spot_map);
    ASSERT_NE(begin, calls.end()) << ::testing::PrintToString(calls);
    EXPECT_EQ(*(begin - 1), "Barrier");
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("End(", 0) == 0; }),
              1);

    // Every visible light's map is readable when the lighting runs; the spot's, drawn again,
    // moves back in the third buffer's first barrier.
    const auto& recorded = driver->Backend().Calls();
    const std::string third = "Barrier(" + std::to_string(scene->GetLastCommandBuffer());
    const auto third_barrier = std::find_if(recorded.begin(), recorded.end(), [&](const auto& call) {
        return call.slot == ngl::Slot::Barrier && call.text.rfind(third, 0) == 0;
    });
    ASSERT_NE(third_barrier, recorded.end());
    EXPECT_TRUE(std::any_of(third_barrier->texture_barriers.begin(), third_barrier->texture_barriers.end(),
                            [&](const NGL_texture_barrier& b) {
                                return static_cast<uint32_t>(b.m_texture) == spot_map->GetTexture() &&
                                       b.m_new_state == 6;
                            }));
    for (const VTRL::Light* light : scene->m_visible.lights) {
        if (const auto* map = dynamic_cast<const VTRL::LightShadowMap*>(light->GetShadowMap())) {
            EXPECT_EQ(VTRL::Transitions::Get().GetTextureState(map->GetTexture()), 6) << light->GetName();
        }
    }
}

// Switch 5 off, or a warm-up in progress: the first buffer is begun, ended and submitted empty.
TEST_F(ShadowWiringTest, WithoutShadowsOrWhileWarmingUpTheFirstBufferStaysEmpty)
{
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    Frame();
    EXPECT_EQ(BufferCalls(scene->FirstFrameBuffer()),
              (std::vector<std::string>{"BeginCommandBuffer", "EndCommandBuffer", "SubmitCommandBuffer"}));
    const VTRL::Light* spot = FindLight("lamp_spot");
    ASSERT_NE(spot, nullptr);
    for (const DrawRecord& draw : Draws())
        EXPECT_FALSE(draw.shader == static_cast<uint32_t>(scene->m_shader_codes.light_spot_shadow));
    TearDown();

    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    scene->SetWarmingUp(true);
    Frame();
    scene->SetWarmingUp(false);
    EXPECT_EQ(BufferCalls(scene->FirstFrameBuffer()),
              (std::vector<std::string>{"BeginCommandBuffer", "EndCommandBuffer", "SubmitCommandBuffer"}));
}

// A reload into a new factory gives the maps caster codes of that factory's shadow-caster
// descriptors and rebuilds their jobs' renderers.
TEST_F(ShadowWiringTest, AShaderReloadRegistersTheCasterShadersAgain)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    VTRL::ShaderFactory::DestroyInstance();
    driver->Backend().ClearCalls();
    scene->ReloadShaders();
    const VTRL::ShaderFactory* factory = VTRL::ShaderFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    const std::vector<std::string> calls = driver->Backend().CallTexts();
    ASSERT_FALSE(Maps().empty());
    for (const VTRL::LightShadowMap* map : Maps()) {
        ASSERT_NE(map, nullptr);
        for (const uint32_t code : {map->caster_shader, map->caster_shader_alpha_test, map->caster_shader_skinned}) {
            const auto found = factory->Descriptors().find(code);
            ASSERT_NE(found, factory->Descriptors().end()) << map->name;
            EXPECT_EQ(found->second.StageFile(0), "shadow_caster.vert");
        }
        EXPECT_EQ(factory->Descriptors().at(map->caster_shader_skinned).Defines().count("SKELETAL"), 1u);
        for (uint32_t job : map->jobs)
            EXPECT_NE(std::find(calls.begin(), calls.end(), "DeleteRenderers(" + std::to_string(job) + ")"),
                      calls.end());
    }
}

}  // namespace
