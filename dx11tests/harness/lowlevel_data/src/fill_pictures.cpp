/*
 * Computes the test card and the light map pixel by pixel from formulas, and shrinks pictures into
 * mip levels. Positions are mostly fractions of the picture, so the layout scales with size, while
 * fine details such as the gratings are counted in pixels. CardColour returns at the first shape
 * that covers a pixel, so the order of its tests decides what lies on top. The light map instead
 * adds its pools to a ground colour. Both go through Byte to become stored channels, and MipChain
 * then works on bytes alone.
 */
#include "dx11tests/fill_pictures.h"

#include <algorithm>
#include <cmath>

namespace dx11 {

namespace {

// Channels run from 0 to 1, but sums of light may go above 1 until Byte clamps them.
struct Colour {
    float r, g, b;
};

constexpr float kPi = 3.14159265f;

// Clamping first keeps the cast in range; adding 0.5 rounds to nearest, so 0.38 becomes 97.
std::uint8_t Byte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

Colour FromBytes(const std::uint8_t rgb[3]) { return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f}; }

// The hue sweep: red, yellow, green, cyan, blue, magenta and back to red over t in [0, 1).
Colour Hue(float t) {
    // Each channel is a clamped triangle wave, shifted by its offset. At t = 1/3, t * 6 is 2: red
    // gives |2 - 3| - 1 = 0, green wraps to 0 and gives 2, clamped to 1, and blue gives 0, so the
    // colour is green.
    const auto channel = [t](float offset) {
        return std::clamp(std::fabs(std::fmod(t * 6.0f + offset, 6.0f) - 3.0f) - 1.0f, 0.0f, 1.0f);
    };
    return {channel(0.0f), channel(4.0f), channel(2.0f)};
}

// The card's colour at the centre of pixel (x, y); u, v in [0, 1], v downwards.
Colour CardColour(unsigned x, unsigned y, unsigned size) {
    // The half pixel samples the centre, which keeps the shapes symmetrical about the middle of
    // the card.
    const float u = (x + 0.5f) / size;
    const float v = (y + 0.5f) / size;
    const float du = u - 0.5f;
    const float dv = v - 0.5f;
    const float radius = std::sqrt(du * du + dv * dv);
    const float pixel = 1.0f / size;

    // Frame: 16-pixel black and white segments, 8 pixels deep.
    const unsigned frame = std::max(size / 64, 1u);
    if (x < frame || y < frame || x >= size - frame || y >= size - frame) {
        // The left and right sides count along y, the top and bottom along x; the corners go with
        // the sides. At size 512, rows 0 to 15 are black and 16 to 31 white.
        const unsigned along = (x < frame || x >= size - frame) ? y : x;
        const float shade = (along / (2 * frame)) % 2 ? 1.0f : 0.0f;
        return {shade, shade, shade};
    }
    // Corner markers tell top from bottom and left from right.
    const float marker = 0.07f;
    const Colour corners[2][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 1, 0}}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Centres lie a tenth in from the edges. With radius 0.07 the discs stay clear of both
            // the frame and the ring, whose nearest point is about 0.15 from each centre.
            const float cu = column ? 1.0f - 0.1f : 0.1f;
            const float cv = row ? 1.0f - 0.1f : 0.1f;
            if (std::hypot(u - cu, v - cv) < marker) {
                return corners[row][column];
            }
        }
    }
    // Centre cross, two pixels wide, over everything inside the ring.
    if (radius < 0.42f && (std::fabs(du) < pixel || std::fabs(dv) < pixel)) {
        // At size 512 this covers columns and rows 255 and 256. Returning here, before the bands,
        // keeps the cross visible across them.
        return {0, 0, 0};
    }
    // The ring.
    if (std::fabs(radius - 0.42f) < 1.5f * pixel) {
        return {1, 1, 1};
    }
    if (radius < 0.42f) {
        if (u >= kCardBarsLeft && u < kCardBarsRight) {
            // Position along the band, from 0 at the left edge to 1 at the right, shared by the
            // four bands below.
            const float across = (u - kCardBarsLeft) / (kCardBarsRight - kCardBarsLeft);
            // Gratings of 16, 8, 4 and 2 pixel periods.
            if (v >= 0.22f && v < 0.34f) {
                // The band is cut into quarters: across = 0.6 gives 16 >> 2, a period of 4 pixels.
                // The minimum keeps rounding at the right edge from giving a shift of 4.
                const unsigned period = 16u >> std::min(static_cast<unsigned>(across * 4.0f), 3u);
                const float shade = (x % period) < period / 2 ? 1.0f : 0.0f;
                return {shade, shade, shade};
            }
            if (v >= kCardBarsTop && v < kCardBarsBottom) {
                // Each bar is an eighth of the band: across = 0.3 gives entry 2, cyan.
                return FromBytes(kCardBars[std::min(static_cast<unsigned>(across * 8.0f), 7u)]);
            }
            // Grey wedge of eight steps.
            if (v >= 0.54f && v < 0.64f) {
                // Dividing by 7, not 8, makes the first step full black and the last full white.
                const float shade = std::min(static_cast<unsigned>(across * 8.0f), 7u) / 7.0f;
                return {shade, shade, shade};
            }
            if (v >= 0.66f && v < 0.76f) {
                return Hue(across);
            }
        }
        return {0.19f, 0.19f, 0.19f};
    }
    // Grey field with a grid line every sixteenth of the card.
    const unsigned cell = std::max(size / 16, 2u);
    // Lines are two pixels wide; at size 512 they start at every 32nd pixel. The lower bound on
    // cell keeps the remainder from dividing by zero below size 16.
    if (x % cell < 2 || y % cell < 2) {
        return {0.85f, 0.85f, 0.85f};
    }
    return {0.38f, 0.38f, 0.38f};
}

