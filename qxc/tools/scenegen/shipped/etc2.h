#pragma once
// ETC2 block encoding for the generated image sets. Colour blocks use the individual and
// differential modes (which every ETC2 decoder reads), chosen per block with the sub-block
// orientation and the intensity tables by least squared error; alpha blocks are EAC, searched
// over its tables, multipliers and base values. Integer arithmetic only: same texels, same bytes.
// Texels of a block are 16 RGBA8 values in rows, top row first.

#include <array>
#include <cstdint>

namespace Shipped {

using Etc2Block = std::array<std::uint8_t, 8>;

// The 4 x 4 RGB texels (alpha ignored) as an ETC2 RGB8 block.
Etc2Block EncodeEtc2Rgb(const std::uint8_t texels[16][4]);
// The 4 x 4 alpha values as the EAC block that precedes the colour block in ETC2 RGBA8.
Etc2Block EncodeEacAlpha(const std::uint8_t texels[16][4]);

} // namespace Shipped
