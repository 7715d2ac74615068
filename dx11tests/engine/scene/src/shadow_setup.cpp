/*
 * Picks the actors that cast into one shadow map and fits that map's light camera around them.
 * SetupShadowMap clears the map's mesh lists, asks AppendShadowCandidates for actors by scene
 * version and slot, and keeps those whose box, stretched along the light, is in view. The kept
 * boxes add up in the scene's shadowBounds, which then selects the receivers and sizes the light
 * projection. That member is reset on each call, so it describes only the map set up last.
 */
#include <string>
#include <vector>

#include "dx11tests/qxr_scene.h"
#include "dx11tests/room_culling.h"
#include "dx11tests/shadow_camera.h"
#include "qxc/actor.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/node.h"

namespace {

// After this time the cave actors of the 2.7 scene cast into the first shadow map as well.
constexpr std::uint32_t kCaveShadowStartMs = 50000;
// Meshes whose material has a texture here receive no shadow in the 2.7 scene.
constexpr int kNoReceiverTextureSlot = 3;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// An actor without a root node counts as switched off.
bool RootEnabled(const QXC::Actor& actor) {
    return actor.root && actor.root->visible;
}

// Scales x, y and z by 0.5 and moves them by 0.5: clip space to texture space.
QXC::Matrix4x4 BiasMatrix() {
    QXC::Matrix4x4 bias;
    // Entries 0, 5 and 10 scale, 12 to 14 move: -1 becomes 0 and 1 becomes 1.
    for (int i = 0; i < 3; ++i) {
        bias.m[i * 5] = 0.5f;
        bias.m[12 + i] = 0.5f;
    }
    return bias;
}

} // namespace

void QXR_Scene::AppendShadowCandidates(std::vector<QXC::Actor*>& candidates, int slot) const {
    switch (sceneVersion) {
    case 1:
        // Replaces the list instead of adding to it, so the caller must pass an empty one.
        candidates = actors;
        break;
    case 2:
        for (QXC::Actor* actor : actors) {
            if (slot != 0) {
                // The whole name must match, so "xActor_fangor_decals" stays out; the root's
                // visibility is not checked here.
                if (actor->GetName() == "xActor_fangor") {
                    candidates.push_back(actor);
                }
                continue;
            }
            if (!RootEnabled(*actor)) {
                continue;
            }
            // An actor named for both joins twice.
            if (Contains(actor->GetName(), "girl")) {
                candidates.push_back(actor);
            }
            if (animationTimeMs > kCaveShadowStartMs && Contains(actor->GetName(), "cave")) {
                candidates.push_back(actor);
            }
        }
        break;
    case 3:
    case 4:
        for (QXC::Actor* actor : actors) {
            if (RootEnabled(*actor) && Contains(actor->GetName(), "robot")) {
                candidates.push_back(actor);
            }
        }
        break;
    case 6: {
        // Every slot other than 0 takes the second actor.
        const std::size_t index = slot == 0 ? 0 : 1;
        if (index < actors.size()) {
            candidates.push_back(actors[index]);
        }
        break;
    }
    default:
        break;
    }
}

void QXR_Scene::SetupShadowMap(const QXC::Camera& camera, QXR_ShadowMap& map, int slot,
                               const QXC::Vector3& negatedLightDirection) {
    shadowBounds = QXC::AABB();
    for (std::vector<QXC::Mesh*>& list : map.meshLists) {
        list.clear();
    }
    QXC::XRoom* cameraRoom = QXC::FindRoomByBox(*this, camera.eye);

    std::vector<QXC::Actor*> candidates;
    AppendShadowCandidates(candidates, slot);
    std::vector<QXC::Mesh*>& casters = map.meshLists[QXR_ShadowMap::kFirstCasters];
    for (QXC::Actor* actor : candidates) {
        if (!actor->flag) {
            continue;
        }
        // The actor and its shadow's reach along the light.
        QXC::AABB swept = actor->box;
        // With direction (1, -2, 0), a box from (-4, -1, -11) to (-2, 1, -9) grows to (-4, -5,
        // -11) to (0, 1, -9). The direction is not normalised, so its length scales the reach.
        swept.Merge(QXC::AABB(actor->box.min + negatedLightDirection * 2.0f, actor->box.max + negatedLightDirection * 2.0f));
        if (QXC::IsBoxVisibleFromRoom(*this, cameraRoom, swept) && camera.IsVisible(swept)) {
            for (QXC::Node* node : actor->meshes) {
                // The cast is unchecked: actor->meshes must hold nothing but meshes. An actor that
                // joined twice lists them twice.
                casters.push_back(static_cast<QXC::Mesh*>(node));
            }
            shadowBounds.Merge(swept);
        }
    }
    // Still inverted means nothing was merged: the lists stay empty, while the light camera and
    // matrix keep their previous values.
    if (shadowBounds.min.x > shadowBounds.max.x) {
        return;
    }

    if (sceneVersion < 3) {
        std::vector<QXC::Mesh*> inBox;
        // The search starts from the room at the centre of the bounds, not from the camera's room.
        QXC::CollectMeshesInBox(inBox, QXC::FindRoomByBox(*this, shadowBounds.GetCenter()), shadowBounds);
        std::vector<QXC::Mesh*>& receivers = map.meshLists[QXR_ShadowMap::kReceivers];
        for (QXC::Mesh* mesh : inBox) {
            const QXC::Material* material = mesh->currentMaterial;
            if (sceneVersion == 2 && material && material->textures[kNoReceiverTextureSlot]) {
                continue;
            }
            receivers.push_back(mesh);
        }
    }

    QXC::FitShadowOrtho(map.lightCamera, shadowBounds, camera.eye, negatedLightDirection);
    map.lightCamera.Update();
    // Needs the camera already fitted and updated; the bias applies after the projection.
    QXC::Matrix4x4::Multiply(map.shadowMatrix, map.lightCamera.viewProjection, BiasMatrix());
}
