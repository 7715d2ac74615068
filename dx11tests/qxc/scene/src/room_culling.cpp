/*
 * Walks the room graph depth first from the start room and sorts what the planes let through into
 * buckets, planar maps and instance groups. Each portal is clipped to the current planes and
 * yields narrower planes for the room behind it, while a link without a portal passes the planes
 * on unchanged. The frame counter marks meshes, maps and groups as handled, so it must advance
 * before a pass begins. Rooms are guarded by the current path instead, which ends cycles but lets
 * a room be entered again by another route.
 */
#include "dx11tests/room_culling.h"

#include <algorithm>

#include "dx11tests/planar_map.h"
#include "qxc/camera.h"
#include "qxc/convex_culling.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/scene_handler.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"

namespace QXC {

namespace {

// Starts above the initial mark 0 of meshes and planar maps, so that new ones do not count as
// already handled.
std::int32_t g_cullFrame = 1;
// The rooms on the current path of the recursion, so that cycles end.
std::vector<XRoom*> g_roomPath;

constexpr std::uint32_t kFilterFlagBit = 2;

// What stays the same through one recursion. The planes are passed separately because they change
// at each portal.
struct CullPass {
    std::vector<XRoom*>& rooms;
    std::vector<PlanarMap*>& planarMaps;
    std::span<std::vector<Mesh*>> buckets;
    // Groups in the order first met; CullRooms arranges them once the walk has ended.
    std::vector<MeshInstanceGroup*>& groups;
    const Camera& camera;
    XRoom* startRoom;
    const RoomVisibility* visibility;
    MeshFilter* filter;
};

// An index outside the table or the row counts as not seen, so such a room stays closed when a
// table is given.
bool RowSees(const RoomVisibility& visibility, const XRoom& from, const XRoom& to) {
    if (from.index < 0 || static_cast<std::size_t>(from.index) >= visibility.size()) {
        return false;
    }
    const std::vector<std::uint8_t>& row = visibility[static_cast<std::size_t>(from.index)];
    return to.index >= 0 && static_cast<std::size_t>(to.index) < row.size() && row[static_cast<std::size_t>(to.index)] != 0;
}

// A grouped mesh goes to its group and never to a bucket. The first member met in a pass stamps
// the group and empties the list left by an earlier pass; later members only append.
void AddMesh(CullPass& pass, Mesh* mesh) {
    if (MeshInstanceGroup* group = mesh->instanceGroup) {
        if (group->frameMark != g_cullFrame) {
            group->frameMark = g_cullFrame;
            group->visibleMembers.clear();
            pass.groups.push_back(group);
        }
        group->visibleMembers.push_back(mesh);
        return;
    }
    const auto bucket = static_cast<std::size_t>(MeshBucket(*mesh));
    if (bucket < pass.buckets.size()) {
        pass.buckets[bucket].push_back(mesh);
    }
}

// Sutherland-Hodgman against each plane in turn, keeping the non-positive side.
std::vector<Vector3> ClipPolygon(std::vector<Vector3> polygon, const Vector4* planes, int planeCount) {
    std::vector<Vector3> clipped;
    for (int i = 0; i < planeCount && !polygon.empty(); ++i) {
        const Vector4& plane = planes[i];
        clipped.clear();
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            const Vector3& p = polygon[k];
            const Vector3& q = polygon[(k + 1) % polygon.size()];
            const float dp = plane.dot(Vector4(p));
            const float dq = plane.dot(Vector4(q));
            // The crossing lies at dp / (dp - dq) of the way from p to q: distances -1 and 3 give
            // -1 / -4 = 0.25, and 3 and -1 give 0.75. Points on the plane are kept.
            if (dp <= 0.0f) {
                clipped.push_back(p);
                if (dq > 0.0f) {
                    clipped.push_back(p + (q - p) * (dp / (dp - dq)));
                }
            } else if (dq <= 0.0f) {
                clipped.push_back(p + (q - p) * (dp / (dp - dq)));
            }
        }
        polygon.swap(clipped);
    }
    return polygon;
}

// One plane through the camera position and each edge of the polygon, outside positive.
std::vector<Vector4> PortalPlanes(const std::vector<Vector3>& polygon, const XPortal& portal, const Vector3& eye) {
    // The eye's side of the portal plane tells which way the polygon winds as seen from the eye,
    // and so which order of the cross product points outward.
    const bool eyeBehind = portal.plane.dot(Vector4(eye)) <= 0.0f;
    std::vector<Vector4> planes;
    planes.reserve(polygon.size());
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const Vector3& p = polygon[k];
        const Vector3& q = polygon[(k + 1) % polygon.size()];
        const Vector3 e = Vector3::NormalizedDifference(q, p);
        const Vector3 v = Vector3::NormalizedDifference(eye, p);
        // With the eye at the origin in front of the plane, the edge from (-1,-1,-10) to
        // (1,-1,-10) gives a normal along (0,-10,1). The point (0,0,-20) then yields -20, inside,
        // and (0,-5,-20) yields 30, outside.
        Vector3 normal = eyeBehind ? v.cross(e) : e.cross(v);
        normal.Normalize();
        planes.emplace_back(normal, -normal.dot(p));
    }
    return planes;
}

