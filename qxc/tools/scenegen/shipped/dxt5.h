#pragma once
// DXT5 block encoding for the generated image sets, by libsquish: range fit for the colour
// endpoints, cluster fit where range fit falls short, the better of its 5- and 7-step alpha
// blocks. Same texels, same bytes. Texels of a block are 16 RGBA8 values
// in rows, top row first; a block is the 8 alpha bytes followed by the 8 colour bytes.

#include <array>
#include <cstdint>

namespace Shipped {

using Dxt5Block = std::array<std::uint8_t, 16>;

// What the texels hold decides how colour errors are weighed: colour maps by the brightness
// each channel adds, data maps (normals, specular) the same in every channel.
enum class Dxt5Content { Colour, Data };

Dxt5Block EncodeDxt5(const std::uint8_t texels[16][4], Dxt5Content content);

} // namespace Shipped
