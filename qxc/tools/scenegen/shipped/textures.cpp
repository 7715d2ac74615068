/*
 * Evaluates tileable noise and cell patterns texel by texel and writes the resulting pictures as
 * image files. Sample gives one Texel, Render gathers a grid of them and derives the colour,
 * normal and specular pictures, and WriteSets encodes one picture as PNG and as DXT5 and ETC2
 * blocks in a PVR container. The flipbook and sprite writers fill their pictures directly and join
 * the path at WriteSets. No state is kept between calls: the randomness comes from Hash2, so a
 * seed fixes the result.
 */
#include "textures.h"

#include "dxt5.h"
#include "etc2.h"
#include "mip_chain.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Shipped {

namespace fs = std::filesystem;

namespace {

// Colour and height are unclamped here. Colour is cut to 0..1 when Byte stores it, and height
// matters through the differences between neighbours.
struct Texel {
    float r, g, b, height, roughness, metal, alpha;
};

// Unsigned arithmetic wraps on overflow, so the same x, y and seed give the same bits everywhere.
// y enters after a mixing round over x, which keeps (x, y) and (y, x) apart.
std::uint32_t Hash2(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u + 0x7F4A7C15u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= static_cast<std::uint32_t>(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    return h ^ (h >> 16);
}

// Keeps 24 bits, which a float holds exactly; dividing by 2^24 - 1 lets the result reach both 0
// and 1.
float Random2(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    return static_cast<float>(Hash2(x, y, seed) & 0xFFFFFFu) / 16777215.0f;
}

// C++ % keeps the sign of the dividend, hence the second step: -1 with period 8 gives -1, then 7.
// The period must be positive.
int Wrap(int value, int period) { return ((value % period) + period) % period; }

// Value noise with the lattice repeating every `period` cells, in [0, 1].
float TileNoise(float x, float y, int period, std::uint32_t seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int x0 = Wrap(static_cast<int>(fx), period), y0 = Wrap(static_cast<int>(fy), period);
    // The far corner wraps too: with period 8, x = 7.5 blends column 7 with column 0, the column
    // the next repeat starts from. Without it a seam would show at the texture's edge.
    const int x1 = Wrap(x0 + 1, period), y1 = Wrap(y0 + 1, period);
    float u = x - fx, v = y - fy;
    // Smoothstep has zero slope at 0 and 1, so neighbouring cells meet without a crease that the
    // normal map would pick up.
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    const float a = Random2(x0, y0, seed), b = Random2(x1, y0, seed);
    const float c = Random2(x0, y1, seed), d = Random2(x1, y1, seed);
    return (a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v;
}

// Fractal sum over [0, 1)² coordinates, tileable; the first octave has `period` cells.
float TileFbm(float u, float v, int period, std::uint32_t seed, int octaves) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Coordinates and lattice period double together, so each octave still closes over [0, 1).
        // The seed step gives the octaves different lattices.
        sum += amplitude * TileNoise(u * static_cast<float>(period), v * static_cast<float>(period), period,
                                     seed + static_cast<std::uint32_t>(i) * 101u);
        total += amplitude;
        period *= 2;
        amplitude *= 0.5f;
    }
    // Dividing by the sum of the weights (0.875 for three octaves) keeps the result in [0, 1];
    // octaves must be at least 1.
    return sum / total;
}

// t is not clamped, so a t above 1 goes past b.
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The distance to the nearest mortar line of a running-bond grid in cell units, and the cell id.
float BondEdge(float x, float y, float rows, float columns, bool offsetRows, int& id) {
    const float ry = y * rows;
    const float row = std::floor(ry);
    // Odd rows shift by half a cell. The bond closes across the texture when columns is whole and,
    // with shifted rows, the row count is even.
    float rx = x * columns + (offsetRows && static_cast<int>(row) % 2 ? 0.5f : 0.0f);
    const float column = std::floor(rx);
    // Wrapping the column gives a brick cut by the texture's edge one id on both sides: with 4
    // columns in a shifted row, x = 0.95 lands in column 4, which becomes 0, the same as x = 0.05.
    id = static_cast<int>(row) * 4096 + Wrap(static_cast<int>(column), static_cast<int>(columns));
    const float fx = rx - column, fy = ry - row;
    // Scales the sideways distance to row heights so that joints are equally wide both ways: with
    // 8 rows and 4 columns, 0.1 of a cell sideways counts as 0.2.
    return std::min(std::min(fx, 1 - fx) / columns * rows, std::min(fy, 1 - fy));
}

// Each pattern overrides the defaults it needs. mixer picks the colour, 0 for base and 1 for
// accent; n is the broad noise and fine the small grain that every pattern gets in its colour and
// roughness. u and v are expected in [0, 1).
Texel Sample(const TextureFamily& f, float u, float v) {
    const float n = TileFbm(u, v, 8, f.seed, 6);
    const float fine = TileFbm(u, v, 64, f.seed + 7, 3);
    float height = n * 0.5f + fine * 0.2f;
    float mixer = n;
    float alpha = 1;
    float roughness = f.roughness;
    const float cells = f.cells;
    int id = 0;
    switch (f.pattern) {
    case Pattern::Noise:
        // Stretches the middle of the noise range for contrast: 0.35 and below is pure base, 0.5
        // gives 0.45, and about 0.68 and above is pure accent.
        mixer = Clamp01((n - 0.35f) * 3.0f);
        break;
    case Pattern::Bricks:
    case Pattern::Tiles:
    case Pattern::Flagstones: {
        const bool bricks = f.pattern == Pattern::Bricks;
        const float edge = BondEdge(u, v, cells, bricks ? cells / 2 : cells, f.pattern != Pattern::Tiles, id);
        // Despite its name this is 0 in the joint and 1 on the face. For bricks it leaves 0 at an
        // edge distance of about 0.021 and reaches 1 at about 0.093; below 0.5 the texel takes the
        // accent colour and the rough joint value.
        const float mortar = Clamp01(edge * (bricks ? 14.0f : 10.0f) - 0.3f);
        const float cellTone = Random2(id, 3, f.seed);
        height = mortar * (0.7f + 0.3f * n) + fine * 0.15f;
        mixer = mortar < 0.5f ? 1.0f : cellTone * 0.6f + n * 0.4f;
        roughness = mortar < 0.5f ? 0.95f : f.roughness + (cellTone - 0.5f) * 0.2f;
        break;
    }
    case Pattern::Cobbles: {
        // Rounded stones on a jittered grid: the distance to the nearest stone centre.
        const float x = u * cells, y = v * cells;
        // Holds a squared distance; 9 is larger than the centre in the texel's own cell can give,
        // so id is set on each call.
        float best = 9;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int cx = static_cast<int>(std::floor(x)) + dx, cy = static_cast<int>(std::floor(y)) + dy;
                const int wx = Wrap(cx, static_cast<int>(cells)), wy = Wrap(cy, static_cast<int>(cells));
                // The position uses the unwrapped cell and the hash the wrapped one, so a stone
                // crossing the texture's edge is the same stone on both sides. With the jitter
                // held to 0.2..0.8, a centre two cells away is over 1.2 off, while the own cell's
                // is at most about 1.13, so the 3 x 3 search suffices.
                const float px = static_cast<float>(cx) + 0.2f + 0.6f * Random2(wx, wy, f.seed);
                const float py = static_cast<float>(cy) + 0.2f + 0.6f * Random2(wx, wy, f.seed + 1);
                const float d = (x - px) * (x - px) + (y - py) * (y - py);
                if (d < best) {
                    best = d;
                    id = wx * 4096 + wy;
                }
            }
        }
        // The dome falls to 0 at 0.625 cells from the centre; what lies beyond is the gap,
        // coloured with the accent.
        const float dome = Clamp01(1.0f - std::sqrt(best) * 1.6f);
        height = std::sqrt(dome) * 0.8f + fine * 0.2f;
        mixer = dome < 0.05f ? 1.0f : Random2(id, 9, f.seed) * 0.7f;
        break;
    }
    case Pattern::Planks: {
        // Swapping u and v turns the rows into strips running along v, each split into two
        // lengths, with the joints staggered between neighbouring strips.
        const float edge = BondEdge(v, u, cells, 2, true, id);
        // 40 whole cycles over v close at the texture's edge, and the tileable noise only bends
        // their phase.
        const float grain = 0.5f + 0.5f * std::sin((v * 40.0f + n * 6.0f) * 6.2831853f);
        height = Clamp01(edge * 20.0f) * (0.6f + 0.2f * grain);
        mixer = 0.3f * grain + 0.5f * Random2(id, 5, f.seed) + (edge < 0.03f ? 0.4f : 0.0f);
        break;
    }
    case Pattern::Plates: {
        const float edge = BondEdge(u, v, cells, cells, false, id);
        const float x = std::fmod(u * cells, 1.0f), y = std::fmod(v * cells, 1.0f);
        float rivet = 1;
        for (float cx : {0.08f, 0.92f}) {
            for (float cy : {0.08f, 0.92f}) {
                // A rivet has a radius of 0.04 cells, where the scaled distance reaches 1. The
                // smallest of the four corner distances wins.
                rivet = std::min(rivet, std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) * 25.0f);
            }
        }
        height = Clamp01(edge * 30.0f) * 0.6f + (1 - Clamp01(rivet)) * 0.4f + fine * 0.05f;
        mixer = Clamp01((n - 0.45f) * 4.0f);
        // Accent patches are also rougher: n = 0.575 gives a mixer of 0.5, which moves a roughness
        // of 0.7 to 0.8.
        roughness = Mix(f.roughness, 0.9f, mixer);
        break;
    }
    case Pattern::Bark: {
        // The absolute value makes the sine repeat once per cell, so the ridges tile for a whole
        // number of cells.
        const float ridge = std::fabs(std::sin((u * cells + n * 2.5f) * 3.14159265f));
        height = std::pow(ridge, 0.4f) * 0.8f + fine * 0.2f;
        mixer = 1.0f - ridge;
        break;
    }
    case Pattern::Leaves: {
        // Leaf blades in cells: an ellipse per cell, rotated by its random angle.
        const float x = u * cells, y = v * cells;
        const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
        // Half a turn covers every orientation, because the ellipse looks the same after 180
        // degrees.
        const float angle = Random2(Wrap(cx, static_cast<int>(cells)), Wrap(cy, static_cast<int>(cells)), f.seed) * 3.1416f;
        const float lx = x - static_cast<float>(cx) - 0.5f, ly = y - static_cast<float>(cy) - 0.5f;
        const float a = lx * std::cos(angle) + ly * std::sin(angle), b = -lx * std::sin(angle) + ly * std::cos(angle);
        // Positive inside an ellipse with half axes of about 0.45 and 0.17 cells. Both are under
        // 0.5, so a blade fits in its cell at any angle and no neighbour needs testing.
        const float inside = 1.0f - (a * a / 0.2f + b * b / 0.03f);
        alpha = inside > 0 ? 1.0f : 0.0f;
        height = Clamp01(inside) * 0.6f + (std::fabs(b) < 0.015f ? 0.2f : 0.0f);
        mixer = Random2(Wrap(cx, static_cast<int>(cells)), Wrap(cy, static_cast<int>(cells)), f.seed + 3) * 0.8f + n * 0.2f;
        break;
    }
    case Pattern::Weave: {
        const float x = u * cells * 8, y = v * cells * 8;
        const bool over = (static_cast<int>(std::floor(x)) + static_cast<int>(std::floor(y))) % 2 == 0;
        // Threads alternate like a chessboard; the half sine runs across u where one thread is on
        // top and across v where the other is.
        const float t = over ? std::sin(std::fmod(x, 1.0f) * 3.1416f) : std::sin(std::fmod(y, 1.0f) * 3.1416f);
        height = t * 0.6f + n * 0.3f;
        mixer = n * 0.7f + (over ? 0.2f : 0.0f);
        break;
    }
    case Pattern::Glow: {
        // Peaks where the noise crosses 0.5. The sixth power narrows that to thin veins: n = 0.5
        // gives 1, n = 0.4 already about 0.26.
        const float vein = 1.0f - std::fabs(n * 2.0f - 1.0f);
        mixer = std::pow(vein, 6.0f);
        height = 1 - mixer;
        break;
    }
    }
    Texel t{};
    t.r = Mix(f.base[0], f.accent[0], mixer) * (0.85f + 0.3f * fine);
    t.g = Mix(f.base[1], f.accent[1], mixer) * (0.85f + 0.3f * fine);
    t.b = Mix(f.base[2], f.accent[2], mixer) * (0.85f + 0.3f * fine);
    t.height = height;
    t.roughness = Clamp01(roughness + (fine - 0.5f) * 0.2f);
    t.metal = f.metal;
    t.alpha = alpha;
    return t;
}

