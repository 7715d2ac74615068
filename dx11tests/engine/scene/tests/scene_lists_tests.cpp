#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dx11tests/merged_mesh_group.h"
#include "dx11tests/planar_map.h"
#include "dx11tests/qxr_mesh3.h"
#include "qxc/testing/recording_texture_factory.h"
#include "scene_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const QXC::Vector3 kOrigin(0.0f, 0.0f, 0.0f);

QXC::Material* Blended(ListScene& scene, const std::string& name) {
    QXC::Material* material = scene.AddMaterial(name);
    material->isTransparent = true;
    return material;
}

QXC::Material* Decal(ListScene& scene, const std::string& name) {
    QXC::Material* material = scene.AddMaterial(name);
    material->transparentExtra = 1;
    return material;
}

// Camera outside every room: rooms in view give their meshes by bucket, each mesh once; shadow-only
// meshes and meshes out of view stay out; instance groups list their visible members,
// tessellated groups first; every room widens near and far, seen or not; sky and actor meshes
// follow.
TEST(SceneListsTest, CameraOutsideEveryRoomTestsAllRooms) {
    auto scene = std::make_unique<ListScene>(2);
    QXC::XRoom* ahead = scene->AddRoom("ahead", {-5.0f, -5.0f, -20.0f}, {5.0f, 5.0f, -10.0f});
    // Far to the side: out of view, but 50 to 60 in front of the camera.
    QXC::XRoom* aside = scene->AddRoom("aside", {100.0f, -5.0f, -60.0f}, {110.0f, 5.0f, -50.0f});
    QXC::Material* shadowOnly = scene->AddMaterial("shadow");
    shadowOnly->shadowOnly = true;
    QXC::Material* tessellated = scene->AddMaterial("tess");
    tessellated->tesselated = true;

    QXC::Mesh* opaque = scene->AddMesh(ahead, "opaque", {0.0f, 0.0f, -15.0f});
    QXC::Mesh* blended = scene->AddMesh(ahead, "blended", {1.0f, 0.0f, -15.0f}, Blended(*scene, "glass"));
    QXC::Mesh* decal = scene->AddMesh(ahead, "decal", {2.0f, 0.0f, -15.0f}, Decal(*scene, "decal"));
    scene->AddMesh(ahead, "hidden", {0.0f, 0.0f, -15.0f}, shadowOnly);
    scene->AddMesh(ahead, "behind", {0.0f, 0.0f, 15.0f});
    scene->AddMesh(aside, "aside", {105.0f, 0.0f, -55.0f});
    // One mesh listed in two rooms comes once.
    QXC::XRoom* overlap = scene->AddRoom("overlap", {-5.0f, -5.0f, -20.0f}, {5.0f, 5.0f, -10.0f});
    overlap->meshes.push_back(opaque);
    struct Unlist {
        QXC::XRoom* room;
        ~Unlist() { room->meshes.clear(); }
    } unlist{overlap};

    auto* plainGroup = new QXC::MeshInstanceGroup;
    auto* tessGroup = new QXC::MeshInstanceGroup;
    scene->instanceGroups = {plainGroup, tessGroup};
    QXC::Mesh* plain1 = scene->AddMesh(ahead, "plain1", {-1.0f, 0.0f, -15.0f});
    QXC::Mesh* tess1 = scene->AddMesh(ahead, "tess1", {-2.0f, 0.0f, -15.0f}, tessellated);
    QXC::Mesh* plain2 = scene->AddMesh(ahead, "plain2", {-3.0f, 0.0f, -15.0f});
    QXC::Mesh* plainOut = scene->AddMesh(ahead, "plainOut", {0.0f, 0.0f, 30.0f});
    for (QXC::Mesh* mesh : {plain1, plain2, plainOut}) {
        mesh->instanceGroup = plainGroup;
    }
    tess1->instanceGroup = tessGroup;

    auto* sky = new QXC::Mesh("xSky", nullptr, nullptr);
    scene->skyMeshes.push_back(sky);
    QXC::Actor* actor = scene->AddActor("walker", {0.0f, 0.0f, -8.0f});
    QXC::Mesh* actorMesh = scene->AddActorMesh(actor, "body", {0.0f, 0.0f, -8.0f});
    QXC::Mesh* actorGlass = scene->AddActorMesh(actor, "visor", {0.0f, 0.0f, -8.0f}, Blended(*scene, "visor"));
    scene->DrawStateOf(*actorMesh).motionBlur = true;

    scene->Animate();

    EXPECT_THAT(scene->buckets[0], ElementsAre(opaque, actorMesh, sky));
    EXPECT_THAT(scene->buckets[1], ElementsAre(blended, actorGlass));
    EXPECT_THAT(scene->buckets[2], ElementsAre(decal));
    EXPECT_THAT(scene->motionBlurMeshes, ElementsAre(actorMesh));
    EXPECT_THAT(scene->instanceGroupLists, ElementsAre(ElementsAre(tess1), ElementsAre(plain1, plain2)));
    // Near from the room ahead (10 from the eye, the near plane 0.01 in front of it), far from
    // the room aside plus 5.
    const QXC::Camera& camera = *scene->activeCamera;
    EXPECT_NEAR(camera.nearZ, 10.0f - 0.01f, 1e-3f);
    EXPECT_NEAR(camera.farZ, 60.0f - 0.01f + 5.0f, 1e-3f);

    // The next frame starts from empty lists.
    scene->Animate();
    EXPECT_THAT(scene->buckets[0], ElementsAre(opaque, actorMesh, sky));
    EXPECT_EQ(scene->instanceGroupLists.size(), 2u);
}

