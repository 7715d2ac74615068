// The texture of the mip-level debug view: 64 x 64 with six levels, each of one colour, so that
// the colour a shader samples tells which level it read.
#pragma once

#include <cstdint>
#include <vector>

namespace VTRL {

// The texels of the six levels, bytes in R, G, B, A order; level i is (64 >> i) squared texels.
std::vector<std::vector<uint8_t>> DebugMipLevels();

// Creates "debug_mip" through the graphics layer and returns its id (the back end's refusal id
// when it refuses).
uint32_t DebugMipTexture();

}  // namespace VTRL