// Leaves are cut out of their cards by the alpha test.
bool IsCutOut(const TextureFamily& f) { return f.pattern == Pattern::Leaves; }

// Rounds to nearest, so 0.5 becomes 128, the flat value of a normal map's x and y.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers the open as well: a stream that failed to open ignores the write and stays
    // failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

std::string PngBytes(const Picture& picture) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here, which leads to the same cleanup and exception as
    // a failed allocation. The order of the tests matters, since png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, AppendToString, nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 picture.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(picture.bytes.data() + static_cast<std::size_t>(y) * stride));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Copies the host's byte order, so the header is little-endian when the tool runs on a
// little-endian machine.
void AppendU32(std::string& out, std::uint32_t v) {
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out.append(bytes, 4);
}

// PVR version 3 pixel formats of the block sets.
constexpr std::uint32_t kPvrDxt5 = 11;
constexpr std::uint32_t kPvrEtc2Rgb = 22;
constexpr std::uint32_t kPvrEtc2Rgba = 23;

// The 4 x 4 RGBA texels of the block at (bx, by), edges repeated; alpha 255 for RGB pictures.
void BlockTexels(const Picture& picture, int bx, int by, std::uint8_t texels[16][4]) {
    const int c = picture.channels;
    for (int i = 0; i < 16; ++i) {
        // Clamping fills blocks that stick out of small levels: in a 2 x 2 level, columns 2 and 3
        // repeat column 1.
        const int x = std::min(bx * 4 + i % 4, picture.width - 1);
        const int y = std::min(by * 4 + i / 4, picture.height - 1);
        const std::uint8_t* p = picture.bytes.data() +
                                (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * static_cast<std::size_t>(c);
        texels[i][0] = p[0];
        texels[i][1] = p[1];
        texels[i][2] = p[2];
        texels[i][3] = c == 4 ? p[3] : 255;
    }
}

// The RGBA format stores the EAC alpha block ahead of the colour block, so this order is part of
// the format.
void Etc2Blocks(const std::uint8_t texels[16][4], bool alpha, std::string& out) {
    if (alpha) {
        const Etc2Block a = EncodeEacAlpha(texels);
        out.append(reinterpret_cast<const char*>(a.data()), a.size());
    }
    const Etc2Block colour = EncodeEtc2Rgb(texels);
    out.append(reinterpret_cast<const char*>(colour.data()), colour.size());
}

// PVR version 3 of the block format with the levels of the mip chain; `encode` appends one block.
template <typename Encode>
std::string BlockPvr(const std::vector<Picture>& chain, std::uint32_t pixelFormat, Encode encode) {
    const Picture& picture = chain.front();
    std::string out;
    // The header is 13 words, 52 bytes: version, flags, pixel format (low then high word), colour
    // space, channel type, height, width, depth, surfaces, faces, levels, metadata size. Height
    // comes before width.
    AppendU32(out, 0x03525650u);
    AppendU32(out, 0);
    AppendU32(out, pixelFormat);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, static_cast<std::uint32_t>(picture.height));
    AppendU32(out, static_cast<std::uint32_t>(picture.width));
    AppendU32(out, 1);
    AppendU32(out, 1);
    AppendU32(out, 1);
    AppendU32(out, static_cast<std::uint32_t>(chain.size()));
    AppendU32(out, 0);
    // Levels follow in chain order without padding, the first being the size in the header.
    // Rounding up gives a 1 or 2 texel level one whole block.
    for (const Picture& level : chain) {
        for (int by = 0; by < (level.height + 3) / 4; ++by) {
            for (int bx = 0; bx < (level.width + 3) / 4; ++bx) {
                std::uint8_t texels[16][4];
                BlockTexels(level, bx, by, texels);
                encode(texels, out);
            }
        }
    }
    return out;
}

