// The material file and its texture lines.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "hexrt/format.h"
#include "material_lines.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/keyframe_node.h"
#include "qxc/material.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "qxc/texture.h"

namespace QXC {

namespace {

constexpr const char* kMissingMaterial = "materials/missing_mat";
// Length of the "_0001.png" suffix of the first layer of a texture array.
constexpr std::size_t kArrayLayerSuffixLength = 9;

struct SlotName {
    const char* name;
    int slot;
};

// Several words share a slot, such as "mask" and "specular" for slot 2. A material that gives both
// keeps the one loaded first.
constexpr SlotName kSlotNames[] = {
    {"color", 0},    {"texture0", 0},  {"lightmap", 1}, {"texture1", 1},  {"mask", 2},
    {"specular", 2}, {"texture2", 2},  {"normal", 3},   {"texture3", 3},  {"emission", 4},
    {"texture4", 4}, {"aux0", 5},      {"texture5", 5}, {"aux1", 6},      {"texture6", 6},
    {"aux2", 7},     {"texture7", 7},  {"aux3", 8},     {"texture8", 8},  {"aux4", 9},
    {"texture9", 9}, {"aux5", 10},     {"texture10", 10}, {"aux6", 11},   {"texture11", 11},
    {"aux7", 12},    {"texture12", 12},
};

int SlotOf(const std::string& word) {
    for (const SlotName& entry : kSlotNames) {
        if (word == entry.name) {
            return entry.slot;
        }
    }
    return -1;
}

// Takes unsigned char because tolower, too, is undefined for negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void LogUnreadableTexture(const std::string& name) {
    if (g_os) {
        g_os->Log("Warning!: Can not read texture: %s", name.c_str());
    }
}

} // namespace

// Prefers a pvr file beside the named one: "stone.png" is looked up as "stone.pvr" first. The swap
// assumes a three-letter extension; names of three characters or fewer are tried as they are. On
// success result includes the folder, on failure it is empty.
bool SceneHandler::ResolveImagePath(const std::string& name, const std::string& folder, std::string& result) {
    const std::string pvr = name.size() > 3 ? name.substr(0, name.size() - 3) + "pvr" : name;
    for (const std::string& candidate : {pvr, name}) {
        if (File::Exists(folder + candidate)) {
            result = folder + candidate;
            return true;
        }
        // Ends the search early when both candidates are the same, which spares a second lookup.
        if (candidate == name) {
            break;
        }
    }
    result.clear();
    return false;
}

// Handles a line of slot word, file, two floats, two integers and then options. The result tells
// whether the first word names a slot, not whether a texture was loaded: an image that fails is
// logged and still returns true, while false lets the caller report an unknown key.
bool SceneHandler::ReadTextureLine(Material* material, const std::vector<std::string>& words) {
    const int slot = SlotOf(Word(words, 0));
    if (slot < 0) {
        return false;
    }
    // The first texture in a slot wins, and a repeated line is skipped before its other words are
    // checked. As the configuration is read before the material file, its textures take
    // precedence.
    if (material->textures[slot]) {
        return true;
    }
    // All five values are required. Word throws on a missing one before the material is changed.
    const std::string& file = Word(words, 1);
    const float p1 = static_cast<float>(hexrt::atof(Word(words, 2).c_str()));
    const float p2 = static_cast<float>(hexrt::atof(Word(words, 3).c_str()));
    const int ru = std::atoi(Word(words, 4).c_str());
    const int rv = std::atoi(Word(words, 5).c_str());

    std::string resolved;
    if (CheckAssetName("texture", file)) {
        ResolveImagePath(file, GetImageFolder(), resolved);
    }
    if (resolved.empty()) {
        LogUnreadableTexture(file);
    }

    // The list keeps an empty entry for each built-in texture whose image failed to load (the
    // version-8 placeholder of an image folder without it, for one); those name nothing.
    Texture* texture = nullptr;
    // Textures are shared by resolved path. The options on a line count only when it creates the
    // texture; a later line naming the same image gets it with the flags of the first.
    for (Texture* listed : textures) {
        if (listed && listed->name == resolved) {
            texture = listed;
            break;
        }
    }
    if (!texture) {
        // With loading off, a texture already in the list is still assigned; only the creation of
        // new ones is skipped.
        if (!loadTextures) {
            return true;
        }
        bool srgb = slot <= 2 && colorTexturesAreSrgb;
        unsigned flags = (material->aniso && slot == 0) ? TextureFactory::kAnisotropic : 0u;
        // These versions drop the guess above: just slot 4 starts as sRGB, and anisotropic
        // filtering starts on for each slot.
        if (sceneVersion == 8 || sceneVersion == 10) {
            flags |= TextureFactory::kAnisotropic;
            srgb = slot == 4;
        }
        // Options come after the version's starting values and override them, the last one
        // winning. In version 8, a "normal" line with "noaniso srgb" starts anisotropic and linear
        // and ends as sRGB without anisotropy. Unknown options are ignored.
        for (std::size_t i = 6; i < words.size(); ++i) {
            const std::string option = Lower(words[i]);
            if (option == "srgb") {
                srgb = true;
            } else if (option == "rgb") {
                srgb = false;
            } else if (option == "nomips") {
                flags |= TextureFactory::kNoMipmaps;
            } else if (option == "aniso") {
                flags |= TextureFactory::kAnisotropic;
            } else if (option == "noaniso") {
                flags &= ~TextureFactory::kAnisotropic;
            }
        }
        if (srgb) {
            flags |= TextureFactory::kSrgb;
        }
        if (ru == 0 || rv == 0) {
            flags |= TextureFactory::kRepeat;
        }
        // Placed after the options so that neither "aniso" on the line nor the material's own flag
        // has an effect in versions 6 and 7.
        if (sceneVersion == 6 || sceneVersion == 7) {
            flags &= ~TextureFactory::kAnisotropic;
        }
        texture = GetTextureFactory()->CreateAndSetup(IMAGE_2D, resolved, flags);
        if (!texture) {
            LogUnreadableTexture(resolved);
            return true;
        }
        textures.push_back(texture);
    }
    // Reached only with a texture in hand. After a failure the slot stays empty, so a later line
    // for it gets another try.
    material->textures[slot] = texture;
    material->textureRepeat[slot][0] = ru != 0;
    material->textureRepeat[slot][1] = rv != 0;
    material->textureParameters[slot][0] = p1;
    material->textureParameters[slot][1] = p2;
    return true;
}

