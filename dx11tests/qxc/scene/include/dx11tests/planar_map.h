#pragma once
// A planar reflection surface of a room: the meshes that form the mirror, its plane, the camera
// that looks through it and what that camera sees. The scene owns its maps and deletes them
// through this base; the room lists them. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/camera.h"
#include "qxc/vector.h"

namespace QXC {

class Mesh;
class XRoom;

class PlanarMap {
public:
    // Empty box, default camera, zero plane, no room and no meshes.
    PlanarMap(std::uint32_t width_, std::uint32_t height_, const std::string& name_);
    virtual ~PlanarMap() = default;
    PlanarMap(const PlanarMap&) = delete;
    PlanarMap& operator=(const PlanarMap&) = delete;

    // World box of the surface meshes.
    AABB box;
    Camera camera;
    Vector4 plane{0.0f, 0.0f, 0.0f, 0.0f};
    XRoom* room = nullptr;
    // Not owned.
    std::vector<Mesh*> surfaceMeshes;
    // What the mirror sees, by render bucket 0 and 1; not owned.
    std::vector<Mesh*> meshLists[2];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t reserved = 0;
    std::string name;
    // The cull pass that last judged the map.
    std::int32_t frameMark = 0;
};

} // namespace QXC
