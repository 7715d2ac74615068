// Queries of the room graph by point and by box.
#include <functional>

#include "dx11tests/room_culling.h"
#include "qxc/mesh.h"
#include "qxc/scene_handler.h"
#include "qxc/xroom.h"

namespace QXC {

namespace {

// A point on a wall shared by two rooms lies in neither of them.
bool ContainsStrictly(const AABB& box, const Vector3& p) {
    return p.x > box.min.x && p.y > box.min.y && p.z > box.min.z && p.x < box.max.x && p.y < box.max.y &&
           p.z < box.max.z;
}

// Boxes spanning 0 to 1 and 1 to 2 on an axis overlap there, since equality counts; all three axes
// must agree.
bool Overlaps(const AABB& a, const AABB& b) {
    return a.max.x >= b.min.x && a.max.y >= b.min.y && a.max.z >= b.min.z && b.max.x >= a.min.x &&
           b.max.y >= a.min.y && b.max.z >= a.min.z;
}

// Breadth first over the links from the start room; each room overlapping the box is handed to
// `visit` once, and only those lead further. Ends the query's pass.
void WalkRoomsInBox(XRoom* startRoom, const AABB& box, const std::function<void(XRoom&)>& visit) {
    if (!startRoom) {
        return;
    }
    // The number stays fixed for the whole walk, so a room's mark equals it only once this walk
    // has visited the room.
    const std::int32_t frame = CurrentCullFrame();
    std::vector<XRoom*> frontier{startRoom};
    std::vector<XRoom*> next;
    while (!frontier.empty()) {
        next.clear();
        for (XRoom* room : frontier) {
            // Rooms reached by several links may stand in the frontier more than once; the mark
            // lets the first through and drops the rest.
            if (room->frameMark == frame || !Overlaps(room->box, box)) {
                continue;
            }
            visit(*room);
            room->frameMark = frame;
            for (const XRoomLink* link : room->connections) {
                XRoom* other = link->firstRoom == room ? link->secondRoom : link->firstRoom;
                if (other) {
                    next.push_back(other);
                }
            }
        }
        frontier.swap(next);
    }
    // Retires the number just used. Without this the next query would take these rooms for visited
    // and return nothing.
    AdvanceCullFrame();
}

} // namespace

XRoom* FindRoomByBox(const SceneHandler& scene, const Vector3& point) {
    XRoom* found = nullptr;
    for (XRoom* room : scene.rooms) {
        if (ContainsStrictly(room->box, point)) {
            // The search goes on after a hit, so where rooms overlap the later one in the scene's
            // list wins.
            found = room;
        }
    }
    return found;
}

void CollectRoomsInBox(std::vector<XRoom*>& rooms, XRoom* startRoom, const AABB& box) {
    WalkRoomsInBox(startRoom, box, [&rooms](XRoom& room) { rooms.push_back(&room); });
}

void CollectMeshesInBox(std::vector<Mesh*>& meshes, XRoom* startRoom, const AABB& box) {
    WalkRoomsInBox(startRoom, box, [&meshes, &box](XRoom& room) {
        for (Mesh* mesh : room.meshes) {
            if (Overlaps(mesh->box, box)) {
                meshes.push_back(mesh);
            }
        }
    });
}

bool IsBoxVisibleFromRoom(const SceneHandler& scene, const XRoom* room, const AABB& box) {
    if (!room) {
        return true;
    }
    std::vector<XRoom*> around;
    // The walk starts at the room holding the box's centre, not at the viewer's room. A centre
    // exactly on a wall finds no start, the list stays empty and the box counts as visible.
    CollectRoomsInBox(around, FindRoomByBox(scene, box.GetCenter()), box);
    if (around.empty()) {
        return true;
    }
    if (room->index < 0 || static_cast<std::size_t>(room->index) >= scene.roomVisibility.size()) {
        return true;
    }
    const std::vector<std::uint8_t>& row = scene.roomVisibility[static_cast<std::size_t>(room->index)];
    for (const XRoom* other : around) {
        // One seen room is enough. A room whose index falls outside the row adds nothing, unlike a
        // missing row, which makes everything visible.
        if (other->index >= 0 && static_cast<std::size_t>(other->index) < row.size() &&
            row[static_cast<std::size_t>(other->index)] != 0) {
            return true;
        }
    }
    return false;
}

} // namespace QXC