namespace {

// The "array" directive: layers base_0001.png, base_0002.png, ... of the image folder.
void ReadTextureArray(SceneHandler& scene, Material& material, const std::string& base) {
    std::string resolved;
    if (CheckAssetName("texture", base)) {
        SceneHandler::ResolveImagePath(base + "_0001.png", scene.GetImageFolder(), resolved);
    }
    // The resolved name always ends in the nine-character layer suffix; a failed resolution
    // gives an empty name, which must not be cut.
    if (resolved.size() < kArrayLayerSuffixLength) {
        LogUnreadableTexture(base);
        return;
    }
    // Leaves the common base for the factory: "walls/brick_0001.png" has 20 characters, and
    // cutting 9 leaves "walls/brick".
    resolved.resize(resolved.size() - kArrayLayerSuffixLength);
    Texture* array = scene.GetTextureFactory()->CreateAndSetup(IMAGE_ARRAY, resolved, 0);
    if (!array) {
        LogUnreadableTexture(resolved);
        return;
    }
    // The old array is deleted only once the new one exists, so a failed line keeps the earlier
    // array and a repeated one does not leak it.
    if (material.textureArray) {
        delete material.textureArray->image;
        delete material.textureArray;
    }
    material.textureArray = array;
}

} // namespace

// Resets the material, applies the configuration file in scenes below version 8, then the material
// file's lines, and last the defaults by name if no configuration was read. False means the
// material file could not be opened; the material then holds the reset values plus whatever the
// configuration set.
bool SceneHandler::ReadMaterial(Material* material, const std::string& name) {
    material->SetDefaults();

    // Stays in place when the name is refused or found in neither folder, so the fallback material
    // is read instead.
    std::string fileName = kMissingMaterial;
    if (!CheckAssetName("material", name)) {
        if (g_os) {
            g_os->Log("Material %s not found, replacing with missing_mat!\n", name.c_str());
        }
    } else if (File::Exists("materials/" + name)) {
        // Tested first, so a file here hides one of the same name in engine_materials.
        fileName = "materials/" + name;
    } else if (File::Exists("engine_materials/" + name)) {
        fileName = "engine_materials/" + name;
    } else if (g_os) {
        g_os->Log("Material %s not found, replacing with missing_mat!\n", name.c_str());
    }
    AssetFile file(fileName, true);

    bool configRead = false;
    // Must run before the texture lines below: they skip slots the configuration has filled, and
    // they use its aniso flag when creating the texture for slot 0. The path comes from fileName,
    // so a replaced material takes the configuration of the fallback.
    if (sceneVersion < 8) {
        configRead = ReadMaterialConfig(material, fileName);
    }
    if (!file.Opened()) {
        return false;
    }

    std::string contents = file.GetContents();
    // GetContents ends the text with a 0 character.
    if (!contents.empty() && contents.back() == '\0') {
        contents.pop_back();
    }
    for (const std::string& line : SplitLines(contents)) {
        const Words words = SplitWords(line);
        if (words.empty()) {
            continue;
        }
        // Anything thrown for a line is logged inside this call, so the loop continues with the
        // next one.
        ParseLineLogged(fileName, line, [&] {
            const std::string& directive = words[0];
            if (directive == "array") {
                ReadTextureArray(*this, *material, Word(words, 1));
            } else if (directive == "emissive") {
                ReadAnimationTrack(material->emissiveAnimation, Word(words, 1));
            } else if (directive == "u_animation") {
                ReadAnimationTrack(material->uAnimation, Word(words, 1));
            } else if (directive == "v_animation") {
                ReadAnimationTrack(material->vAnimation, Word(words, 1));
            } else if (directive == "theora") {
                const std::string& video = Word(words, 1);
                if (CheckAssetName("video", video)) {
                    material->SetVideo("videos/" + video);
                    videoMaterials.insert(material);
                }
            } else if (!ReadTextureLine(material, words)) {
                throw std::runtime_error("Parse error");
            }
        });
    }

    // From version 8 on configRead stays false, so those scenes get the defaults by name too. They
    // go by the material's own name, not fileName, so a "glass" material whose file was missing
    // still becomes glass.
    if (!configRead) {
        if ((sceneVersion == 6 || sceneVersion == 7) && g_os) {
            g_os->Log("Warning! Can not find config file for material: %s", fileName.c_str());
        }
        SetMaterialDefaultsByName(material);
    }
    file.Close();
    return true;
}

} // namespace QXC
