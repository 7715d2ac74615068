#pragma once
// Visibility through the rooms and portals of the earlier scenes: one pass from the camera's
// room that fills the render buckets, the planar maps and the instance groups, and box queries
// through the portal graph. Rooms, meshes, planar maps and instance groups remember the pass
// that last handled them in their frame mark; one process-wide counter numbers the passes.
// Test thread only, no locks.
//
// Planes given to these functions have their positive side outside (CullAABB: -1 outside,
// 0 crossing, 1 inside); a camera's own frustum planes face inward and are passed negated.

#include <cstdint>
#include <span>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/vector.h"

namespace QXC {

class Camera;
class Material;
class Mesh;
class PlanarMap;
class SceneHandler;
class XRoom;

// One byte row per room, indexed by room index: a non-zero [from][to] means room `to` is
// seen from room `from`.
using RoomVisibility = std::vector<std::vector<std::uint8_t>>;

// Render buckets of the earlier scenes.
constexpr int kOpaqueBucket = 0;
constexpr int kBlendedBucket = 1;
constexpr int kDecalBucket = 2;

// Decides which meshes a pass keeps besides the planes.
class MeshFilter {
public:
    virtual ~MeshFilter() = default;
    // True rejects the mesh.
    virtual bool Reject(const Camera& camera, const Mesh& mesh) = 0;

    // Mode 1 with the flag byte 0 keeps only meshes whose flag word has bit value 2.
    std::int32_t mode = 0;
    std::uint8_t flag = 0;
};

// The counter, 1 before the first pass. Passes and box queries advance it.
std::int32_t CurrentCullFrame();
// Increments the counter and returns the new value; a cull of the scene engine's own that
// stamps meshes and groups starts with it.
std::int32_t AdvanceCullFrame();

// The decal flag of the earlier scenes: set by the material reader for materials named like
// decals in the 3.x scenes.
bool IsDecalMaterial(const Material& material);
// 2 for a decal material, 1 for a blended one, else 0 (also without a material).
int MeshBucket(const Mesh& mesh);

// One visibility pass from `room`, which is also the start room whose visibility row decides
// the links without a portal. Appends to `rooms` (once per path that reaches a room), to
// `planarMaps` and to the buckets; a mesh of the decal bucket is dropped when fewer than three
// buckets are given. `groups` is replaced by the visible members of every instance group met:
// groups whose first visible member has a tessellated material first, in the order met, then
// the others, the first met last. Without `visibility` every link without a portal is open.
void CullRooms(std::vector<XRoom*>& rooms, std::vector<PlanarMap*>& planarMaps,
               std::span<std::vector<Mesh*>> buckets, std::vector<std::vector<Mesh*>>& groups,
               XRoom* room, const Camera& camera, const Vector4* planes, int planeCount,
               const RoomVisibility* visibility, MeshFilter* filter);

// The last room whose box contains the point strictly; null when none does.
XRoom* FindRoomByBox(const SceneHandler& scene, const Vector3& point);

// Breadth first from the start room through every link: appends each room whose box overlaps
// the box (touching counts), once. Nothing without a start room.
void CollectRoomsInBox(std::vector<XRoom*>& rooms, XRoom* startRoom, const AABB& box);
// The same walk, appending the meshes of each such room whose box overlaps the box; a mesh
// listed in several rooms comes once per room.
void CollectMeshesInBox(std::vector<Mesh*>& meshes, XRoom* startRoom, const AABB& box);

// True without a room, when the box's centre lies in no room, when no room around the centre
// overlaps the box, or when the room's visibility row sees one of those rooms. A scene without
// a visibility row for the room sees everything.
bool IsBoxVisibleFromRoom(const SceneHandler& scene, const XRoom* room, const AABB& box);

} // namespace QXC