// Nothing visible gives "camera_near" and 1000; the 3.x scenes see at least 1000, version 8
// always 0.1 to 10000.
TEST(SceneListsTest, DepthRangeByVersion) {
    struct Case {
        std::int32_t version;
        bool room;
        float nearZ;
        float farZ;
    };
    const Case cases[] = {
        {2, false, 0.5f, 1000.0f},
        {1, true, 9.99f, 95.0f - 0.01f + 5.0f},
        {3, true, 9.99f, 1000.0f},
        {4, false, 0.5f, 1000.0f},
        {8, true, 0.1f, 10000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto scene = std::make_unique<ListScene>(c.version);
        if (c.room) {
            scene->AddRoom("room", {-5.0f, -5.0f, -95.0f}, {5.0f, 5.0f, -10.0f});
        }
        scene->Animate();
        EXPECT_NEAR(scene->activeCamera->nearZ, c.nearZ, 1e-3f);
        EXPECT_NEAR(scene->activeCamera->farZ, c.farZ, 1e-3f);
    }
}

// From inside a room the walk goes through the portals in view only; the rooms it reaches set
// near and far, and their planar maps become visible.
TEST(SceneListsTest, CameraInsideARoomWalksThroughPortals) {
    auto scene = std::make_unique<ListScene>(1);
    QXC::XRoom* start = scene->AddRoom("start", {-5.0f, -5.0f, -10.0f}, {5.0f, 5.0f, 5.0f});
    QXC::XRoom* ahead = scene->AddRoom("ahead", {-5.0f, -5.0f, -30.0f}, {5.0f, 5.0f, -10.0f});
    QXC::XRoom* behind = scene->AddRoom("behind", {-5.0f, -5.0f, 5.0f}, {5.0f, 5.0f, 200.0f});
    scene->Link(start, ahead, scene->AddPortal(-2.0f, 2.0f, -2.0f, 2.0f, -10.0f));
    scene->Link(start, behind, scene->AddPortal(-2.0f, 2.0f, -2.0f, 2.0f, 5.0f));
    QXC::Mesh* here = scene->AddMesh(start, "here", {0.0f, 0.0f, -5.0f});
    QXC::Mesh* there = scene->AddMesh(ahead, "there", {0.0f, 0.0f, -20.0f});
    scene->AddMesh(behind, "back", {0.0f, 0.0f, 20.0f});
    auto* map = new QXC::PlanarMap(8, 8, "mirror");
    map->box = QXC::AABB({-1.0f, -1.0f, -25.0f}, {1.0f, 1.0f, -24.0f});
    map->room = ahead;
    map->plane = QXC::Vector4(0.0f, 1.0f, 0.0f, 5.0f);
    ahead->planarMaps.push_back(map);
    scene->planarMaps.push_back(map);

    scene->Animate();

    EXPECT_THAT(scene->buckets[0], ElementsAre(here, there));
    EXPECT_THAT(scene->visiblePlanarMaps, ElementsAre(map));
    // The room behind (up to 200 away) does not widen far: 30 from the room ahead, plus 5.
    EXPECT_NEAR(scene->activeCamera->farZ, 30.0f - 0.01f + 5.0f, 1e-3f);
    EXPECT_NEAR(scene->activeCamera->nearZ, 0.5f, 1e-6f);
}

// Actor meshes: the actor's box must be in view; a disabled mesh stays out; a reflection's two
// buckets drop decals.
TEST(SceneListsTest, ActorMeshesByEnabledFlagAndBucketCount) {
    auto scene = std::make_unique<ListScene>(3);
    QXC::Actor* seen = scene->AddActor("seen", {0.0f, 0.0f, -10.0f});
    QXC::Mesh* body = scene->AddActorMesh(seen, "body", {0.0f, 0.0f, -10.0f});
    QXC::Mesh* off = scene->AddActorMesh(seen, "off", {0.0f, 0.0f, -10.0f});
    QXC::Mesh* decal = scene->AddActorMesh(seen, "decal", {0.0f, 0.0f, -10.0f}, Decal(*scene, "decal"));
    off->visible = false;
    QXC::Actor* unseen = scene->AddActor("unseen", {0.0f, 0.0f, 10.0f});
    scene->AddActorMesh(unseen, "back", {0.0f, 0.0f, 10.0f});
    const QXC::Camera camera = ListScene::MakeCamera(kOrigin, {0.0f, 0.0f, -1.0f});

    std::vector<QXC::Mesh*> three[3];
    std::vector<QXC::Mesh*> two[2];
    std::vector<QXC::PlanarMap*> maps;
    std::vector<std::vector<QXC::Mesh*>> groups;
    std::vector<QXC::Mesh*> blur;
    float nearValue = 0.0f;
    float farValue = 0.0f;
    scene->CullScene(camera, maps, three, groups, blur, nearValue, farValue, nullptr, false, true);
    EXPECT_THAT(three[0], ElementsAre(body));
    EXPECT_THAT(three[2], ElementsAre(decal));
    scene->CullScene(camera, maps, two, groups, blur, nearValue, farValue, nullptr, false, true);
    EXPECT_THAT(two[0], ElementsAre(body));
    EXPECT_THAT(two[1], IsEmpty());
    EXPECT_THAT(blur, IsEmpty());
    // No rooms, no actors flag: the defaults.
    scene->CullScene(camera, maps, three, groups, blur, nearValue, farValue, nullptr, false, false);
    EXPECT_EQ(nearValue, 0.5f);
    EXPECT_EQ(farValue, 1000.0f);
}

// Merged groups: the visible members stay in bucket 0 and the group's mesh follows them; its
// index lists hold the visible members' ranges. Level of detail leaves both alone.
TEST(SceneListsTest, MergedGroupQueuesItsMeshAfterTheVisibleMembers) {
    auto scene = std::make_unique<ListScene>(2);
    QXC::XRoom* room = scene->AddRoom("room", {-10.0f, -10.0f, -100.0f}, {10.0f, 10.0f, -5.0f});
    QXC::Mesh3* leaf = scene->AddGeometry("jungle_leaves_instShape");
    leaf->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    leaf->indexBuffers[0] = {0, 1, 2};
    leaf->indexBuffers[1] = {0, 1, 2};

    auto* group = new QXC::MergedMeshGroup;
    group->mergedMesh->geometry = leaf;
    QXC::Mesh* near = scene->AddMesh(room, "near", {0.0f, 0.0f, -10.0f});
    QXC::Mesh* hidden = scene->AddMesh(room, "hidden", {0.0f, 0.0f, 50.0f});
    QXC::Mesh* far = scene->AddMesh(room, "far", {0.0f, 0.0f, -60.0f});
    for (QXC::Mesh* member : {near, hidden, far}) {
        member->mergedGroup = group;
        member->geometryLevels[0] = leaf;
        group->members.push_back(member);
    }
    ASSERT_TRUE(group->Build());
    scene->mergedMeshGroups.push_back(group);

    scene->Animate();

    EXPECT_THAT(scene->buckets[0], ElementsAre(near, far, group->mergedMesh.get()));
    EXPECT_THAT(group->visibleMembers, ElementsAre(near, far));
    EXPECT_TRUE(group->IsChanged());
    EXPECT_THAT(group->currentIndices[0], ElementsAre(0, 1, 2, 0, 0, 0, 6, 7, 8));
    EXPECT_EQ(group->mergedMesh->geometry, leaf);
    EXPECT_EQ(near->geometry, nullptr);
    EXPECT_EQ(far->geometry, nullptr);
}

// Beyond 30 units a mesh with a second level draws it; version 6 and 8 scenes keep what they had.
TEST(SceneListsTest, LevelOfDetailByDistance) {
    for (const std::int32_t version : {1, 6}) {
        SCOPED_TRACE(version);
        auto scene = std::make_unique<ListScene>(version);
        QXC::XRoom* room = scene->AddRoom("room", {-10.0f, -10.0f, -100.0f}, {10.0f, 10.0f, -5.0f});
        QXC::Mesh3* full = scene->AddGeometry("full");
        QXC::Mesh3* reduced = scene->AddGeometry("reduced");
        QXC::Mesh* inside = scene->AddMesh(room, "inside", {0.0f, 0.0f, -29.9f});
        QXC::Mesh* outside = scene->AddMesh(room, "outside", {0.0f, 0.0f, -30.1f});
        QXC::Mesh* single = scene->AddMesh(room, "single", {0.0f, 0.0f, -50.0f});
        for (QXC::Mesh* mesh : {inside, outside}) {
            mesh->geometryLevels[0] = full;
            mesh->geometryLevels[1] = reduced;
            mesh->geometry = reduced;
        }
        single->geometryLevels[0] = full;
        single->geometry = reduced;

        scene->Animate();

        const bool selects = version != 6;
        EXPECT_EQ(inside->geometry, selects ? full : reduced);
        EXPECT_EQ(outside->geometry, reduced);
        EXPECT_EQ(single->geometry, selects ? full : reduced);
    }
}

// The 2.7 scene batches the live particles of every emitter in order: 50 per batch mesh, the
// running number continuing over emitters.
TEST(SceneListsTest, ParticleBatchesOfTheFangorScene) {
    auto scene = std::make_unique<ListScene>(2);
    QXC::Actor* actor = scene->AddActor("fire", {0.0f, 0.0f, 50.0f});
    auto* first = new FixedEmitter("first", actor, 73);
    auto* empty = new FixedEmitter("empty", actor, 0);
    auto* second = new FixedEmitter("second", actor, 10);
    (void)empty;

    scene->Animate();

    EXPECT_THAT(scene->buckets[1], ElementsAre(&first->particleBatches[0], &first->particleBatches[1],
                                               &second->particleBatches[0]));
    const auto state = [&](const QXC::Mesh& mesh) {
        const QXR::MeshDrawState* s = scene->FindDrawState(mesh);
        return s ? std::make_pair(s->firstParticle, s->indexCountOverride) : std::make_pair(~0u, ~0u);
    };
    EXPECT_EQ(state(first->particleBatches[0]), std::make_pair(0u, 300u));
    EXPECT_EQ(state(first->particleBatches[1]), std::make_pair(50u, 138u));
    EXPECT_EQ(state(second->particleBatches[0]), std::make_pair(73u, 60u));
    EXPECT_EQ(scene->particlePositions[72], QXC::Vector4(72.0f, 1.0f, 2.0f, 0.5f));
    EXPECT_EQ(scene->particlePositions[73], QXC::Vector4(0.0f, 1.0f, 2.0f, 0.5f));
    EXPECT_EQ(scene->particleColors[82], QXC::Vector4(0.1f, 0.2f, 0.3f, 0.25f));
    EXPECT_EQ(scene->particlePositions[83], QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));

    // Other versions batch nothing.
    scene->sceneVersion = 1;
    scene->Animate();
    EXPECT_THAT(scene->buckets[1], IsEmpty());
}

