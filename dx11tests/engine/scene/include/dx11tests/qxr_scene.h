#pragma once
// The render lists of the Direct3D 11 scenes: once per frame, after the scene handler animated
// the scene, QXR_Scene decides what the frame draws — the visible meshes by render bucket, the
// visible instance groups, planar maps, lights and light-shaft lights, the motion-blur meshes,
// the 2.7 particle batches, the casters and receivers of each shadow map and what each visible
// mirror sees. It holds no Direct3D object; the Direct3D scene derives from it. Test thread
// only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/camera.h"
#include "qxc/matrix4x4.h"
#include "qxc/scene_handler.h"
#include "qxc/status.h"
#include "qxc/vector.h"

namespace QXC {
class Light;
class Mesh3;
class MergedMeshGroup;
class Mesh;
class PlanarMap;
class XRoom;
} // namespace QXC

// Base of the Direct3D cube environment map: where it was captured.
class QXR_CubeEnvMap {
public:
    QXR_CubeEnvMap() = default;
    QXR_CubeEnvMap(const QXR_CubeEnvMap&) = delete;
    QXR_CubeEnvMap& operator=(const QXR_CubeEnvMap&) = delete;
    virtual ~QXR_CubeEnvMap() = default;

    QXC::Vector3 position;
};

// Base of the Direct3D shadow map: the light camera and what it draws, set up each frame by
// QXR_Scene::SetupShadowMap.
class QXR_ShadowMap {
public:
    static constexpr int kFirstCasters = 0;
    static constexpr int kSecondCasters = 1;
    static constexpr int kReceivers = 2;

    explicit QXR_ShadowMap(std::uint32_t size_) : size(size_) {}
    QXR_ShadowMap(const QXR_ShadowMap&) = delete;
    QXR_ShadowMap& operator=(const QXR_ShadowMap&) = delete;
    virtual ~QXR_ShadowMap() = default;

    QXC::Camera lightCamera;
    // Bias · light view-projection: world space to shadow-map texture space.
    QXC::Matrix4x4 shadowMatrix;
    // Two caster lists, the receivers and a fourth list; not owned.
    std::vector<QXC::Mesh*> meshLists[4];
    // Texels per side.
    std::uint32_t size;
    std::int32_t reserved = 0;
};

namespace QXR {

// What the mesh drawing needs of a mesh beyond the asset core's fields.
struct MeshDrawState {
    // Set for actor meshes that the motion-blur pass draws.
    bool motionBlur = false;
    // Particle batches of the 2.7 scene: the running number of the batch's first particle and
    // the number of indices to draw (6 per particle).
    std::uint32_t firstParticle = 0;
    std::uint32_t indexCountOverride = 0;
};

// The light volume of a spot light, written by the light test of each frame.
struct LightFrustum {
    // The light's clip cube in world space, in the order of QXC::GetCorners.
    QXC::Vector3 corners[8];
    QXC::Matrix4x4 projection;
    QXC::Matrix4x4 inverseProjection;
};

} // namespace QXR

class QXR_Scene : public QXC::SceneHandler {
public:
    static constexpr int kBucketCount = 3;
    static constexpr int kShadowMapSlots = 2;
    // Particles of the 2.7 scene batched per frame, and per batch mesh.
    static constexpr std::uint32_t kMaxParticles = 10000;
    static constexpr std::uint32_t kParticlesPerBatch = 50;
    // Beyond this squared distance from the camera a mesh draws its second level of detail.
    static constexpr float kLodDistanceSquared = 900.0f;

    // The animation camera, near 0.01 and far 10000, a 0 × 0 viewport, particle data at
    // (0, 0, 0, 1).
    QXR_Scene();
    // Deletes the shadow maps, environment maps, planar maps and merged mesh groups.
    ~QXR_Scene() override;

    // The base's animation, then this frame's lists from empty: the cull of the active camera
    // (sky meshes except in versions 3, 4, 6 and 8), the merged groups' visible members and
    // meshes, the camera's near and far (3.x: far at least 1000; version 8: 0.1 and 10000),
    // the shadow maps in use, the visible mirrors, the particle batches (version 2), the light
    // test (versions 3, 4, 6 and 8: lights out of view are disabled for the frame) and the
    // level of detail of bucket 0 (not in versions 6 and 8).
    void Animate() override;
    // Called at the end of loading: the planar maps of scene versions 1 and 2.
    void Reserved6() override { MarkReflectionSurfaces(); }
    // Stores the viewport size and gives the animation and free cameras the new aspect.
    virtual void resize(int width, int height);

    virtual void RenderFrame() = 0;
    virtual QXC::QXC_Status CreateShaders() = 0;
    virtual void CreateMaterialFactory() = 0;
    // Authoring reload (engine debug keys). Copies the meshes, images (the scene's image folder)
    // and materials of the latest numbered export folder under QXR::kExportRoot (with `revert`,
    // of its folder "0/") over the first data path and reloads them; logs "QXC Scene - Import
    // form directory: %s" (or "... Revert form directory: %s"); nothing without a numbered
    // folder.
    virtual void ImportFromDirectory(bool revert);
    // See QXR::ReloadMeshes.
    virtual void ReloadMesh(const std::vector<std::string>& fileNames, std::vector<QXC::Mesh3*>& reloaded);
    // See QXR::ReloadTextures.
    virtual void ReloadTexture(const std::vector<std::string>& fileNames);
    // See QXR::ReloadMaterials.
    virtual void ReloadMaterial(const std::vector<std::string>& fileNames);
    // See QXR::ReloadLights, QXR::SaveFreeCamera and QXR::LoadFreeCamera.
    void ReloadLights();
    void SaveFreeCamera() const;
    std::int32_t LoadFreeCamera();

