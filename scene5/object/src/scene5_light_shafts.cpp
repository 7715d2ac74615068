// Scene5's light shafts: the renderer made anew at every shader collection, and the stage that
// draws the shafts of the visible lights into the half-resolution transparency job.
#include <memory>

#include "qxc/camera.h"
#include "qxc/light_shape.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/light_shaft_renderer.h"
#include "scene5/scene5.h"
#include "scene5/shader_uniforms.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

// A shaft is the shadowed box volume of a directional light, marched through its shadow map.
const LightShadowMap* ShaftShadowMap(Light& light)
{
    // The shaft settings are dereferenced without a null test, so a light passed in must have
    // them. Both callers take their lights from m_visible.shaft_lights.
    const ShaftValues& shaft = light.GetLightshaft()->current;
    // Rejecting a sample count of zero or less here is what lets RenderLightShafts divide by it.
    if (shaft.intensity <= 0.0f || shaft.samples <= 0 || !light.shape || !light.shape->castShadow ||
        light.GetLightType() != 0 || !light.IsBoxLight())
        return nullptr;
    // A missing map, a map of another class and a map whose texture is still 0 all end as null, so
    // callers need only one test.
    const auto* map = dynamic_cast<const LightShadowMap*>(light.GetShadowMap());
    return map && map->GetTexture() != 0 ? map : nullptr;
}

}  // namespace

void Scene5::CreateLightShafts()
{
    // The new renderer is set up in a local first. The move then destroys the previous one, so the
    // member never holds a renderer that has not been through Init.
    auto light_shafts = std::make_unique<LightShaftRenderer>();
    light_shafts->Init(viewportWidth, viewportHeight);
    m_light_shafts = std::move(light_shafts);
}

void Scene5::TransitionShaftShadowMaps()
{
    // The shafts read their lights' shadow maps in the transparency job.
    constexpr int32_t kShaderRead = 6;
    // This applies the same ShaftShadowMap test as the draw loop, so the maps moved are the ones
    // RenderLightShafts will bind. It has to run before the transitions are flushed and the job is
    // opened.
    for (Light* light : m_visible.shaft_lights) {
        if (const LightShadowMap* map = ShaftShadowMap(*light))
            Transitions::Get().TransitionTexture(map->GetTexture(), kShaderRead);
    }
}

void Scene5::RenderLightShafts(uint32_t job)
{
    if (!m_light_shafts || !m_view_camera || !m_shapes || m_visible.shaft_lights.empty())
        return;
    // Being static, the slots are looked up on the first call that gets this far and reused
    // afterwards, so slot numbers must stay fixed for the life of the program.
    static const struct
    {
        int32_t view_pos = FindUniformSlot("view_pos");
        int32_t view_dir = FindUniformSlot("view_dir");
        int32_t vp = FindUniformSlot("vp");
        int32_t prev_vp = FindUniformSlot("prev_vp");
        int32_t view = FindUniformSlot("view");
        int32_t depth_parameters = FindUniformSlot("depth_parameters");
        int32_t gbuffer_depth_texture = FindUniformSlot("gbuffer_depth_texture");
        int32_t shadow_matrix = FindUniformSlot("shadow_matrix");
        int32_t shadow_map = FindUniformSlot("shadow_map");
        int32_t lightshaft_parameters = FindUniformSlot("lightshaft_parameters");
        int32_t light_color = FindUniformSlot("light_color");
        int32_t light_frustum_planes = FindUniformSlot("light_frustum_planes");
    } s;
    const QXC::Camera& camera = *m_view_camera;
    // The table holds pointers, not values. It starts out all null so that a slot not set below
    // never carries a stray address.
    UniformValues values;
    values.fill(nullptr);
    // The slot is used as an index with no range check, so each name looked up above must exist.
    const auto set = [&values](int32_t slot, const void* value) { values[static_cast<size_t>(slot)] = value; };
    const QXC::Vector4& view_pos = m_frame_constants.view_position;
    const QXC::Vector4& view_dir = m_frame_constants.view_direction;
    set(s.view_pos, &view_pos);
    set(s.view_dir, &view_dir);
    set(s.vp, &camera.viewProjection);
    set(s.prev_vp, &m_frame_constants.previous_view_projection);
    set(s.view, &camera.view);
    set(s.depth_parameters, &camera);
    set(s.gbuffer_depth_texture, &m_targets.depth_half_texture);

    // These three live outside the loop because the table stores their addresses. Each light
    // overwrites them in place, so the values for one light last only until the next pass.
    QXC::Vector4 parameters;
    QXC::Vector4 color;
    uint32_t shadow_texture = 0;
    for (Light* light : m_visible.shaft_lights) {
        const LightShadowMap* map = ShaftShadowMap(*light);
        if (!map)
            continue;
        const ShaftValues& shaft = light->GetLightshaft()->current;
        const float samples = static_cast<float>(shaft.samples);
        // The reciprocal spares the shader a division: 32 samples give z = 32 and w = 0.03125.
        parameters = QXC::Vector4(0.0f, shaft.intensity, samples, 1.0f / samples);
        color = QXC::Vector4(light->current_color, light->current_intensity);
        shadow_texture = map->GetTexture();
        set(s.shadow_matrix, &map->GetShadowMatrix());
        set(s.shadow_map, &shadow_texture);
        set(s.lightshaft_parameters, &parameters);
        set(s.light_color, &color);
        set(s.light_frustum_planes, map->GetCamera().planes);
        m_light_shafts->Render(job, camera, *m_shapes, *light, values);
    }
}

}  // namespace VTRL
