// Visibility for one camera: walks the scene's rooms through their portals (each portal, clipped
// to the current view volume, narrows the volume for the room behind it), honours the room
// visibility table, sorts the visible meshes into the buckets of a mesh filter, and collects the
// visible lights, the lights with a light shaft (back to front) and the visible environment
// probes split by the camera's near plane. It also measures the depth range the visible rooms,
// actors and lights span.
//
// Every culler takes an instance number from the process-wide count (VTRL::FrustumCullCount);
// its visibility stamps live in slot `instance number` of every scene mesh, so only numbers
// below VTRL::Mesh::kMaxCullers cull: a culler numbered beyond is reported at construction and
// its Cull leaves every output empty without touching any mesh.
//
// One cull lists a mesh, actor, light or probe at most once, however many portal paths reach it
// and also when the first room already listed an actor that the camera test finds again. Cull
// numbers are unique in the process, so a culler that takes over the slot of a destroyed one
// does not mistake the old stamps for its own.
//
// Meshes of rooms and actors are taken to be VTRL::Mesh nodes; actor lights that are no
// VTRL::Light are skipped. The scene's actor list is read at construction (the actors' stamps
// are per culler). Steady-state culls allocate nothing: all lists keep their capacity.
// Used on the test thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/camera.h"
#include "qxc/vector.h"
#include "scene5/mesh_filter.h"

namespace QXC {
class Actor;
class EnvProbe;
class Mesh;
class SceneHandler;
class XRoom;
struct XRoomLink;
}  // namespace QXC

namespace VTRL {

class Light;
class Mesh;

class FrustumCull
{
public:
    static constexpr float kDefaultNear = 0.1f;
    static constexpr float kDefaultFar = 2000.0f;
    // Added to the farthest visible depth.
    static constexpr float kFarMargin = 5.0f;

    // Neither the scene nor the filter is owned; both must outlive the culler.
    FrustumCull(QXC::SceneHandler* scene, MeshFilter* filter);
    virtual ~FrustumCull();
    FrustumCull(const FrustumCull&) = delete;
    FrustumCull& operator=(const FrustumCull&) = delete;

    // The next culler built is instance 0.
    static void ResetInstanceCounter();

    // The whole visibility pass for the camera; the outputs below hold the result.
    void Cull(const QXC::Camera& camera);
    // Empties every output, counts a frame and leaves the depth range open (+max / -max), for a
    // caller that fills the lists itself.
    void Reset();
    // After a Cull: the meshes join the buckets through the filter, as a room's visible meshes
    // do, without a box test, the depth range or a re-sort; a mesh already tested by this cull
    // is not listed again.
    void AppendMeshes(const std::vector<QXC::Mesh*>& meshes);

    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    uint32_t GetInstanceIndex() const { return m_instance_index; }
    // The room that held the camera at the last Cull; null when none was looked for or found.
    QXC::XRoom* GetCurrentRoom() const { return m_current_room; }
    // The camera of the last Cull with -1 to 1 depth planes.
    const QXC::Camera& GetCamera() const { return m_camera; }

    void SetPortalCullingEnabled(bool enabled) { m_portal_culling = enabled; }
    void SetActorsEnabled(bool enabled) { m_actors_enabled = enabled; }
    void SetLightsEnabled(bool enabled) { m_lights_enabled = enabled; }
    void SetProbesEnabled(bool enabled) { m_probes_enabled = enabled; }
    // Off: objects beyond the camera's far plane are accepted.
    void SetFarPlaneEnabled(bool enabled) { m_far_plane_enabled = enabled; }

    // Outputs of the last Cull, one list per filter bucket, in the filter's sort order.
    std::vector<std::vector<Mesh*>> buckets;
    // In discovery order.
    std::vector<Light*> lights;
    // The lights with a light shaft, back to front.
    std::vector<Light*> shaft_lights;
    // Every probe of `probes` is in exactly one of the two others: `probes_near` when its box
    // reaches the camera side of the near plane.
    std::vector<QXC::EnvProbe*> probes;
    std::vector<QXC::EnvProbe*> probes_near;
    std::vector<QXC::EnvProbe*> probes_far;
    // Actors that put at least one mesh into a bucket.
    int32_t visible_actor_count = 0;

private:
    // A mesh (or, for shaft lights, none) with its sort key, and its discovery position, which
    // keeps the order of equal keys and finds the light again.
    struct SortItem
    {
        RenderListEntry entry;
        uint32_t order;
    };

    void VisitRoom(QXC::XRoom* room, const QXC::Vector4* planes, int count, bool follow_portals);
    void FollowConnection(QXC::XRoom* room, const QXC::XRoomLink& link, const QXC::Vector4* planes, int count);
    // Clips the portal polygon to the planes and builds one plane per edge of what is left
    // into `out`; false when nothing is left.
    bool BuildPortalPlanes(const QXC::XRoomLink& link, const QXC::Vector4* planes, int count,
                           std::vector<QXC::Vector4>& out);
    void CullActors();
    // The actor's meshes that the filter keeps; true when there was one.
    bool CollectActorMeshes(QXC::Actor* actor);
    void CollectActorLights(QXC::Actor* actor);
    uint32_t& ActorStamp(const QXC::Actor* actor);
    void CollectLight(Light* light);
    void AddMesh(Mesh* mesh, int32_t bucket);
    void ExtendDepthRange(const QXC::AABB& box);
    void SortMeshes(std::vector<Mesh*>& bucket, RenderListCompare compare);
    void SortShaftLights();
    static void StableSort(std::vector<SortItem>& items, RenderListCompare compare);
    float NearPlaneDistance(const QXC::Vector3& point) const;

    QXC::SceneHandler* m_scene;
    MeshFilter* m_filter;
    uint32_t m_instance_index;
    bool m_can_cull;
    QXC::Camera m_camera;
    QXC::XRoom* m_current_room = nullptr;
    // Rooms of the portal path being walked.
    std::vector<QXC::XRoom*> m_room_path;
    // Index of each scene actor at construction and the frame it was last accepted in.
    std::unordered_map<const QXC::Actor*, uint32_t> m_actor_indices;
    std::vector<uint32_t> m_actor_stamps;
    // This culler's number of its current cull, unique in the process; 0 before the first.
    uint32_t m_frame = 0;
    float m_near = kDefaultNear;
    float m_far = kDefaultFar;
    bool m_portal_culling = true;
    bool m_actors_enabled = true;
    bool m_lights_enabled = false;
    bool m_probes_enabled = false;
    bool m_far_plane_enabled = false;

    QXC::Vector4 m_frustum_planes[6];
    // Planes per portal depth: entry d holds the edge planes of the room entered at depth d + 1.
    std::vector<std::vector<QXC::Vector4>> m_portal_planes;
    // The two halves of the polygon clipper.
    std::vector<QXC::Vector3> m_clip_in;
    std::vector<QXC::Vector3> m_clip_out;
    std::vector<SortItem> m_mesh_sort;
    std::vector<SortItem> m_light_sort;
    std::vector<Light*> m_light_scratch;
};

}  // namespace VTRL
