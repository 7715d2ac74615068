// The shadow map of a shadow-casting light: a D24 depth texture of one face (directional, box
// and spot lights) or six (omni lights, a cube), one graphics job per face, the shadow camera,
// the caster culler, the three caster shaders and the matrix with which the lighting shaders
// look the shadow up. A face is drawn again only when its camera moved, or when the light is in
// view and the culler sees casters now or saw them at the face's last drawing.
//
// Created by InitShadowMap during scene initialisation; the scene owns it. The graphics layer
// owns the texture and the jobs: the destructor releases neither. Used on the thread that owns
// the graphics context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qxc/camera.h"
#include "qxc/matrix4x4.h"
#include "qxc/vector.h"
#include "scene5/shadow_map.h"
#include "ngl/transitions/transitions.h"

namespace QXC {
class SceneHandler;
}  // namespace QXC

namespace VTRL {

class Light;
class Mesh;
class MeshFilter;
class Scene5ShadowMeshFilter;
class ShaderFactory;

// What a shadow map needs of its frustum culler. The scene's VTRL::FrustumCull, built over the
// scene and the shadow mesh filter with its far plane enabled, stands behind it.
class ShadowCasterCuller
{
public:
    virtual ~ShadowCasterCuller() = default;
    // Collects the visible casters of the camera's frustum into bucket 0.
    virtual void Cull(const QXC::Camera& camera) = 0;
    // Actors the last Cull found visible.
    virtual uint32_t GetVisibleActorCount() const = 0;
    // The meshes of the bucket after the last Cull, in drawing order.
    virtual const std::vector<Mesh*>& GetBucket(int32_t bucket) const = 0;
};

// Builds the caster culler of a new shadow map (scene, shadow mesh filter).
using ShadowCullerMaker = std::function<std::unique_ptr<ShadowCasterCuller>(QXC::SceneHandler&, MeshFilter&)>;

// The values of a light that its shadow camera reads.
struct ShadowLightValues
{
    // A spot cone's base radius with a 1.2 margin: tan(fov / 2) x radius x 1.2; 0 for others.
    float cone_radius = 0.0f;
    // Clip distances of an omni light's cube camera.
    float shadow_near = 0.01f;
    float shadow_far = 10.0f;
};

// The shadow values of the light at the animation time (its radius at that time).
ShadowLightValues ReadShadowLightValues(Light& light, uint32_t time_ms);

// One face of the map: 0 never drawn (or reset by a warm-up), 1 last drawn while the culler saw
// no actor, 2 last drawn while it saw one; the camera's view-projection of that drawing.
struct ShadowFace
{
    int32_t state = 0;
    QXC::Matrix4x4 view_projection;
};

class LightShadowMap : public ShadowMap
{
public:
    // Kinds, from the light type: 0 -> 0 (directional or box), 2 -> 1 (spot), 1 -> 2 (omni).
    static constexpr int32_t kDirectional = 0;
    static constexpr int32_t kSpot = 1;
    static constexpr int32_t kOmni = 2;

    // Everything the map needs from the graphics layer is made here (see InitShadowMap). The
    // scene, light and filter are not owned and must outlive the map; without a filter or a
    // culler maker the map has no culler and draws no casters.
    // The record's light name is `shared_light_name`, by which lights find the map to share.
    LightShadowMap(QXC::SceneHandler* scene, Light* light, const std::string& shared_light_name, int32_t kind,
                   uint32_t width, uint32_t height, Scene5ShadowMeshFilter* filter,
                   const ShadowCullerMaker& make_culler);
    ~LightShadowMap() override;

    // Records the time and refreshes the camera.
    void Update(uint32_t time_ms) override;
    // Spot: perspective (light fov, near 0.1, far the cone radius) looking along -direction;
    // box: the box's orthographic volume the same way; omni: the cube camera's position and
    // clip distances. Up is the light's world y axis. A directional light keeps its camera.
    void UpdateCamera();
    // Whether face i must be drawn again; when it must, its state and view-projection are taken
    // from this drawing.
    bool NeedsUpdate(uint32_t face);
    // Culls and draws the faces that need it into the command buffer, then updates the shadow
    // matrix (not for a single face that needed nothing) and clears force_render.
    void Render(uint32_t command_buffer);
    // Draws the bucket's casters into face i with the current camera.
    void DrawCasters(uint32_t command_buffer, uint32_t face);
    // Draws the meshes into every face as DrawCasters does and resets every face to state 0.
    void WarmUp(uint32_t command_buffer, const std::vector<Mesh*>& meshes);
    // The three caster shaders into the factory (none without one), keeping their codes; for a
    // reload into a new factory, whose codes the old ones are not.
    void RegisterShaders(ShaderFactory* factory);
    // Drops the jobs' pipelines so that the next draw rebuilds them.
    void ReloadShaders();

    const QXC::Camera& GetCamera() const { return camera; }
    const std::vector<NGL_subresource>& GetAttachments() const { return attachments; }
    uint32_t GetTexture() const { return texture; }
    const QXC::Matrix4x4& GetShadowMatrix() const { return shadow_matrix; }

    // "shadow::" + light name.
    std::string name;
    int32_t kind;
    QXC::SceneHandler* scene;
    QXC::Camera camera;
    // The omni cube camera's values, refreshed by UpdateCamera.
    QXC::Vector3 light_position;
    float cube_far = 1.0f;
    float cube_near = 0.1f;
    uint32_t width;
    uint32_t height;
    std::unique_ptr<ShadowCasterCuller> culler;
    Light* light;
    std::vector<uint32_t> jobs;
    std::vector<NGL_subresource> attachments;
    uint32_t caster_shader = 0;
    uint32_t caster_shader_alpha_test = 0;
    uint32_t caster_shader_skinned = 0;
    uint32_t texture = 0;
    // bias_matrix x the camera's view-projection of the last render.
    QXC::Matrix4x4 shadow_matrix;
    // Clip space to texture coordinates and depth, for the back end's origin and depth range.
    QXC::Matrix4x4 bias_matrix;
    std::vector<ShadowFace> faces;

private:
    void DrawMeshes(uint32_t face, const std::vector<Mesh*>& meshes);
};

// The shadow map of a light of type 0, 1 or 2, named "shadow::" + light name, size x size (the
// caller halves the size for omni lights); null, with "Light::InitShadowMap - Unhandled light
// type: %d" in the log, for any other type. The caller owns the map. Lights find the map to
// share by `shared_light_name` (the light's own name when empty).
std::unique_ptr<LightShadowMap> InitShadowMap(QXC::SceneHandler* scene, Light* light, Scene5ShadowMeshFilter* filter,
                                              int32_t size, const ShadowCullerMaker& make_culler = {},
                                              const std::string& shared_light_name = {});

// The name of the light whose shadow map a light uses: its foreign shadow light's, else its own.
using SharedShadowLightName = std::function<std::string(const Light&)>;

// For every light of every actor of the scene whose shape casts shadows: the map of `maps` whose
// light name is the light's shared name, made by InitShadowMap and appended when none exists
// (omni lights at size / 2). The light then points at it. Lights without a shadow-casting shape,
// and lights of a type InitShadowMap refuses, keep a null map.
void AssignShadowMaps(QXC::SceneHandler& scene, Scene5ShadowMeshFilter* filter, int32_t size,
                      const SharedShadowLightName& shared_name, const ShadowCullerMaker& make_culler,
                      std::vector<std::unique_ptr<ShadowMap>>& maps);

}  // namespace VTRL
