// The room file (static meshes sorted into rooms, sky, irradiance and occluders) and the
// mesh-flag file.
#include <algorithm>

#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "qxc/xroom.h"
#include "scene_text_file.h"

namespace QXC {

namespace {

constexpr std::size_t kMaxInstanceGroupMembers = 128;
constexpr std::size_t kMinInstanceGroupMembers = 2;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

XRoom* RoomNamed(SceneHandler& scene, const std::string& name) {
    for (XRoom* room : scene.rooms) {
        if (room->GetName() == name) {
            return room;
        }
    }
    auto* room = new XRoom(name);
    room->index = static_cast<int>(scene.rooms.size());
    scene.rooms.push_back(room);
    return room;
}

// Puts the node where its material and room name say; false when it belongs nowhere.
bool PlaceRoomMesh(SceneHandler& scene, Mesh& node, const std::string& roomName) {
    if (node.materials[0] && node.materials[0]->isOccluder) {
        node.worldTransforms[0] = node.localTransform;
        node.CalculateStaticAABB();
        scene.occluderMeshes.push_back(&node);
    } else if (Contains(roomName, "xRoom")) {
        XRoom* room = RoomNamed(scene, roomName);
        node.room = room;
        node.userData = room;
        node.CalculateStaticAABB();
        room->meshes.push_back(&node);
        room->box.Merge(node.box);
        scene.sceneBox.Merge(room->box);
    } else if (Contains(roomName, "xSky")) {
        scene.skyMeshes.push_back(&node);
    } else if (Contains(roomName, "xIrradiance")) {
        node.CalculateStaticAABB();
        scene.irradianceMeshes.push_back(&node);
    } else {
        return false;
    }
    return true;
}

void BuildInstanceGroups(SceneHandler& scene) {
    for (XRoom* room : scene.rooms) {
        for (Mesh* mesh : room->meshes) {
            Mesh3* geometry = mesh->geometry;
            if (!geometry || geometry->useCount <= 1) {
                continue;
            }
            MeshInstanceGroup* group = nullptr;
            for (MeshInstanceGroup* candidate : scene.instanceGroups) {
                if (candidate->geometry == geometry && candidate->material == mesh->currentMaterial &&
                    candidate->members.size() < kMaxInstanceGroupMembers) {
                    group = candidate;
                    break;
                }
            }
            if (!group) {
                group = new MeshInstanceGroup;
                group->geometry = geometry;
                group->material = mesh->currentMaterial;
                scene.instanceGroups.push_back(group);
            }
            group->members.push_back(mesh);
            mesh->instanceGroup = group;
        }
    }
    auto& groups = scene.instanceGroups;
    const auto kept = std::stable_partition(groups.begin(), groups.end(), [](MeshInstanceGroup* group) {
        return group->members.size() >= kMinInstanceGroupMembers;
    });
    for (auto it = kept; it != groups.end(); ++it) {
        for (Mesh* member : (*it)->members) {
            member->instanceGroup = nullptr;
        }
        delete *it;
    }
    groups.erase(kept, groups.end());
}

} // namespace

QXC_Status SceneHandler::ReadRooms() {
    SceneTextFile file("rooms.txt");
    if (!file.IsOpen()) {
        return QXC_OK;
    }
    MeshFactory* factory = GetMeshFactory();
    std::string line;
    while (file.NextLine(line)) {
        LineFields fields(line);
        const std::string nodeName = fields.Word();
        const std::string roomName = fields.Word();
        const std::string geometryName = fields.Word();
        const std::string materialName = fields.Word();
        if (!nodeName.empty() && factory) {
            Mesh* node = factory->Create(nodeName, nullptr, nullptr);
            fields.Matrix(node->localTransform);
            node->geometryLevels[0] = LoadMesh3(geometryName, nullptr, nullptr, false, true);
            node->geometryLevels[1] = LoadMesh3("lod/" + geometryName, nullptr, nullptr, false, false);
            node->geometryLevels[2] = LoadMesh3("lod2/" + geometryName, nullptr, nullptr, false, false);
            node->geometry = node->geometryLevels[0];
            node->SetMaterials(LoadMaterial(materialName), LoadMaterial(materialName));
            if (g_os && (!node->materials[0] || node->materials[0]->GetName() != materialName)) {
                g_os->Log("!!!error: material not found for %s\n", geometryName.c_str());
            }
            if (!node->geometry) {
                if (g_os) {
                    g_os->Log("!!!error: a model is referencing a mesh file that is not found (pls check /meshes dir): %s\n",
                              geometryName.c_str());
                }
                delete node;
            } else {
                if (node->materials[0]) {
                    std::copy(std::begin(node->materials[0]->textureParameters[0]),
                              std::end(node->materials[0]->textureParameters[0]), node->geometry->texCoordScale);
                }
                if (!PlaceRoomMesh(*this, *node, roomName)) {
                    delete node;
                }
            }
        }
        if (const QXC_Status status = PollInterrupt(); status != QXC_OK) {
            return status;
        }
    }

    const std::size_t count = rooms.size();
    roomVisibility.assign(count, std::vector<std::uint8_t>(count, 0));
    for (std::size_t i = 0; i < count; ++i) {
        roomVisibility[i][i] = 1;
    }
    if (sceneVersion == 6) {
        BuildInstanceGroups(*this);
    }
    return QXC_OK;
}

QXC_Status SceneHandler::ReadMeshFlags() {
    SceneTextFile file("mesh_flags.txt");
    std::string line;
    // No line is taken once the run is cancelled.
    while (PollInterrupt() == QXC_OK && file.NextLine(line)) {
        LineFields fields(line);
        const std::string nodeName = fields.Word();
        const std::uint32_t value = fields.Unsigned();
        if (auto* mesh = dynamic_cast<Mesh*>(nodeName.empty() ? nullptr : FindNode(nodeName))) {
            mesh->flags = sceneVersion >= 8 ? value : (mesh->flags | value);
        }
    }
    return QXC_OK;
}

} // namespace QXC
