/*
 * Builds, refreshes and draws the shadow map of one light, and shares maps between lights.
 * AssignShadowMaps finds or makes a map by name through InitShadowMap, whose constructor creates
 * the texture, one job per face, the shaders and the bias matrix. Update then sets the camera from
 * the light's transform, and Render culls, asks NeedsUpdate and draws the faces that need it. The
 * one camera is shared state: the culler, the redraw test, the draws and the shadow matrix read
 * whatever was set last, so Update comes before Render and Cull before NeedsUpdate.
 */
#include "scene5/light_shadow_map.h"

#include <algorithm>
#include <cmath>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/math_utils.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/scene_handler.h"
#include "qxc/texture.h"
#include "scene5/light.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"

namespace VTRL {

namespace {

constexpr int kSpotLightType = 2;
constexpr int kOmniLightType = 1;
constexpr int kCubeFaces = 6;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kConeRadiusMargin = 1.2f;
constexpr float kSpotNear = 0.1f;
// The default camera's depth around the scene box's plane.
constexpr float kDefaultOrthoDepth = 50.0f;
// The face the cube render leaves the camera on, and with it the shadow matrix.
constexpr int kLastCubeFace = 4;

// The name must exist in the uniform table. FindUniformSlot gives -1 for an unknown one, which the
// cast turns into a huge index far past the end of UniformValues.
size_t Slot(const char* uniform)
{
    return static_cast<size_t>(FindUniformSlot(uniform));
}

QXC::Vector3 Negated(const QXC::Vector3& v)
{
    return QXC::Vector3(-v.x, -v.y, -v.z);
}

QXC::Vector3 Normalized(QXC::Vector3 v)
{
    v.Normalize();
    return v;
}

// bias_matrix: clip space to texture coordinates (v flipped with the upper-left origin and NDC
// flip) and depth (0 to 1 from a -1 to 1 range).
QXC::Matrix4x4 BiasMatrix()
{
    // Both answers come from the back end of the current context, so the matrix holds for that
    // context's conventions.
    const bool negative_one_to_one = ::GetInteger(NGL_DEPTH_RANGE) == NGL_NEGATIVE_ONE_TO_ONE;
    const bool flip_v = ::GetInteger(NGL_ORIGIN) == NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP;
    QXC::Matrix4x4 bias;
    const float t = negative_one_to_one ? 0.5f : 0.0f;
    // Adds a translation of (0.5, 0.5, t) expressed in the matrix's own axes. It comes before
    // Scale, so a point is scaled first and shifted second: x = -1 gives -0.5 + 0.5 = 0, and x = 1
    // gives 1.
    for (int row = 0; row < 4; ++row)
        bias.m[12 + row] += 0.5f * bias.m[row] + 0.5f * bias.m[4 + row] + t * bias.m[8 + row];
    // With the flip, y = -1 becomes 0.5 + 0.5 = 1 and y = 1 becomes 0. A depth range that already
    // runs from 0 to 1 keeps scale 1 and shift 0.
    bias.Scale(QXC::Vector3(0.5f, flip_v ? -0.5f : 0.5f, negative_one_to_one ? 0.5f : 1.0f));
    return bias;
}

// The descriptor comes by value, so the added define stays out of the caller's copy. Without a
// factory the code is 0.
uint32_t CasterShader(ShaderFactory* factory, ShaderDescriptor descriptor)
{
    return factory ? factory->AddDescriptor(descriptor.AddDefine("PARABOLOID", 0)) : 0;
}

}  // namespace

ShadowLightValues ReadShadowLightValues(Light& light, uint32_t time_ms)
{
    ShadowLightValues values;
    // An omni light's cube camera clips at the light's own "light_shadow_near" and
    // "light_shadow_far".
    values.shadow_near = light.shadow_near;
    values.shadow_far = light.shadow_far;
    if (light.shape && light.shape->lightType == kSpotLightType) {
        // The tangent needs half the opening angle in radians. With 90 degrees and radius 10 this
        // gives tan(45 degrees) x 10 x 1.2 = 12.
        const float half_angle = light.shape->fovDeg * 0.5f * kDegreesToRadians;
        values.cone_radius = std::tan(half_angle) * light.GetRadius(time_ms) * kConeRadiusMargin;
    }
    return values;
}

// The map's own name comes from the light it is built for, while the base class keeps the shared
// name that AssignShadowMaps searches. Width doubles as the size the base class reports.
LightShadowMap::LightShadowMap(QXC::SceneHandler* scene, Light* light, const std::string& shared_light_name,
                               int32_t kind, uint32_t width, uint32_t height, Scene5ShadowMeshFilter* filter,
                               const ShadowCullerMaker& make_culler)
    : ShadowMap(shared_light_name, filter, static_cast<int32_t>(width), NGL_D24_UNORM),
      name("shadow::" + light->GetName()),
      kind(kind),
      scene(scene),
      width(width),
      height(height),
      light(light)
{
    SceneLog("Init shadow map: %s %dx%d", name.c_str(), static_cast<int>(width), static_cast<int>(height));

    // This camera covers the scene box in x and z. UpdateCamera has no branch for a directional
    // light that is not a box light, so such a light renders with this camera for the life of the
    // map.
    const QXC::AABB& box = scene->sceneBox;
    camera.Ortho(box.min.x, box.max.x, box.min.z, box.max.z, -kDefaultOrthoDepth, kDefaultOrthoDepth);
    camera.LookAt(QXC::Vector3(0.0f, 0.0f, 0.0f), Negated(scene->lightDir), QXC::Vector3(0.0f, 1.0f, 0.0f));
    camera.Update();

    NGL_texture_descriptor descriptor;
    descriptor.m_name = name + " texture";
    descriptor.m_type = kind == kOmni ? NGL_TEXTURE_CUBE : NGL_TEXTURE_2D;
    descriptor.m_format = NGL_D24_UNORM;
    descriptor.m_width = width;
    descriptor.m_height = height;
    descriptor.m_is_renderable = true;
    // Depth clears to the far end, so with the LESS test a texel without a caster holds the
    // greatest distance.
    descriptor.m_clear_value[0] = 1.0f;
    ::GenTexture(texture, descriptor, nullptr);
    // DrawCasters asks the transition tracker to move this texture between states, so it is
    // registered before the first drawing.
    Transitions::Get().RegisterTexture(texture, descriptor);

    ShaderFactory* factory = ShaderFactory::GetInstance();
    // Attachments, jobs and faces all have this length and share one index: entry i of each
    // belongs to face i.
    const uint32_t face_count = kind == kOmni ? kCubeFaces : 1;
    const int32_t viewport[4] = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    for (uint32_t i = 0; i < face_count; ++i) {
        const NGL_subresource key{texture, 0, 0, kind == kOmni ? i : 0};
        attachments.push_back(key);
        NGL_attachment attachment;
        attachment.m_texture = static_cast<int32_t>(key.m_texture);
        attachment.m_face = static_cast<int32_t>(key.m_face);
        // Clearing on load means that a drawing without casters still wipes the shadows of the
        // previous one. The store action keeps the depth for the lighting shaders to sample.
        attachment.m_load_action = NGL_LOAD_CLEAR;
        attachment.m_store_action = NGL_STORE_KEEP;
        NGL_job_descriptor job;
        job.m_attachments = {attachment};
        job.m_subpasses = {{name + "::" + std::to_string(i), {NGL_DEPTH_ATTACHMENT}}};
        // The job gets its shaders from the factory given as user data, the same factory that
        // RegisterShaders fills below, so the codes passed to Draw belong to it.
        job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        job.m_user_data = factory;
        const uint32_t id = ::GenJob(job);
        jobs.push_back(id);
        ::DepthState(id, NGL_DEPTH_LESS_WITH_BIAS, 1);
        ::ViewportScissor(id, viewport, viewport);
    }

    RegisterShaders(factory);

    if (filter && make_culler)
        culler = make_culler(*scene, *filter);

    faces.resize(face_count);
    bias_matrix = BiasMatrix();
}

LightShadowMap::~LightShadowMap() = default;

void LightShadowMap::Update(uint32_t time_ms)
{
    ShadowMap::Update(time_ms);
    UpdateCamera();
}

// Axes and position come from the world matrix: elements 4 to 6 are the y axis, 8 to 10 the z axis
// and 12 to 14 the translation. A light without a shape leaves the camera as it was.
void LightShadowMap::UpdateCamera()
{
    const QXC::LightShape* shape = light->shape;
    if (!shape)
        return;
    const QXC::Matrix4x4& world = light->worldTransforms[0];
    const QXC::Vector3 position(world.m[12], world.m[13], world.m[14]);
    // Normalising takes any scale of the light's node out of the axis.
    const QXC::Vector3 direction = Normalized(QXC::Vector3(world.m[8], world.m[9], world.m[10]));
    const QXC::Vector3 up = Normalized(QXC::Vector3(world.m[4], world.m[5], world.m[6]));
    const ShadowLightValues values = ReadShadowLightValues(*light, GetTimeMs());
    if (shape->lightType == kSpotLightType) {
        // The far plane follows the light's radius at the recorded time, so a radius that changes
        // alters the view-projection and makes NeedsUpdate ask for a redraw.
        camera.Perspective(shape->fovDeg, 1, 1, kSpotNear, values.cone_radius);
        camera.LookAt(position, position - direction, up);
        camera.Update();
    } else if (shape->lightType == 0 && shape->isBoxLight) {
        // A directional light travels along its +z (light_directional_cube), a spot opens along -z.
        camera.Ortho(-shape->width, shape->width, -shape->height, shape->height, -shape->depth, shape->depth);
        // The volume reaches as far behind the light as ahead of it. With depth 4 and the light at
        // z = 10 facing +z, it spans z = 6 to z = 14. Width and height are half extents in the
        // same way.
        camera.LookAt(position, position + direction, up);
        camera.Update();
    } else if (shape->lightType == kOmniLightType) {
        // The camera itself is left alone here; Render builds one per cube face from these three
        // values.
        light_position = position;
        cube_far = values.shadow_far;
        cube_near = values.shadow_near;
    }
}

// Example with a still camera and force_render set: 2 actors draw the face and store state 2. When
// they leave, the count is 0 but the state is 2, so the face is drawn once more to erase them and
// gets state 1. The next call skips it.
bool LightShadowMap::NeedsUpdate(uint32_t face)
{
    ShadowFace& state = faces[face];
    // The count belongs to the last Cull, which must have run with the camera of this face.
    const uint32_t visible_actors = culler ? culler->GetVisibleActorCount() : 0;
    if (state.view_projection == camera.viewProjection &&
        (!force_render || (visible_actors == 0 && state.state == 1)))
        return false;
    // Written only when the caller is told to draw, so a skipped face keeps describing what its
    // texture holds.
    state.state = visible_actors > 0 ? 2 : 1;
    state.view_projection = camera.viewProjection;
    return true;
}

void LightShadowMap::Render(uint32_t command_buffer)
{
    if (kind == kOmni) {
        // Six square views of 90 degrees meet edge to edge and cover all directions around the
        // light.
        camera.Perspective(90.0f, 1, 1, cube_near, cube_far);
        const bool flip_up = ::GetInteger(NGL_ORIGIN) == NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP;
        for (uint32_t i = 0; i < faces.size(); ++i) {
            // SetCubeFace takes no up vector, so on the flipped origin the view is built by hand
            // with the face's up vector negated.
            if (flip_up) {
                QXC::Vector3 direction, up;
                QXC::GetCubeFaceVectors(static_cast<int>(i), direction, up);
                camera.SetView(QXC::Matrix4x4::LookAt(light_position, light_position + direction, Negated(up)));
            } else {
                camera.SetCubeFace(light_position, static_cast<int>(i));
            }
            camera.Update();
            // Culling runs for each face even if it ends up skipped, because NeedsUpdate decides
            // by this face's actor count.
            if (culler)
                culler->Cull(camera);
            if (NeedsUpdate(i))
                DrawCasters(command_buffer, i);
        }
        // The shadow matrix of a cube is taken with the eye at the origin, so it depends on the
        // clip distances and not on the light's position. The loop sets the view anew for each
        // face, so moving the camera here does not disturb the redraw test.
        camera.SetCubeFace(QXC::Vector3(0.0f, 0.0f, 0.0f), kLastCubeFace);
        camera.Update();
    } else {
        if (culler)
            culler->Cull(camera);
        // A skip implies that the view-projection equals the stored one, so shadow_matrix needs no
        // new value.
        if (!NeedsUpdate(0)) {
            force_render = false;
            return;
        }
        DrawCasters(command_buffer, 0);
    }
    // World space goes through the view-projection first and the bias second.
    QXC::Matrix4x4::Multiply(shadow_matrix, camera.viewProjection, bias_matrix);
    force_render = false;
}

// The barrier is flushed before Begin so that the face is a depth attachment when the job starts.
// Begin and End run even without a culler, which leaves the face cleared.
void LightShadowMap::DrawCasters(uint32_t command_buffer, uint32_t face)
{
    static const std::vector<Mesh*> kNoMeshes;
    Transitions::Get().TransitionSubresource(attachments[face], NGL_DEPTH_ATTACHMENT).Flush(command_buffer);
    ::Begin(jobs[face], command_buffer);
    DrawMeshes(face, culler ? culler->GetBucket(0) : kNoMeshes);
    ::End(jobs[face]);
}

// The camera is not set here, so all faces are drawn with the one that is current. State 0 makes
// the next forced Render draw a face even if it sees no actors, replacing the warm-up casters.
void LightShadowMap::WarmUp(uint32_t command_buffer, const std::vector<Mesh*>& meshes)
{
    SceneLog("Warmup shadow map: %s", name.c_str());
    for (uint32_t i = 0; i < faces.size(); ++i) {
        Transitions::Get().TransitionSubresource(attachments[i], NGL_DEPTH_ATTACHMENT).Flush(command_buffer);
        ::Begin(jobs[i], command_buffer);
        DrawMeshes(i, meshes);
        ::End(jobs[i]);
        faces[i].state = 0;
    }
}

void LightShadowMap::RegisterShaders(ShaderFactory* factory)
{
    const ShaderDescriptor caster("shadow_caster.vert", "shadow_caster.frag");
    caster_shader = CasterShader(factory, caster);
    // Copying the base descriptor keeps one variant's defines out of the next.
    caster_shader_alpha_test = CasterShader(factory, ShaderDescriptor(caster).AddDefine("ALPHA_TEST"));
    caster_shader_skinned = CasterShader(factory, ShaderDescriptor(caster)
                                                      .AddDefine("SKELETAL", 1)
                                                      .AddDefine("MAX_BONES", static_cast<int>(3 * QXC::g_max_joints)));
}

void LightShadowMap::ReloadShaders()
{
    for (uint32_t job : jobs)
        ::DeleteRenderers(job);
}

// Draws from the shadow vertex buffer rather than the ordinary one. Hidden meshes, and those whose
// geometry is missing or not a Mesh3, are passed over.
void LightShadowMap::DrawMeshes(uint32_t face, const std::vector<Mesh*>& meshes)
{
    for (Mesh* mesh : meshes) {
        auto* geometry = dynamic_cast<Mesh3*>(mesh->geometry);
        if (!mesh->visible || !geometry)
            continue;
        const QXC::Material* material = mesh->currentMaterial;
        const QXC::Matrix4x4& world = mesh->worldTransforms[0];
        QXC::Matrix4x4 mv, mvp;
        // Slots not set below stay null. The others point at values rather than hold them, so the
        // matrices and the texture id are locals that last until this mesh's Draw has returned.
        UniformValues values{};
        uint32_t shader = caster_shader;
        if (geometry->joints.empty()) {
            QXC::Matrix4x4::Multiply(mv, world, camera.view);
            QXC::Matrix4x4::Multiply(mvp, world, camera.viewProjection);
            values[Slot("mv")] = mv.m;
            values[Slot("mvp")] = mvp.m;
            if (material && material->opacityMode == QXC::Material::OPACITY_ALPHA_TEST)
                shader = caster_shader_alpha_test;
        } else {
            // The skinned variant is chosen whatever the opacity mode, and gets the bone palette
            // in place of mv and mvp.
            shader = caster_shader_skinned;
            values[Slot("bones")] = geometry->skinPalette.data();
        }
        values[Slot("vp")] = camera.viewProjection.m;
        values[Slot("view")] = camera.view.m;
        values[Slot("depth_parameters")] = &camera.depthA;
        // Declared outside the branch because the uniform slot keeps its address until Draw.
        uint32_t color_texture = 0;
        if (material && material->textures[0]) {
            color_texture = material->textures[0]->GetId();
            values[Slot("color_texture")] = &color_texture;
        }
        if (material)
            values[Slot("alpha_test_threshold")] = &material->alphaTestThreshold;
        // A mesh without a material is treated as one-sided.
        const NGL_cull_mode cull = material && material->twoSided ? NGL_CULL_NONE : NGL_CULL_BACK;
        ::Draw(jobs[face], NGL_TRIANGLES, shader, 1, &geometry->shadow_vertex_buffer, geometry->index_buffer, cull,
               values.data());
    }
}

std::unique_ptr<LightShadowMap> InitShadowMap(QXC::SceneHandler* scene, Light* light, Scene5ShadowMeshFilter* filter,
                                              int32_t size, const ShadowCullerMaker& make_culler,
                                              const std::string& shared_light_name)
{
    // A light without a shape gets type -1 and so takes the refusal path below.
    const int type = light->shape ? light->shape->lightType : -1;
    int32_t kind = 0;
    switch (type) {
    case 0: kind = LightShadowMap::kDirectional; break;
    case kSpotLightType: kind = LightShadowMap::kSpot; break;
    case kOmniLightType: kind = LightShadowMap::kOmni; break;
    default: SceneLog("Light::InitShadowMap - Unhandled light type: %d", type); return nullptr;
    }
    const auto side = static_cast<uint32_t>(size);
    return std::make_unique<LightShadowMap>(scene, light, shared_light_name.empty() ? light->GetName() : shared_light_name,
                                            kind, side, side, filter, make_culler);
}

// Sharing goes by name, not by light: the first light met with a key makes the map, and later
// lights with that key find it. The maps are held by pointer, so those given to lights stay valid
// while the vector grows.
void AssignShadowMaps(QXC::SceneHandler& scene, Scene5ShadowMeshFilter* filter, int32_t size,
                      const SharedShadowLightName& shared_name, const ShadowCullerMaker& make_culler,
                      std::vector<std::unique_ptr<ShadowMap>>& maps)
{
    for (QXC::Actor* actor : scene.actors) {
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<Light*>(node);
            if (!light || !light->shape || !light->shape->castShadow)
                continue;
            const std::string key = shared_name ? shared_name(*light) : light->GetName();
            const auto existing = std::find_if(maps.begin(), maps.end(),
                                               [&](const auto& map) { return map->GetLightName() == key; });
            ShadowMap* found = existing != maps.end() ? existing->get() : nullptr;
            if (!found) {
                // An omni map has six faces, so its side is halved: 1024 becomes 512.
                const int32_t side = light->shape->lightType == kOmniLightType ? size / 2 : size;
                // Passing the key as the shared name is what lets the search above find this map
                // for the next light.
                if (std::unique_ptr<LightShadowMap> made = InitShadowMap(&scene, light, filter, side, make_culler, key)) {
                    found = made.get();
                    maps.push_back(std::move(made));
                }
            }
            // For a refused type this stores null, replacing any map the light pointed at.
            light->SetShadowMap(found);
        }
    }
}

}  // namespace VTRL
