/*
 * Runs the scene's frame step and holds the per-frame lists it fills, along with map lifetime,
 * file re-import and lookups for drawing. Animate clears the lists, culls for the active camera,
 * then refines the result: merged groups, depth range, shadow maps, reflections, particles, lights
 * and levels of detail, some of them only for certain scene versions. The steps pass data through
 * the mesh buckets, the light lists and the camera, so their order matters.
 */
#include "dx11tests/qxr_scene.h"

#include <algorithm>
#include <cmath>

#include "dx11tests/authoring_reload.h"
#include "dx11tests/emitter.h"
#include "dx11tests/material_reload.h"
#include "dx11tests/merged_mesh_group.h"
#include "dx11tests/planar_map.h"
#include "dx11tests/qxr_mesh3.h"
#include "dx11tests/ring_emitter.h"
#include "dx11tests/room_culling.h"
#include "dx11tests/shadow_camera.h"
#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/light.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/os.h"

namespace {

constexpr float kDefaultNear = 0.01f;
constexpr float kDefaultFar = 10000.0f;
// Versions 3 and 4 never see less far than this; version 8 uses the defaults whatever was culled.
constexpr float kMinimumFar3x = 1000.0f;
constexpr float kVersion8Near = 0.1f;
constexpr float kSpotNear = 0.01f;
constexpr std::uint32_t kIndicesPerParticle = 6;
const char* const kMeshFolder = "meshes/";

bool IsVersion3x(std::int32_t version) {
    return version == 3 || version == 4;
}

bool HasLightTest(std::int32_t version) {
    return version == 3 || version == 4 || version == 6 || version == 8;
}

template <typename T>
void DeleteAll(std::vector<T*>& list) {
    for (T* item : list) {
        delete item;
    }
    list.clear();
}

QXC::Vector3 Translation(const QXC::Matrix4x4& m) {
    return {m.m[12], m.m[13], m.m[14]};
}

// The render records of an emitter as far as they are live.
std::span<const QXC::EmitterRenderRecord> LiveRecords(const QXC::Emitter& emitter) {
    // A ring emitter keeps its records in a list of its own. The live count is capped by the
    // list's size so the span stays inside it; the span is valid only until that list is resized.
    const auto* ring = dynamic_cast<const QXC::_emitter*>(&emitter);
    const std::vector<QXC::EmitterRenderRecord>& records = ring ? ring->ringRenderRecords : emitter.renderRecords;
    return {records.data(), std::min<std::size_t>(emitter.liveCount, records.size())};
}

} // namespace