std::string Dxt5Pvr(const std::vector<Picture>& chain, Dxt5Content content) {
    return BlockPvr(chain, kPvrDxt5, [content](const std::uint8_t texels[16][4], std::string& out) {
        const Dxt5Block block = EncodeDxt5(texels, content);
        out.append(reinterpret_cast<const char*>(block.data()), block.size());
    });
}

// ETC2 RGB8, or RGBA8 with EAC alpha for pictures with alpha.
std::string Etc2Pvr(const std::vector<Picture>& chain) {
    const bool hasAlpha = chain.front().channels == 4;
    return BlockPvr(chain, hasAlpha ? kPvrEtc2Rgba : kPvrEtc2Rgb,
                    [hasAlpha](const std::uint8_t texels[16][4], std::string& out) { Etc2Blocks(texels, hasAlpha, out); });
}

// The sky stays uncompressed in every set: the engine decodes it itself (RGBM). The PNGs of the
// 888 set hold one level; the block sets carry the mip chain.
void WriteSets(const fs::path& scene, const std::string& file, const Picture& picture, Dxt5Content content,
               AlphaUse alpha = AlphaUse::Blend) {
    // Expects a name with a four-character extension such as ".png"; "sky.png" gives "sky".
    const std::string stem = file.substr(0, file.size() - 4);
    WriteFile(scene / "images_888" / file, PngBytes(picture));
    // The choice rests on the name alone, so a sky family under another name would be block
    // compressed.
    if (stem == "sky") {
        WriteFile(scene / "images_DXT5" / file, PngBytes(picture));
        WriteFile(scene / "images_ETC2" / file, PngBytes(picture));
    } else {
        const std::vector<Picture> chain = MipChain(picture, alpha);
        WriteFile(scene / "images_DXT5" / (stem + ".pvr"), Dxt5Pvr(chain, content));
        WriteFile(scene / "images_ETC2" / (stem + ".pvr"), Etc2Pvr(chain));
    }
}

