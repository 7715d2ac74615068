#pragma once
// How a mesh is shaded: material type, 13 texture slots with their sampling parameters, a texture
// array, shader names and define lists of three passes, lighting, transparency and tessellation
// parameters and animated emission and texture scrolling. Created by the scene's material
// factory and owned by the scene's material list. Slot textures belong to the scene's texture
// list; the texture array (with its image) and the three keyframe trees belong to the material.

#include <cstdint>
#include <set>
#include <string>

#include "qxc/object.h"

namespace QXC {

class Texture;
struct KeyframeNode;

// Values of the "material_type" configuration key.
enum MaterialType : std::int32_t {
    MATERIAL_DEFAULT = 0,
    MATERIAL_SKY = 1,
    MATERIAL_WATER = 2,
    MATERIAL_LIGHTSHAFT = 3,
    MATERIAL_FOLIAGE = 4,
    MATERIAL_FLAME = 5,
    MATERIAL_FIRE = 6,
    MATERIAL_OMILIGHT = 7,
    MATERIAL_SHADOW_CASTER0 = 8,
    MATERIAL_SHADOW_RECEIVER0 = 9,
    MATERIAL_SHADOW_CASTER1 = 10,
    MATERIAL_SHADOW_RECEIVER1 = 11,
    MATERIAL_PLANAR_REFLECTION = 12,
    MATERIAL_SMOKE = 13,
    MATERIAL_DECAL = 14,
    MATERIAL_STEAM = 15,
    MATERIAL_GLASS = 16,
    MATERIAL_XRAY = 17,
};
constexpr int kMaterialTypeCount = 18;

// "default", "sky", ... "xray"; null outside 0 to 17.
const char* MaterialTypeWord(std::int32_t type);
// False, the type untouched, for a word that names no type (compared exactly).
bool MaterialTypeFromWord(const std::string& word, MaterialType& type);

class Material : public Object {
public:
    static constexpr int kPassCount = 3;
    static constexpr int kTextureSlotCount = 13;

    enum DisplacementMode : std::int32_t { DISPLACEMENT_NONE = 0, DISPLACEMENT_LOCAL = 1, DISPLACEMENT_BEZIER = 2 };
    enum OpacityMode : std::int32_t { OPACITY_OPAQUE = 0, OPACITY_ALPHA_TEST = 1, OPACITY_ALPHA_BLEND = 2 };

    // Every field zero or empty, then SetDefaults.
    explicit Material(const std::string& name);
    // Releases the texture array and the keyframe trees; slot textures stay with the scene.
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // The object's keys, then the "material_..." keys; loading sets is_transparent from the
    // opacity mode.
    void Serialize(JsonSerializer& serializer) override;
    std::string GetParameterFilename() override { return "materials/" + name_ + ".json"; }

    // Hooks of the scene engine's material; none has an effect here.
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    // Called with "videos/" + name for a "theora" line of the material file.
    virtual void SetVideo(const std::string& /*path*/) {}
    // Once per frame for a material with a video texture, with the animation time in seconds.
    virtual void UpdateVideo(float /*seconds*/) {}
    virtual void Reserved10() {}
    // Every field to its default, releasing the texture array and the keyframe trees. Slot
    // parameters and repeat flags stay as they are.
    virtual void SetDefaults();

    MaterialType materialType = MATERIAL_DEFAULT;
    Texture* textures[kTextureSlotCount] = {};
    // The first two are set by texture lines; the third is left to the scene engine.
    float textureParameters[kTextureSlotCount][3] = {};
    // u, v.
    bool textureRepeat[kTextureSlotCount][2] = {};
    std::string reservedName;
    Texture* textureArray = nullptr;
    float diffuseIntensity = 0.0f;
    float specularIntensity = 0.0f;
    float reflectIntensity = 0.0f;
    float specularExponent = 0.0f;
    float transparency = 0.0f;
    float emissiveIntensity = 0.0f;
    float alphaTestThreshold = 0.0f;
    float gloss = 0.0f;
    float softness = 0.0f;
    float ditherStartDistance = 0.0f;
    float ditherInterval = 0.0f;
    float tessellationReserved = 0.0f;
    float tessellationScale = 0.0f;
    float tessellationBias = 0.0f;
    float tessellationMaxDistance = 0.0f;
    std::string shaderNames[kPassCount];
    std::set<std::string> defineLists[kPassCount];
    float fresnelIntensity = 0.0f;
    float fresnelExponent = 0.0f;
    float fresnelColorboost = 0.0f;
    bool billboard = false;
    float translucentLightingStrength = 0.0f;
    bool twoSided = false;
    std::uint8_t reservedBytes[2] = {};
    bool shadowCaster = false;
    bool reflectionCaster = false;
    bool shadowOnly = false;
    bool isTransparent = false;
    // Set by some name-derived settings; read only by the scene engine.
    std::uint8_t transparentExtra = 0;
    bool isReflective = false;
    // Anisotropic filtering of texture slot 0.
    bool aniso = false;
    bool tesselated = false;
    bool hasEmissive = false;
    bool isCarPaint = false;
    bool useWorldAo = false;
    bool hasCarAo = false;
    bool isOccluder = false;
    bool dithered = false;
    std::int32_t displacementMode = DISPLACEMENT_NONE;
    std::int32_t opacityMode = OPACITY_OPAQUE;
    std::string reservedStrings[2];
    KeyframeNode* uAnimation = nullptr;
    KeyframeNode* vAnimation = nullptr;
    KeyframeNode* emissiveAnimation = nullptr;
    std::int32_t reservedValues[5] = {};
    // Shader defines derived from the material's name.
    std::set<std::string> defines;

private:
    void ReleaseOwned();
};

} // namespace QXC
