// Shadow maps over the recording back end: what InitShadowMap makes, the shadow cameras, the
// bias matrix per origin and depth range, the redraw rule and the caster draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/actor.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/math_utils.h"
#include "qxc/testing/recording_os.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/mesh_filter.h"
#include "scene5/shader_factory.h"
#include "scene5/testing/test_scene.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

using ngl::testing::RecordingBackend;
using ngl::testing::RecordedCall;

// A caster culler that hands out a fixed bucket and actor count and notes every camera.
class FakeCuller : public ShadowCasterCuller
{
public:
    // Stores a copy, since the map changes its one camera between calls. For an omni light, entry
    // i is therefore the camera of face i.
    void Cull(const QXC::Camera& camera) override { cameras.push_back(camera); }
    uint32_t GetVisibleActorCount() const override { return actor_count; }
    // The bucket index is ignored; LightShadowMap asks for bucket 0.
    const std::vector<Mesh*>& GetBucket(int32_t) const override { return bucket; }

    std::vector<QXC::Camera> cameras;
    std::vector<Mesh*> bucket;
    // Set apart from the bucket, so a test can drive the redraw rule without making any meshes.
    uint32_t actor_count = 0;
};

// Transforms a point and divides by w, which is needed for perspective matrices. The point must
// not lie in the plane of the eye, where w would be 0.
QXC::Vector3 Apply(const QXC::Matrix4x4& m, const QXC::Vector3& p)
{
    const QXC::Vector4 r = m * QXC::Vector4(p.x, p.y, p.z, 1.0f);
    return QXC::Vector3(r.x / r.w, r.y / r.w, r.z / r.w);
}