struct Maps {
    Picture colour, normal, specular;
};

// Runs in two passes, because a normal needs the heights of all four neighbours. Sampling at texel
// centres keeps u and v inside (0, 1).
Maps Render(const TextureFamily& f, bool withAlpha) {
    const int n = f.size;
    std::vector<Texel> texels(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)] =
                Sample(f, (static_cast<float>(x) + 0.5f) / static_cast<float>(n), (static_cast<float>(y) + 0.5f) / static_cast<float>(n));
        }
    }
    Maps maps;
    maps.colour = {n, n, withAlpha ? 4 : 3, {}};
    maps.normal = {n, n, 3, {}};
    Picture specularMap{n, n, 4, {}};
    // Wraps at the borders, so slopes on the edge texels use the opposite side and the normal map
    // tiles like the heights.
    const auto at = [&](int x, int y) -> const Texel& {
        return texels[static_cast<std::size_t>(Wrap(y, n)) * static_cast<std::size_t>(n) + static_cast<std::size_t>(Wrap(x, n))];
    };
    // Twice the resolution halves the height step between texels; scaling by the size keeps the
    // slope the same. At 1024 the factor is 4 times bump.
    const float strength = f.bump * static_cast<float>(n) / 256.0f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const Texel& t = at(x, y);
            maps.colour.bytes.insert(maps.colour.bytes.end(), {Byte(t.r), Byte(t.g), Byte(t.b)});
            if (withAlpha) {
                maps.colour.bytes.push_back(Byte(t.alpha));
            }
            const float dx = (at(x + 1, y).height - at(x - 1, y).height) * strength;
            const float dy = (at(x, y + 1).height - at(x, y - 1).height) * strength;
            const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
            // The normal (-dx, -dy, 1) is normalised and moved from -1..1 to 0..1. For dx = 0.75
            // and dy = 0 the length is 1.25, giving 0.2, 0.5 and 0.9.
            maps.normal.bytes.insert(maps.normal.bytes.end(),
                                     {Byte(0.5f - 0.5f * dx / length), Byte(0.5f - 0.5f * dy / length), Byte(0.5f + 0.5f / length)});
            const float f0 = 0.04f;
            // Non-metals reflect a neutral 4 percent, metals their own colour.
            specularMap.bytes.insert(specularMap.bytes.end(), {Byte(Mix(f0, t.r, t.metal)), Byte(Mix(f0, t.g, t.metal)),
                                                 Byte(Mix(f0, t.b, t.metal)), Byte(1.0f - t.roughness)});
        }
    }
    maps.specular = Half(specularMap);
    // A size of 2048 is halved to 1024 above and to 512 here; 512 stops at 256.
    while (maps.specular.width > 512) {
        maps.specular = Half(maps.specular);
    }
    return maps;
}

} // namespace

