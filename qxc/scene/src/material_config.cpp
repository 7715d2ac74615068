// Material configuration files ("<material file>.cfg") of scenes below version 8.
#include <cstdlib>
#include <stdexcept>

#include "hexrt/format.h"
#include "material_lines.h"
#include "qxc/file.h"
#include "qxc/material.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"

namespace QXC {

namespace {

float FloatOf(const std::string& word) {
    return static_cast<float>(hexrt::atof(word.c_str()));
}

// Text that does not start with a number converts to 0, so "true" reads as false, and so does
// "0.5".
bool IntFlag(const std::string& word) {
    return std::atoi(word.c_str()) != 0;
}

// Compares text, not a number: only the exact word "0" is false, so "00", "0.0" and "false" all
// set the flag.
bool WordFlag(const std::string& word) {
    return word != "0";
}

// Tests the converted number without cutting it to a whole one first, unlike IntFlag.
bool FloatFlag(const std::string& word) {
    return FloatOf(word) != 0.0f;
}

// Ties a key to a pointer to member, so a plain float setting needs just a row in kFloatKeys and
// no branch in ReadLine.
struct FloatKey {
    const char* key;
    float Material::*field;
};

constexpr FloatKey kFloatKeys[] = {
    {"translucent_lighting_strength", &Material::translucentLightingStrength},
    {"diffuse_intensity", &Material::diffuseIntensity},
    {"specular_intensity", &Material::specularIntensity},
    {"reflect_intensity", &Material::reflectIntensity},
    {"specular_exponent", &Material::specularExponent},
    {"fresnel_intensity", &Material::fresnelIntensity},
    {"fresnel_exponent", &Material::fresnelExponent},
    {"fresnel_colorboost", &Material::fresnelColorboost},
    {"transparency", &Material::transparency},
};

// Flags read with one of the three flag rules.
struct FlagKey {
    const char* key;
    bool Material::*field;
    bool (*read)(const std::string&);
};

// The rule belongs to the key, so the same word can mean different things: "true" sets
// has_emissive through WordFlag but clears two_sided through IntFlag. Changing a row's rule
// changes how existing files load.
const FlagKey kFlagKeys[] = {
    {"aniso", &Material::aniso, IntFlag},
    {"has_emissive", &Material::hasEmissive, WordFlag},
    {"shadow_caster", &Material::shadowCaster, IntFlag},
    {"reflection_caster", &Material::reflectionCaster, IntFlag},
    {"shadow_only", &Material::shadowOnly, IntFlag},
    {"billboard", &Material::billboard, IntFlag},
    {"two_sided", &Material::twoSided, IntFlag},
    {"is_car_paint", &Material::isCarPaint, WordFlag},
    {"use_world_ao", &Material::useWorldAo, WordFlag},
    {"has_car_ao", &Material::hasCarAo, WordFlag},
    {"is_occluder", &Material::isOccluder, WordFlag},
    {"is_transparent", &Material::isTransparent, FloatFlag},
    {"is_reflective", &Material::isReflective, FloatFlag},
};

// Outdated define texts that also set a flag; the flag's own key is named in the warning.
struct DeprecatedDefine {
    const char* define;
    bool Material::*field;
    const char* key;
    // When true, the flag is set only while the scene tessellates; the warning is logged either
    // way.
    bool needsTessellation;
};

constexpr DeprecatedDefine kDeprecatedDefines[] = {
    {"HAS_CAR_AO", &Material::hasCarAo, "has_car_ao", false},
    {"HAS_CAR_PAINT", &Material::isCarPaint, "is_car_paint", false},
    {"IS_CAR", &Material::useWorldAo, "use_world_ao", false},
    {"IS_BILLBOARD", &Material::billboard, "billboard", false},
    {"USE_TESSELLATION", &Material::tesselated, "tesselated", true},
};

// Compares the whole key. With the prefix "shader", both "shader" and "shader0" give pass 0,
// "shader1" gives 1, "shader2" gives 2, and anything else, such as "shader3", gives -1.
int PassOfKey(const std::string& key, const char* prefix) {
    const std::string base = prefix;
    if (key == base || key == base + "0") {
        return 0;
    }
    if (key == base + "1") {
        return 1;
    }
    if (key == base + "2") {
        return 2;
    }
    return -1;
}

// Applies the lines of one configuration file to one material. Bad input is reported by throwing,
// which ParseLineLogged turns into a log entry, so one bad line does not stop the rest. The scene
// and material are held by reference and must outlive the reader.
class ConfigReader {
public:
    ConfigReader(SceneHandler& scene, Material& material, std::string fileName)
        : scene_(scene), material_(material), fileName_(std::move(fileName)) {}

