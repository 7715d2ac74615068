/*
 * Creates the planar reflection maps for scene versions 1 and 2 by looking for fixed name
 * fragments in the geometries of the rooms' meshes. One fragment gives at most one map, which
 * covers all its matches across rooms. The mirror plane comes from the first triangle of the first
 * match, so the matches are expected to lie in one plane.
 */
#include <string>
#include <vector>

#include "dx11tests/planar_map.h"
#include "dx11tests/qxr_scene.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/xroom.h"

namespace {

const char* const kVersion1Surfaces[] = {
    "ferde_lejaroShape",  "polySurface3Shape",  "nagyter_waterShape", "nagyter_floorShape",
    "sirkamra_falShape1", "sirkamra_falShape2", "sirkamra_falShape3", "sirkamra_floorShape",
};
const char* const kVersion2Surfaces[] = {"water_planeShape", "jWaterShape"};

// The plane of the mesh's first triangle in world space; zero when it has none.
QXC::Vector4 FirstTrianglePlane(const QXC::Mesh& mesh) {
    const QXC::Mesh3& geometry = *mesh.geometry;
    const std::vector<std::uint16_t>& indices = geometry.indexBuffers[0];
    if (indices.size() < 3) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    QXC::Vector3 corners[3];
    for (int i = 0; i < 3; ++i) {
        if (indices[i] >= geometry.positions.size()) {
            return {0.0f, 0.0f, 0.0f, 0.0f};
        }
        corners[i] = mesh.worldTransforms[0].TransformPoint(geometry.positions[indices[i]]);
    }
    QXC::Vector3 normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    normal.Normalize();
    // Points p on the plane satisfy normal.dot(p) + w = 0: a surface at y = 2 facing up gives (0,
    // 1, 0, -2). The triangle's winding decides which way the normal faces.
    return {normal, -normal.dot(corners[0])};
}

} // namespace

void QXR_Scene::MarkReflectionSurfaces() {
    if (sceneVersion == 1) {
        for (const char* pattern : kVersion1Surfaces) {
            CreatePlanarMap(pattern);
        }
    } else if (sceneVersion == 2) {
        for (const char* pattern : kVersion2Surfaces) {
            CreatePlanarMap(pattern);
        }
    }
}

void QXR_Scene::CreatePlanarMap(const char* pattern) {
    std::vector<QXC::Mesh*> surfaces;
    QXC::XRoom* firstRoom = nullptr;
    QXC::XRoom* lastRoom = nullptr;
    for (QXC::XRoom* room : rooms) {
        for (QXC::Mesh* mesh : room->meshes) {
            // A substring match: "jWaterShape" also finds "jWaterShape1".
            if (mesh->geometry && mesh->geometry->name.find(pattern) != std::string::npos) {
                surfaces.push_back(mesh);
                if (!firstRoom) {
                    firstRoom = room;
                }
                lastRoom = room;
            }
        }
    }
    if (surfaces.empty()) {
        return;
    }

    // Half the viewport in both directions, so 1280 x 720 gives 640 x 360. The viewport is 0 x 0
    // after construction and must be set before this runs.
    std::unique_ptr<QXC::PlanarMap> map =
        NewPlanarMap(static_cast<std::uint32_t>(viewportWidth / 2), static_cast<std::uint32_t>(viewportHeight / 2), pattern);
    // The map belongs to the first match's room but is listed in the last one's.
    map->room = firstRoom;
    map->surfaceMeshes = surfaces;
    for (const QXC::Mesh* mesh : surfaces) {
        map->box.Merge(mesh->box);
    }
    map->plane = FirstTrianglePlane(*surfaces.front());
    lastRoom->planarMaps.push_back(map.get());
    // The scene's list takes ownership and the scene's destructor deletes the map; the room's list
    // holds a plain pointer to it.
    planarMaps.push_back(map.release());
}
