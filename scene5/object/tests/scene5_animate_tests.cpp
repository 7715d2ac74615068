#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/xroom.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5.h"
#include "scene5/scene5_mesh.h"
#include "scene5/shadow_map.h"
#include "scene5/testing/cc_track_writer.h"
#include "test_scene5.h"

namespace VTRL::testing {
namespace {

using S = RenderSwitches;

TEST(Scene5Animate, ShadowMapsUpdateWithTheAnimationTime)
{
    Scene5Fixture f;
    f.driver.Data().Write("lights/lamp_shape.json", R"({"light_type": 1, "light_cast_shadow": true})");
    f.driver.Data().Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\nlamp root light lamp_shape\n");
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.scene->CreateShadowMaps();
    ASSERT_EQ(f.scene->GetShadowMaps().size(), 1u);
    f.driver.Frame(40);
    f.driver.Frame(25);
    EXPECT_EQ(f.scene->GetShadowMaps()[0]->GetTimeMs(), 65u);
}

TEST(Scene5Animate, FreeCameraSeesFromPointOneToTenThousand)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.driver.Frame(16);
    f.driver.PressKey('U');
    f.driver.Frame(16);
    const QXC::Camera& camera = *f.scene->GetFreeCamera();
    EXPECT_FLOAT_EQ(camera.nearZ, 0.1f);
    EXPECT_FLOAT_EQ(camera.farZ, 10000.0f);
    const FrameConstants& constants = f.scene->GetFrameConstants();
    EXPECT_EQ(constants.view_position.x, camera.eye.x);
    EXPECT_EQ(constants.view_position.z, camera.eye.z);
    EXPECT_FLOAT_EQ(constants.viewport_size.x, 1920.0f);
    EXPECT_FLOAT_EQ(constants.viewport_size.w, 1.0f / 1080.0f);
    const QXC::Vector4& d = constants.view_direction;
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
    // The environment's default shot: level-of-detail distances 50 and 100.
    EXPECT_FLOAT_EQ(constants.lod_distances_squared.x, 2500.0f);
    EXPECT_FLOAT_EQ(constants.lod_distances_squared.y, 10000.0f);
}

TEST(Scene5Animate, TransparentWorkFollowsSwitchesElevenAndNineteen)
{
    struct Case
    {
        bool half_res_transparency;
        bool particles;
        bool expected;
    };
    const Case kCases[] = {{true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : kCases) {
        Scene5Fixture f;
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        f.scene->SetRenderSwitch(S::kHalfResTransparency, c.half_res_transparency);
        f.scene->SetRenderSwitch(S::kParticleSystems, c.particles);
        f.driver.Frame(16);
        EXPECT_EQ(f.scene->HasTransparentWork(), c.expected) << c.half_res_transparency << c.particles;
    }
}

TEST(Scene5Animate, MotionBlurSkipsTheStartAndCameraCuts)
{
    // Shot 0 until 1 s, shot 1 after.
    Scene5Fixture f;
    Testing::WriteCcTrack(f.driver.Data().Path(), {{0, 0}, {1000, 1}});
    f.driver.Data().Write("scene.xml", "<ORQ_SCENE_SETTINGS><tier>high</tier><play_time>3000</play_time></ORQ_SCENE_SETTINGS>");
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.driver.Frame(0);
    EXPECT_TRUE(f.scene->IsMotionBlurSkipped()) << "time 0";
    f.driver.Frame(500);
    EXPECT_FALSE(f.scene->IsMotionBlurSkipped()) << "time 500";
    f.driver.Frame(502);
    EXPECT_TRUE(f.scene->IsMotionBlurSkipped()) << "first frame after the cut";
    f.driver.Frame(100);
    EXPECT_FALSE(f.scene->IsMotionBlurSkipped()) << "inside the second shot";
    f.scene->SetRenderSwitch(S::kMotionBlur, false);
    f.driver.Frame(-1102);
    EXPECT_FALSE(f.scene->IsMotionBlurSkipped()) << "motion blur off";
}

TEST(Scene5Animate, ColouringIsClearedAndRoomsListTheActorsTheyTouch)
{
    Scene5Fixture f;
    f.driver.Data().Write("lights/lamp_shape.json", R"({"light_type": 1})");
    // A "track" actor's box holds all its nodes: here a small box round the origin.
    f.driver.Data().Write("actors.txt", "xActor_track _ _ 0\nroot xActor_track _\nlamp root light lamp_shape\n");
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    TestScene5& scene = *f.scene;
    ASSERT_EQ(scene.actors.size(), 1u);

    auto* near_room = new QXC::XRoom("near");
    auto* far_room = new QXC::XRoom("far");
    // Inside x <= 1000 (near) and x >= 1000 (far): the actor at the origin is in the near one.
    near_room->cullPlanes.push_back(QXC::Vector4(1.0f, 0.0f, 0.0f, -1000.0f));
    far_room->cullPlanes.push_back(QXC::Vector4(-1.0f, 0.0f, 0.0f, 1000.0f));
    auto* mesh = new Scene5Mesh("wall", nullptr, nullptr);
    mesh->frustum_marks[3] = QXC::Vector4(1.0f, 0.0f, 0.0f, 1.0f);
    near_room->meshes.push_back(mesh);
    scene.rooms = {near_room, far_room};

    f.driver.Frame(16);
    EXPECT_EQ(near_room->actors, (std::vector<QXC::Actor*>{scene.actors[0]}));
    EXPECT_TRUE(far_room->actors.empty());
    EXPECT_EQ(mesh->frustum_marks[3].x, 1.0f) << "switch 26 off keeps the colouring";

    scene.SetRenderSwitch(S::kColorizeShadowCasters, true);
    f.driver.Frame(16);
    EXPECT_EQ(mesh->frustum_marks[3].x, 0.0f);
    EXPECT_EQ(mesh->frustum_marks[3].w, 1.0f);
}

}  // namespace
}  // namespace VTRL::testing