QXR_Scene::QXR_Scene() {
    animationCamera = new QXC::Camera;
    nearZ = kDefaultNear;
    farZ = kDefaultFar;
    viewportWidth = 0;
    viewportHeight = 0;
    animationTimeMs = 0;
    particlePositions.fill(QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    particleColors.fill(QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    // The corners of the clip-space cube, kept so that TestSpotLight can unproject them for a
    // light.
    QXC::GetCorners(QXC::AABB({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}), clipCubeCorners);
}

// The scene owns its shadow maps, environment maps, planar maps and merged groups. Pointers to
// them held elsewhere, such as in a room's planarMaps, end here.
QXR_Scene::~QXR_Scene() {
    for (QXR_ShadowMap*& map : shadowMaps) {
        delete map;
        map = nullptr;
    }
    DeleteAll(environmentMaps);
    DeleteAll(planarMaps);
    DeleteAll(mergedMeshGroups);
}

std::unique_ptr<QXC::PlanarMap> QXR_Scene::NewPlanarMap(std::uint32_t width, std::uint32_t height,
                                                       const std::string& name) {
    return std::make_unique<QXC::PlanarMap>(width, height, name);
}

const QXR::MeshDrawState* QXR_Scene::FindDrawState(const QXC::Mesh& mesh) const {
    const auto found = meshStates_.find(&mesh);
    return found == meshStates_.end() ? nullptr : &found->second;
}

// Null when the light has no entry. TestSpotLight creates and refreshes the entries, also for spot
// lights it then finds out of view.
const QXR::LightFrustum* QXR_Scene::FindLightFrustum(const QXC::Light& light) const {
    const auto found = lightFrusta_.find(&light);
    return found == lightFrusta_.end() ? nullptr : &found->second;
}

// Copies exported files into the data folder and reloads what was copied: meshes first, then
// textures, then materials. A revert reads from the export folder "0/"; otherwise the latest
// export is used, and nothing changes when none is found.
void QXR_Scene::ImportFromDirectory(bool revert) {
    std::string source;
    if (revert) {
        source = std::string(QXR::kExportRoot) + "0/";
        if (QXC::g_os) {
            QXC::g_os->Log("QXC Scene - Revert form directory: %s", source.c_str());
        }
    } else {
        if (!QXR::FindLatestExport(QXR::kExportRoot, source)) {
            return;
        }
        if (QXC::g_os) {
            QXC::g_os->Log("QXC Scene - Import form directory: %s", source.c_str());
        }
    }
    const std::string destination = QXC::File::GetDataPath(0);
    std::vector<std::string> copied;
    QXR::CopyExportFiles(source, kMeshFolder, destination, copied);
    // Geometries are named by their path below the data folder.
    for (std::string& name : copied) {
        // Turns a name such as "a.msh" into "meshes/a.msh", the form ReloadMesh compares with
        // geometry names.
        name.insert(0, kMeshFolder);
    }
    std::vector<QXC::Mesh3*> reloaded;
    ReloadMesh(copied, reloaded);
    QXR::CopyExportFiles(source, GetImageFolder(), destination, copied);
    ReloadTexture(copied);
    QXR::CopyExportFiles(source, "materials/", destination, copied);
    ReloadMaterial(copied);
}

void QXR_Scene::ReloadMesh(const std::vector<std::string>& fileNames, std::vector<QXC::Mesh3*>& reloaded) {
    QXR::ReloadMeshes(*this, fileNames, reloaded);
}

void QXR_Scene::ReloadTexture(const std::vector<std::string>& fileNames) {
    QXR::ReloadTextures(*this, fileNames);
}

void QXR_Scene::ReloadMaterial(const std::vector<std::string>& fileNames) {
    QXR::ReloadMaterials(*this, fileNames);
}

void QXR_Scene::ReloadLights() {
    QXR::ReloadLights(*this);
}

void QXR_Scene::SaveFreeCamera() const {
    QXR::SaveFreeCamera(*this);
}

std::int32_t QXR_Scene::LoadFreeCamera() {
    return QXR::LoadFreeCamera(*this);
}

void QXR_Scene::resize(int width, int height) {
    viewportWidth = width;
    viewportHeight = height;
    // Both cameras follow the window, so switching between them needs no further resize. Either
    // may be null. Field of view and depth range are kept.
    for (QXC::Camera* camera : {animationCamera, freeCamera}) {
        if (camera) {
            camera->Perspective(camera->fov, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                camera->nearZ, camera->farZ);
            camera->Update();
        }
    }
}

void QXR_Scene::Animate() {
    QXC::SceneHandler::Animate();
    // The steps below append to these lists, so without clearing, last frame's meshes and lights
    // would be drawn again.
    ClearFrameLists();

    QXC::Camera& camera = *activeCamera;
    const bool addSky = !(IsVersion3x(sceneVersion) || sceneVersion == 6 || sceneVersion == 8);
    float nearValue = 0.0f;
    float farValue = 0.0f;
    // A null start room makes CullScene look up the room from the camera's eye.
    CullScene(camera, visiblePlanarMaps, buckets, instanceGroupLists, motionBlurMeshes, nearValue, farValue, nullptr,
              addSky, true);
    // Has to follow CullScene, whose opaque bucket it reads, and precede CullReflection, which
    // reads the groups' visible members.
    UpdateMergedGroups();
    // Done before shadows, reflections and light tests, so that they receive the camera with this
    // frame's depth range.
    FitCameraDepth(nearValue, farValue);

    const QXC::Vector3 negatedLightDirection = lightDir * -1.0f;
    // Keeps i within shadowMaps even if shadowCount is negative or larger than the number of
    // slots.
    const int shadowSlots = std::clamp(shadowCount, 0, kShadowMapSlots);
    for (int i = 0; i < shadowSlots; ++i) {
        if (shadowMaps[i]) {
            SetupShadowMap(camera, *shadowMaps[i], i, negatedLightDirection);
        }
    }
    for (QXC::PlanarMap* map : visiblePlanarMaps) {
        CullReflection(camera, *map);
    }
    if (sceneVersion == 2) {
        BatchParticles();
    }
    if (HasLightTest(sceneVersion)) {
        TestLights();
    }
    if (sceneVersion != 6 && sceneVersion != 8) {
        // Changes the geometry pointer of the mesh itself, so a reflection that lists the same
        // mesh draws the level chosen for the active camera. Versions 6 and 8 leave the geometry
        // as it is.
        SelectLevelsOfDetail();
    }
}

void QXR_Scene::ClearFrameLists() {
    motionBlurMeshes.clear();
    for (std::vector<QXC::Mesh*>& bucket : buckets) {
        bucket.clear();
    }
    visibleLights.clear();
    lightShaftLights.clear();
    instanceGroupLists.clear();
    visiblePlanarMaps.clear();
}

// Gathers the visible members of merged groups from the opaque bucket and adds one mesh for a
// group that has any. A group with none is neither updated nor drawn.
void QXR_Scene::UpdateMergedGroups() {
    for (QXC::MergedMeshGroup* group : mergedMeshGroups) {
        group->visibleMembers.clear();
    }
    for (QXC::Mesh* mesh : buckets[QXC::kOpaqueBucket]) {
        QXC::MergedMeshGroup* group = mesh->mergedGroup;
        if (!group) {
            continue;
        }
        group->visibleMembers.push_back(mesh);
        // A member number beyond the visibility array is ignored rather than written out of
        // bounds.
        if (mesh->mergedMember < group->currentVisibility.size()) {
            group->currentVisibility[mesh->mergedMember] = 1;
        }
    }
    // The members stay in bucket 0 without geometry; the group's mesh draws them.
    for (QXC::MergedMeshGroup* group : mergedMeshGroups) {
        // The bucket grows only in this second loop; adding to it while the loop above walks it
        // would invalidate that loop's iterators.
        if (!group->visibleMembers.empty()) {
            group->UpdateIndices();
            buckets[QXC::kOpaqueBucket].push_back(group->mergedMesh.get());
        }
    }
}

void QXR_Scene::FitCameraDepth(float nearValue, float farValue) {
    QXC::Camera& camera = *activeCamera;
    if (IsVersion3x(sceneVersion)) {
        // A culled far value of 205 becomes 1000, while 1500 stays 1500.
        camera.SetNearFar(nearValue, std::max(farValue, kMinimumFar3x));
    } else if (sceneVersion == 8) {
        // The culled range is ignored: near is 0.1 and far 10000.
        camera.SetNearFar(kVersion8Near, kDefaultFar);
    } else {
        camera.SetNearFar(nearValue, farValue);
    }
    camera.Update();
}

// Packs the live particles of all emitters into the shared position and colour arrays, one
// unbroken run per emitter, and queues that run as batches in the blended bucket. Emitters are not
// tested against the camera here.
void QXR_Scene::BatchParticles() {
    std::uint32_t next = 0;
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->emitters) {
            auto* emitter = dynamic_cast<QXC::Emitter*>(node);
            if (!emitter) {
                continue;
            }
            const std::span<const QXC::EmitterRenderRecord> records = LiveRecords(*emitter);
            const std::size_t capacity = static_cast<std::size_t>(QXC::Emitter::kBatchCount) * kParticlesPerBatch;
            // Limited by the live records, by what the emitter's own batches can hold and by the
            // space left in the shared arrays. Once those are full, later emitters take 0 and
            // queue no batch. As next never passes kMaxParticles, the subtraction cannot wrap.
            const auto taken = static_cast<std::uint32_t>(std::min({records.size(), capacity,
                                                                    static_cast<std::size_t>(kMaxParticles - next)}));
            const std::uint32_t first = next;
            for (std::uint32_t i = 0; i < taken; ++i, ++next) {
                const QXC::EmitterRenderRecord& record = records[i];
                // The fourth components carry extra data: the fade with the position, phaseOrSize
                // with the colour.
                particlePositions[next] = QXC::Vector4(record.position.x, record.position.y, record.position.z, record.fade);
                particleColors[next] = QXC::Vector4(record.color.x, record.color.y, record.color.z, record.phaseOrSize);
            }
            for (std::uint32_t start = 0; start < taken; start += kParticlesPerBatch) {
                QXC::Mesh& batch = emitter->particleBatches[start / kParticlesPerBatch];
                QXR::MeshDrawState& state = DrawStateOf(batch);
                state.firstParticle = first + start;
                // Only the last batch can be short. If a batch held 100 particles and 250 were
                // taken, the batches would start at 0, 100 and 200, and the last would draw 50 * 6
                // = 300 indices.
                state.indexCountOverride = std::min(kParticlesPerBatch, taken - start) * kIndicesPerParticle;
                buckets[QXC::kBlendedBucket].push_back(&batch);
            }
        }
    }
}

