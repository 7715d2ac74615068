/*
 * Checks which shader files and defines a material asks for, using a RecordingMaterial in place of
 * real shader creation. A MaterialSetup describes the material, MaterialFixture builds it,
 * BuildShaders runs, and the recorded requests are compared with the expected sets. The requests
 * come in a fixed order that the tests index by number: plain, skinned, instanced, depth-only
 * plain, depth-only skinned. Tables cover the name rules, the surface defines, the alpha test and
 * failed creations; further tests look at the slots and the defaults.
 */
#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qxc/keyframe_node.h>
#include <qxc/testing/recording_texture_factory.h>

#include "dx11tests/testing/recording_material.h"

namespace {

using QXR::DefineSet;
using QXR::Testing::RecordingMaterial;

// Leads to SHADOW_MAP, SOFT_SHADOW and SV_30. The blank at the end does not matter, because
// options are found by substring.
constexpr const char* kDeferredShadowed = "shadow_depth_map_depth soft_shadow SV_30 ";
// The blanks become part of the define, which is "SKELETAL 32 " in the expected sets.
constexpr const char* kBones = " 32 ";
// Set before each build so that a rule that leaves the type alone is told apart from one that
// sets it.
constexpr QXC::MaterialType kTypeBefore = QXC::MATERIAL_XRAY;

// Filled by position in the tables, so the order of the members matters. {"wall", {1, 3}} is an
// opaque material with textures in slots 1 and 3, and the defaults leave out tracks and own
// defines.
struct MaterialSetup {
    const char* name;
    std::vector<int> textureSlots = {};
    bool blended = false;
    bool uTrack = false;
    bool vTrack = false;
    DefineSet ownDefines = {};
};

// Puts a material into the state a setup describes, with the type and transparency preset so that
// a change made by BuildShaders can be seen.
class MaterialFixture {
public:
    explicit MaterialFixture(const MaterialSetup& m) : material(m.name) {
        for (int slot : m.textureSlots) {
            // One texture serves all the slots, because the choice of defines depends only on
            // whether a slot is null.
            material.textures[slot] = &texture_;
        }
        material.isTransparent = m.blended;
        if (m.uTrack) {
            // An empty node is enough: BuildShaders tests the pointer and does not look at the
            // keys.
            material.uAnimation = new QXC::KeyframeNode;
        }
        if (m.vTrack) {
            material.vAnimation = new QXC::KeyframeNode;
        }
        material.defines = m.ownDefines;
        material.materialType = kTypeBefore;
        // Neither the 0.5 of the planar reflection rule nor the marker for an unchanged value, so
        // both outcomes can be told apart.
        material.transparency = 0.25f;
    }

