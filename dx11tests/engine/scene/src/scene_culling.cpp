/*
 * Decides which meshes a camera sees and sorts them into draw buckets, instance groups and a
 * motion blur list. CullScene walks from room to room when the camera is in one and otherwise
 * tests all rooms, then derives the depth range and adds actors and sky. CullReflection runs the
 * same culling with a mirrored camera and stores the result in the planar map. The output buckets
 * are appended to, so callers pass them in empty.
 */
#include <algorithm>
#include <vector>

#include "dx11tests/merged_mesh_group.h"
#include "dx11tests/planar_map.h"
#include "dx11tests/qxr_scene.h"
#include "dx11tests/room_culling.h"
#include "dx11tests/shadow_camera.h"
#include "qxc/actor.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/xroom.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;
// Far plane when no room widened it, and the margin beyond the farthest room corner.
constexpr float kFallbackFar = 1000.0f;
constexpr float kFarMargin = 5.0f;
constexpr float kReflectionNear = 0.1f;
constexpr float kReflectionFar = 100.0f;
// The portal walk uses the four side planes: they meet at the eye, so they also bound the
// view behind it.
constexpr int kWalkPlaneCount = 4;
constexpr int kNearPlane = 5;

void AddToBucket(std::span<std::vector<QXC::Mesh*>> buckets, QXC::Mesh* mesh) {
    // A bucket number beyond the caller's lists drops the mesh, and a negative one turns into a
    // huge value and is dropped too. CullReflection passes two lists and so receives only buckets
    // 0 and 1.
    const auto bucket = static_cast<std::size_t>(QXC::MeshBucket(*mesh));
    if (bucket < buckets.size()) {
        buckets[bucket].push_back(mesh);
    }
}

// Widens near and far with the signed distances of the box's corners to the camera's near plane.
void WidenDepthRange(const QXC::Camera& camera, const QXC::AABB& box, float& nearValue, float& farValue) {
    QXC::Vector4 corners[8];
    QXC::GetCorners(box, corners);
    for (const QXC::Vector4& corner : corners) {
        const float distance = camera.planes[kNearPlane].dot(corner);
        nearValue = std::min(nearValue, distance);
        farValue = std::max(farValue, distance);
    }
}

bool IsTessellated(const std::vector<QXC::Mesh*>& members) {
    // The first visible member speaks for its whole group; an empty group or a missing material
    // counts as not tessellated.
    const QXC::Material* material = members.empty() ? nullptr : members.front()->currentMaterial;
    return material && material->tesselated;
}

// Every room's meshes that the camera sees, for a camera outside every room; each mesh once.
void CullAllRooms(const std::vector<QXC::XRoom*>& rooms, const QXC::Camera& camera,
                  std::span<std::vector<QXC::Mesh*>> buckets, std::vector<std::vector<QXC::Mesh*>>& groupsOut,
                  float& nearValue, float& farValue) {
    // The stamp marks meshes and groups already met in this pass, so a mesh listed in several
    // rooms is handled once.
    const std::int32_t stamp = QXC::AdvanceCullFrame();
    std::vector<QXC::MeshInstanceGroup*> found;
    for (QXC::XRoom* room : rooms) {
        if (camera.IsVisible(room->box)) {
            for (QXC::Mesh* mesh : room->meshes) {
                if ((mesh->currentMaterial && mesh->currentMaterial->shadowOnly) || mesh->frameMark == stamp) {
                    continue;
                }
                // Set before the visibility test, so a rejected mesh is not tested again from
                // another room.
                mesh->frameMark = stamp;
                if (!camera.IsVisible(mesh->box)) {
                    continue;
                }
                QXC::MeshInstanceGroup* group = mesh->instanceGroup;
                if (!group) {
                    AddToBucket(buckets, mesh);
                    continue;
                }
                // The first member met in this pass empties the list left by an earlier one.
                if (group->frameMark != stamp) {
                    group->frameMark = stamp;
                    group->visibleMembers.clear();
                    found.push_back(group);
                }
                group->visibleMembers.push_back(mesh);
            }
        }
        // Outside the visibility test on purpose of range: rooms out of view widen near and far as
        // well.
        WidenDepthRange(camera, room->box, nearValue, farValue);
    }

    // Tessellated groups from the front in the order met, the others from the back.
    groupsOut.resize(found.size());
    std::size_t front = 0;
    std::size_t back = found.size();
    for (const QXC::MeshInstanceGroup* group : found) {
        // Groups met as T1, A, T2, B, with the T ones tessellated, end up as T1, T2, B, A. The two
        // ends meet exactly, so no slot stays empty.
        const std::size_t slot = IsTessellated(group->visibleMembers) ? front++ : --back;
        // Copied, because the next pass to meet the group clears its list.
        groupsOut[slot] = group->visibleMembers;
    }
}

} // namespace

