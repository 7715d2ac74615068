#pragma once
// A room of the portal system: its meshes, culling lists, links to other rooms, cull planes and
// bounding box. Filled by the room and portal readers.

#include <string>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/object.h"
#include "qxc/vector.h"

namespace QXC {

class Actor;
class EnvProbe;
class Mesh;
class PlanarMap;
struct XRoomLink;

class XRoom : public Object {
public:
    explicit XRoom(const std::string& name) : Object(OBJECT_ROOM, name) {}
    // Destroys the meshes; defined in qxc_scene, which knows the mesh type.
    ~XRoom() override;
    XRoom(const XRoom&) = delete;
    XRoom& operator=(const XRoom&) = delete;

    // Position in the scene's room list.
    int index = 0;
    // Owned by the room.
    std::vector<Mesh*> meshes;
    // Filled and read by the scene engine's room culling; not owned.
    std::vector<Actor*> actors;
    std::vector<EnvProbe*> probes;
    std::vector<PlanarMap*> planarMaps;
    // Owned by the scene's link list; each link is listed in both its rooms.
    std::vector<XRoomLink*> connections;
    std::vector<Vector4> cullPlanes;
    AABB box;
    int frameMark = 0;
};

} // namespace QXC
