// Settings of materials that older scenes fix by the material's name alone.
#include <initializer_list>
#include <string>

#include "qxc/material.h"
#include "qxc/scene_handler.h"

namespace QXC {

namespace {

// Wraps a material in chainable setters so that a row of the name table reads as one statement.
// The scalar setters overwrite, while Define only adds to what is there. It keeps its own copy of
// the name but a reference to the material, which must outlive it.
class NamedMaterial {
public:
    explicit NamedMaterial(Material& material) : m(material), name_(material.GetName()) {}

    // Case-sensitive search anywhere in the name, true as soon as one fragment occurs: "sky"
    // matches "night_sky_mat" but not "Sky".
    bool Has(std::initializer_list<const char*> fragments) const {
        for (const char* fragment : fragments) {
            if (name_.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    NamedMaterial& Type(MaterialType type) {
        m.materialType = type;
        return *this;
    }
    // Mind the argument order: Spec(64, 2, 0.1f) means exponent 64, intensity 2 and reflection
    // 0.1.
    NamedMaterial& Spec(float exponent, float intensity, float reflect) {
        m.specularExponent = exponent;
        m.specularIntensity = intensity;
        m.reflectIntensity = reflect;
        return *this;
    }
    NamedMaterial& Fresnel(float intensity, float exponent, float colorboost) {
        m.fresnelIntensity = intensity;
        m.fresnelExponent = exponent;
        m.fresnelColorboost = colorboost;
        return *this;
    }
    // Sets the flag alone. Rows that also need a transparency amount or the TRANSPARENCY define
    // give those separately.
    NamedMaterial& Transparent() {
        m.isTransparent = true;
        return *this;
    }
    NamedMaterial& Define(std::initializer_list<const char*> defines) {
        for (const char* define : defines) {
            m.defines.insert(define);
        }
        return *this;
    }

    // Public because some rows set fields that have no chainable setter, such as transparency and
    // transparentExtra.
    Material& m;

private:
    std::string name_;
};

// Only the first matching row applies, so the order of rows is part of the result. A fragment that
// contains another must stand before it, as "armor_shield" does before "armor". Put a new row
// ahead of any shorter fragment that its names also contain.
void ApplyNameRows(NamedMaterial& n, std::int32_t version) {
    Material& m = n.m;
    if (n.Has({"sky"})) {
        // As the first row it wins over all others: a name with both "sky" and "glass" becomes a
        // sky material.
        n.Type(MATERIAL_SKY);
    } else if (n.Has({"decal"})) {
        n.Type(MATERIAL_DECAL);
        if (version == 3 || version == 4) {
            m.transparentExtra = 1;
        }
    } else if (n.Has({"torch"})) {
        // The version is tested inside the row, so in other versions a torch still stops here
        // without settings and does not reach the rows below.
        if (version == 1) {
            n.Type(MATERIAL_FLAME).Transparent().Define({"AALIGNED", "DEP_TEXTURING"});
        }
    } else if (n.Has({"glow", "lens_flare"})) {
        n.Type(MATERIAL_FLAME).Transparent();
    } else if (n.Has({"foliage_mat"})) {
        n.Type(MATERIAL_SKY).Define({"ALPHA_TEST", "FOG", "MASK"});
    } else if (n.Has({"vollight"})) {
        n.Type(MATERIAL_LIGHTSHAFT).Transparent();
    } else if (n.Has({"armor_shield"})) {
        n.Spec(64, 2, 0.1f);
    } else if (n.Has({"armor"})) {
        n.Spec(16, 2.5f, 0.5f);
    } else if (n.Has({"anubis"})) {
        n.Spec(12, 3, 0.85f);
    } else if (n.Has({"weapon"})) {
        n.Spec(20, 1.5f, 0.1f);
    } else if (n.Has({"nagyter_fstatue_export", "second_room_shaded_column"})) {
        n.Spec(15, 2.5f, 0.8f);
    } else if (n.Has({"palm_leaf1"})) {
        n.Type(MATERIAL_FOLIAGE).Define({"ALPHA_TEST", "REFLECTION", "WIDE_DIFFUSE_CLAMP"}).Spec(128, 1.5f, 0.4f);
    } else if (n.Has({"trees", "jungle_01_Trans", "jungle_02_Trans", "palmhd_base"})) {
        n.Type(MATERIAL_FOLIAGE).Define({"ALPHA_TEST", "REFLECTION", "WIDE_DIFFUSE_CLAMP"}).Spec(32, 0.8f, 0.1f);
        m.diffuseIntensity = 0.3f;
    } else if (n.Has({"jungle_waterfall"})) {
        // Must precede "jungle_water", which is part of this name; the other way round a waterfall
        // would get a transparency of 0.45 instead of 1.
        n.Type(MATERIAL_WATER).Transparent().Spec(512, 1, 0.7f).Define({"TRANSPARENCY"});
        m.transparency = 1.0f;
    } else if (n.Has({"jungle_water"})) {
        n.Type(MATERIAL_WATER).Transparent().Spec(512, 1, 0.4f).Define({"TRANSPARENCY"});
        m.transparency = 0.45f;
    } else if (n.Has({"fangor"})) {
        n.Spec(8, 0.75f, 1);
    } else if (n.Has({"motor"})) {
        n.Spec(40, 3, 0.25f);
    } else if (n.Has({"biker"})) {
        n.Spec(64, 1, 0.4f);
    } else if (n.Has({"floor", "sirkamra_falak"})) {
        m.reflectIntensity = 0.7f;
    } else if (n.Has({"cobra_2_mat", "cobra1_mat"})) {
        m.reflectIntensity = 0.85f;
        n.Define({"REFLECTION"});
    } else if (n.Has({"robot_Armor_mat_specular2"})) {
        // The two "_mat_specular2" rows differ from the shorter robot rows below by their extra
        // defines, which would be lost if the shorter fragments were tested first.
        n.Define({"STIPPLE", "TRANSITION_EFFECT"}).Spec(256, 128, 0.7f).Fresnel(6, 10, 1);
    } else if (n.Has({"robot_Body_mat_specular2"})) {
        n.Define({"STIPPLE", "TRANSITION_EFFECT"}).Spec(64, 4, 0.15f).Fresnel(6, 10, 1);
    } else if (n.Has({"robot_Armor"})) {
        n.Spec(256, 128, 0.7f).Fresnel(6, 10, 1);
    } else if (n.Has({"robot_Body"})) {
        n.Spec(64, 4, 0.15f).Fresnel(6, 10, 1);
    } else if (n.Has({"heli_mat_specular"})) {
        n.Fresnel(16, 10, 0);
    } else if (n.Has({"ford_mat"})) {
        n.Spec(512, 16, 0.75f);
    } else if (n.Has({"truck_Texture_mat", "kombi_mat", "taxi_mat", "greyCar_mat"})) {
        n.Spec(512, 16, 0.75f);
    } else if (n.Has({"walkway"})) {
        n.Spec(32, 16, 0.1f);
    } else if (n.Has({"muzzle"})) {
        n.Spec(512, 1, 0.5f).Type(MATERIAL_FLAME).Transparent();
    } else if (n.Has({"parallax"})) {
        n.Spec(1024, 1, 0).Define({"RELIEF", "DEP_TEXTURING"});
    } else if (n.Has({"ground"})) {
        n.Spec(1024, 4, 0);
    } else if (n.Has({"ms_text"})) {
        n.Define({"ALPHA_TEST"}).Spec(512, 1, 0.5f);
    } else if (n.Has({"nagyter_water"})) {
        n.Type(MATERIAL_WATER).Transparent().Spec(64, 10, 0.5f).Define({"ANIMATE_NORMAL", "TRANSPARENCY"});
        m.transparency = 10.0f;
    } else if (n.Has({"animatik_helicopter_heli_roto"})) {
        n.Define({"TRANSPARENCY"}).Transparent().Spec(256, 128, 0.7f).Type(MATERIAL_GLASS);
        m.transparentExtra = 1;
        m.transparency = 0.5f;
    } else if (n.Has({"heli_glass"})) {
        // Tested before plain "glass", which would match too and give reflection 1 and
        // transparency 0.25 instead of 0.25 and 10.
        n.Define({"TRANSPARENCY"}).Type(MATERIAL_GLASS).Spec(1024, 4, 0.25f).Transparent();
        m.transparency = 10.0f;
    } else if (n.Has({"glass", "car_headlight", "car_red_light"})) {
        n.Define({"TRANSPARENCY"}).Type(MATERIAL_GLASS).Spec(1024, 4, 1).Transparent();
        m.transparency = 0.25f;
    } else if (n.Has({"shadow_mat"}) && (version == 3 || version == 4)) {
        // Here the version is part of the row's condition, so in other versions the name goes on
        // to the rows below, unlike a torch.
        n.Define({"TRANSPARENCY"}).Type(MATERIAL_GLASS).Transparent().Spec(1024, 4, 0);
        m.transparentExtra = 1;
        m.transparency = 1.0f;
    } else if (n.Has({"trash1", "scrap", "zebra"})) {
        n.Define({"ALPHA_TEST"});
    } else if (n.Has({"car_xray_light_mat", "car_xray_dark_mat"})) {
        // The car rows come before the general "xray" row, which would otherwise catch them and
        // set reflection to 0.4 instead of 3.8 or 0.5.
        n.Type(MATERIAL_XRAY).Define({"XRAY"}).Transparent();
        m.reflectIntensity = 3.8f;
    } else if (n.Has({"car_xray_red_mat"})) {
        n.Type(MATERIAL_XRAY).Define({"XRAY"}).Transparent();
        m.reflectIntensity = 0.5f;
    } else if (n.Has({"xray"})) {
        n.Type(MATERIAL_XRAY).Define({"XRAY"}).Transparent();
        m.reflectIntensity = 0.4f;
    }
}

} // namespace

// Applies the name rows first and then three rules that do not exclude each other, so a name can
// get a row's settings and further changes on top. ReadMaterial calls it after the material file's
// lines, and only when no configuration file was read. A null material is ignored.
void SceneHandler::SetMaterialDefaultsByName(Material* material) {
    if (!material) {
        return;
    }
    NamedMaterial named(*material);
    ApplyNameRows(named, sceneVersion);
    // Replaces the values a row has just set: "robot_Armor_mat_specular2" gets 256, 128 and 0.7
    // from its row and ends with 256, 8 and 1, while its Fresnel values stay.
    if (named.Has({"specular"})) {
        named.Spec(256, 8, 1);
    }
    if (named.Has({"alphatest"})) {
        named.Define({"ALPHA_TEST"});
    }
    // Has to follow the rows, since they raise the intensity from the 0 that SetDefaults leaves;
    // "heli_mat_specular", for one, arrives here with 16.
    if (material->fresnelIntensity > 0.0f) {
        named.Define({"FRESNEL"});
    }
}

} // namespace QXC