void ExpectNear(const QXC::Vector3& actual, const QXC::Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Runs real shadow maps over a back end that records graphics calls as text. The fixture owns the
// lights, actors, shapes and meshes; the scene and the maps hold plain pointers to them. Maps are
// locals of the tests, so they go away before TearDown takes the context down.
class LightShadowMapTest : public ::testing::Test
{
protected:
    void SetUp() override { StartBackend(NGL_ORIGIN_LOWER_LEFT, NGL_NEGATIVE_ONE_TO_ONE); }

    void TearDown() override
    {
        // The scene holds plain pointers to actors that are destroyed before it, since they are
        // declared after it. Emptying the list leaves none dangling. The context then goes before
        // the back end that serves it.
        scene.actors.clear();
        ::DestroyContext();
        backend.reset();
        ShaderFactory::DestroyInstance();
        Transitions::Release();
        QXC::OS::Release(&QXC::g_os);
    }

    // Also called from inside a test to change conventions, so it first drops whatever context and
    // back end exist. A failed ASSERT here ends this helper, not the calling test.
    void StartBackend(int32_t origin, int32_t depth_range)
    {
        ::DestroyContext();
        backend.reset();
        os = QXC::Testing::RecordingOS::Install();
        ngl::testing::RecordingSettings settings;
        // GetInteger answers with these two values. The bias matrix reads both, and the drawing of
        // cube faces reads the origin.
        settings.integers[NGL_ORIGIN] = origin;
        settings.integers[NGL_DEPTH_RANGE] = depth_range;
        backend = std::make_unique<RecordingBackend>(settings);
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        ShaderFactory::CreateInstance();
        // Calls made while the context started are dropped, so a test counts just its own.
        backend->ClearCalls();
        // The x range (-20 to 20) and z range (-10 to 30) become the bounds of the default
        // orthographic camera. They are uneven in z, so mixed-up bounds would show.
        scene.sceneBox = QXC::AABB(QXC::Vector3(-20.0f, -1.0f, -10.0f), QXC::Vector3(20.0f, 5.0f, 30.0f));
        scene.lightDir = QXC::Vector3(0.0f, 1.0f, 0.0f);
    }

    // A light of the shape type under its own actor, placed at the position, looking along -z.
    Light* AddLight(const std::string& name, int type, float fov = 0.0f, float radius = 0.0f,
                    QXC::Vector3 position = {0.0f, 0.0f, 0.0f})
    {
        auto shape = std::make_unique<QXC::LightShape>(name + "_shape");
        shape->lightType = type;
        shape->fovDeg = fov;
        shape->radius = radius;
        // Without this, AssignShadowMaps would pass the light over.
        shape->castShadow = true;
        auto light = std::make_unique<Light>(nullptr, name, nullptr, nullptr);
        light->shape = shape.get();
        // Only the translation is set. The axes stay those of the default matrix, which is why a
        // spot light made here looks along -z.
        light->worldTransforms[0].m[12] = position.x;
        light->worldTransforms[0].m[13] = position.y;
        light->worldTransforms[0].m[14] = position.z;
        auto actor = std::make_unique<QXC::Actor>(name + "_actor", false);
        actor->lights.push_back(light.get());
        // The scene and the actor get plain pointers, taken before ownership moves into the
        // fixture's vectors. Moving a unique_ptr does not move its object, so they stay valid.
        scene.actors.push_back(actor.get());
        shapes.push_back(std::move(shape));
        actors.push_back(std::move(actor));
        lights.push_back(std::move(light));
        return lights.back().get();
    }

    // A shadow map whose culler is a FakeCuller, reachable through `culler`.
    std::unique_ptr<LightShadowMap> MakeMap(Light* light, int32_t size)
    {
        auto map = InitShadowMap(&scene, light, &filter, size, [this](QXC::SceneHandler&, MeshFilter&) {
            auto made = std::make_unique<FakeCuller>();
            // The map owns the culler and this is a plain view of it, valid while the map lives.
            // Another MakeMap call points it at the newer map's culler.
            culler = made.get();
            return made;
        });
        return map;
    }

    // The texts of the recorded calls of one kind, in call order, counted from the last
    // ClearCalls.
    std::vector<std::string> CallsOf(ngl::Slot slot) const
    {
        std::vector<std::string> texts;
        for (const RecordedCall& call : backend->Calls()) {
            if (call.slot == slot)
                texts.push_back(call.text);
        }
        return texts;
    }

    // Makes a mesh with its own geometry and material, and adds it to no bucket or scene; the test
    // hands it on itself.
    Mesh* AddCaster(const std::string& name, int32_t opacity, bool two_sided, bool skinned)
    {
        auto geometry = std::make_unique<Mesh3>(name + "_geometry");
        // Distinct numbers per buffer and mesh let a Draw text show which buffer was used: the
        // second mesh has 41, 61 and 81, and the shadow draw must name 61 and 81.
        geometry->vertex_buffer = 40 + static_cast<uint32_t>(meshes.size());
        geometry->shadow_vertex_buffer = 60 + static_cast<uint32_t>(meshes.size());
        geometry->index_buffer = 80 + static_cast<uint32_t>(meshes.size());
        if (skinned) {
            // A null joint is enough, because the drawing code only asks whether the joint list is
            // empty. The palette supplies the memory that the bones uniform points at.
            geometry->joints.push_back(nullptr);
            geometry->skinPalette.assign(12, 0.0f);
        }
        auto material = std::make_unique<QXC::Material>(name + "_material");
        material->opacityMode = opacity;
        material->twoSided = two_sided;
        auto mesh = std::make_unique<Mesh>(name, nullptr, nullptr);
        mesh->geometry = geometry.get();
        mesh->currentMaterial = material.get();
        geometries.push_back(std::move(geometry));
        materials.push_back(std::move(material));
        meshes.push_back(std::move(mesh));
        return meshes.back().get();
    }

    // Declared before the objects it refers to, so it outlives them; see TearDown.
    Testing::TestScene scene;
    Scene5ShadowMeshFilter filter;
    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<RecordingBackend> backend;
    // Null until MakeMap is called. Maps made by InitShadowMap or AssignShadowMaps without a maker
    // have no culler.
    FakeCuller* culler = nullptr;
    std::vector<std::unique_ptr<QXC::LightShape>> shapes;
    std::vector<std::unique_ptr<QXC::Actor>> actors;
    std::vector<std::unique_ptr<Light>> lights;
    std::vector<std::unique_ptr<Mesh3>> geometries;
    std::vector<std::unique_ptr<QXC::Material>> materials;
    std::vector<std::unique_ptr<Mesh>> meshes;
};

// Follows one omni light through AssignShadowMaps and checks what the constructor asks of the
// graphics layer: one cube texture, then a job with depth state and viewport for each face.
TEST_F(LightShadowMapTest, OmniLightGetsAHalfSizeCubeWithSixFaceJobs)
{
    AddLight("lamp", 1);
    std::vector<std::unique_ptr<ShadowMap>> maps;
    // With no naming function the light's own name is the key. The asked size of 1024 is halved
    // for the cube, so 512 is expected from here on.
    AssignShadowMaps(scene, &filter, 1024, {}, {}, maps);
    ASSERT_EQ(maps.size(), 1u);
    auto* map = dynamic_cast<LightShadowMap*>(maps[0].get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(lights[0]->GetShadowMap(), map);
    EXPECT_EQ(map->name, "shadow::lamp");
    EXPECT_EQ(map->kind, LightShadowMap::kOmni);
    EXPECT_EQ(map->GetSize(), 512);
    EXPECT_TRUE(os->Logged("Init shadow map: shadow::lamp 512x512"));

    const std::vector<std::string> textures = CallsOf(ngl::Slot::GenTexture);
    ASSERT_EQ(textures.size(), 1u);
    // Cube (1), D24 (25), renderable, no data.
    EXPECT_EQ(textures[0].rfind("GenTexture(0, shadow::lamp texture, 1, 25, 512x512x1, 1, 1, true, null) = true", 0), 0u)
        << textures[0];
    ASSERT_NE(map->GetTexture(), 0u);

    const std::vector<std::string> jobs = CallsOf(ngl::Slot::GenJob);
    const std::vector<std::string> depth = CallsOf(ngl::Slot::DepthState);
    const std::vector<std::string> viewports = CallsOf(ngl::Slot::ViewportScissor);
    ASSERT_EQ(jobs.size(), 6u);
    ASSERT_EQ(map->jobs.size(), 6u);
    ASSERT_EQ(map->GetAttachments().size(), 6u);
    ASSERT_EQ(map->faces.size(), 6u);
    // Face i must have the same index in jobs, attachments and faces, since drawing picks all
    // three by one number. State 0 means that nothing has been drawn yet.
    for (uint32_t i = 0; i < 6; ++i) {
        const std::string job = std::to_string(map->jobs[i]);
        EXPECT_EQ(jobs[i], "GenJob(shadow::lamp::" + std::to_string(i) + ", 0, 1, 1) = " + job);
        EXPECT_EQ(depth[i], "DepthState(" + job + ", 6, 1)");
        EXPECT_EQ(viewports[i], "ViewportScissor(" + job + ", [0, 0, 512, 512], [0, 0, 512, 512])");
        EXPECT_EQ(map->GetAttachments()[i], (NGL_subresource{map->GetTexture(), 0, 0, i}));
        EXPECT_EQ(map->faces[i].state, 0);
    }
    // The texture starts as a depth attachment.
    EXPECT_EQ(Transitions::Get().GetTextureState(map->GetTexture()), NGL_DEPTH_ATTACHMENT);
    // Three caster shaders, all different.
    EXPECT_NE(map->caster_shader, 0u);
    EXPECT_NE(map->caster_shader, map->caster_shader_alpha_test);
    EXPECT_NE(map->caster_shader_alpha_test, map->caster_shader_skinned);
}

// Types and kinds are numbered differently: light type 2 is kind 1, and light type 1 is kind 2. A
// mapping that passed the type through would fail on those two rows.
TEST_F(LightShadowMapTest, LightTypesGiveKindsAndUnknownTypesNoMap)
{
    const struct
    {
        int type;
        int32_t kind;
        size_t faces;
    } kCases[] = {{0, LightShadowMap::kDirectional, 1}, {2, LightShadowMap::kSpot, 1}, {1, LightShadowMap::kOmni, 6}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        auto map = InitShadowMap(&scene, AddLight("light" + std::to_string(c.type), c.type), &filter, 256);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->kind, c.kind);
        EXPECT_EQ(map->faces.size(), c.faces);
        EXPECT_EQ(map->jobs.size(), c.faces);
        // Without a culler maker there is no culler.
        EXPECT_EQ(map->culler, nullptr);
    }
    // Type 3 has no kind, so the result is null and the log names the type.
    EXPECT_EQ(InitShadowMap(&scene, AddLight("odd", 3), &filter, 256), nullptr);
    EXPECT_TRUE(os->Logged("Light::InitShadowMap - Unhandled light type: 3"));

    // Through the scene's assignment the refused light keeps no map.
    std::vector<std::unique_ptr<ShadowMap>> maps;
    // Drops the actors of the three accepted lights, so that the refused one is alone in the scene
    // and the empty map list proves the refusal.
    scene.actors.erase(scene.actors.begin(), scene.actors.end() - 1);
    AssignShadowMaps(scene, &filter, 256, {}, {}, maps);
    EXPECT_TRUE(maps.empty());
    EXPECT_EQ(lights.back()->GetShadowMap(), nullptr);
}

// The expected far plane is tan(45 degrees) x 10 x 1.2 = 12, from the 90 degree cone, the radius
// and the margin.
TEST_F(LightShadowMapTest, SpotCameraReachesTheConeBaseRadiusWithMargin)
{
    Light* spot = AddLight("spot", 2, 90.0f, 10.0f, QXC::Vector3(1.0f, 2.0f, 3.0f));
    auto map = MakeMap(spot, 256);
    map->Update(0);
    const QXC::Camera& camera = map->GetCamera();
    EXPECT_FLOAT_EQ(camera.nearZ, 0.1f);
    EXPECT_NEAR(camera.farZ, 12.0f, 1e-4f);
    EXPECT_FLOAT_EQ(camera.fov, 90.0f);
    // The light looks along its -z axis: a point 5 units in front projects to the centre.
    const QXC::Vector3 centre = Apply(camera.viewProjection, QXC::Vector3(1.0f, 2.0f, -2.0f));
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
}

// Sets three different half extents, so that swapped axes would show. The light sits at z = 10 to
// prove that the volume moves with it.
TEST_F(LightShadowMapTest, BoxLightCameraIsItsOrthographicVolume)
{
    Light* box = AddLight("box", 0, 0.0f, 0.0f, QXC::Vector3(0.0f, 0.0f, 10.0f));
    shapes.back()->width = 2.0f;
    shapes.back()->height = 3.0f;
    shapes.back()->depth = 4.0f;
    shapes.back()->isBoxLight = true;
    auto map = MakeMap(box, 256);
    // UpdateCamera is called directly, without Update. The recorded time stays 0, which is enough
    // because the box volume is built from the shape and the transform.
    map->UpdateCamera();
    const QXC::Camera& camera = map->GetCamera();
    // The camera looks along +z, where the light travels: the surfaces it reaches first are nearest.
    ExpectNear(Apply(camera.viewProjection, QXC::Vector3(-2.0f, 3.0f, 10.0f)), QXC::Vector3(1.0f, 1.0f, 0.0f),
               "corner of the box at the light");
    // Facing +z with y up, the camera's right is world -x, so x = 2 lands at -1. In depth, the
    // light's own plane gives 0 in the -1 to 1 range, and 4 units further on gives 1.
    ExpectNear(Apply(camera.viewProjection, QXC::Vector3(2.0f, -3.0f, 14.0f)), QXC::Vector3(-1.0f, -1.0f, 1.0f),
               "far corner, 4 units down the light");
}

// The light is placed away from the origin to show that its position has no effect. The camera is
// the one the constructor made, and it must survive both Update and Render at several times.
TEST_F(LightShadowMapTest, DirectionalLightKeepsTheOrthographicCameraOverTheSceneBox)
{
    Light* sun = AddLight("sun", 0, 0.0f, 0.0f, QXC::Vector3(3.0f, 4.0f, 5.0f));
    auto map = MakeMap(sun, 256);
    const QXC::Camera initial = map->GetCamera();
    EXPECT_EQ(initial.fov, 0.0f);
    EXPECT_EQ(initial.left, -20.0f);
    EXPECT_EQ(initial.right, 20.0f);
    // Bottom and top come from the z range of the scene box, not from its height.
    EXPECT_EQ(initial.bottom, -10.0f);
    EXPECT_EQ(initial.top, 30.0f);
    for (uint32_t t : {0u, 100u, 5000u}) {
        map->Update(t);
        map->Render(0);
        EXPECT_EQ(map->GetCamera().viewProjection, initial.viewProjection) << t;
    }
}

// The first sharer creates the map under the key "x", the second one and the named light find it,
// and the last light has a key of its own. Four lights thus give two maps and two textures.
TEST_F(LightShadowMapTest, LightsNamingOneForeignLightShareOneMap)
{
    // The two sharers come before the light they name, and the order must not matter.
    AddLight("a", 2, 60.0f, 5.0f);
    AddLight("b", 2, 60.0f, 5.0f);
    AddLight("x", 2, 60.0f, 5.0f);
    AddLight("own", 2, 60.0f, 5.0f);
    // Stands in for the scene's lookup of foreign shadow lights: all but one light answer with the
    // same name.
    const SharedShadowLightName shared = [](const Light& light) {
        return light.GetName() == "own" ? light.GetName() : std::string("x");
    };
    std::vector<std::unique_ptr<ShadowMap>> maps;
    AssignShadowMaps(scene, &filter, 512, shared, {}, maps);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(lights[0]->GetShadowMap(), maps[0].get());
    EXPECT_EQ(lights[1]->GetShadowMap(), maps[0].get());
    EXPECT_EQ(lights[2]->GetShadowMap(), maps[0].get());
    EXPECT_EQ(lights[3]->GetShadowMap(), maps[1].get());
    EXPECT_EQ(maps[0]->GetLightName(), "x");
    EXPECT_EQ(CallsOf(ngl::Slot::GenTexture).size(), 2u);

    // A second assignment finds the maps it made.
    AssignShadowMaps(scene, &filter, 512, shared, {}, maps);
    // The count stays at 2 because the search covers maps already in the vector, not just those
    // made in the current call.
    EXPECT_EQ(maps.size(), 2u);
}

// Each row gives the texture coordinates and depth expected for two opposite corners of clip
// space. Two corners fix both scale and shift on each axis.
TEST_F(LightShadowMapTest, BiasMatrixMapsClipSpaceToTextureSpaceOfTheBackEnd)
{
    const struct
    {
        const char* name;
        int32_t origin;
        int32_t depth_range;
        QXC::Vector3 low_corner;   // clip (-1, -1, near)
        QXC::Vector3 high_corner;  // clip (1, 1, 1)
    } kCases[] = {
        {"lower left, -1..1", NGL_ORIGIN_LOWER_LEFT, NGL_NEGATIVE_ONE_TO_ONE, {0, 0, 0}, {1, 1, 1}},
        {"upper left, 0..1", NGL_ORIGIN_UPPER_LEFT, NGL_ZERO_TO_ONE, {0, 0, 0}, {1, 1, 1}},
        {"upper left with NDC flip, 0..1", NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, NGL_ZERO_TO_ONE, {0, 1, 0}, {1, 0, 1}},
        {"upper left with NDC flip, -1..1", NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, NGL_NEGATIVE_ONE_TO_ONE, {0, 1, 0},
         {1, 0, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The bias matrix is computed when the map is constructed, so the back end with the row's
        // conventions has to be running before InitShadowMap.
        StartBackend(c.origin, c.depth_range);
        auto map = InitShadowMap(&scene, AddLight(std::string("sun ") + c.name, 0), &filter, 128);
        // The near plane's depth in clip space depends on the range, and in both ranges it must
        // end up at 0.
        const float near = c.depth_range == NGL_NEGATIVE_ONE_TO_ONE ? -1.0f : 0.0f;
        // With the flipped origin, y = -1 gives -0.5 x -1 + 0.5 = 1, so the low corner has v = 1
        // and the high corner v = 0.
        ExpectNear(Apply(map->bias_matrix, QXC::Vector3(-1.0f, -1.0f, near)), c.low_corner, "low corner");
        ExpectNear(Apply(map->bias_matrix, QXC::Vector3(1.0f, 1.0f, 1.0f)), c.high_corner, "high corner");
    }
}

// Two cameras matter here: the six at the light, which cull and draw, and a seventh at the origin,
// from which the shadow matrix is made.
TEST_F(LightShadowMapTest, OmniShadowMatrixIsFaceFourAtTheOrigin)
{
    Light* lamp = AddLight("lamp", 1, 0.0f, 4.0f, QXC::Vector3(5.0f, 1.0f, -2.0f));
    auto map = MakeMap(lamp, 256);
    map->Update(0);
    EXPECT_EQ(map->light_position.x, 5.0f);
    // The light's near and far were left as they are, so these are its default values.
    EXPECT_FLOAT_EQ(map->cube_near, 0.01f);
    EXPECT_FLOAT_EQ(map->cube_far, 10.0f);
    map->Render(0);

    // Six culls, each with face i at the light.
    ASSERT_EQ(culler->cameras.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        QXC::Camera face;
        face.Perspective(90.0f, 1, 1, 0.01f, 10.0f);
        face.SetCubeFace(QXC::Vector3(5.0f, 1.0f, -2.0f), i);
        face.Update();
        // Matrices are compared exactly. The expected camera is built with the same calls in the
        // same order, so no rounding difference arises.
        EXPECT_EQ(culler->cameras[i].viewProjection, face.viewProjection) << i;
    }
    // The light is at (5, 1, -2). If its position leaked into the shadow matrix, the comparison
    // below would fail.
    QXC::Camera last;
    last.Perspective(90.0f, 1, 1, 0.01f, 10.0f);
    last.SetCubeFace(QXC::Vector3(0.0f, 0.0f, 0.0f), 4);
    last.Update();
    QXC::Matrix4x4 expected;
    QXC::Matrix4x4::Multiply(expected, last.viewProjection, map->bias_matrix);
    EXPECT_EQ(map->GetShadowMatrix(), expected);
    // It is the first render, so all six faces are drawn even though the culler reports no actors
    // and nothing forces it.
    EXPECT_EQ(CallsOf(ngl::Slot::Begin).size(), 6u);
}

// The light's "light_shadow_near" and "light_shadow_far" reach the cube cameras: casters up to
// 40 units away are inside them, where the defaults stopped at 10.
TEST_F(LightShadowMapTest, OmniCubeCamerasClipAtTheLightsShadowNearAndFar)
{
    Light* lamp = AddLight("lamp", 1, 0.0f, 60.0f, QXC::Vector3(1.0f, 2.0f, 3.0f));
    // Both values differ from the defaults, so a camera that kept the old distances would be
    // noticed.
    lamp->shadow_near = 0.5f;
    lamp->shadow_far = 40.0f;
    auto map = MakeMap(lamp, 256);
    map->Update(0);
    EXPECT_FLOAT_EQ(map->cube_near, 0.5f);
    EXPECT_FLOAT_EQ(map->cube_far, 40.0f);
    map->Render(0);
    ASSERT_EQ(culler->cameras.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Checks the clip distances by themselves as well as through the matrix, so a failure
        // tells a wrong distance from a wrong view.
        EXPECT_FLOAT_EQ(culler->cameras[i].nearZ, 0.5f) << i;
        EXPECT_FLOAT_EQ(culler->cameras[i].farZ, 40.0f) << i;
        QXC::Camera face;
        face.Perspective(90.0f, 1, 1, 0.5f, 40.0f);
        face.SetCubeFace(QXC::Vector3(1.0f, 2.0f, 3.0f), i);
        face.Update();
        EXPECT_EQ(culler->cameras[i].viewProjection, face.viewProjection) << i;
    }
}

TEST_F(LightShadowMapTest, OmniFacesFlipTheirUpVectorOnTheFlippedOrigin)
{
    // SetUp started a lower-left back end; this replaces it before the map is made.
    StartBackend(NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, NGL_ZERO_TO_ONE);
    Light* lamp = AddLight("lamp", 1, 0.0f, 4.0f, QXC::Vector3(0.0f, 2.0f, 0.0f));
    auto map = MakeMap(lamp, 64);
    map->Update(0);
    map->Render(0);
    ASSERT_EQ(culler->cameras.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        QXC::Vector3 direction, up;
        QXC::GetCubeFaceVectors(i, direction, up);
        const QXC::Vector3 eye(0.0f, 2.0f, 0.0f);
        // Position and direction match the unflipped case and the up vector alone is negated. The
        // view is compared rather than the view-projection, since the flip is part of the view.
        const QXC::Matrix4x4 view =
            QXC::Matrix4x4::LookAt(eye, eye + direction, QXC::Vector3(-up.x, -up.y, -up.z));
        EXPECT_EQ(culler->cameras[i].view, view) << i;
    }
}

TEST_F(LightShadowMapTest, FacesAreRedrawnOnlyWhenTheRuleAsksForIt)
{
    // Each step: whether the camera moves first, force_render, the culler's actor count, and
    // whether the face is drawn.
    struct Step
    {
        bool move;
        bool force;
        uint32_t actors;
        bool drawn;
    };
    // A list of renders for one map per case. The fifth case is the subtle one: two actors are
    // drawn and then leave, so one more drawing must erase them; the third render finds an empty
    // face and is skipped.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } kCases[] = {
        {"first render always draws", {{false, false, 0, true}}},
        {"still camera, not forced", {{false, false, 0, true}, {false, false, 3, false}}},
        {"still camera, forced, no actors now or last time", {{false, true, 0, true}, {false, true, 0, false}}},
        {"still camera, forced, actors now", {{false, true, 0, true}, {false, true, 2, true}}},
        {"still camera, forced, actors at the last drawing", {{false, true, 2, true}, {false, true, 0, true},
                                                              {false, true, 0, false}}},
        {"moved camera", {{false, false, 0, true}, {true, false, 0, true}, {false, false, 0, false}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Light* spot = AddLight(std::string("spot ") + c.name, 2, 60.0f, 5.0f);
        auto map = MakeMap(spot, 64);
        // Sets the spot camera before the first render. The steps that follow call Update again
        // only when they move the light.
        map->Update(0);
        float z = 0.0f;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            if (step.move) {
                z += 1.0f;
                // Moving the light changes the view-projection, which asks for a redraw without
                // force_render and without actors.
                spot->worldTransforms[0].m[14] = z;
                map->Update(0);
            }
            map->force_render = step.force;
            culler->actor_count = step.actors;
            // Cleared for each step, so the count of Begin calls below covers a single render.
            backend->ClearCalls();
            map->Render(0);
            EXPECT_EQ(CallsOf(ngl::Slot::Begin).size(), step.drawn ? 1u : 0u);
            // The flag must be down after a skipped render too, or a later frame would be forced
            // without the scene asking for it.
            EXPECT_FALSE(map->force_render);
            if (step.drawn) {
                // The state records what the culler saw at this drawing, which decides how the
                // next forced render is treated.
                EXPECT_EQ(map->faces[0].state, step.actors > 0 ? 2 : 1);
            }
        }
    }
}

// Renders four casters and compares the whole sequence of calls, so that order, shader, buffers
// and cull mode are checked together.
TEST_F(LightShadowMapTest, CastersAreDrawnWithTheirShaderCullModeAndShadowBuffer)
{
    Light* spot = AddLight("spot", 2, 60.0f, 5.0f);
    auto map = MakeMap(spot, 64);
    map->Update(0);
    Mesh* opaque = AddCaster("opaque", QXC::Material::OPACITY_OPAQUE, false, false);
    Mesh* cutout = AddCaster("cutout", QXC::Material::OPACITY_ALPHA_TEST, true, false);
    // Alpha test and skinning at once: the skinned shader is expected, since geometry with joints
    // picks it before the opacity mode is looked at.
    Mesh* skinned = AddCaster("skinned", QXC::Material::OPACITY_ALPHA_TEST, false, true);
    Mesh* hidden = AddCaster("hidden", QXC::Material::OPACITY_OPAQUE, false, false);
    // The mesh stays in the bucket, so it is the drawing code that has to leave it out.
    hidden->visible = false;
    culler->bucket = {opaque, cutout, skinned, hidden};
    // The face was sampled by the lighting: drawing moves it back to a depth attachment.
    Transitions::Get().TransitionSubresource(map->GetAttachments()[0], NGL_SHADER_RESOURCE).Flush(0);
    backend->ClearCalls();
    map->Render(0);

    const std::string job = std::to_string(map->jobs[0]);
    // The index is the order of AddCaster, which numbers shadow buffers from 60 and index buffers
    // from 80. The text therefore fails if the ordinary vertex buffer, numbered from 40, were
    // drawn.
    const auto draw = [&](uint32_t shader, int index, int cull) {
        return "Draw(" + job + ", 2, " + std::to_string(shader) + ", 1, [" + std::to_string(60 + index) + "], " +
               std::to_string(80 + index) + ", " + std::to_string(cull) + ")";
    };
    std::vector<std::string> calls;
    for (const RecordedCall& call : backend->Calls()) {
        // Keeps the four kinds of call whose order matters. Each text is cut after its first
        // closing bracket, which drops anything the recording adds behind the arguments.
        if (call.slot == ngl::Slot::Barrier || call.slot == ngl::Slot::Begin || call.slot == ngl::Slot::End ||
            call.slot == ngl::Slot::Draw)
            calls.push_back(call.text.substr(0, call.text.find(')') + 1));
    }
    // One barrier, Begin, three draws and End; the hidden mesh accounts for the fourth draw not
    // being there.
    ASSERT_EQ(calls.size(), 6u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[0].rfind("Barrier(", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "Begin(" + job + ", 0)");
    EXPECT_EQ(calls[2], draw(map->caster_shader, 0, NGL_CULL_BACK));
    EXPECT_EQ(calls[3], draw(map->caster_shader_alpha_test, 1, NGL_CULL_NONE));
    EXPECT_EQ(calls[4], draw(map->caster_shader_skinned, 2, NGL_CULL_BACK));
    EXPECT_EQ(calls[5], "End(" + job + ")");
    EXPECT_EQ(Transitions::Get().GetTextureState(map->GetTexture()), NGL_DEPTH_ATTACHMENT);
    // The expected matrix uses the camera of this render: view-projection first, bias second.
    QXC::Matrix4x4 expected;
    QXC::Matrix4x4::Multiply(expected, map->GetCamera().viewProjection, map->bias_matrix);
    EXPECT_EQ(map->GetShadowMatrix(), expected);
}

// The defines are listed by name and not in the order they were added: ALPHA_TEST comes before
// PARABOLOID, although the latter is added last. A define given without a value reads as 1.
TEST_F(LightShadowMapTest, CasterShadersCarryTheirDefines)
{
    auto map = InitShadowMap(&scene, AddLight("sun", 0), &filter, 64);
    const ShaderFactory& factory = *ShaderFactory::GetInstance();
    const auto defines = [&](uint32_t code) { return factory.Descriptors().at(code).GetDefinesText(); };
    EXPECT_EQ(defines(map->caster_shader), "#define PARABOLOID 0\n");
    EXPECT_EQ(defines(map->caster_shader_alpha_test), "#define ALPHA_TEST 1\n#define PARABOLOID 0\n");
    EXPECT_EQ(defines(map->caster_shader_skinned),
              "#define MAX_BONES " + std::to_string(3 * QXC::g_max_joints) + "\n#define PARABOLOID 0\n#define SKELETAL 1\n");
    EXPECT_EQ(factory.Descriptors().at(map->caster_shader).StageFile(0), "shadow_caster.vert");
    EXPECT_EQ(factory.Descriptors().at(map->caster_shader).StageFile(1), "shadow_caster.frag");
}

// The render before the warm-up leaves the faces in state 1, as the culler reports no actors.
// Finding 0 afterwards therefore shows a reset and not the initial value.
TEST_F(LightShadowMapTest, WarmUpDrawsEveryFaceAndResetsItsState)
{
    Light* lamp = AddLight("lamp", 1, 0.0f, 3.0f);
    auto map = MakeMap(lamp, 64);
    map->Update(0);
    map->Render(0);
    Mesh* mesh = AddCaster("rock", QXC::Material::OPACITY_OPAQUE, false, false);
    backend->ClearCalls();
    // The culler's bucket is empty, so the draws counted below can only come from the mesh passed
    // here: one mesh in six faces gives six.
    map->WarmUp(0, {mesh});
    EXPECT_TRUE(os->Logged("Warmup shadow map: shadow::lamp"));
    EXPECT_EQ(CallsOf(ngl::Slot::Begin).size(), 6u);
    EXPECT_EQ(CallsOf(ngl::Slot::Draw).size(), 6u);
    for (const ShadowFace& face : map->faces)
        EXPECT_EQ(face.state, 0);

    backend->ClearCalls();
    map->ReloadShaders();
    const std::vector<std::string> deleted = CallsOf(ngl::Slot::DeleteRenderers);
    // A reload drops the pipelines of all six jobs, in face order, and keeps the jobs themselves.
    ASSERT_EQ(deleted.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(deleted[i], "DeleteRenderers(" + std::to_string(map->jobs[i]) + ")");
}

}  // namespace
}  // namespace VTRL