    virtual void SetRenderBits(bool on) { renderBits = on; }
    virtual bool GetRenderBits() { return renderBits; }

    // One visibility pass with the camera: through rooms and portals from the start room (the
    // camera's room when none is given), else, with the camera in no room, over every room.
    // Appends to the planar maps, buckets (three, or two for a reflection, which drops decals),
    // instance groups and motion-blur list; near and far fitted to the rooms passed (default
    // "camera_near" and 1000 when nothing widened them, far otherwise 5 beyond the farthest).
    void CullScene(const QXC::Camera& camera, std::vector<QXC::PlanarMap*>& planarMapsOut,
                   std::span<std::vector<QXC::Mesh*>> bucketsOut,
                   std::vector<std::vector<QXC::Mesh*>>& instanceGroupsOut,
                   std::vector<QXC::Mesh*>& motionBlurOut, float& nearOut, float& farOut,
                   QXC::XRoom* startRoom, bool addSky, bool addActors);
    // The map's mirrored camera and what it sees, without the map's own surfaces.
    void CullReflection(const QXC::Camera& camera, QXC::PlanarMap& map);
    // Casters of shadow-map slot `slot` by scene version, the light camera fitted around them
    // from the camera position along `negatedLightDirection`, the shadow matrix and, below
    // version 3, the receivers.
    void SetupShadowMap(const QXC::Camera& camera, QXR_ShadowMap& map, int slot, const QXC::Vector3& negatedLightDirection);
    // The planar maps of versions 1 and 2 from their fixed mesh names.
    void MarkReflectionSurfaces();
    // A map over the room meshes whose geometry name contains the pattern; none without one.
    void CreatePlanarMap(const char* pattern);
    // The instance records of each mesh's geometry by material: world matrix, then its
    // transposed rotation with negated translation. Records of other meshes are dropped first.
    void BuildInstanceData(const std::vector<QXC::Mesh*>& meshes);
    // The two environment maps nearest the point and the nearest one's weight d2 / (d1 + d2);
    // one map gives it twice with weight 1, none gives nulls and 0.
    void FindNearestEnvMaps(const QXC::Vector3& point, QXR_CubeEnvMap*& nearest, QXR_CubeEnvMap*& second,
                            float& weight) const;

    // The mesh's draw state, created on first use.
    QXR::MeshDrawState& DrawStateOf(const QXC::Mesh& mesh) { return meshStates_[&mesh]; }
    // Null when the mesh has none.
    const QXR::MeshDrawState* FindDrawState(const QXC::Mesh& mesh) const;
    // The spot light's volume as last tested; null for a light that was never tested as a spot.
    const QXR::LightFrustum* FindLightFrustum(const QXC::Light& light) const;

    bool zPrepass = false;
    // This frame's visible meshes: 0 opaque and alpha-tested, 1 blended and the 2.7 particle
    // batches, 2 decals. Not owned.
    std::vector<QXC::Mesh*> buckets[kBucketCount];
    // Replaced by the shadow-map pass with the receivers of the last map drawn.
    std::vector<QXC::Mesh*> shadowReceivers;
    // Versions 3, 4, 6 and 8 only.
    std::vector<QXC::Light*> visibleLights;
    // Owned.
    std::vector<QXC::PlanarMap*> planarMaps;
    std::vector<QXC::PlanarMap*> visiblePlanarMaps;
    bool instancing = true;
    // Owned; built by the Direct3D scene after loading.
    std::vector<QXC::MergedMeshGroup*> mergedMeshGroups;
    std::vector<QXC::Mesh*> motionBlurMeshes;
    std::vector<QXC::Light*> lightShaftLights;
    // The visible members of each visible instance group.
    std::vector<std::vector<QXC::Mesh*>> instanceGroupLists;
    // Owned; filled by the Direct3D scene after loading.
    std::vector<QXR_CubeEnvMap*> environmentMaps;
    // Owned; the number in use is the base's shadow count, at most two.
    QXR_ShadowMap* shadowMaps[kShadowMapSlots] = {nullptr, nullptr};
    // Merged by SetupShadowMap: the shadow casters' boxes swept along the light.
    QXC::AABB shadowBounds;
    // 2.7 scene, by the particle's running number over all emitters: position and fade, and
    // colour with the phase.
    std::array<QXC::Vector4, kMaxParticles> particlePositions;
    std::array<QXC::Vector4, kMaxParticles> particleColors;
    // The clip cube (-1, -1, -1) to (1, 1, 1), w 1, in the order of QXC::GetCorners.
    QXC::Vector4 clipCubeCorners[8];
    bool renderBits = false;

protected:
    // The planar map that CreatePlanarMap fills; the Direct3D scene gives one with its target.
    virtual std::unique_ptr<QXC::PlanarMap> NewPlanarMap(std::uint32_t width, std::uint32_t height, const std::string& name);

private:
    void ClearFrameLists();
    void UpdateMergedGroups();
    void FitCameraDepth(float nearValue, float farValue);
    void BatchParticles();
    void TestLights();
    void TestSpotLight(QXC::Light& light);
    void SelectLevelsOfDetail();
    void AppendShadowCandidates(std::vector<QXC::Actor*>& candidates, int slot) const;

    std::unordered_map<const QXC::Mesh*, QXR::MeshDrawState> meshStates_;
    std::unordered_map<const QXC::Light*, QXR::LightFrustum> lightFrusta_;
};