// Sorts out the lights the camera can see. The test only turns visible off and skips lights that
// are already off, so the flag has to be set again before a later call for a light to return.
// Lights that are neither omni nor spot are kept without a test.
void QXR_Scene::TestLights() {
    QXC::Camera& camera = *activeCamera;
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<QXC::Light*>(node);
            if (!light || !light->visible) {
                continue;
            }
            if (light->kind == QXC::Light::kOmni) {
                const QXC::Vector3 position = Translation(light->worldTransforms[0]);
                // An omni light is tested as a cube around its range: at x = 10 with range 5 it
                // spans x from 5 to 15.
                const QXC::Vector3 extent(light->range, light->range, light->range);
                if (!camera.IsVisible(QXC::AABB(position - extent, position + extent))) {
                    light->visible = false;
                }
            } else if (light->kind == QXC::Light::kSpot) {
                TestSpotLight(*light);
            }
            if (light->visible) {
                visibleLights.push_back(light);
                if (light->hasLightshaft) {
                    lightShaftLights.push_back(light);
                }
            }
        }
    }
}

// Rebuilds the light's frustum and hides the light when the box around it is out of view. The box
// is larger than the frustum, so a light just outside the view may still pass.
void QXR_Scene::TestSpotLight(QXC::Light& light) {
    QXR::LightFrustum& frustum = lightFrusta_[&light];
    // The entry lives on between frames, so the projection starts from a fresh matrix instead of
    // building on the previous one.
    frustum.projection = QXC::Matrix4x4();
    frustum.projection.MultiplyPerspective(light.coneAngleDeg, 1.0f, kSpotNear, light.range);
    frustum.inverseProjection = QXC::Matrix4x4();
    frustum.projection.Invert(frustum.inverseProjection);

    QXC::Matrix4x4 clipToWorld;
    QXC::Matrix4x4::Multiply(clipToWorld, frustum.inverseProjection, light.worldTransforms[0]);
    QXC::AABB box;
    for (int k = 0; k < 8; ++k) {
        const QXC::Vector4 p = clipToWorld * clipCubeCorners[k];
        // Unprojected points come out with a w other than 1, so they need the divide before they
        // are positions.
        frustum.corners[k] = QXC::Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
        box.Merge(frustum.corners[k]);
    }
    if (!activeCamera->IsVisible(box)) {
        light.visible = false;
    }
}

