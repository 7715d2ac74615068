/*
 * Loads a small scene through a fixture's driver, steps it by frames of a given length in
 * milliseconds and checks what is left in the scene: the constants and settings meant for the
 * shaders, the shadow maps' clock, the transparent-work flag and the rooms' actor lists. A test
 * that needs data files of its own writes them before Load, because the loaded scene is built from
 * them. The switches and the key press come after Load and are followed by a frame, whose results
 * the test then reads.
 */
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
    // 40 + 25 = 65. The two frames differ in length, so a map that kept only the last step would
    // show 25.
    EXPECT_EQ(f.scene->GetShadowMaps()[0]->GetTimeMs(), 65u);
}

TEST(Scene5Animate, FreeCameraSeesFromPointOneToTenThousand)
{
    Scene5Fixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.driver.Frame(16);
    // This key turns the free camera on. GetFreeCamera() gives null while it is off, so the
    // reference taken below depends on this press, and the next frame is what fills the constants
    // from the new camera.
    f.driver.PressKey('U');
    f.driver.Frame(16);
    const QXC::Camera& camera = *f.scene->GetFreeCamera();
    EXPECT_FLOAT_EQ(camera.nearZ, 0.1f);
    EXPECT_FLOAT_EQ(camera.farZ, 10000.0f);
    const FrameConstants& constants = f.scene->GetFrameConstants();
    EXPECT_EQ(constants.view_position.x, camera.eye.x);
    EXPECT_EQ(constants.view_position.z, camera.eye.z);
    EXPECT_FLOAT_EQ(constants.viewport_size.x, 1920.0f);
    // x is the surface width and w the reciprocal of its height, so these numbers hold only for a
    // 1920 x 1080 surface.
    EXPECT_FLOAT_EQ(constants.viewport_size.w, 1.0f / 1080.0f);
    const QXC::Vector4& d = constants.view_direction;
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
    // The environment's default shot: level-of-detail distances 50 and 100.
    EXPECT_FLOAT_EQ(constants.lod_distances_squared.x, 2500.0f);
    EXPECT_FLOAT_EQ(constants.lod_distances_squared.y, 10000.0f);
}

// The packing of the shot's colour correction and sharpening, with values other than the
// defaults (at which saturation and contrast are both 1 and a wrong order does not show).
TEST(Scene5Animate, ColourCorrectionAndSharpenArePackedForTheShaders)
{
    Scene5Fixture f;
    f.driver.Data().Write("environment.json", R"({"shot_values": [{
        "color_correction_values": {"contrast": 1.25, "contrast_center": 0.4, "saturation": 0.3},
        "sharpen_values": {"sharpen_strength": 0.6, "sharpen_limit": 0.2}}]})");
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.driver.Frame(16);
    const FrameConstants& constants = f.scene->GetFrameConstants();
    EXPECT_FLOAT_EQ(constants.color_correction.x, 0.3f) << "saturation";
    EXPECT_FLOAT_EQ(constants.color_correction.y, 1.25f) << "contrast";
    // 0.4 x (1 - 1.25) = -0.1. With this offset, colour x contrast + offset leaves the centre
    // where it was: 0.4 x 1.25 - 0.1 = 0.4.
    EXPECT_FLOAT_EQ(constants.color_correction.z, 0.4f * (1.0f - 1.25f)) << "contrast_center x (1 - contrast)";
    EXPECT_FLOAT_EQ(constants.sharpen_filter.x, 0.6f) << "strength";
    EXPECT_FLOAT_EQ(constants.sharpen_filter.y, 0.6f * 0.25f) << "strength x 0.25";
    EXPECT_FLOAT_EQ(constants.sharpen_filter.z, 0.2f) << "limit";
}

// The debug views' shadow-map type is the type the scene's shadow-map object reports: none
// before the maps exist, 2 (a cube, "DEBUG_SHADOW_CUBE") for an omni light's map, 1 for a spot's,
// which is neither a cube nor an array.
TEST(Scene5Animate, TheShaderSettingsCarryTheShadowMapsType)
{
    const struct
    {
        int light_type;
        int32_t expected;
    } kCases[] = {{1, 2}, {2, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.light_type);
        // Each case needs a new fixture, since the light's type comes from a file that must be
        // there before the load.
        Scene5Fixture f;
        f.driver.Data().Write("lights/lamp_shape.json", "{\"light_type\": " + std::to_string(c.light_type) +
                                                            ", \"light_cast_shadow\": true}");
        f.driver.Data().Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\nlamp root light lamp_shape\n");
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        EXPECT_EQ(f.scene->Settings().shadow_map_type, 0) << "no shadow map yet";
        f.scene->CreateShadowMaps();
        ASSERT_EQ(f.scene->GetShadowMaps().size(), 1u);
        EXPECT_EQ(f.scene->Settings().shadow_map_type, c.expected);
    }
}

TEST(Scene5Animate, TransparentWorkFollowsSwitchesElevenAndNineteen)
{
    struct Case
    {
        bool half_res_transparency;
        bool particles;
        bool expected;
    };
    // All four combinations of the two switches. The expected value is their logical OR, so only
    // the row with both off has no transparent work.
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
    // A plane (n, d) keeps a point p while n.p + d is not positive. At the origin the near room's
    // plane gives -1000, so the actor is inside, and this one gives +1000, so it is outside.
    far_room->cullPlanes.push_back(QXC::Vector4(-1.0f, 0.0f, 0.0f, 1000.0f));
    auto* mesh = new Scene5Mesh("wall", nullptr, nullptr);
    // A mark that differs from the cleared value in x, so the two frames below can tell a kept
    // colour from a cleared one.
    mesh->frustum_marks[3] = QXC::Vector4(1.0f, 0.0f, 0.0f, 1.0f);
    near_room->meshes.push_back(mesh);
    scene.rooms = {near_room, far_room};

    f.driver.Frame(16);
    EXPECT_EQ(near_room->actors, (std::vector<QXC::Actor*>{scene.actors[0]}));
    EXPECT_TRUE(far_room->actors.empty());
    EXPECT_EQ(mesh->frustum_marks[3].x, 1.0f) << "switch 26 off keeps the colouring";

    scene.SetRenderSwitch(S::kColorizeShadowCasters, true);
    f.driver.Frame(16);
    // Clearing takes x from 1 to 0 but leaves w at 1, so the mark is not simply zeroed.
    EXPECT_EQ(mesh->frustum_marks[3].x, 0.0f);
    EXPECT_EQ(mesh->frustum_marks[3].w, 1.0f);
}

}  // namespace
}  // namespace VTRL::testing
