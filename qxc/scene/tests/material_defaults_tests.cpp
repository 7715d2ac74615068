/*
 * Checks which shading settings a material receives purely from its name and the scene version.
 * Each row of a table holds one name with the settings expected for it, and the single test builds
 * a scene of the row's version, applies the name rules to a new material and compares the fields.
 * Fields a row leaves out keep the values of an unmatched material and are compared too, so a row
 * also proves that nothing else was changed. A new name rule therefore needs a row here, and a
 * changed one may alter several.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "material_fixture.h"
#include "qxc/material.h"

namespace {

using namespace QXC;
using namespace QXC::Testing;

// Expected settings; the defaults are those of a material nothing matched.
struct Expected {
    const char* name;
    // Most rows rely on this version; a row names another one where the rule depends on it. For
    // example, road_decal expects an extra of 1 at version 3 but 0 at version 8.
    std::int32_t version = 8;
    // Compared with materialType as a plain number, so renumbering the material types breaks these
    // rows even when the rules are unchanged.
    std::int32_t type = 0;
    float exponent = 1.0f, intensity = 0.0f, reflect = 0.0f;
    bool transparent = false;
    int extra = 0;
    float transparency = 0.0f;
    float diffuse = 1.0f;
    // In the order intensity, exponent, colour boost, which the test relies on when it indexes the
    // array.
    float fresnel[3] = {0.0f, 0.0f, 0.0f};
    // The complete set, not a subset: a define that is added without being listed here fails the
    // row.
    std::set<std::string> defines = {};
};

// Names that contain several keywords show which rule wins. For example, jungle_water gets type 2
// with its transparency, but jungle_water_decal gets type 14 and none of the water settings.
// Likewise glass_specular takes type 16, while torch_glass_specular at version 2 has the same
// values as plain_specular. Case matters as well: night_sky gets type 1, but Sky_box matches
// nothing. The designated initializers must follow the member order of the struct, and the order
// of the rows themselves has no effect because each one starts from a new scene and material.
const Expected kRows[] = {
    {.name = "night_sky", .type = 1},
    {.name = "road_decal", .type = 14},
    {.name = "road_decal", .version = 3, .type = 14, .extra = 1},
    {.name = "wall_torch", .version = 1, .type = 5, .transparent = true, .defines = {"AALIGNED", "DEP_TEXTURING"}},
    {.name = "torch_fire", .version = 2},
    {.name = "torch_glass_specular", .version = 2, .exponent = 256, .intensity = 8, .reflect = 1},
    {.name = "lamp_glow", .type = 5, .transparent = true},
    {.name = "sun_lens_flare", .type = 5, .transparent = true},
    {.name = "foliage_mat_a", .type = 1, .defines = {"ALPHA_TEST", "FOG", "MASK"}},
    {.name = "vollight_1", .type = 3, .transparent = true},
    {.name = "shiny_armor_shield", .exponent = 64, .intensity = 2, .reflect = 0.1f},
    {.name = "armor_plate", .exponent = 16, .intensity = 2.5f, .reflect = 0.5f},
    {.name = "anubis_head", .exponent = 12, .intensity = 3, .reflect = 0.85f},
    {.name = "weapon_1", .exponent = 20, .intensity = 1.5f, .reflect = 0.1f},
    {.name = "nagyter_fstatue_export", .exponent = 15, .intensity = 2.5f, .reflect = 0.8f},
    {.name = "second_room_shaded_column", .exponent = 15, .intensity = 2.5f, .reflect = 0.8f},
    {.name = "palm_leaf1", .type = 4, .exponent = 128, .intensity = 1.5f, .reflect = 0.4f,
     .defines = {"ALPHA_TEST", "REFLECTION", "WIDE_DIFFUSE_CLAMP"}},
    {.name = "jungle_02_Trans", .type = 4, .exponent = 32, .intensity = 0.8f, .reflect = 0.1f, .diffuse = 0.3f,
     .defines = {"ALPHA_TEST", "REFLECTION", "WIDE_DIFFUSE_CLAMP"}},
    {.name = "jungle_waterfall", .type = 2, .exponent = 512, .intensity = 1, .reflect = 0.7f, .transparent = true,
     .transparency = 1.0f, .defines = {"TRANSPARENCY"}},
    {.name = "jungle_water", .type = 2, .exponent = 512, .intensity = 1, .reflect = 0.4f, .transparent = true,
     .transparency = 0.45f, .defines = {"TRANSPARENCY"}},
    {.name = "fangor", .exponent = 8, .intensity = 0.75f, .reflect = 1},
    {.name = "motor_1", .exponent = 40, .intensity = 3, .reflect = 0.25f},
    {.name = "biker", .exponent = 64, .intensity = 1, .reflect = 0.4f},
    {.name = "sirkamra_falak", .reflect = 0.7f},
    {.name = "cobra1_mat", .reflect = 0.85f, .defines = {"REFLECTION"}},
    {.name = "robot_Armor_mat_specular2", .exponent = 256, .intensity = 8, .reflect = 1, .fresnel = {6, 10, 1},
     .defines = {"STIPPLE", "TRANSITION_EFFECT", "FRESNEL"}},
    {.name = "robot_Body_mat_specular2", .exponent = 256, .intensity = 8, .reflect = 1, .fresnel = {6, 10, 1},
     .defines = {"STIPPLE", "TRANSITION_EFFECT", "FRESNEL"}},
    {.name = "robot_Armor_x", .exponent = 256, .intensity = 128, .reflect = 0.7f, .fresnel = {6, 10, 1},
     .defines = {"FRESNEL"}},
    {.name = "robot_Body_x", .exponent = 64, .intensity = 4, .reflect = 0.15f, .fresnel = {6, 10, 1},
     .defines = {"FRESNEL"}},
    {.name = "heli_mat_specular", .exponent = 256, .intensity = 8, .reflect = 1, .fresnel = {16, 10, 0},
     .defines = {"FRESNEL"}},
    {.name = "ford_mat", .exponent = 512, .intensity = 16, .reflect = 0.75f},
    {.name = "greyCar_mat", .exponent = 512, .intensity = 16, .reflect = 0.75f},
    {.name = "walkway", .exponent = 32, .intensity = 16, .reflect = 0.1f},
    {.name = "muzzle", .type = 5, .exponent = 512, .intensity = 1, .reflect = 0.5f, .transparent = true},
    {.name = "parallax_wall", .exponent = 1024, .intensity = 1, .reflect = 0, .defines = {"RELIEF", "DEP_TEXTURING"}},
    {.name = "ground", .exponent = 1024, .intensity = 4, .reflect = 0},
    {.name = "ms_text", .exponent = 512, .intensity = 1, .reflect = 0.5f, .defines = {"ALPHA_TEST"}},
    {.name = "nagyter_water", .type = 2, .exponent = 64, .intensity = 10, .reflect = 0.5f, .transparent = true,
     .transparency = 10, .defines = {"ANIMATE_NORMAL", "TRANSPARENCY"}},
    {.name = "animatik_helicopter_heli_roto", .type = 16, .exponent = 256, .intensity = 128, .reflect = 0.7f,
     .transparent = true, .extra = 1, .transparency = 0.5f, .defines = {"TRANSPARENCY"}},
    {.name = "heli_glass", .type = 16, .exponent = 1024, .intensity = 4, .reflect = 0.25f, .transparent = true,
     .transparency = 10, .defines = {"TRANSPARENCY"}},
    {.name = "car_red_light", .type = 16, .exponent = 1024, .intensity = 4, .reflect = 1, .transparent = true,
     .transparency = 0.25f, .defines = {"TRANSPARENCY"}},
    {.name = "glass_specular", .type = 16, .exponent = 256, .intensity = 8, .reflect = 1, .transparent = true,
     .transparency = 0.25f, .defines = {"TRANSPARENCY"}},
    {.name = "shadow_mat", .version = 4, .type = 16, .exponent = 1024, .intensity = 4, .reflect = 0,
     .transparent = true, .extra = 1, .transparency = 1, .defines = {"TRANSPARENCY"}},
    {.name = "shadow_mat_zebra", .version = 5, .defines = {"ALPHA_TEST"}},
    {.name = "shadow_mat_xray", .version = 2, .type = 17, .reflect = 0.4f, .transparent = true, .defines = {"XRAY"}},
    {.name = "scrap_alphatest", .defines = {"ALPHA_TEST"}},
    {.name = "car_xray_dark_mat", .type = 17, .reflect = 3.8f, .transparent = true, .defines = {"XRAY"}},
    {.name = "car_xray_red_mat", .type = 17, .reflect = 0.5f, .transparent = true, .defines = {"XRAY"}},
    {.name = "xray_body", .type = 17, .reflect = 0.4f, .transparent = true, .defines = {"XRAY"}},
    {.name = "jungle_water_decal", .type = 14},
    {.name = "Sky_box"},
    {.name = "plain_specular", .exponent = 256, .intensity = 8, .reflect = 1},
    {.name = "leaf_alphatest", .defines = {"ALPHA_TEST"}},
};

// Adds nothing to the shared fixture; it exists because the class name becomes the name of the
// test suite.
class QxcMaterialDefaultsByName : public MaterialFixture {};

TEST_F(QxcMaterialDefaultsByName, OneCasePerRowAndTheTail) {
    for (const Expected& e : kRows) {
        // All rows share the same assertions, so a failure would not tell which row it belongs to
        // without the name and version given here.
        SCOPED_TRACE(std::string(e.name) + " version " + std::to_string(e.version));
        // Comes before the rules run because they read the version from the scene, and this call
        // replaces the scene of the previous row.
        UseVersion(e.version);
        Material m(e.name);
        // The second pass works on a material that already carries the settings. It must end with
        // the same values, which shows that applying the rules again neither adds up nor depends
        // on a fresh material.
        for (int pass = 0; pass < 2; ++pass) {
            scene_->SetMaterialDefaultsByName(&m);
            EXPECT_EQ(m.materialType, e.type);
            EXPECT_FLOAT_EQ(m.specularExponent, e.exponent);
            EXPECT_FLOAT_EQ(m.specularIntensity, e.intensity);
            EXPECT_FLOAT_EQ(m.reflectIntensity, e.reflect);
            EXPECT_EQ(m.isTransparent, e.transparent);
            EXPECT_EQ(m.transparentExtra, e.extra);
            EXPECT_FLOAT_EQ(m.transparency, e.transparency);
            EXPECT_FLOAT_EQ(m.diffuseIntensity, e.diffuse);
            EXPECT_FLOAT_EQ(m.fresnelIntensity, e.fresnel[0]);
            EXPECT_FLOAT_EQ(m.fresnelExponent, e.fresnel[1]);
            EXPECT_FLOAT_EQ(m.fresnelColorboost, e.fresnel[2]);
            // This is the set filled by the name rules; the defines from a configuration file are
            // checked in defineLists instead.
            EXPECT_EQ(m.defines, e.defines);
        }
    }
    // A null material must be tolerated. There is nothing to compare, so the check is that the
    // call returns.
    scene_->SetMaterialDefaultsByName(nullptr);
}

} // namespace
