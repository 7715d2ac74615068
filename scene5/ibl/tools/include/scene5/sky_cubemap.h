// The environment cube map of the authored test scene: a procedural sky (a horizon-to-zenith
// gradient, a dark ground and a small bright sun) baked into a cube map whose mip levels are the
// sky prefiltered with the GGX lobe of growing roughness (level i of n: roughness i / (n - 1)),
// stored as shared-exponent RGB9E5 texels. Plain functions; the same arguments always give the
// same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace VTRL::Sky {

struct Rgb
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct Direction
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Unit direction through the centre of texel (x, y) of a size x size face, faces in the cube
// map order +x, -x, +y, -y, +z, -z, rows from the top of each face.
Direction TexelDirection(uint32_t face, uint32_t x, uint32_t y, uint32_t size);
// Linear radiance of the sky along a unit direction (y up).
Rgb SkyRadiance(const Direction& direction);
// The unit direction towards the sun.
Direction SunDirection();

// Shared-exponent packing: 9-bit mantissas, 5-bit exponent with bias 15; negative values and
// NaN become 0, values above the largest representable one are clamped to it.
uint32_t PackRgb9e5(const Rgb& colour);
Rgb UnpackRgb9e5(uint32_t texel);

// The prefiltered texels of every level and face, level-major, face-minor, each
// max(1, size >> level)^2 RGB9E5 texels of 4 little-endian bytes.
std::vector<std::vector<uint8_t>> BakeSkyCubemap(uint32_t size, uint32_t mip_count);

}  // namespace VTRL::Sky
