/*
 * Feeds short configuration texts to the scene's material reader and checks the resulting Material
 * together with the logged lines. Each row of the table gets a new scene and a new material, so no
 * setting leaks from one case to the next. Lines take effect in file order, and several rows exist
 * to show how an earlier line changes what a later one may do. A bad line is logged and skipped
 * without failing the read. The last test goes through ReadMaterial, where the scene version
 * decides whether the file is used at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "material_fixture.h"
#include "qxc/material.h"

namespace {

using namespace QXC;
using namespace QXC::Testing;

class QxcMaterialConfig : public MaterialFixture {
protected:
    // The check gets the material and the log, since many rules show only in a message. The
    // tessellation switch comes last with a default, so just the rows that need it off have to
    // name it.
    struct Case {
        const char* name;
        const char* config;
        std::function<void(const Material&, const RecordingOS&)> check;
        bool tessellation = true;
    };
};

TEST_F(QxcMaterialConfig, ConfigurationCases) {
    const Case cases[] = {
        {"max distance 0 stored as a million", "tessellation_max_distance 0\n",
         [](const Material& m, const RecordingOS&) { EXPECT_FLOAT_EQ(m.tessellationMaxDistance, 1000000.0f); }},
        {"max distance default", "tessellation_scale 2.5\ntessellation_bias -1\n",
         [](const Material& m, const RecordingOS&) {
             // A missing key leaves 100000, which differs from the 1000000 stored for an explicit
             // 0 in the row above.
             EXPECT_FLOAT_EQ(m.tessellationMaxDistance, 100000.0f);
             EXPECT_FLOAT_EQ(m.tessellationScale, 2.5f);
             EXPECT_FLOAT_EQ(m.tessellationBias, -1.0f);
         }},
        {"word-flag and int-flag", "has_car_ao 2\nshadow_caster 1\nshadow_caster abc\nis_occluder 0\n",
         [](const Material& m, const RecordingOS&) {
             // Any nonzero number such as 2 sets this flag. For shadow_caster the later line wins,
             // and abc, not being a number, clears the flag that 1 had set.
             EXPECT_TRUE(m.hasCarAo);
             EXPECT_FALSE(m.shadowCaster);
             EXPECT_FALSE(m.isOccluder);
         }},
        {"float-flag", "is_transparent 0.5\nis_reflective 0.0\n",
         [](const Material& m, const RecordingOS&) {
             // Read as a float: cutting 0.5 to an integer would give 0 and leave the flag off.
             EXPECT_TRUE(m.isTransparent);
             EXPECT_FALSE(m.isReflective);
         }},
        {"alphablend after material_type", "material_type sky\ndisp_opacity_mode alphablend\n",
         [](const Material& m, const RecordingOS&) {
             // The opacity mode overrides the sky type chosen one line earlier.
             EXPECT_EQ(m.materialType, MATERIAL_GLASS);
             EXPECT_EQ(m.opacityMode, 2);
             EXPECT_TRUE(m.isTransparent);
         }},
        {"material_type after alphablend", "disp_opacity_mode 2\nmaterial_type water\n",
         [](const Material& m, const RecordingOS&) {
             // In this order the explicit type wins, while the opacity mode of 2 remains.
             EXPECT_EQ(m.materialType, MATERIAL_WATER);
             EXPECT_EQ(m.opacityMode, 2);
         }},
        {"second material_type refused", "material_type sky\nmaterial_type water\n",
         [](const Material& m, const RecordingOS& os) {
             // The first type stays. The word water is accepted in the row above, so it is the
             // repetition that is refused here.
             EXPECT_EQ(m.materialType, MATERIAL_SKY);
             EXPECT_TRUE(os.Logged("Error in material materials/mat.cfg in line: material_type water\n"
                                   "Unknown material type: water"));
         }},
        {"unknown type word", "material_type Sky\n",
         [](const Material& m, const RecordingOS& os) {
             // Type words are case-sensitive.
             EXPECT_EQ(m.materialType, MATERIAL_DEFAULT);
             EXPECT_TRUE(os.Logged("Unknown material type: Sky"));
         }},
        {"unquoted define", "define FOG\n",
         [](const Material& m, const RecordingOS& os) {
             EXPECT_TRUE(m.defineLists[0].empty());
             EXPECT_TRUE(os.Logged("Error in material materials/mat.cfg in line: define FOG\nInvalid define list"));
         }},
        {"quoted defines into their passes", "define \"FOG\"\ndefine0 \"FOG\"\ndefine2 \"MASK\"\ndefine1 \"\"\n",
         [](const Material& m, const RecordingOS& os) {
             // Both define and define0 fill list 0, and the set keeps the repeated FOG once.
             // Otherwise the digit in the key picks the list.
             EXPECT_EQ(m.defineLists[0], std::set<std::string>{"FOG"});
             EXPECT_TRUE(m.defineLists[1].empty());
             EXPECT_EQ(m.defineLists[2], std::set<std::string>{"MASK"});
             EXPECT_TRUE(os.Logged("Invalid define list"));
         }},
        {"deprecated HAS_CAR_AO", "define \"HAS_CAR_AO\"\n",
         [](const Material& m, const RecordingOS& os) {
             // The old define still works: it is kept in the list and also sets the flag, with a
             // warning on top.
             EXPECT_EQ(m.defineLists[0], std::set<std::string>{"HAS_CAR_AO"});
             EXPECT_TRUE(m.hasCarAo);
             EXPECT_TRUE(os.Logged("!!!! WARNING: materials/mat.cfg define \"HAS_CAR_AO\" is DEPRECATED!. "
                                   "Use: has_car_ao [0|1] !!!!"));
         }},
        {"extra words ignored", "diffuse_intensity 0.25 1 2\nshader1 lit extra\n",
         [](const Material& m, const RecordingOS& os) {
             EXPECT_FLOAT_EQ(m.diffuseIntensity, 0.25f);
             EXPECT_EQ(m.shaderNames[1], "lit");
             EXPECT_TRUE(os.Lines().empty());
         }},
        {"texture lines, the second for a slot ignored", "color rock.png 2 3 1 1\ntexture0 rock.png 5 5 1 1\n",
         [](const Material& m, const RecordingOS&) {
             // A failed ASSERT leaves only this lambda, so the remaining rows still run. The keys
             // color and texture0 share slot 0, and here the first line wins: 2 is kept, not 5.
             ASSERT_NE(m.textures[0], nullptr);
             EXPECT_FLOAT_EQ(m.textureParameters[0][0], 2.0f);
         }},
        {"unknown key", "shininess 3\n",
         [](const Material&, const RecordingOS& os) {
             EXPECT_TRUE(os.Logged("Error in material materials/mat.cfg in line: shininess 3\nParse error"));
         }},
        {"key without a value", "specular_exponent\n",
         [](const Material& m, const RecordingOS& os) {
             // The default survives a line that has no value.
             EXPECT_FLOAT_EQ(m.specularExponent, 1.0f);
             EXPECT_TRUE(os.Logged("invalid vector subscript"));
         }},
        {"displacement with tessellation", "disp_opacity_mode displacement_abs\n",
         [](const Material& m, const RecordingOS&) {
             EXPECT_EQ(m.displacementMode, 2);
             EXPECT_TRUE(m.tesselated);
         }},
        {"tessellation flag cleared",
         "tesselated 1\ndisp_opacity_mode 3\ndefine \"USE_TESSELLATION\"\ntessellation_max_distance 0\n",
         [](const Material& m, const RecordingOS& os) {
             // With tessellation off in the scene, the flag, the displacement mode and the
             // distance all keep their defaults, although the file sets each of them. The define
             // is still stored and its warning logged.
             EXPECT_FALSE(m.tesselated);
             EXPECT_EQ(m.displacementMode, 0);
             EXPECT_FLOAT_EQ(m.tessellationMaxDistance, 100000.0f);
             EXPECT_EQ(m.defineLists[0], std::set<std::string>{"USE_TESSELLATION"});
             EXPECT_TRUE(os.Logged("Use: tesselated [0|1]"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(5);
        // Must follow UseVersion, which replaces the scene and with it this switch.
        scene_->tessellation = c.tessellation;
        WriteImage("rock.png");
        Write("materials/mat.cfg", c.config);
        // Drops whatever the setup logged, because one row expects no lines at all.
        os_->ClearLines();
        Material material("mat");
        // True even for rows with bad lines. The path is given without .cfg, which the reader
        // adds.
        EXPECT_TRUE(scene_->ReadMaterialConfig(&material, "materials/mat"));
        c.check(material, *os_);
    }
}

TEST_F(QxcMaterialConfig, ReadOnlyBelowVersion8AndReplacesTheNameDefaults) {
    Write("materials/glass_pane", "");
    Write("materials/glass_pane.cfg", "specular_exponent 3\n");
    // At version 7 the file supplies exponent 3 and the type stays default. At version 8 the file
    // is ignored and the name glass_pane yields 1024 and the glass type.
    for (std::int32_t version : {7, 8}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        Material material("glass_pane");
        ASSERT_TRUE(scene_->ReadMaterial(&material, "glass_pane"));
        if (version < 8) {
            EXPECT_FLOAT_EQ(material.specularExponent, 3.0f);
            EXPECT_EQ(material.materialType, MATERIAL_DEFAULT);
        } else {
            EXPECT_FLOAT_EQ(material.specularExponent, 1024.0f);
            EXPECT_EQ(material.materialType, MATERIAL_GLASS);
        }
    }
    Material material("x");
    // A missing file is the case that makes the reader return false.
    EXPECT_FALSE(scene_->ReadMaterialConfig(&material, "materials/none"));
}

} // namespace