void QXR_Scene::CullScene(const QXC::Camera& camera, std::vector<QXC::PlanarMap*>& planarMapsOut,
                          std::span<std::vector<QXC::Mesh*>> bucketsOut,
                          std::vector<std::vector<QXC::Mesh*>>& instanceGroupsOut,
                          std::vector<QXC::Mesh*>& motionBlurOut, float& nearOut, float& farOut,
                          QXC::XRoom* startRoom, bool addSky, bool addActors) {
    float nearValue = kFloatMax;
    float farValue = -kFloatMax;
    // A given start room wins over the eye's position. The result is null when the eye lies in no
    // room.
    QXC::XRoom* room = startRoom ? startRoom : QXC::FindRoomByBox(*this, camera.eye);

    if (room) {
        // The camera's planes face inward; the walk treats the positive side as outside.
        QXC::Vector4 planes[kWalkPlaneCount];
        for (int i = 0; i < kWalkPlaneCount; ++i) {
            planes[i] = -camera.planes[i];
        }
        std::vector<QXC::XRoom*> visibleRooms;
        QXC::CullRooms(visibleRooms, planarMapsOut, bucketsOut, instanceGroupsOut, room, camera, planes,
                       kWalkPlaneCount, roomVisibility.empty() ? nullptr : &roomVisibility, nullptr);
        for (const QXC::XRoom* visible : visibleRooms) {
            WidenDepthRange(camera, visible->box, nearValue, farValue);
        }
    } else {
        CullAllRooms(rooms, camera, bucketsOut, instanceGroupsOut, nearValue, farValue);
    }

    // From inside a room some corners lie behind the camera, so the nearest distance is negative
    // and cameraNear is used. A farthest distance of 40 gives a far value of 45. Actors and sky do
    // not widen the range.
    nearOut = (nearValue < 0.0f || nearValue == kFloatMax) ? cameraNear : nearValue;
    farOut = (farValue < 0.0f || farValue == -kFloatMax) ? kFallbackFar : farValue + kFarMargin;

    if (addActors) {
        for (QXC::Actor* actor : actors) {
            // The actor's box decides for all its meshes; they are not tested one by one.
            if (!camera.IsVisible(actor->box) || !QXC::IsBoxVisibleFromRoom(*this, room, actor->box)) {
                continue;
            }
            for (QXC::Node* node : actor->meshes) {
                // The cast is unchecked, so actor->meshes must hold nothing but QXC::Mesh objects.
                auto* mesh = static_cast<QXC::Mesh*>(node);
                if (!mesh->visible) {
                    continue;
                }
                AddToBucket(bucketsOut, mesh);
                const QXR::MeshDrawState* state = FindDrawState(*mesh);
                if (state && state->motionBlur) {
                    motionBlurOut.push_back(mesh);
                }
            }
        }
    }
    if (addSky) {
        std::vector<QXC::Mesh*>& opaque = bucketsOut[QXC::kOpaqueBucket];
        opaque.insert(opaque.end(), skyMeshes.begin(), skyMeshes.end());
    }
}

// Fills the map's two mesh lists with what its surface reflects. Animate calls it after
// UpdateMergedGroups, whose visible members are read at the end.
void QXR_Scene::CullReflection(const QXC::Camera& camera, QXC::PlanarMap& map) {
    QXC::Camera& mirror = map.camera;
    mirror.Perspective(camera.fov, static_cast<unsigned>(viewportWidth), static_cast<unsigned>(viewportHeight),
                       kReflectionNear, kReflectionFar);
    mirror.LookAt(camera.eye, camera.center, camera.up);
    // Mirrors the view at the map's plane; the camera settings above must be in place first.
    mirror.Update(true, map.plane);
    for (std::vector<QXC::Mesh*>& list : map.meshLists) {
        list.clear();
    }

    std::vector<QXC::Mesh*> seen[2];
    // These outputs are thrown away: maps seen in the mirror get no reflection of their own, and
    // the mirror keeps its fixed depth range.
    std::vector<QXC::PlanarMap*> maps;
    std::vector<std::vector<QXC::Mesh*>> groups;
    std::vector<QXC::Mesh*> motionBlur;
    float nearValue = 0.0f;
    float farValue = 0.0f;
    // Starts from the map's room rather than one looked up from the mirrored camera's eye.
    CullScene(mirror, maps, seen, groups, motionBlur, nearValue, farValue, map.room, true, true);

    for (int k = 0; k < 2; ++k) {
        for (QXC::Mesh* mesh : seen[k]) {
            // The reflecting surfaces are left out so that they do not appear in their own
            // reflection.
            if (std::find(map.surfaceMeshes.begin(), map.surfaceMeshes.end(), mesh) == map.surfaceMeshes.end()) {
                map.meshLists[k].push_back(mesh);
            }
        }
    }
    for (QXC::MergedMeshGroup* group : mergedMeshGroups) {
        // Merged groups are chosen by what the active camera sees, not by the mirrored one.
        if (!group->visibleMembers.empty()) {
            map.meshLists[0].push_back(group->mergedMesh.get());
        }
    }
}