// Distance of a and b on a circle of circumference 1, so that the light map tiles.
float WrappedDistance(float a, float b) {
    // Needs both values in [0, 1]. For 0.95 and 0.1 the direct way is 0.85, but across the edge it
    // is 0.15.
    const float d = std::fabs(a - b);
    return std::min(d, 1.0f - d);
}

} // namespace

RgbaPicture MakeTestCard(unsigned size) {
    // The cast widens the product before it can overflow unsigned.
    RgbaPicture card{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            const Colour c = CardColour(x, y, size);
            std::uint8_t* out = card.at(x, y);
            out[0] = Byte(c.r);
            out[1] = Byte(c.g);
            out[2] = Byte(c.b);
            out[3] = 255;
        }
    }
    return card;
}

RgbaPicture MakeLightMap(unsigned size) {
    // Centre and spread are fractions of the map; spread is the standard deviation of the Gaussian
    // falloff.
    struct Pool {
        float u, v, spread;
        Colour colour;
    };
    const Pool pools[] = {{0.25f, 0.3f, 0.12f, {0.55f, 0.5f, 0.4f}},
                          {0.7f, 0.2f, 0.08f, {0.6f, 0.35f, 0.1f}},
                          {0.55f, 0.7f, 0.15f, {0.3f, 0.4f, 0.6f}},
                          {0.1f, 0.85f, 0.07f, {0.5f, 0.5f, 0.5f}},
                          {0.9f, 0.6f, 0.1f, {0.45f, 0.3f, 0.45f}}};
    RgbaPicture map{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size;
            const float v = (y + 0.5f) / size;
            // A dim ground with a faint ripple, whole periods across the map.
            const float ground = 0.3f + 0.03f * std::sin(2.0f * kPi * 3.0f * u) * std::sin(2.0f * kPi * 2.0f * v);
            Colour light{ground, ground, ground * 1.1f};
            for (const Pool& pool : pools) {
                const float du = WrappedDistance(u, pool.u);
                const float dv = WrappedDistance(v, pool.v);
                // The weight is 1 at the centre, about 0.61 at one spread and 0.14 at two.
                // Wrapping each axis lets a pool near one edge light the opposite edge too.
                const float weight = std::exp(-(du * du + dv * dv) / (2.0f * pool.spread * pool.spread));
                light.r += pool.colour.r * weight;
                light.g += pool.colour.g * weight;
                light.b += pool.colour.b * weight;
            }
            std::uint8_t* out = map.at(x, y);
            out[0] = Byte(light.r);
            out[1] = Byte(light.g);
            out[2] = Byte(light.b);
            out[3] = 255;
        }
    }
    return map;
}

std::vector<RgbaPicture> MipChain(const RgbaPicture& picture) {
    // Level 0 is a copy of the input. A 512 x 512 picture yields 10 levels.
    std::vector<RgbaPicture> levels{picture};
    while (levels.back().width > 1 || levels.back().height > 1) {
        // This reference points into levels and holds only until the push_back below, which may
        // move the elements.
        const RgbaPicture& above = levels.back();
        RgbaPicture level;
        // Halves round down and stop at 1, so 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
        level.width = std::max(above.width / 2, 1u);
        level.height = std::max(above.height / 2, 1u);
        level.pixels.resize(static_cast<std::size_t>(level.width) * level.height * 4);
        for (unsigned y = 0; y < level.height; ++y) {
            for (unsigned x = 0; x < level.width; ++x) {
                const unsigned x0 = std::min(2 * x, above.width - 1);
                // Once a side has shrunk to 1, the second sample falls outside; clamping counts
                // the same column or row twice.
                const unsigned x1 = std::min(2 * x + 1, above.width - 1);
                const unsigned y0 = std::min(2 * y, above.height - 1);
                const unsigned y1 = std::min(2 * y + 1, above.height - 1);
                for (int c = 0; c < 4; ++c) {
                    const unsigned sum =
                        above.at(x0, y0)[c] + above.at(x1, y0)[c] + above.at(x0, y1)[c] + above.at(x1, y1)[c];
                    // Adding 2 rounds to nearest: 255, 255, 0 and 0 give 128. Alpha is averaged
                    // too, and 255 stays 255.
                    level.at(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

} // namespace dx11