    // Needs at least one word, which the caller ensures by skipping blank lines. The key tables
    // are tried first, then the keys with their own handling, and last the texture slot names; a
    // key that none of them knows throws.
    void ReadLine(const std::string& line, const Words& words) {
        const std::string& key = words[0];
        if (ReadTable(key, words)) {
            return;
        }
        if (key == "material_type") {
            ReadType(words);
        } else if (const int pass = PassOfKey(key, "shader"); pass >= 0) {
            material_.shaderNames[pass] = Word(words, 1);
        } else if (const int pass = PassOfKey(key, "define"); pass >= 0) {
            ReadDefine(pass, line, Word(words, 1));
        } else if (key == "disp_opacity_mode") {
            ReadDisplacementOpacity(Word(words, 1));
        } else if (key == "tesselated") {
            // The && skips the word lookup while the scene does not tessellate, so a missing value
            // is reported only when it would be used.
            material_.tesselated = scene_.tessellation && WordFlag(Word(words, 1));
        } else if (key == "tessellation_scale" || key == "tessellation_bias" || key == "tessellation_max_distance") {
            // Here the value is looked up before the tessellation check, so a missing one throws
            // in any scene.
            ReadTessellation(key, FloatOf(Word(words, 1)));
        } else if (!scene_.ReadTextureLine(&material_, words)) {
            throw std::runtime_error("Parse error");
        }
    }

private:
    bool ReadTable(const std::string& key, const Words& words) {
        for (const FloatKey& entry : kFloatKeys) {
            if (key == entry.key) {
                // Word throws on a missing value before the assignment happens, so the field keeps
                // its earlier value.
                material_.*entry.field = FloatOf(Word(words, 1));
                return true;
            }
        }
        for (const FlagKey& entry : kFlagKeys) {
            if (key == entry.key) {
                material_.*entry.field = entry.read(Word(words, 1));
                return true;
            }
        }
        return false;
    }

    void ReadType(const Words& words) {
        const std::string& word = Word(words, 1);
        MaterialType type;
        // A second type line is refused even if its word is valid, and the first type stays. An
        // unknown word does not set typeSet_, so a later valid line still counts.
        if (typeSet_ || !MaterialTypeFromWord(word, type)) {
            throw std::runtime_error("Unknown material type: " + word);
        }
        material_.materialType = type;
        typeSet_ = true;
    }

    void ReadDefine(int pass, const std::string& line, const std::string& value) {
        // Requires both quotes and at least one character between them, hence the minimum of 3.
        // The line was split at white space, so a quoted define containing a space arrives cut
        // off, lacks its closing quote and is refused.
        if (value.size() < 3 || value.front() != '"' || value.back() != '"') {
            throw std::runtime_error("Invalid define list");
        }
        // Strips the quotes: "FOG" with them has 5 characters, and the 3 from index 1 remain.
        const std::string define = value.substr(1, value.size() - 2);
        // Deprecated defines are stored as well; the loop below only adds the flag and the
        // warning.
        material_.defineLists[pass].insert(define);
        for (const DeprecatedDefine& entry : kDeprecatedDefines) {
            if (define != entry.define) {
                continue;
            }
            if (!entry.needsTessellation || scene_.tessellation) {
                material_.*entry.field = true;
            }
            if (g_os) {
                g_os->Log("!!!! WARNING: %s %s is DEPRECATED!. Use: %s [0|1] !!!!", fileName_.c_str(),
                          line.c_str(), entry.key);
            }
        }
    }

    // Each mode has a number as an alias. An unknown mode is ignored without a message, whereas an
    // unknown key throws.
    void ReadDisplacementOpacity(const std::string& mode) {
        if (mode == "alphatest" || mode == "1") {
            material_.opacityMode = Material::OPACITY_ALPHA_TEST;
        } else if (mode == "alphablend" || mode == "2") {
            // Replaces a type set by an earlier material_type line. Since typeSet_ is not touched,
            // a first material_type line further down still replaces glass in turn, so the order
            // of lines in the file matters.
            material_.materialType = MATERIAL_GLASS;
            material_.opacityMode = Material::OPACITY_ALPHA_BLEND;
            material_.isTransparent = true;
        } else if (mode == "displacement_local" || mode == "3") {
            SetDisplacement(Material::DISPLACEMENT_LOCAL);
        } else if (mode == "displacement_bezier" || mode == "displacement_abs" || mode == "4") {
            SetDisplacement(Material::DISPLACEMENT_BEZIER);
        }
    }

    void SetDisplacement(std::int32_t mode) {
        if (scene_.tessellation) {
            material_.displacementMode = mode;
            material_.tesselated = true;
        }
    }

    // Tessellation parameters count only while the scene tessellates.
    void ReadTessellation(const std::string& key, float value) {
        if (!scene_.tessellation) {
            return;
        }
        if (key == "tessellation_scale") {
            material_.tessellationScale = value;
        } else if (key == "tessellation_bias") {
            material_.tessellationBias = value;
        } else {
            // A written 0 becomes 1000000, while leaving the key out keeps the 100000 from
            // SetDefaults.
            material_.tessellationMaxDistance = value == 0.0f ? 1000000.0f : value;
        }
    }

    SceneHandler& scene_;
    Material& material_;
    std::string fileName_;
    // Remembers an accepted type across lines, which is why one reader must serve the whole file.
    bool typeSet_ = false;
};

} // namespace

// The result tells whether a configuration file exists, not whether its lines parsed. ReadMaterial
// skips the name-based defaults on true, so even a file full of bad lines turns them off.
bool SceneHandler::ReadMaterialConfig(Material* material, const std::string& fileName) {
    const std::string configName = fileName + ".cfg";
    if (!File::Exists(configName)) {
        return false;
    }
    AssetFile file(configName, true);
    std::string contents = file.GetContents();
    // The text ends with a 0 character that is not white space and would stick to the last word. A
    // closing line "has_emissive 0" would then no longer equal "0" and would read as true.
    if (!contents.empty() && contents.back() == '\0') {
        contents.pop_back();
    }
    ConfigReader reader(*this, *material, configName);
    for (const std::string& line : SplitLines(contents)) {
        const Words words = SplitWords(line);
        if (words.empty()) {
            continue;
        }
        // Errors end here, inside the loop, so the lines after a bad one are still applied.
        ParseLineLogged(configName, line, [&] { reader.ReadLine(line, words); });
    }
    file.Close();
    return true;
}

} // namespace QXC
