/*
 * Checks the numbers Light::Update produces for each light type, the edge cases of zero radius,
 * zero intensity and warm-up, and the JSON files of lights and shafts. Most tests adjust the
 * fixture's shape, place the light by writing worldTransforms[0] directly, call Update once and
 * compare the results with values worked out by hand. File tests write into the fixture's folder,
 * which is also the write path, so saved files can be read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/light_shape.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/light.h"
#include "scene5/light_factory.h"
#include "scene_fixture.h"

namespace VTRL::testing {
namespace {

// The label tells which quantity failed, as the line reported is inside this helper. The tolerance
// absorbs rounding in the matrix products.
void ExpectVectorNear(const QXC::Vector3& actual, const QXC::Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

void ExpectVectorNear(const QXC::Vector4& actual, const QXC::Vector4& expected, const char* what)
{
    ExpectVectorNear(actual.xyz(), expected.xyz(), what);
    EXPECT_NEAR(actual.w, expected.w, 1e-3f) << what;
}

QXC::Matrix4x4 Translation(float x, float y, float z)
{
    // Relies on a new matrix being the identity, so only the translation has to be filled in.
    QXC::Matrix4x4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

class LightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        QXC::File::SetWritePath(folder.Path().string());
        // Intensity 2 times this colour gives the (2, 1, 0.5) that several tests expect in
        // light_color.
        shape.intensity = 2.0f;
        shape.color = QXC::Vector3(1.0f, 0.5f, 0.25f);
        shape.attenuation = 0.5f;
        shape.fovAttenuation = 0.25f;
        light.shape = &shape;
    }

    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
    QXC::LightShape shape{"lamp_shape"};
    // Declared after shape and so destroyed before it; the light's shape pointer stays valid for
    // its whole life.
    Light light{nullptr, "lamp", nullptr, nullptr};
};

TEST_F(LightTest, ConstructionDefaults)
{
    // An empty box has its minimum above its maximum, so the first point merged into it sets both.
    EXPECT_EQ(light.world_box.min.x, std::numeric_limits<float>::max());
    EXPECT_EQ(light.world_box.max.x, -std::numeric_limits<float>::max());
    for (const QXC::Vector4* constant :
         {&light.light_pos, &light.light_dir, &light.light_color, &light.attenuation_parameters, &light.spot_cos})
        EXPECT_EQ(*constant, QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(light.volume_matrix, QXC::Matrix4x4());
    EXPECT_EQ(light.shadow_near, 0.01f);
    EXPECT_EQ(light.shadow_far, 10.0f);
    EXPECT_EQ(light.intensity_multiplier, 1.0f);
    EXPECT_TRUE(light.foreign_shadow_light_name.empty());
    EXPECT_EQ(light.GetShadowMap(), nullptr);
    EXPECT_EQ(light.GetParameterFilename(), "lights/lamp.json");
    EXPECT_EQ(light.GetLightshaft()->GetParameterFilename(), "lights/lamp_lightshaft.json");
}

TEST_F(LightTest, OmniLightIsASphereOfItsRadius)
{
    shape.lightType = 1;
    shape.radius = 2.0f;
    light.worldTransforms[0] = Translation(1.0f, 2.0f, 3.0f);
    // Around (1, 2, 3) a radius of 2 gives a box from (-1, 0, 1) to (3, 4, 5).
    light.Update(0);

    ExpectVectorNear(light.world_box.min, {-1.0f, 0.0f, 1.0f}, "box min");
    ExpectVectorNear(light.world_box.max, {3.0f, 4.0f, 5.0f}, "box max");
    QXC::Matrix4x4 expected = Translation(1.0f, 2.0f, 3.0f);
    expected.m[0] = expected.m[5] = expected.m[10] = 2.0f;
    EXPECT_EQ(light.volume_matrix, expected);
    EXPECT_EQ(light.cone_radius, 0.0f);
    ExpectVectorNear(light.light_pos, {1.0f, 2.0f, 3.0f, 1.0f}, "light_pos");
    // The w component carries the radius; xyz is the z axis of an unrotated transform.
    ExpectVectorNear(light.light_dir, {0.0f, 0.0f, 1.0f, 2.0f}, "light_dir");
    ExpectVectorNear(light.light_color, {2.0f, 1.0f, 0.5f, 1.0f}, "light_color");
    // The first value is 1 / (2 * 2); the other two are the shape's attenuations, both above the
    // floor of 0.01.
    ExpectVectorNear(light.attenuation_parameters, {0.25f, 0.5f, 0.25f, 1.0f}, "attenuation_parameters");
    // The spot cosines are written for type 2 only, so they keep their initial value here.
    EXPECT_EQ(light.spot_cos, QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(LightTest, SpotLightVolumeIsItsFrustumFromNearToRadius)
{
    shape.lightType = 2;
    shape.radius = 10.0f;
    // At 90 degrees the tangent of the half angle is 1, so the half width of the frustum equals
    // the distance, which keeps the expected corners simple.
    shape.fovDeg = 90.0f;
    light.worldTransforms[0] = Translation(1.0f, 2.0f, 3.0f);
    light.Update(0);

    // The cone opens along -z: a 0.01 square at the near end, a 10 square at distance 10.
    const QXC::Vector3 offset(1.0f, 2.0f, 3.0f);
    for (int i = 0; i < 8; ++i) {
        const QXC::Vector3& unit = Light::kUnitCubeCorners[i];
        // Corners with z = -1 belong to the near plane at 0.01, those with z = 1 to the far plane
        // at the radius.
        const float distance = unit.z < 0.0f ? 0.01f : 10.0f;
        ExpectVectorNear(light.volume_corners[i], offset + QXC::Vector3(unit.x * distance, unit.y * distance, -distance),
                         "corner");
    }
    ExpectVectorNear(light.world_box.min, offset + QXC::Vector3(-10.0f, -10.0f, -10.0f), "box min");
    ExpectVectorNear(light.world_box.max, offset + QXC::Vector3(10.0f, 10.0f, -0.01f), "box max");

    // The cone is tan(45 degrees) * 10 * 1.2, wider than the frustum's half width of 10.
    EXPECT_NEAR(light.cone_radius, 12.0f, 1e-4f);
    EXPECT_NEAR(light.spot_cos.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(light.spot_cos.y, 1.0f / (1.0f - std::sqrt(0.5f)), 1e-4f);
    // The unit cone's apex (0, 0, 1) lands on the light, its base centre 10 along -z.
    ExpectVectorNear(light.volume_matrix.TransformPoint({0.0f, 0.0f, 1.0f}), offset, "apex");
    // The rim point (1, 0, 0) scales to (12, 0, 0) and moves back by 10, which ends at (13, 2, -7)
    // in the world.
    ExpectVectorNear(light.volume_matrix.TransformPoint({1.0f, 0.0f, 0.0f}), offset + QXC::Vector3(12.0f, 0.0f, -10.0f),
                     "base rim");
    // Multiplying the stored inverse by the projection must give the identity, which shows that
    // the inversion succeeded for this radius.
    QXC::Matrix4x4 product;
    QXC::Matrix4x4::Multiply(product, light.spot_inverse_projection, light.spot_projection);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], QXC::Matrix4x4().m[i], 1e-4f) << i;
    // The 0.01 in x is 1 / (10 * 10), not the floor, which applies to y and z alone.
    ExpectVectorNear(light.attenuation_parameters, {0.01f, 0.5f, 0.25f, 1.0f}, "attenuation_parameters");
}

TEST_F(LightTest, BoxLightSpansTwiceItsHalfExtents)
{
    shape.lightType = 0;
    shape.width = 2.0f;
    shape.height = 1.0f;
    shape.depth = 0.5f;
    shape.isBoxLight = true;
    // Does not affect the box; it only shows up as the w of light_dir.
    shape.radius = 4.0f;
    light.worldTransforms[0] = Translation(0.0f, 0.0f, -3.0f);
    light.Update(0);

    EXPECT_TRUE(light.IsBoxLight());
    EXPECT_FLOAT_EQ(light.world_box.max.x - light.world_box.min.x, 4.0f);
    // The depth of 0.5 reaches half a unit to each side of z = -3.
    ExpectVectorNear(light.world_box.min, {-2.0f, -1.0f, -3.5f}, "box min");
    ExpectVectorNear(light.world_box.max, {2.0f, 1.0f, -2.5f}, "box max");
    ExpectVectorNear(light.volume_corners[0], {-2.0f, -1.0f, -3.5f}, "first corner");
    ExpectVectorNear(light.volume_corners[7], {2.0f, 1.0f, -2.5f}, "last corner");
    EXPECT_EQ(light.volume_matrix.m[0], 2.0f);
    EXPECT_EQ(light.volume_matrix.m[14], -3.0f);
    ExpectVectorNear(light.light_dir, {0.0f, 0.0f, 1.0f, 4.0f}, "light_dir");
}

TEST_F(LightTest, TypesWithoutOrWithAnUnknownVolumeLeaveTheVolumeAndStillUpdate)
{
    // Type 0 has no volume unless it is a box light, and 7 is no known type. Both must still get
    // position and colour, because those are computed outside the switch.
    for (int32_t type : {0, 7}) {
        // A new light for each type, so its volume still holds the defaults that the checks
        // compare with.
        Light other(nullptr, "other", nullptr, nullptr);
        shape.lightType = type;
        shape.radius = 1.0f;
        other.shape = &shape;
        other.worldTransforms[0] = Translation(5.0f, 0.0f, 0.0f);
        // Clears the log so that the count below covers this one Update.
        os->ClearLines();
        other.Update(0);
        EXPECT_EQ(other.world_box.min.x, std::numeric_limits<float>::max()) << type;
        EXPECT_EQ(other.volume_matrix, QXC::Matrix4x4()) << type;
        ExpectVectorNear(other.light_pos, {5.0f, 0.0f, 0.0f, 1.0f}, "light_pos");
        ExpectVectorNear(other.light_color, {2.0f, 1.0f, 0.5f, 1.0f}, "light_color");
        EXPECT_EQ(os->CountOf("Unkown light type: 7"), type == 7 ? 1 : 0) << type;
    }
}

// Division by a zero radius is expected to give infinity, while zero attenuations are raised to
// 0.01. The same light goes through both types.
TEST_F(LightTest, RadiusZeroGivesInfiniteAttenuationAndAPointBox)
{
    for (int32_t type : {1, 2}) {
        shape.lightType = type;
        shape.radius = 0.0f;
        shape.fovDeg = 60.0f;
        shape.attenuation = 0.0f;
        shape.fovAttenuation = 0.0f;
        light.worldTransforms[0] = Translation(1.0f, 1.0f, 1.0f);
        light.Update(0);
        EXPECT_TRUE(std::isinf(light.attenuation_parameters.x)) << type;
        EXPECT_EQ(light.attenuation_parameters.y, 0.01f) << type;
        EXPECT_EQ(light.attenuation_parameters.z, 0.01f) << type;
        if (type == 1) {
            EXPECT_EQ(light.world_box.min, QXC::Vector3(1.0f, 1.0f, 1.0f));
            EXPECT_EQ(light.world_box.max, QXC::Vector3(1.0f, 1.0f, 1.0f));
        }
        // For the spot the projection is singular; its inverse keeps the earlier value, so no NaN
        // reaches the box.
        EXPECT_FALSE(std::isnan(light.world_box.min.x)) << type;
    }
}

TEST_F(LightTest, ZeroIntensityHidesTheLightAndStopsTheUpdate)
{
    shape.lightType = 1;
    shape.radius = 3.0f;
    shape.intensity = 0.0f;
    light.Update(0);
    EXPECT_FALSE(light.visible);
    // Update returned before the position and direction step, so this is still the initial value.
    EXPECT_EQ(light.light_dir, QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(LightTest, ParameterFileKeysAndShaftFile)
{
    folder.Write("lights/lamp.json", R"({"has_lightshaft": true, "light_foreign_shadow_light_name": "sun",
                                        "light_shadow_near": 0.5, "light_intensity_multiplier": 3.0})");
    folder.Write("lights/lamp_lightshaft.json",
                 R"({"name": "renamed", "values": [{"shot_index": 4, "samples": 8, "intensity": 0.5}, {"samples": 2}]})");
    ASSERT_TRUE(light.LoadParameters(""));
    EXPECT_TRUE(light.hasLightshaft);
    EXPECT_EQ(light.foreign_shadow_light_name, "sun");
    EXPECT_EQ(light.shadow_near, 0.5f);
    EXPECT_EQ(light.shadow_far, 10.0f);  // missing key keeps the default
    EXPECT_EQ(light.intensity_multiplier, 3.0f);
    Lightshaft& shaft = *light.GetLightshaft();
    EXPECT_EQ(shaft.name, "renamed");
    // The second element names only its samples, so shot_index and intensity come from the
    // defaults of ShaftValues.
    EXPECT_EQ(shaft.values, (std::vector<ShaftValues>{{4, 8, 0.5f}, {42, 2, 0.0f}}));

    // Written back under the light's own name, not the name the shaft file carried.
    light.shadow_far = 20.0f;
    ASSERT_TRUE(light.SaveParameters(""));
    // Has the same name as the first light and therefore reads the same two files.
    Light copy(nullptr, "lamp", nullptr, nullptr);
    ASSERT_TRUE(copy.LoadParameters(""));
    EXPECT_EQ(copy.shadow_far, 20.0f);
    EXPECT_EQ(copy.foreign_shadow_light_name, "sun");
    EXPECT_EQ(copy.GetLightshaft()->values, shaft.values);
    EXPECT_FALSE(std::ifstream(folder.Path() / "lights/renamed.json").good());
}

TEST_F(LightTest, MissingFilesAndNonArrayValuesKeepDefaults)
{
    // No parameter file has been written yet, so loading reports failure and changes nothing.
    EXPECT_FALSE(light.LoadParameters(""));
    EXPECT_EQ(light.shadow_near, 0.01f);
    EXPECT_EQ(light.intensity_multiplier, 1.0f);

    // A shaft flag without a shaft file leaves the shaft as it was.
    folder.Write("lights/lamp.json", R"({"has_lightshaft": true})");
    // The result covers the light's own file; the absent shaft file does not turn it into a
    // failure.
    ASSERT_TRUE(light.LoadParameters(""));
    EXPECT_EQ(light.GetLightshaft()->name, "lamp_lightshaft");
    EXPECT_TRUE(light.GetLightshaft()->values.empty());

    Lightshaft shaft("s");
    // Filled beforehand to show that an object in place of the array empties the list, while the
    // missing name key keeps the old name.
    shaft.values = {{1, 2, 3.0f}};
    folder.Write("lights/s.json", R"({"values": {"shot_index": 1}})");
    ASSERT_TRUE(shaft.LoadParameters(""));
    EXPECT_TRUE(shaft.values.empty());
    EXPECT_EQ(shaft.name, "s");
}

TEST_F(SceneTest, WarmingUpLightsHaveNoRadiusAndWhiteLight)
{
    QXC::LightShape shape("spot_shape");
    shape.lightType = 2;
    shape.fovDeg = 40.0f;
    shape.radius = 6.0f;
    shape.intensity = 5.0f;
    shape.color = QXC::Vector3(0.0f, 1.0f, 0.0f);
    // The light finds the warm-up flag through this factory's scene, so a null factory would not
    // do here.
    LightFactory factory(scene.get());
    Light light(&factory, "spot", nullptr, nullptr);
    light.shape = &shape;
    scene->SetWarmingUp(true);
    light.Update(0);
    // Neither the green colour nor the intensity of 5 is used during warm-up.
    EXPECT_EQ(light.light_color, QXC::Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(light.light_dir.w, 0.0f);
    EXPECT_TRUE(std::isinf(light.attenuation_parameters.x));
    // The fixed warm-up value of 0.1 is above the floor of 0.01 and passes unchanged.
    EXPECT_FLOAT_EQ(light.attenuation_parameters.y, 0.1f);
    EXPECT_EQ(light.cone_radius, 0.0f);

    // The same light is updated again, so nothing from warm-up may stick: the colour becomes 5 *
    // (0, 1, 0) and the cone radius tan(20 degrees) * 6 * 1.2, about 2.62.
    scene->SetWarmingUp(false);
    light.Update(0);
    EXPECT_EQ(light.light_color, QXC::Vector4(0.0f, 5.0f, 0.0f, 1.0f));
    EXPECT_EQ(light.light_dir.w, 6.0f);
    EXPECT_GT(light.cone_radius, 0.0f);
}

}  // namespace
}  // namespace VTRL::testing