    RecordingMaterial material;

private:
    QXC::Testing::RecordingTexture texture_;
};

// Takes the set by value, so the caller's set stays as it was and can be extended again.
DefineSet With(DefineSet set, std::initializer_list<const char*> added) {
    set.insert(added.begin(), added.end());
    return set;
}

// The skinned, instanced and depth-only sets follow from the plain one when no define is
// dropped for the colour pass.
void ExpectDerivedSets(const std::vector<QXR::Testing::ShaderRequest>& requests, const DefineSet& plain,
                       const std::string& bones) {
    // A failed ASSERT leaves this helper only; the calling test goes on with its own checks.
    ASSERT_EQ(requests.size(), 5u);
    // The temporary string lives until the end of the statement, and the set stores its own copy
    // of the text.
    const DefineSet skinned = With(plain, {("SKELETAL" + bones).c_str()});
    EXPECT_EQ(requests[0].defines, plain);
    EXPECT_EQ(requests[1].defines, skinned);
    EXPECT_EQ(requests[2].defines, With(plain, {"INSTANCING"}));
    EXPECT_EQ(requests[3].defines, With(plain, {"ZPREPASS"}));
    // The depth-only skinned set carries both additions, for example "SKELETAL 32 " and "ZPREPASS"
    // on top of the plain defines.
    EXPECT_EQ(requests[4].defines, With(skinned, {"ZPREPASS"}));
}

// The five sets are written out in full here, so this test holds the order and contents without
// relying on the helper that derives them.
TEST(QxrMaterialTest, DeferredSurfaceWithShadowsBuildsFiveShadersInOrder) {
    MaterialFixture fixture({"stone_wall"});
    RecordingMaterial& material = fixture.material;

    EXPECT_EQ(material.BuildShaders(kDeferredShadowed, kBones), 0);

    const DefineSet plain = {"FOG", "SHADOW_MAP", "SOFT_SHADOW", "SV_30", "UBYTE_NORMAL_TANGENT"};
    const DefineSet skinned = {"FOG", "SHADOW_MAP", "SKELETAL 32 ", "SOFT_SHADOW", "SV_30", "UBYTE_NORMAL_TANGENT"};
    const std::vector<DefineSet> expected = {
        plain,
        skinned,
        {"FOG", "INSTANCING", "SHADOW_MAP", "SOFT_SHADOW", "SV_30", "UBYTE_NORMAL_TANGENT"},
        {"FOG", "SHADOW_MAP", "SOFT_SHADOW", "SV_30", "UBYTE_NORMAL_TANGENT", "ZPREPASS"},
        {"FOG", "SHADOW_MAP", "SKELETAL 32 ", "SOFT_SHADOW", "SV_30", "UBYTE_NORMAL_TANGENT", "ZPREPASS"},
    };
    // Has to stop the test on a mismatch, since the loop indexes the requests by the expected
    // count.
    ASSERT_EQ(material.requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(material.requests[i].vertexFile, "gbuffer.vs");
        EXPECT_EQ(material.requests[i].pixelFile, "gbuffer.fs");
        EXPECT_EQ(material.requests[i].defines, expected[i]);
    }
    // No name rule matches "stone_wall", so type and transparency must keep their preset values.
    EXPECT_EQ(material.materialType, kTypeBefore);
    EXPECT_FLOAT_EQ(material.transparency, 0.25f);
}

// One row of the table below. Only the plain set is given, as the other four are derived from it;
// type and transparency default to the fixture's presets, which means the build must leave them
// alone.
struct Case {
    const char* what;
    MaterialSetup material;
    const char* options;
    const char* vertexFile;
    const char* pixelFile;
    DefineSet plain;
    int type = kTypeBefore;
    float transparency = 0.25f;
};

// The first rows are scene surfaces that vary textures, blending, tracks and options; the rows
// after the gap go through the name rules. No row may carry ALPHA_TEST together with "SV_27",
// because the colour sets would then no longer follow from the plain one.
const Case kCases[] = {
    {"blended deferred surface draws forward", {"glass_pane", {}, true}, kDeferredShadowed, "forward.vs",
     "forward.fs", {"FOG", "SHADOW_MAP", "SOFT_SHADOW", "SV_30", "UBYTE_NORMAL_TANGENT"}},
    {"3.1 scene surface", {"floor"}, "SV_31 ", "gbuffer.vs", "gbuffer.fs",
     {"FOG", "SV_31", "UBYTE_NORMAL_TANGENT"}},
    {"earlier scene surface ignores blending", {"glass_pane", {}, true}, "SV_27 ", "1.vs", "1.fs",
     {"FOG", "UBYTE_NORMAL_TANGENT"}},
    {"2.5 light map replaces reflection", {"wall", {1, 3}}, "SV_25 ", "1.vs", "1.fs",
     {"FOG", "LIGHTMAP", "UBYTE_NORMAL_TANGENT"}},
    {"2.5 reflection without light map", {"wall", {3}}, "SV_25 ", "1.vs", "1.fs",
     {"FOG", "LIGHTING", "REFLECTION", "UBYTE_NORMAL_TANGENT"}},
    {"2.7 light map and reflection together", {"wall", {1, 3}}, "SV_27 ", "1.vs", "1.fs",
     {"FOG", "LIGHTING", "LIGHTMAP", "REFLECTION", "UBYTE_NORMAL_TANGENT"}},
    {"mask, emission and u scrolling", {"wall", {0, 2, 4}, false, true}, "SV_27 ", "1.vs", "1.fs",
     {"EMISSION", "FOG", "MASK", "TRANSLATE_UV", "UBYTE_NORMAL_TANGENT"}},
    {"v scrolling alone", {"wall", {}, false, false, true}, "SV_27 ", "1.vs", "1.fs",
     {"FOG", "TRANSLATE_UV", "UBYTE_NORMAL_TANGENT"}},
    {"colour-encoded depth shadows", {"wall"}, "shadow_depth_map_color SV_27 ", "1.vs", "1.fs",
     {"FOG", "RGB_ENCODED", "SHADOW_MAP", "UBYTE_NORMAL_TANGENT"}},
    {"projective shadows add nothing", {"wall"}, "shadow_simple_projective SV_27 ", "1.vs", "1.fs",
     {"FOG", "UBYTE_NORMAL_TANGENT"}},
    {"reload without options", {"wall", {1}}, "", "1.vs", "1.fs", {"FOG", "LIGHTMAP", "UBYTE_NORMAL_TANGENT"}},
    {"own defines join the sets", {"wall", {}, false, false, false, {"RELIEF", "NEED_HIGHP 1"}}, "SV_27 ", "1.vs",
     "1.fs", {"FOG", "NEED_HIGHP 1", "RELIEF", "UBYTE_NORMAL_TANGENT"}},

    {"sky skips the surface defines", {"night_sky", {1, 3}}, "SV_30 ", "sky.vs", "sky.fs",
     {"SV_30", "UBYTE_NORMAL_TANGENT"}},
    {"planar reflection", {"planar_reflection_floor"}, "SV_27 ", "planar_reflection.vs", "planar_reflection.fs",
     {"DEP_TEXTURING", "MASK", "TRANSPARENCY", "UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_PLANAR_REFLECTION, 0.5f},
    {"omni light", {"omni_light_material"}, "SV_30 ", "1.vs", "1.fs", {"SV_30", "UBYTE_NORMAL_TANGENT"},
     QXC::MATERIAL_OMILIGHT},
    {"projective caster", {"shadow_caster_projective"}, "", "shadow_caster0.vs", "shadow_caster0.fs",
     {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_SHADOW_CASTER0},
    {"projective receiver", {"shadow_receiver_projective"}, "", "shadow_receiver0.vs", "shadow_receiver0.fs",
     {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_SHADOW_RECEIVER0},
    {"depth caster", {"shadow_caster_depth_depth"}, "", "shadow_caster0.vs", "shadow_caster0.fs",
     {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_SHADOW_CASTER1},
    {"colour depth caster", {"shadow_caster_depth_color"}, "", "shadow_caster0.vs", "shadow_caster0.fs",
     {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_SHADOW_CASTER1},
    {"depth receiver", {"shadow_receiver_depth_depth"}, "", "shadow_receiver0.vs", "shadow_receiver1.fs",
     {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_SHADOW_RECEIVER1},
    {"colour depth receiver", {"shadow_receiver_depth_color"}, "", "shadow_receiver0.vs", "shadow_receiver1.fs",
     {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_SHADOW_RECEIVER1},
    {"instanced fire", {"instanced_fire"}, "", "fire.vs", "fire.fs", {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_FIRE},
    {"instanced smoke before smoke", {"instanced_smoke"}, "", "fire.vs", "fire.fs", {"UBYTE_NORMAL_TANGENT"},
     QXC::MATERIAL_SMOKE},
    {"instanced spark", {"instanced_spark"}, "", "spark.vs", "spark.fs", {"UBYTE_NORMAL_TANGENT"},
     QXC::MATERIAL_FLAME},
    {"torch", {"wall_torch"}, "", "billboard.vs", "flame.fs", {"UBYTE_NORMAL_TANGENT"}},
    {"glow before smoke", {"glow_smoke"}, "", "billboard.vs", "glow.fs", {"UBYTE_NORMAL_TANGENT"}},
    {"smoke", {"chimney_smoke"}, "", "particle.vs", "smoke.fs", {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_SMOKE},
    {"steam", {"steam_vent"}, "", "particle.vs", "steam.fs", {"UBYTE_NORMAL_TANGENT"}, QXC::MATERIAL_STEAM},
    {"lens flare", {"lens_flare_sun"}, "", "lens_flare.vs", "lens_flare.fs", {"UBYTE_NORMAL_TANGENT"}},
    {"foliage", {"foliage_mat_fern"}, "", "jungle_background.vs", "jungle_background.fs",
     {"UBYTE_NORMAL_TANGENT"}},
    {"bike track by exact name", {"bike_track_decal_mat1"}, "", "bike_track.vs", "bike_track.fs",
     {"UBYTE_NORMAL_TANGENT"}},
    {"longer bike track name is a surface", {"bike_track_decal_mat12"}, "", "1.vs", "1.fs",
     {"FOG", "UBYTE_NORMAL_TANGENT"}},
    {"motion blur by exact name", {"mblur"}, "SV_27 ", "mblur.vs", "mblur.fs",
     {"DEP_TEXTURING", "UBYTE_NORMAL_TANGENT"}},
    {"longer motion blur name is a surface", {"mblur_trail"}, "SV_27 ", "1.vs", "1.fs",
     {"FOG", "UBYTE_NORMAL_TANGENT"}},
};

TEST(QxrMaterialTest, NameTexturesAndOptionsChooseFilesAndDefines) {
    for (const Case& c : kCases) {
        // Adds the row's description to a failure message, as the rows share the same checks.
        SCOPED_TRACE(c.what);
        MaterialFixture fixture(c.material);
        RecordingMaterial& material = fixture.material;

        EXPECT_EQ(material.BuildShaders(c.options, kBones), 0);

        // Compares whole sets, so a define too many fails the row just as a missing one does.
        ExpectDerivedSets(material.requests, c.plain, kBones);
        // All five shaders of a material share one file pair; only their defines differ.
        for (const auto& request : material.requests) {
            EXPECT_EQ(request.vertexFile, c.vertexFile);
            EXPECT_EQ(request.pixelFile, c.pixelFile);
        }
        EXPECT_EQ(material.materialType, c.type);
        EXPECT_FLOAT_EQ(material.transparency, c.transparency);
    }
}

// Covers the call ReloadMaterials makes, with both texts empty.
TEST(QxrMaterialTest, ReloadSkinsWithoutBoneCount) {
    MaterialFixture fixture({"wall"});
    fixture.material.BuildShaders("", "");
    ASSERT_EQ(fixture.material.requests.size(), 5u);
    // The set is searched for the exact entry, so "SKELETAL" followed by a blank or a number would
    // not count.
    EXPECT_EQ(fixture.material.requests[1].defines.count("SKELETAL"), 1u);
}

// Fills three lists with different defines; only FRESNEL from the first may appear, and STIPPLE or
// RELIEF in a set would make the comparison fail.
TEST(QxrMaterialTest, ConfigurationDefinesOfTheFirstListJoinTheSets) {
    MaterialFixture fixture({"wall"});
    fixture.material.defineLists[0] = {"FRESNEL"};
    fixture.material.defineLists[1] = {"STIPPLE"};
    fixture.material.defineLists[2] = {"RELIEF"};

    fixture.material.BuildShaders("SV_27 ", kBones);

    ExpectDerivedSets(fixture.material.requests, {"FOG", "FRESNEL", "UBYTE_NORMAL_TANGENT"}, kBones);
}

// The last member says whether requests 0 to 2 should still hold ALPHA_TEST; the depth-only
// requests must hold it in each row.
struct AlphaTestCase {
    const char* what;
    const char* name;
    const char* options;
    bool inColourShaders;
};

// Dropping needs both the "SV_27" option and a name without "foliage_mat". The first row meets
// both conditions, the second breaks the name condition, and the last two break the option
// condition.
const AlphaTestCase kAlphaTestCases[] = {
    {"2.7 colour shaders drop it", "rock", "SV_27 ", false},
    {"2.7 foliage keeps it", "foliage_mat_palm", "SV_27 ", true},
    {"3.0 keeps it", "rock", "SV_30 ", true},
    {"reload keeps it", "rock", "", true},
};

TEST(QxrMaterialTest, AlphaTestStaysInTheDepthPrepass) {
    for (const AlphaTestCase& c : kAlphaTestCases) {
        SCOPED_TRACE(c.what);
        // The own define is the last member of the setup, so the ones before it are spelled out
        // with their defaults.
        MaterialFixture fixture({c.name, {}, false, false, false, {"ALPHA_TEST"}});
        fixture.material.BuildShaders(c.options, kBones);

        const auto& requests = fixture.material.requests;
        ASSERT_EQ(requests.size(), 5u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(requests[i].defines.count("ALPHA_TEST"), c.inColourShaders ? 1u : 0u) << i;
        }
        // Requests 3 and 4 are built from the plans themselves, from which the alpha test was not
        // removed.
        for (int i = 3; i < 5; ++i) {
            EXPECT_EQ(requests[i].defines.count("ALPHA_TEST"), 1u) << i;
            EXPECT_EQ(requests[i].defines.count("ZPREPASS"), 1u) << i;
        }
    }
}

// Builds the same material twice, so the second round shows that the slots hold the new pointers
// and not the first ones.
TEST(QxrMaterialTest, ShadersGoToTheirSlotsAndARebuildReplacesThem) {
    MaterialFixture fixture({"wall"});
    RecordingMaterial& material = fixture.material;

    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        ASSERT_EQ(material.BuildShaders("SV_27 ", kBones), 0);
        // Points at the latest five requests: index 0 after the first build and index 5 after the
        // second. It is taken anew each round, since a growing vector may move its elements.
        const auto* requests = &material.requests[material.requests.size() - 5];
        EXPECT_EQ(material.GetShader(QXR::MESH_PLAIN, false), requests[0].shader);
        EXPECT_EQ(material.GetShader(QXR::MESH_SKINNED, false), requests[1].shader);
        EXPECT_EQ(material.GetShader(QXR::MESH_INSTANCED, false), requests[2].shader);
        EXPECT_EQ(material.GetShader(QXR::MESH_PLAIN, true), requests[3].shader);
        EXPECT_EQ(material.GetShader(QXR::MESH_SKINNED, true), requests[4].shader);
        // No request is made for this pair, so the slot keeps the null it was constructed with.
        EXPECT_EQ(material.GetShader(QXR::MESH_INSTANCED, true), nullptr);
        // Without this, null in both the slot and the request would pass the first comparison as
        // well.
        EXPECT_NE(requests[0].shader, nullptr);
    }
    // Numbers 0 and 5 are the plain requests of the two builds.
    EXPECT_NE(material.requests[0].shader, material.requests[5].shader);
}

// Names the request numbers to fail, the code they set and the status BuildShaders should return.
struct FailureCase {
    const char* what;
    std::set<std::size_t> failing;
    int failureStatus;
    int expected;
};

// In the second row the creation returns null and sets 0, so the expected 2 is the
// QXC_SHADER_ERROR that BuildShaders puts in its place.
const FailureCase kFailureCases[] = {
    {"failed creation's status", {1}, 3, 3},
    {"null without a status is a shader error", {3}, 0, 2},
    {"last failure's status", {0, 4}, 2, 2},
};

TEST(QxrMaterialTest, FailedCreationIsReportedAfterTheRestWereAttempted) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.what);
        MaterialFixture fixture({"wall"});
        RecordingMaterial& material = fixture.material;
        // Request numbers count over the material's life, so a fresh fixture in each round keeps
        // them between 0 and 4.
        material.failingRequests = c.failing;
        material.failureStatus = c.failureStatus;

        EXPECT_EQ(material.BuildShaders("SV_27 ", kBones), c.expected);

        // Five requests despite a failure show that the build does not stop early; with {0, 4} the
        // first creation already fails.
        ASSERT_EQ(material.requests.size(), 5u);
        // Listed in creation order, so that index i is both the request number and its slot.
        const Shader* const slots[] = {material.normalShaders[0], material.normalShaders[1],
                                       material.normalShaders[2], material.depthOnlyShaders[0],
                                       material.depthOnlyShaders[1]};
        for (std::size_t i = 0; i < 5; ++i) {
            // A slot must be null exactly when its own request failed, so one failure may not
            // disturb a neighbouring slot.
            EXPECT_EQ(slots[i] == nullptr, c.failing.count(i) == 1) << i;
        }
    }
}

TEST(QxrMaterialTest, DefaultsClearShadersAndSetTessellation) {
    RecordingMaterial material("wall");
    auto expectDefaults = [&] {
        for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
            EXPECT_EQ(material.normalShaders[kind], nullptr);
            EXPECT_EQ(material.depthOnlyShaders[kind], nullptr);
        }
        EXPECT_FLOAT_EQ(material.tessellationReserved, 16.0f);
        EXPECT_FLOAT_EQ(material.tessellationScale, 1.0f);
        EXPECT_FLOAT_EQ(material.tessellationBias, 0.0f);
        EXPECT_FLOAT_EQ(material.tessellationMaxDistance, 100000.0f);
    };
    // The first check covers the state straight after construction, before any build.
    expectDefaults();

    material.BuildShaders("SV_27 ", kBones);
    // These values all differ from the defaults, and the build has filled the slots, so the second
    // check can pass only if SetDefaults resets them.
    material.tessellationReserved = 4.0f;
    material.tessellationScale = 2.0f;
    material.tessellationBias = 0.5f;
    material.tessellationMaxDistance = 50.0f;
    // Calling through a reference to the base shows that the override is reached by virtual
    // dispatch.
    QXC::Material& base = material;
    base.SetDefaults();
    expectDefaults();
}

} // namespace
