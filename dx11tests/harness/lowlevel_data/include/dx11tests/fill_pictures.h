#pragma once
// The pictures of the texture-fill test, drawn in RGBA8888: a test card that shows at a glance
// whether it is upright, unmirrored, in the right colours and sharp, and a tiling light map.

#include <cstdint>
#include <vector>

namespace dx11 {

// Tightly packed R, G, B, A bytes, top row first.
struct RgbaPicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* at(unsigned x, unsigned y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    std::uint8_t* at(unsigned x, unsigned y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// The card's colour bars from left to right: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::uint8_t kCardBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                          {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
// Left and right edges of the bars and their top and bottom rows, as fractions of the card.
constexpr float kCardBarsLeft = 0.14f;
constexpr float kCardBarsRight = 0.86f;
constexpr float kCardBarsTop = 0.36f;
constexpr float kCardBarsBottom = 0.52f;

// A size x size test card: grey field with a grid, a chequered frame, a ring around gratings,
// colour bars, a grey wedge and a hue sweep, a centre cross, and a marker of its own colour in
// each corner (red top left, green top right, blue bottom left, yellow bottom right).
RgbaPicture MakeTestCard(unsigned size);

// A size x size light map of soft coloured pools of light on a dim ground; it tiles without a
// seam. Mid grey (128) is neutral for the fill shader, which doubles it.
RgbaPicture MakeLightMap(unsigned size);

// The picture followed by its halvings (2 x 2 box filter) down to 1 x 1.
std::vector<RgbaPicture> MipChain(const RgbaPicture& picture);

} // namespace dx11