void WriteTextureFamily(const fs::path& scene, const TextureFamily& family) {
    const bool cutOut = IsCutOut(family);
    const Maps maps = Render(family, cutOut);
    // Only cut-out families carry alpha in the colour map, and only there is it an alpha test; the
    // specular map's alpha is glossiness and keeps the default.
    WriteSets(scene, family.name + ".png", maps.colour, Dxt5Content::Colour, cutOut ? AlphaUse::Test : AlphaUse::Blend);
    WriteSets(scene, family.name + "_n.png", maps.normal, Dxt5Content::Data);
    WriteSets(scene, family.name + "_s.png", maps.specular, Dxt5Content::Data);
}

void WriteFlipbook(const fs::path& scene, const std::string& file, bool normals) {
    constexpr int kFrame = 64;
    Picture p{4 * kFrame, 4 * kFrame, normals ? 3 : 4, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Frames run row by row: x = 70, y = 130 is row 2, column 1, so frame 9, with a radius
            // of 0.71 of the half frame.
            const int frame = (y / kFrame) * 4 + x / kFrame;
            const float radius = 0.35f + 0.6f * static_cast<float>(frame) / 15.0f;
            const float dx = (static_cast<float>(x % kFrame) + 0.5f) / kFrame * 2 - 1;
            const float dy = (static_cast<float>(y % kFrame) + 0.5f) / kFrame * 2 - 1;
            // Noise over the whole atlas shifts the radius by at most 7.5 percent and gives each
            // frame its own outline.
            const float wobble = 1 + 0.15f * (TileFbm(static_cast<float>(x) / static_cast<float>(p.width), static_cast<float>(y) / static_cast<float>(p.height), 16, 77, 3) - 0.5f);
            const float r = std::sqrt(dx * dx + dy * dy) / (radius * wobble);
            const float inside = Clamp01(1 - r);
            if (normals) {
                // Height of a unit hemisphere: r = 0.6 gives 0.8. From r = 1 outwards the normal
                // is flat.
                const float nz = std::sqrt(Clamp01(1 - std::min(1.0f, r) * std::min(1.0f, r)));
                const float nx = r < 1 ? dx / (radius * wobble) : 0, ny = r < 1 ? dy / (radius * wobble) : 0;
                p.bytes.insert(p.bytes.end(), {Byte(0.5f + 0.5f * nx), Byte(0.5f - 0.5f * ny), Byte(r < 1 ? 0.5f + 0.5f * nz : 1.0f)});
            } else {
                // Squaring softens the rim, and later frames thin out, down to 0.55 of the density
                // in frame 15.
                p.bytes.insert(p.bytes.end(), {Byte(0.8f), Byte(0.8f), Byte(0.8f), Byte(inside * inside * (1.0f - 0.03f * static_cast<float>(frame)))});
            }
        }
    }
    WriteSets(scene, file, p, normals ? Dxt5Content::Data : Dxt5Content::Colour);
}

