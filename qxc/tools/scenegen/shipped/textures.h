#pragma once
// Procedural texture sets of the shipped scene: a tileable pattern gives albedo, height,
// roughness and metalness per texel; from them come the colour map, a tangent-space normal map
// and the specular map (specular colour, glossiness in alpha). Each map is written in the three
// image sets the engine reads: "images_888" (PNG), "images_DXT5" and "images_ETC2" (PVR version
// 3 with every mip level: DXT5 blocks; ETC2 RGB8 blocks, or RGBA8 with EAC alpha where the map
// has alpha). The leaves' levels keep the share of texels their alpha test passes (mip_chain.h).

#include <cstdint>
#include <filesystem>
#include <string>

namespace Shipped {

enum class Pattern { Noise, Bricks, Flagstones, Planks, Plates, Bark, Leaves, Cobbles, Tiles, Weave, Glow };

struct TextureFamily {
    std::string name;
    int size = 1024;            // the colour and normal maps; the specular map is half of it, at most 512
    Pattern pattern = Pattern::Noise;
    float base[3] = {0.5f, 0.5f, 0.5f};
    float accent[3] = {0.3f, 0.3f, 0.3f};
    float cells = 8;            // pattern cells across the texture
    float roughness = 0.7f;
    float metal = 0;
    float bump = 1;             // normal-map strength
    std::uint32_t seed = 1;
};

// Writes <name>.png (colour), <name>_n.png (normal) and <name>_s.png (specular) into the three
// image folders under `scene`. Same family, same bytes.
void WriteTextureFamily(const std::filesystem::path& scene, const TextureFamily& family);
// A colour-only texture (for emission, sky and particles, and colour variants over another
// family's maps) from the family's colour map; leaves keep the alpha they are cut out by.
void WriteColourOnly(const std::filesystem::path& scene, const TextureFamily& family);

// The sky dome's texture, RGBM with the colour map scaled by `intensity` (at most 8): bright over
// the sunlit ground, not so bright that every view of it clips.
void WriteSky(const std::filesystem::path& scene, const TextureFamily& family, float intensity);

// The cards the engine draws at flaming lights, with alpha: "fire.png" (flame streaks that tile
// upwards) and "glow_sprite.png" (a round halo).
void WriteFlameSprites(const std::filesystem::path& scene);

// A 4 x 4 flipbook atlas of 64-texel frames of a growing soft puff: RGBA colour (grey, alpha the
// density) or RGB normals (the puff's hemisphere).
void WriteFlipbook(const std::filesystem::path& scene, const std::string& file, bool normals);

} // namespace Shipped
