// The room file (static meshes sorted into rooms, sky, irradiance and occluders) and the
// mesh-flag file.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "qxc/folder_listing.h"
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

// With 129 meshes sharing a geometry and material, the first 128 fill one group and the last
// starts a second, which BuildInstanceGroups then dissolves for having fewer than two members.
constexpr std::size_t kMaxInstanceGroupMembers = 128;
constexpr std::size_t kMinInstanceGroupMembers = 2;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The first listed room of each name, kept up to date by RoomNamed while the room file is read.
using RoomIndex = std::unordered_map<std::string, XRoom*>;

RoomIndex IndexRooms(const std::vector<XRoom*>& rooms) {
    RoomIndex index;
    for (XRoom* room : rooms) {
        index.emplace(room->GetName(), room);
    }
    return index;
}

// Creates the room when its name first appears. The index is its position in scene.rooms and later
// serves as row and column in roomVisibility, so reordering the list without renumbering would mix
// up the rooms.
XRoom* RoomNamed(SceneHandler& scene, RoomIndex& index, const std::string& name) {
    const auto [slot, added] = index.emplace(name, nullptr);
    if (added) {
        slot->second = new XRoom(name);
        slot->second->index = static_cast<int>(scene.rooms.size());
        scene.rooms.push_back(slot->second);
    }
    return slot->second;
}

// LoadMesh3(prefix + name) without report, not opening a file the listing of its folder lacks.
Mesh3* LoadLevelOfDetail(SceneHandler& scene, const FolderListing& folder, const char* prefix,
                         const std::string& name) {
    if (folder.MayContain(name)) {
        return scene.LoadMesh3(prefix + name, nullptr, nullptr, false, false);
    }
    return scene.LoadListedMesh3(prefix + name);
}

// Puts the node where its material and room name say; false when it belongs nowhere. A room
// file's node has no parent and does not move: its world transforms, this frame's and the
// previous one's, are its local one, and its box is where it stands.
bool PlaceRoomMesh(SceneHandler& scene, RoomIndex& index, Mesh& node, const std::string& roomName) {
    node.worldTransforms[0] = node.localTransform;
    node.worldTransforms[1] = node.localTransform;
    // The material is tested before the name, so a mesh with an occluder material and an xRoom
    // name goes to occluderMeshes and creates no room.
    if (node.materials[0] && node.materials[0]->isOccluder) {
        node.CalculateStaticAABB();
        scene.occluderMeshes.push_back(&node);
    } else if (Contains(roomName, "xRoom")) {
        XRoom* room = RoomNamed(scene, index, roomName);
        node.room = room;
        node.userData = room;
        // The order matters: the node's box must be current before it is merged into the room's,
        // and the room's before it is merged into the scene's.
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

// Groups meshes that share geometry and current material, across room borders. A useCount above
// one is merely a hint, since the other user may have another material; that is why groups left
// with one member are dissolved at the end.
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
    // A partition, unlike std::remove_if, keeps the rejected pointers intact at the back, where
    // the next loop needs them to delete the groups.
    const auto kept = std::stable_partition(groups.begin(), groups.end(), [](MeshInstanceGroup* group) {
        return group->members.size() >= kMinInstanceGroupMembers;
    });
    for (auto it = kept; it != groups.end(); ++it) {
        // The meshes outlive the group, so their pointers to it are cleared before it is deleted.
        for (Mesh* member : (*it)->members) {
            member->instanceGroup = nullptr;
        }
        delete *it;
    }
    groups.erase(kept, groups.end());
}

} // namespace