// 10000 particles at most per frame; the rest are not batched.
TEST(SceneListsTest, ParticleBatchesStopAtTheLimit) {
    auto scene = std::make_unique<ListScene>(2);
    QXC::Actor* actor = scene->AddActor("fire", {0.0f, 0.0f, 50.0f});
    std::vector<FixedEmitter*> emitters;
    for (int i = 0; i < 11; ++i) {
        emitters.push_back(new FixedEmitter("e" + std::to_string(i), actor, 1000));
    }
    // More live particles than an emitter has batch meshes for: the first 1000 are batched.
    emitters[0]->SetParticleCount(500);
    emitters[0]->liveCount = 1500;
    scene->Animate();
    EXPECT_EQ(scene->buckets[1].size(), 200u);
    EXPECT_EQ(scene->FindDrawState(emitters[1]->particleBatches[0])->firstParticle, 1000u);
    EXPECT_EQ(scene->FindDrawState(emitters[10]->particleBatches[0]), nullptr);
    EXPECT_EQ(scene->FindDrawState(emitters[9]->particleBatches[19])->firstParticle, 9950u);
}

// Lights of the 3.x scenes: omni and spot volumes out of view are disabled for the frame; spot
// volumes are kept for the light passes; light shafts are listed apart; other kinds pass.
TEST(SceneListsTest, VisibleLightsAndLightShafts) {
    auto scene = std::make_unique<ListScene>(3);
    QXC::Actor* actor = scene->AddActor("lamps", {0.0f, 0.0f, -10.0f});
    QXC::Light* omni = scene->AddLight(actor, "omni", QXC::Light::kOmni, {0.0f, 0.0f, -10.0f}, 2.0f);
    QXC::Light* omniBehind = scene->AddLight(actor, "omniBehind", QXC::Light::kOmni, {0.0f, 0.0f, 10.0f}, 2.0f);
    // Looks down -z from 20 in front of the camera, reaching 10 further.
    QXC::Light* spot = scene->AddLight(actor, "spot", QXC::Light::kSpot, {0.0f, 0.0f, -20.0f}, 10.0f);
    spot->coneAngleDeg = 40.0f;
    spot->hasLightshaft = true;
    QXC::Light* spotAside = scene->AddLight(actor, "spotAside", QXC::Light::kSpot, {500.0f, 0.0f, 0.0f}, 10.0f);
    spotAside->coneAngleDeg = 40.0f;
    QXC::Light* sun = scene->AddLight(actor, "sun", QXC::Light::kParallel, {0.0f, 0.0f, 500.0f}, 1.0f);

    scene->Animate();

    EXPECT_THAT(scene->visibleLights, ElementsAre(omni, spot, sun));
    EXPECT_THAT(scene->lightShaftLights, ElementsAre(spot));
    EXPECT_FALSE(omniBehind->visible);
    EXPECT_FALSE(spotAside->visible);
    const QXR::LightFrustum* frustum = scene->FindLightFrustum(*spot);
    ASSERT_NE(frustum, nullptr);
    // Corners 2 and 3 (z +1) lie on the far end of the cone.
    const float halfWidth = 10.0f * std::tan(20.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(frustum->corners[2].z, -30.0f, 1e-3f);
    EXPECT_NEAR(frustum->corners[2].x, -halfWidth, 1e-3f);
    EXPECT_NEAR(frustum->corners[3].x, halfWidth, 1e-3f);
    EXPECT_EQ(scene->FindLightFrustum(*omni), nullptr);

    // The animation enables them again; the 2.7 scene lists no lights.
    scene->sceneVersion = 2;
    scene->Animate();
    EXPECT_TRUE(omniBehind->visible);
    EXPECT_THAT(scene->visibleLights, IsEmpty());
}

class ShadowSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<ListScene>(2);
        girl = scene->AddActor("xActor_girl", {0.0f, 0.0f, -10.0f});
        girlMesh = scene->AddActorMesh(girl, "girl_body", {0.0f, 0.0f, -10.0f});
        cave = scene->AddActor("xActor_cave", {3.0f, 0.0f, -10.0f});
        caveMesh = scene->AddActorMesh(cave, "cave_rock", {3.0f, 0.0f, -10.0f});
        fangor = scene->AddActor("xActor_fangor", {-3.0f, 0.0f, -10.0f});
        fangorMesh = scene->AddActorMesh(fangor, "fangor_body", {-3.0f, 0.0f, -10.0f});
        QXC::Actor* decals = scene->AddActor("xActor_fangor_decals", {-3.0f, 0.0f, -10.0f});
        scene->AddActorMesh(decals, "fangor_decal", {-3.0f, 0.0f, -10.0f});
        QXC::Actor* hidden = scene->AddActor("xActor_girl_hidden", {0.0f, 0.0f, 10.0f});
        scene->AddActorMesh(hidden, "behind", {0.0f, 0.0f, 10.0f});
        QXC::Actor* noShadow = scene->AddActor("xActor_girl_ghost", {0.0f, 0.0f, -10.0f});
        noShadow->flag = false;
        scene->AddActorMesh(noShadow, "ghost", {0.0f, 0.0f, -10.0f});
    }

    std::unique_ptr<ListScene> scene;
    QXC::Actor* girl = nullptr;
    QXC::Mesh* girlMesh = nullptr;
    QXC::Actor* cave = nullptr;
    QXC::Mesh* caveMesh = nullptr;
    QXC::Actor* fangor = nullptr;
    QXC::Mesh* fangorMesh = nullptr;
    const QXC::Camera camera = ListScene::MakeCamera(kOrigin, {0.0f, 0.0f, -1.0f});
    // Towards the ground and to the side.
    const QXC::Vector3 down{1.0f, -2.0f, 0.0f};
};