void QXR_Scene::SelectLevelsOfDetail() {
    const QXC::Vector3 eye = activeCamera->eye;
    for (QXC::Mesh* mesh : buckets[QXC::kOpaqueBucket]) {
        // Merged members draw through their group, and a mesh without a first level (a merged
        // group's own mesh) keeps the geometry it was given.
        if (mesh->mergedGroup || !mesh->geometryLevels[0]) {
            continue;
        }
        const QXC::Vector3 offset = mesh->centre - eye;
        // Compares squared lengths to avoid a square root: an offset of (30, 0, 40) gives 2500. A
        // mesh exactly at the limit, or without a second level, uses level 0.
        const bool far = mesh->geometryLevels[1] && offset.dot(offset) > kLodDistanceSquared;
        mesh->geometry = mesh->geometryLevels[far ? 1 : 0];
    }
}

void QXR_Scene::BuildInstanceData(const std::vector<QXC::Mesh*>& meshes) {
    // Several meshes can share one geometry, so all records are cleared in a pass of their own.
    // Clearing in the loop below would drop records just added for an earlier mesh.
    for (QXC::Mesh* mesh : meshes) {
        if (auto* geometry = dynamic_cast<QXR::Mesh3*>(mesh->geometry)) {
            geometry->instanceRecords.clear();
            geometry->drawnInstanceMaterials.clear();
        }
    }
    for (QXC::Mesh* mesh : meshes) {
        if (auto* geometry = dynamic_cast<QXR::Mesh3*>(mesh->geometry)) {
            QXR::InstanceRecord record;
            record.world = mesh->worldTransforms[0];
            record.world.TransposeRotationNegateTranslation(record.inverseRotation);
            // Records are grouped by material, so instances of one geometry with different
            // materials stay apart.
            geometry->instanceRecords[mesh->currentMaterial].push_back(record);
        }
    }
}

// Finds the two closest maps and the share of the nearest in their blend. Without maps both
// pointers are null and the weight is 0; a single map is returned as both, with weight 1.
void QXR_Scene::FindNearestEnvMaps(const QXC::Vector3& point, QXR_CubeEnvMap*& nearest, QXR_CubeEnvMap*& second,
                                   float& weight) const {
    nearest = nullptr;
    second = nullptr;
    weight = 0.0f;
    if (environmentMaps.size() == 1) {
        nearest = second = environmentMaps.front();
        weight = 1.0f;
        return;
    }
    float nearestDistance = 3.4028235e38f;
    float secondDistance = 3.4028235e38f;
    for (QXR_CubeEnvMap* map : environmentMaps) {
        const QXC::Vector3 offset = point - map->position;
        const float d = std::sqrt(offset.dot(offset));
        // The comparison is strict, so of two equally distant maps the one listed first is the
        // nearest and the other becomes the second.
        if (d < nearestDistance) {
            second = nearest;
            secondDistance = nearestDistance;
            nearest = map;
            nearestDistance = d;
        } else if (d < secondDistance) {
            second = map;
            secondDistance = d;
        }
    }
    if (!nearest) {
        return;
    }
    // Two maps at the point itself: the nearest takes all.
    const float sum = nearestDistance + secondDistance;
    // Distances 1 and 3 give 3 / 4 = 0.75 for the nearest map, equal distances 0.5. The second is
    // never closer, so with two maps the weight does not fall below 0.5.
    weight = sum > 0.0f ? secondDistance / sum : 1.0f;
}