void WriteFlameSprites(const fs::path& scene) {
    // Fire: streaks of flame across the middle of the card, tiling upwards (the fire shader scrolls
    // it), with alpha falling to nothing at the card's sides and between the streaks.
    constexpr int kFire = 256;
    Picture fire{kFire, kFire, 4, {}};
    for (int y = 0; y < kFire; ++y) {
        for (int x = 0; x < kFire; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kFire, v = (static_cast<float>(y) + 0.5f) / kFire;
            const float across = Clamp01(1.0f - std::fabs(u * 2 - 1) * 1.25f);
            // v spans the full noise period, so the card tiles upwards. u spans half of it and
            // does not close, which stays unseen because alpha is 0 at the sides.
            const float streak = TileFbm(u * 0.5f, v, 4, 91, 4);
            const float heat = Clamp01((streak - 0.35f) * 2.5f) * across * across;
            // Green rises with heat and blue with its square, so the hottest parts turn pale: heat
            // 0.5 gives 0.6 green and about 0.14 blue.
            fire.bytes.insert(fire.bytes.end(), {Byte(1.0f), Byte(0.3f + 0.6f * heat), Byte(0.05f + 0.35f * heat * heat), Byte(heat)});
        }
    }
    WriteSets(scene, "fire.png", fire, Dxt5Content::Colour);
    // Glow: a soft round halo.
    constexpr int kGlow = 128;
    Picture glow{kGlow, kGlow, 4, {}};
    for (int y = 0; y < kGlow; ++y) {
        for (int x = 0; x < kGlow; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kGlow * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / kGlow * 2 - 1;
            // Reaches 0 at the middle of each side, so the halo ends before the corners; halfway
            // out the alpha is 0.125.
            const float falloff = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
            glow.bytes.insert(glow.bytes.end(), {Byte(1.0f), Byte(0.8f), Byte(0.55f), Byte(falloff * falloff * falloff)});
        }
    }
    WriteSets(scene, "glow_sprite.png", glow, Dxt5Content::Colour);
}