// The 2.7 scene: map 0 takes the girls, and after 50 s the cave too; map 1 only the actor named
// exactly "xActor_fangor". Casters out of view or without the shadow flag stay out.
TEST_F(ShadowSetupTest, FangorCastersBySlotAndTime) {
    QXR_ShadowMap map(512);
    scene->animationTimeMs = 50000;
    scene->SetupShadowMap(camera, map, 0, down);
    EXPECT_THAT(map.meshLists[0], ElementsAre(girlMesh));
    scene->animationTimeMs = 50001;
    scene->SetupShadowMap(camera, map, 0, down);
    EXPECT_THAT(map.meshLists[0], ElementsAre(girlMesh, caveMesh));
    scene->SetupShadowMap(camera, map, 1, down);
    EXPECT_THAT(map.meshLists[0], ElementsAre(fangorMesh));

    // The box of the caster and of its reach 2 units along the light.
    EXPECT_EQ(scene->shadowBounds.min, QXC::Vector3(-4.0f, -5.0f, -11.0f));
    EXPECT_EQ(scene->shadowBounds.max, QXC::Vector3(0.0f, 1.0f, -9.0f));
    // The shadow matrix takes the bounds into texture space.
    for (const QXC::Vector3& p : {scene->shadowBounds.min, scene->shadowBounds.max}) {
        const QXC::Vector4 t = map.shadowMatrix * QXC::Vector4(p);
        EXPECT_GE(t.x, -1e-4f);
        EXPECT_LE(t.x, 1.0f + 1e-4f);
        EXPECT_GE(t.y, -1e-4f);
        EXPECT_LE(t.y, 1.0f + 1e-4f);
    }
    EXPECT_EQ(map.lightCamera.fov, 0.0f);
}