// A line names node, room, geometry and material, followed by the node's matrix. A scene without
// the file succeeds and keeps roomVisibility as it was. An interrupt midway returns before
// visibility and instance groups are built.
QXC_Status SceneHandler::ReadRooms() {
    SceneTextFile file("rooms.txt");
    if (!file.IsOpen()) {
        return QXC_OK;
    }
    MeshFactory* factory = GetMeshFactory();
    RoomIndex roomIndex = IndexRooms(rooms);
    const FolderListing lodFolder("meshes/lod/");
    const FolderListing lod2Folder("meshes/lod2/");
    std::string line;
    while (file.NextLine(line)) {
        LineFields fields(line);
        const std::string nodeName = fields.Word();
        const std::string roomName = fields.Word();
        const std::string geometryName = fields.Word();
        const std::string materialName = fields.Word();
        if (!nodeName.empty() && factory) {
            // Owned here until placed: loading its material can throw.
            std::unique_ptr<Mesh> node(factory->Create(nodeName, nullptr, nullptr));
            fields.Matrix(node->localTransform);
            node->geometryLevels[0] = LoadMesh3(geometryName, nullptr, nullptr, false, true);
            node->geometryLevels[1] = LoadLevelOfDetail(*this, lodFolder, "lod/", geometryName);
            node->geometryLevels[2] = LoadLevelOfDetail(*this, lod2Folder, "lod2/", geometryName);
            node->geometry = node->geometryLevels[0];
            node->SetMaterials(LoadMaterial(materialName), LoadMaterial(materialName));
            // LoadMaterial can hand back materials[0] when the name cannot be read, so a non-null
            // result proves nothing; comparing the names reveals the substitute.
            if (g_os && (!node->materials[0] || node->materials[0]->GetName() != materialName)) {
                g_os->Log("!!!error: material not found for %s\n", geometryName.c_str());
            }
            if (!node->geometry) {
                if (g_os) {
                    g_os->Log("!!!error: a model is referencing a mesh file that is not found (pls check /meshes dir): %s\n",
                              geometryName.c_str());
                }
            } else {
                if (node->materials[0]) {
                    std::copy(std::begin(node->materials[0]->textureParameters[0]),
                              std::end(node->materials[0]->textureParameters[0]), node->geometry->texCoordScale);
                }
                // Once placed, the scene's lists hold the raw pointer. A node that belongs
                // nowhere, or has no geometry, is deleted by the unique_ptr at the end of the
                // block.
                if (PlaceRoomMesh(*this, roomIndex, *node, roomName)) {
                    node.release();
                }
            }
        }
        if (const QXC_Status status = PollInterrupt(); status != QXC_OK) {
            return status;
        }
    }

    // Sized after the last line, when the room count is final. Three rooms give a 3 by 3 matrix
    // with ones on the diagonal, so a room starts out seeing just itself. Earlier marks are
    // discarded, so SetRoomVisible has to come afterwards.
    const std::size_t count = rooms.size();
    roomVisibility.assign(count, std::vector<std::uint8_t>(count, 0));
    for (std::size_t i = 0; i < count; ++i) {
        roomVisibility[i][i] = 1;
    }
    // Waits for the whole file, because useCount still grows while later lines reuse a geometry.
    if (sceneVersion == 6) {
        BuildInstanceGroups(*this);
    }
    return QXC_OK;
}

// FindNode searches room meshes and actors, so both must be loaded before this runs. Sky,
// irradiance and occluder meshes are not reached.
QXC_Status SceneHandler::ReadMeshFlags() {
    SceneTextFile file("mesh_flags.txt");
    std::string line;
    // No line is taken once the run is cancelled.
    while (PollInterrupt() == QXC_OK && file.NextLine(line)) {
        LineFields fields(line);
        const std::string nodeName = fields.Word();
        const std::uint32_t value = fields.Unsigned();
        if (auto* mesh = dynamic_cast<Mesh*>(nodeName.empty() ? nullptr : FindNode(nodeName))) {
            // From version 8 on the value replaces the flags; before that it adds bits. Flags 5
            // with value 2 become 2 in version 8 but 7 in version 7.
            mesh->flags = sceneVersion >= 8 ? value : (mesh->flags | value);
        }
    }
    return QXC_OK;
}

} // namespace QXC