bool OnPath(const XRoom* room) {
    return std::find(g_roomPath.begin(), g_roomPath.end(), room) != g_roomPath.end();
}

// The room stays on the path until its links are done, so every exit from this function has to
// pass the pop at the end.
void CullRoom(CullPass& pass, XRoom* room, const Vector4* planes, int planeCount) {
    g_roomPath.push_back(room);
    pass.rooms.push_back(room);
    const bool filterMode = pass.filter && pass.filter->mode == 1 && pass.filter->flag == 0;

    for (Mesh* mesh : room->meshes) {
        // A mesh refused by its flag word is left unstamped; one refused by the planes or by
        // Reject below is stamped and stays refused for the pass.
        if ((filterMode && (mesh->flags & kFilterFlagBit) == 0) || mesh->frameMark == g_cullFrame) {
            continue;
        }
        // Judged once per pass, by the first room that reaches it.
        mesh->frameMark = g_cullFrame;
        if (CullAABB(planes, planeCount, mesh->box) == -1 || (pass.filter && pass.filter->Reject(pass.camera, *mesh))) {
            continue;
        }
        AddMesh(pass, mesh);
    }

    for (PlanarMap* map : room->planarMaps) {
        if (map->frameMark == g_cullFrame) {
            continue;
        }
        // Stamped before the test, so a map outside these planes is not tried again through
        // another opening.
        map->frameMark = g_cullFrame;
        if (CullAABB(planes, planeCount, map->box) != -1) {
            pass.planarMaps.push_back(map);
        }
    }

    for (XRoomLink* link : room->connections) {
        // Links work in both directions: the neighbour is whichever end is not this room.
        XRoom* neighbour = link->firstRoom == room ? link->secondRoom : link->firstRoom;
        if (!neighbour || OnPath(neighbour)) {
            continue;
        }
        if (!link->portal) {
            // The row is that of the start room, not of the room being left. Links with a portal
            // skip this check and the box test, since the clipped opening decides.
            const bool seen = !pass.visibility || (pass.startRoom && RowSees(*pass.visibility, *pass.startRoom, *neighbour));
            if (seen && CullAABB(planes, planeCount, neighbour->box) != -1) {
                CullRoom(pass, neighbour, planes, planeCount);
            }
            continue;
        }
        const std::vector<Vector3> clipped = ClipPolygon(link->portal->points, planes, planeCount);
        // Fewer than three points leave no opening to look through.
        if (clipped.size() < 3) {
            continue;
        }
        // These replace the incoming planes, whose limits are already cut into the clipped
        // polygon.
        const std::vector<Vector4> portalPlanes = PortalPlanes(clipped, *link->portal, pass.camera.eye);
        CullRoom(pass, neighbour, portalPlanes.data(), static_cast<int>(portalPlanes.size()));
    }

    g_roomPath.pop_back();
}

bool IsTessellated(const MeshInstanceGroup& group) {
    const Mesh* first = group.visibleMembers.empty() ? nullptr : group.visibleMembers.front();
    return first && first->currentMaterial && first->currentMaterial->tesselated;
}

} // namespace

std::int32_t CurrentCullFrame() {
    return g_cullFrame;
}

std::int32_t AdvanceCullFrame() {
    return ++g_cullFrame;
}

bool IsDecalMaterial(const Material& material) {
    return material.transparentExtra != 0;
}

int MeshBucket(const Mesh& mesh) {
    const Material* material = mesh.currentMaterial;
    if (!material) {
        return kOpaqueBucket;
    }
    // Tested before transparency, so a decal that is also transparent still goes to the decal
    // bucket.
    if (IsDecalMaterial(*material)) {
        return kDecalBucket;
    }
    return material->isTransparent ? kBlendedBucket : kOpaqueBucket;
}

void CullRooms(std::vector<XRoom*>& rooms, std::vector<PlanarMap*>& planarMaps,
               std::span<std::vector<Mesh*>> buckets, std::vector<std::vector<Mesh*>>& groups,
               XRoom* room, const Camera& camera, const Vector4* planes, int planeCount,
               const RoomVisibility* visibility, MeshFilter* filter) {
    AdvanceCullFrame();
    g_roomPath.clear();
    std::vector<MeshInstanceGroup*> found;
    if (room) {
        CullPass pass{rooms, planarMaps, buckets, found, camera, room, visibility, filter};
        CullRoom(pass, room, planes, planeCount);
    }

    // Without a start room nothing was found, and this empties the caller's list.
    groups.resize(found.size());
    std::size_t front = 0;
    std::size_t back = found.size();
    for (const MeshInstanceGroup* group : found) {
        // Fills from both ends. Plain, tessellated, plain, met in that order, take slots 2, 0 and
        // 1.
        const std::size_t slot = IsTessellated(*group) ? front++ : --back;
        groups[slot] = group->visibleMembers;
    }
}

} // namespace QXC