// Receivers below version 3: the meshes of the rooms around the bounds that overlap them, in the
// 2.7 scene without those whose material has a texture in slot 3.
TEST_F(ShadowSetupTest, ReceiversFromTheRoomsAroundTheCasters) {
    QXC::XRoom* room = scene->AddRoom("floor", {-20.0f, -20.0f, -40.0f}, {20.0f, 20.0f, -1.0f});
    QXC::Mesh* ground = scene->AddMesh(room, "ground", {0.0f, -2.0f, -10.0f});
    QXC::Material* lit = scene->AddMaterial("lit");
    QXC::Testing::RecordingTexture texture;
    lit->textures[3] = &texture;
    scene->AddMesh(room, "lit", {0.0f, -2.0f, -10.0f}, lit);
    scene->AddMesh(room, "elsewhere", {0.0f, -2.0f, -30.0f});

    QXR_ShadowMap map(512);
    scene->SetupShadowMap(camera, map, 0, down);
    EXPECT_THAT(map.meshLists[2], ElementsAre(ground));
    scene->sceneVersion = 3;
    scene->SetupShadowMap(camera, map, 0, down);
    EXPECT_THAT(map.meshLists[0], IsEmpty());
    EXPECT_THAT(map.meshLists[2], IsEmpty());
    lit->textures[3] = nullptr;
}