// Asks Render for no alpha, so the colour map has three bytes per texel, as the loop's step of 3
// requires.
void WriteSky(const fs::path& scene, const TextureFamily& family, float intensity) {
    // RGBM: the engine scales the colour by alpha times this range.
    constexpr float kRgbmRange = 8.0f;
    const Picture colour = Render(family, false).colour;
    Picture sky{colour.width, colour.height, 4, {}};
    for (std::size_t i = 0; i < colour.bytes.size(); i += 3) {
        // One alpha for the whole sky: intensity 2 gives 0.25, stored as 64. Above 8, Byte clamps
        // it to 255.
        sky.bytes.insert(sky.bytes.end(), {colour.bytes[i], colour.bytes[i + 1], colour.bytes[i + 2], Byte(intensity / kRgbmRange)});
    }
    WriteSets(scene, family.name + ".png", sky, Dxt5Content::Colour);
}

// Renders all maps and keeps the colour, so the result matches the colour map WriteTextureFamily
// writes for the same family.
void WriteColourOnly(const fs::path& scene, const TextureFamily& family) {
    const bool cutOut = IsCutOut(family);
    WriteSets(scene, family.name + ".png", Render(family, cutOut).colour, Dxt5Content::Colour,
              cutOut ? AlphaUse::Test : AlphaUse::Blend);
}

} // namespace Shipped