// No caster leaves the light camera and matrix as they were.
TEST_F(ShadowSetupTest, NoCasterKeepsTheLastLightCamera) {
    QXR_ShadowMap map(512);
    map.shadowMatrix.m[0] = 7.0f;
    map.meshLists[3].push_back(girlMesh);
    scene->sceneVersion = 9;
    scene->SetupShadowMap(camera, map, 0, down);
    EXPECT_THAT(map.meshLists[3], IsEmpty());
    EXPECT_EQ(map.shadowMatrix.m[0], 7.0f);
}

// The animation sets up every shadow map in use; a missing slot is skipped.
TEST_F(ShadowSetupTest, AnimateSetsUpTheMapsInUse) {
    scene->shadowCount = 2;
    scene->shadowMaps[1] = new QXR_ShadowMap(256);
    scene->Animate();
    EXPECT_THAT(scene->shadowMaps[1]->meshLists[0], ElementsAre(fangorMesh));
    scene->shadowCount = 1;
    scene->Animate();
    EXPECT_THAT(scene->shadowMaps[1]->meshLists[0], ElementsAre(fangorMesh));
}

// Planar maps of the 2.7 scene from the water meshes, and what each visible mirror sees.
TEST(SceneListsTest, PlanarMapsAndReflections) {
    auto scene = std::make_unique<ListScene>(2);
    // The camera stands in the first room.
    QXC::XRoom* first = scene->AddRoom("first", {-10.0f, -10.0f, -20.0f}, {10.0f, 10.0f, 5.0f});
    QXC::XRoom* second = scene->AddRoom("second", {-10.0f, -10.0f, -40.0f}, {10.0f, 10.0f, -20.0f});
    scene->Link(first, second);
    QXC::Mesh3* water = scene->AddGeometry("meshes/lake_water_planeShape_1");
    // A floor at y -2, wound so that its normal points up.
    water->positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    water->indexBuffers[0] = {0, 1, 2};
    QXC::Mesh* lake = scene->AddMesh(first, "lake", {0.0f, -2.0f, -10.0f});
    lake->geometry = water;
    lake->worldTransforms[0].Translate(QXC::Vector3(0.0f, -2.0f, -10.0f));
    QXC::Mesh* pond = scene->AddMesh(second, "pond", {0.0f, -2.0f, -30.0f});
    pond->geometry = water;
    QXC::Mesh* rock = scene->AddMesh(first, "rock", {0.0f, 0.0f, -12.0f});
    QXC::Mesh* glass = scene->AddMesh(first, "glass", {1.0f, 0.0f, -12.0f}, Blended(*scene, "glass"));
    scene->AddMesh(first, "decal", {2.0f, 0.0f, -12.0f}, Decal(*scene, "decal"));

    scene->MarkReflectionSurfaces();

    ASSERT_EQ(scene->planarMaps.size(), 1u);
    QXC::PlanarMap* map = scene->planarMaps[0];
    EXPECT_EQ(map->name, "water_planeShape");
    EXPECT_EQ(map->width, 100u);
    EXPECT_EQ(map->height, 50u);
    EXPECT_EQ(map->room, first);
    EXPECT_THAT(second->planarMaps, ElementsAre(map));
    EXPECT_THAT(first->planarMaps, IsEmpty());
    EXPECT_THAT(map->surfaceMeshes, ElementsAre(lake, pond));
    EXPECT_EQ(map->plane, QXC::Vector4(0.0f, 1.0f, 0.0f, 2.0f));

    // Seen from the first room, through its open link to the second; the mirror sees neither
    // its own surfaces nor decals.
    scene->Animate();
    ASSERT_THAT(scene->visiblePlanarMaps, ElementsAre(map));
    EXPECT_THAT(map->meshLists[0], ElementsAre(rock));
    EXPECT_THAT(map->meshLists[1], ElementsAre(glass));
    EXPECT_EQ(map->camera.nearZ, 0.1f);

    // Versions other than 1 and 2 mark nothing.
    auto later = std::make_unique<ListScene>(3);
    QXC::XRoom* room = later->AddRoom("room", {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    later->AddMesh(room, "lake", kOrigin)->geometry = water;
    later->MarkReflectionSurfaces();
    EXPECT_THAT(later->planarMaps, IsEmpty());
}

TEST(SceneListsTest, NearestEnvironmentMaps) {
    auto scene = std::make_unique<ListScene>(3);
    QXR_CubeEnvMap* nearest = nullptr;
    QXR_CubeEnvMap* second = nullptr;
    float weight = -1.0f;
    scene->FindNearestEnvMaps(kOrigin, nearest, second, weight);
    EXPECT_EQ(nearest, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(weight, 0.0f);

    auto* a = new QXR_CubeEnvMap;
    a->position = QXC::Vector3(3.0f, 0.0f, 0.0f);
    scene->environmentMaps.push_back(a);
    scene->FindNearestEnvMaps(kOrigin, nearest, second, weight);
    EXPECT_EQ(nearest, a);
    EXPECT_EQ(second, a);
    EXPECT_EQ(weight, 1.0f);

    auto* b = new QXR_CubeEnvMap;
    b->position = QXC::Vector3(0.0f, 1.0f, 0.0f);
    auto* tie = new QXR_CubeEnvMap;
    tie->position = QXC::Vector3(0.0f, -1.0f, 0.0f);
    auto* far = new QXR_CubeEnvMap;
    far->position = QXC::Vector3(0.0f, 0.0f, 9.0f);
    scene->environmentMaps.insert(scene->environmentMaps.end(), {b, tie, far});
    scene->FindNearestEnvMaps(kOrigin, nearest, second, weight);
    EXPECT_EQ(nearest, b);
    EXPECT_EQ(second, tie);
    EXPECT_FLOAT_EQ(weight, 0.5f);

    scene->FindNearestEnvMaps(QXC::Vector3(0.0f, 2.0f, 0.0f), nearest, second, weight);
    EXPECT_EQ(nearest, b);
    EXPECT_EQ(second, tie);
    EXPECT_FLOAT_EQ(weight, 0.75f);

    // Two maps at the point itself: the nearest takes all instead of 0 / 0.
    tie->position = b->position;
    scene->FindNearestEnvMaps(b->position, nearest, second, weight);
    EXPECT_EQ(nearest, b);
    EXPECT_EQ(second, tie);
    EXPECT_EQ(weight, 1.0f);
}

TEST(SceneListsTest, InstanceRecordsByMaterial) {
    auto scene = std::make_unique<ListScene>(3);
    auto* geometry = new QXR::Mesh3("tree");
    scene->geometries.push_back(geometry);
    QXC::Material* bark = scene->AddMaterial("bark");
    QXC::Material* leaves = scene->AddMaterial("leaves");
    geometry->instanceRecords[leaves].resize(4);
    geometry->drawnInstanceMaterials.insert(bark);
    QXC::XRoom* room = scene->AddRoom("room", {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    std::vector<QXC::Mesh*> meshes;
    for (int i = 0; i < 3; ++i) {
        QXC::Mesh* mesh = scene->AddMesh(room, "tree", kOrigin, i == 1 ? leaves : bark);
        mesh->geometry = geometry;
        mesh->worldTransforms[0].Translate(QXC::Vector3(static_cast<float>(i), 2.0f, 3.0f));
        mesh->worldTransforms[0].Rotate(90.0f, QXC::Vector3(0.0f, 0.0f, 1.0f), true);
        meshes.push_back(mesh);
    }
    // A mesh without an engine geometry is passed over.
    QXC::Mesh* plain = scene->AddMesh(room, "plain", kOrigin, bark);
    plain->geometry = scene->AddGeometry("plain");
    meshes.push_back(plain);

    scene->BuildInstanceData(meshes);

    EXPECT_TRUE(geometry->drawnInstanceMaterials.empty());
    ASSERT_EQ(geometry->instanceRecords.size(), 2u);
    ASSERT_EQ(geometry->instanceRecords[bark].size(), 2u);
    ASSERT_EQ(geometry->instanceRecords[leaves].size(), 1u);
    const QXR::InstanceRecord& record = geometry->instanceRecords[bark][1];
    EXPECT_EQ(record.world.m[12], 2.0f);
    // The rotation transposed, no translation.
    EXPECT_NEAR(record.inverseRotation.m[4], record.world.m[1], 1e-6f);
    EXPECT_NEAR(record.inverseRotation.m[1], record.world.m[4], 1e-6f);
    EXPECT_NEAR(std::fabs(record.world.m[1]), 1.0f, 1e-6f);
    EXPECT_EQ(record.inverseRotation.m[12], 0.0f);
    EXPECT_EQ(record.inverseRotation.m[15], 1.0f);
}

// Resizing gives both cameras the new aspect; the render switch is stored.
TEST(SceneListsTest, ResizeAndRenderSwitch) {
    auto scene = std::make_unique<ListScene>(2);
    scene->resize(300, 150);
    EXPECT_EQ(scene->viewportWidth, 300);
    EXPECT_EQ(scene->viewportHeight, 150);
    EXPECT_FLOAT_EQ(scene->animationCamera->aspect, 2.0f);
    EXPECT_FLOAT_EQ(scene->freeCamera->aspect, 2.0f);
    EXPECT_FALSE(scene->GetRenderBits());
    scene->SetRenderBits(true);
    EXPECT_TRUE(scene->GetRenderBits());
}

// A new scene: the engine's depth range, an empty viewport and particle data at (0, 0, 0, 1).
TEST(SceneListsTest, Construction) {
    auto scene = std::make_unique<BareScene>();
    EXPECT_EQ(scene->nearZ, 0.01f);
    EXPECT_EQ(scene->farZ, 10000.0f);
    EXPECT_EQ(scene->viewportWidth, 0);
    EXPECT_EQ(scene->viewportHeight, 0);
    EXPECT_NE(scene->animationCamera, nullptr);
    EXPECT_EQ(scene->particleColors[9999], QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(scene->clipCubeCorners[0], QXC::Vector4(-1.0f, -1.0f, -1.0f, 1.0f));
    EXPECT_EQ(scene->clipCubeCorners[7], QXC::Vector4(1.0f, 1.0f, 1.0f, 1.0f));
}

} // namespace
