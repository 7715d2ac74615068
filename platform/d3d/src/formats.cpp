/*
 * Describes the DXGI formats this layer knows and turns clear values into the bytes of one texel.
 * Queries about a format are answered from one constant table: its size, its typeless family, and
 * whether it holds depth or sRGB data. The pitch functions take a table entry and count whole
 * blocks. packColor and packDepthStencil switch on the format and build the texel from small
 * converters for normalized, half, small-float and sRGB values. There is no mutable state, so
 * calls may come in any order and from any thread.
 */
#include "formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace d3dref {
namespace {

// Short names for the four flag columns of the table below. In it, bytes counts one texel, or one
// 4x4 block where block is 4: BC1 has 8 bytes for 16 texels. The family is the typeless parent; a
// format without one names itself, as R11G11B10_FLOAT does, and is not marked typeless.
constexpr bool T = true;
constexpr bool F = false;

// format, bytes, block, family, typeless, depth, renderable, srgb
const FormatInfo kFormats[] = {
    {DXGI_FORMAT_R32G32B32A32_TYPELESS, 16, 1, DXGI_FORMAT_R32G32B32A32_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 16, 1, DXGI_FORMAT_R32G32B32A32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32G32B32A32_UINT, 16, 1, DXGI_FORMAT_R32G32B32A32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32G32B32A32_SINT, 16, 1, DXGI_FORMAT_R32G32B32A32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32G32B32_TYPELESS, 12, 1, DXGI_FORMAT_R32G32B32_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R32G32B32_FLOAT, 12, 1, DXGI_FORMAT_R32G32B32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32G32B32_UINT, 12, 1, DXGI_FORMAT_R32G32B32_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R32G32B32_SINT, 12, 1, DXGI_FORMAT_R32G32B32_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R16G16B16A16_TYPELESS, 8, 1, DXGI_FORMAT_R16G16B16A16_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 8, 1, DXGI_FORMAT_R16G16B16A16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16G16B16A16_UNORM, 8, 1, DXGI_FORMAT_R16G16B16A16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16G16B16A16_UINT, 8, 1, DXGI_FORMAT_R16G16B16A16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16G16B16A16_SNORM, 8, 1, DXGI_FORMAT_R16G16B16A16_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R16G16B16A16_SINT, 8, 1, DXGI_FORMAT_R16G16B16A16_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R32G32_TYPELESS, 8, 1, DXGI_FORMAT_R32G32_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R32G32_FLOAT, 8, 1, DXGI_FORMAT_R32G32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32G32_UINT, 8, 1, DXGI_FORMAT_R32G32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32G32_SINT, 8, 1, DXGI_FORMAT_R32G32_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R32G8X24_TYPELESS, 8, 1, DXGI_FORMAT_R32G8X24_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, 8, 1, DXGI_FORMAT_R32G8X24_TYPELESS, F, T, F, F},
    {DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS, 8, 1, DXGI_FORMAT_R32G8X24_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_X32_TYPELESS_G8X24_UINT, 8, 1, DXGI_FORMAT_R32G8X24_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R10G10B10A2_TYPELESS, 4, 1, DXGI_FORMAT_R10G10B10A2_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R10G10B10A2_UNORM, 4, 1, DXGI_FORMAT_R10G10B10A2_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R10G10B10A2_UINT, 4, 1, DXGI_FORMAT_R10G10B10A2_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R11G11B10_FLOAT, 4, 1, DXGI_FORMAT_R11G11B10_FLOAT, F, F, T, F},
    {DXGI_FORMAT_R8G8B8A8_TYPELESS, 4, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 4, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, F, F, T, T},
    {DXGI_FORMAT_R8G8B8A8_UINT, 4, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R8G8B8A8_SNORM, 4, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R8G8B8A8_SINT, 4, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R16G16_TYPELESS, 4, 1, DXGI_FORMAT_R16G16_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R16G16_FLOAT, 4, 1, DXGI_FORMAT_R16G16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16G16_UNORM, 4, 1, DXGI_FORMAT_R16G16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16G16_UINT, 4, 1, DXGI_FORMAT_R16G16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16G16_SNORM, 4, 1, DXGI_FORMAT_R16G16_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R16G16_SINT, 4, 1, DXGI_FORMAT_R16G16_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R32_TYPELESS, 4, 1, DXGI_FORMAT_R32_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_D32_FLOAT, 4, 1, DXGI_FORMAT_R32_TYPELESS, F, T, F, F},
    {DXGI_FORMAT_R32_FLOAT, 4, 1, DXGI_FORMAT_R32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32_UINT, 4, 1, DXGI_FORMAT_R32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R32_SINT, 4, 1, DXGI_FORMAT_R32_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R24G8_TYPELESS, 4, 1, DXGI_FORMAT_R24G8_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, 4, 1, DXGI_FORMAT_R24G8_TYPELESS, F, T, F, F},
    {DXGI_FORMAT_R24_UNORM_X8_TYPELESS, 4, 1, DXGI_FORMAT_R24G8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_X24_TYPELESS_G8_UINT, 4, 1, DXGI_FORMAT_R24G8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R8G8_TYPELESS, 2, 1, DXGI_FORMAT_R8G8_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R8G8_UNORM, 2, 1, DXGI_FORMAT_R8G8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R8G8_UINT, 2, 1, DXGI_FORMAT_R8G8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R8G8_SNORM, 2, 1, DXGI_FORMAT_R8G8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R8G8_SINT, 2, 1, DXGI_FORMAT_R8G8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R16_TYPELESS, 2, 1, DXGI_FORMAT_R16_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R16_FLOAT, 2, 1, DXGI_FORMAT_R16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_D16_UNORM, 2, 1, DXGI_FORMAT_R16_TYPELESS, F, T, F, F},
    {DXGI_FORMAT_R16_UNORM, 2, 1, DXGI_FORMAT_R16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16_UINT, 2, 1, DXGI_FORMAT_R16_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R16_SNORM, 2, 1, DXGI_FORMAT_R16_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R16_SINT, 2, 1, DXGI_FORMAT_R16_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R8_TYPELESS, 1, 1, DXGI_FORMAT_R8_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_R8_UNORM, 1, 1, DXGI_FORMAT_R8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R8_UINT, 1, 1, DXGI_FORMAT_R8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_R8_SNORM, 1, 1, DXGI_FORMAT_R8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_R8_SINT, 1, 1, DXGI_FORMAT_R8_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_A8_UNORM, 1, 1, DXGI_FORMAT_A8_UNORM, F, F, T, F},
    {DXGI_FORMAT_R9G9B9E5_SHAREDEXP, 4, 1, DXGI_FORMAT_R9G9B9E5_SHAREDEXP, F, F, F, F},
    {DXGI_FORMAT_BC1_TYPELESS, 8, 4, DXGI_FORMAT_BC1_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_BC1_UNORM, 8, 4, DXGI_FORMAT_BC1_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC1_UNORM_SRGB, 8, 4, DXGI_FORMAT_BC1_TYPELESS, F, F, F, T},
    {DXGI_FORMAT_BC2_TYPELESS, 16, 4, DXGI_FORMAT_BC2_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_BC2_UNORM, 16, 4, DXGI_FORMAT_BC2_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC2_UNORM_SRGB, 16, 4, DXGI_FORMAT_BC2_TYPELESS, F, F, F, T},
    {DXGI_FORMAT_BC3_TYPELESS, 16, 4, DXGI_FORMAT_BC3_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_BC3_UNORM, 16, 4, DXGI_FORMAT_BC3_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC3_UNORM_SRGB, 16, 4, DXGI_FORMAT_BC3_TYPELESS, F, F, F, T},
    {DXGI_FORMAT_BC4_TYPELESS, 8, 4, DXGI_FORMAT_BC4_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_BC4_UNORM, 8, 4, DXGI_FORMAT_BC4_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC4_SNORM, 8, 4, DXGI_FORMAT_BC4_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC5_TYPELESS, 16, 4, DXGI_FORMAT_BC5_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_BC5_UNORM, 16, 4, DXGI_FORMAT_BC5_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC5_SNORM, 16, 4, DXGI_FORMAT_BC5_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_B5G6R5_UNORM, 2, 1, DXGI_FORMAT_B5G6R5_UNORM, F, F, T, F},
    {DXGI_FORMAT_B5G5R5A1_UNORM, 2, 1, DXGI_FORMAT_B5G5R5A1_UNORM, F, F, T, F},
    {DXGI_FORMAT_B8G8R8A8_TYPELESS, 4, 1, DXGI_FORMAT_B8G8R8A8_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_B8G8R8A8_UNORM, 4, 1, DXGI_FORMAT_B8G8R8A8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, 4, 1, DXGI_FORMAT_B8G8R8A8_TYPELESS, F, F, T, T},
    {DXGI_FORMAT_B8G8R8X8_TYPELESS, 4, 1, DXGI_FORMAT_B8G8R8X8_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_B8G8R8X8_UNORM, 4, 1, DXGI_FORMAT_B8G8R8X8_TYPELESS, F, F, T, F},
    {DXGI_FORMAT_B8G8R8X8_UNORM_SRGB, 4, 1, DXGI_FORMAT_B8G8R8X8_TYPELESS, F, F, T, T},
    {DXGI_FORMAT_BC6H_TYPELESS, 16, 4, DXGI_FORMAT_BC6H_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_BC6H_UF16, 16, 4, DXGI_FORMAT_BC6H_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC6H_SF16, 16, 4, DXGI_FORMAT_BC6H_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC7_TYPELESS, 16, 4, DXGI_FORMAT_BC7_TYPELESS, T, F, F, F},
    {DXGI_FORMAT_BC7_UNORM, 16, 4, DXGI_FORMAT_BC7_TYPELESS, F, F, F, F},
    {DXGI_FORMAT_BC7_UNORM_SRGB, 16, 4, DXGI_FORMAT_BC7_TYPELESS, F, F, F, T},
};

// NaN is handled first because clamp would let it through, and rounding it to an integer has no
// defined result.
float saturate(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// Maps 0..1 to 0..2^bits - 1, rounding halves up: 0.5 in 8 bits is 127.5 and becomes 128. The bit
// count must stay below 32 for the shift. At 24, the largest used here, the scale still fits a
// float exactly.
UINT unorm(float v, UINT bits) {
    const float scale = static_cast<float>((1u << bits) - 1u);
    return static_cast<UINT>(std::lround(saturate(v) * scale));
}

float linearToSrgb(float c) {
    c = saturate(c);
    // The sRGB curve: a straight line near black and a power above it. Linear 0.5 becomes about
    // 0.735, which is 188 in 8 bits instead of 128.
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

UINT floatBits(float v) {
    UINT bits;
    // Copying the bytes is the defined way to see a float's bits; reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// An IEEE half, rounding to nearest even; out-of-range values become infinities.
uint16_t toHalf(float v) {
    const UINT bits = floatBits(v);
    // Moves the sign from bit 31 to bit 15, its place in a half.
    const UINT sign = (bits >> 16) & 0x8000u;
    const int exponent = static_cast<int>((bits >> 23) & 0xffu);
    UINT mantissa = bits & 0x7fffffu;
    // Infinity keeps an empty mantissa. A NaN gets one fixed mantissa bit, so it cannot turn into
    // infinity when its low bits are lost.
    if (exponent == 0xff) return static_cast<uint16_t>(sign | 0x7c00u | (mantissa ? 0x200u : 0u));
    // Changes the exponent bias from 127 to 15: 1.0 has exponent 127, so e is 15 and the result is
    // 0x3c00.
    int e = exponent - 127 + 15;
    // 65536 is 2^16, which gives e = 31, the exponent kept for infinity.
    if (e >= 0x1f) return static_cast<uint16_t>(sign | 0x7c00u);
    // Too small for a normal half, so the result is a subnormal with exponent 0. For 2^-15, e is
    // 0, the shift is 14 and the result is 0x200.
    if (e <= 0) {
        // Below 2^-25, half of the smallest subnormal, everything rounds to zero and the sign is
        // kept. This also keeps the shift below at 24 or less.
        if (e < -10) return static_cast<uint16_t>(sign);
        // A float leaves its leading 1 out, but a subnormal has to store it.
        mantissa |= 0x800000u;
        const UINT shift = static_cast<UINT>(14 - e);
        UINT half = mantissa >> shift;
        const UINT rest = mantissa & ((1u << shift) - 1u);
        const UINT midpoint = 1u << (shift - 1);
        // A tie goes to the even value: exactly 2^-25 is halfway between 0 and 1 and becomes 0,
        // while anything slightly larger becomes 1.
        if (rest > midpoint || (rest == midpoint && (half & 1u))) ++half;
        return static_cast<uint16_t>(sign | half);
    }
    UINT half = (static_cast<UINT>(e) << 10) | (mantissa >> 13);
    const UINT rest = mantissa & 0x1fffu;
    // Adding 1 may carry from the mantissa into the exponent, which gives the right next value.
    // 65520 is a tie above 0x7bff and so becomes 0x7c00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
    return static_cast<uint16_t>(sign | half);
}

// An unsigned float with a 5-bit exponent and `mantissaBits` of mantissa (the 11- and 10-bit
// channels of R11G11B10); negative values and NaN become 0, values too large the largest finite.
UINT toSmallFloat(float v, UINT mantissaBits) {
    // Written as a negated test so that NaN, for which every comparison is false, also returns 0.
    if (!(v > 0.0f)) return 0;
    // Exponent 30 with a full mantissa: 0x7bf for 6 mantissa bits and 0x3df for 5. Exponent 31
    // would mean infinity or NaN.
    const UINT maxFinite = (0x1eu << mantissaBits) | ((1u << mantissaBits) - 1u);
    const UINT bits = floatBits(v);
    int e = static_cast<int>((bits >> 23) & 0xffu) - 127 + 15;
    UINT mantissa = bits & 0x7fffffu;
    // Infinity ends here too, as its exponent is far above the limit.
    if (e >= 0x1f) return maxFinite;
    // The mantissa bits a float has too many: 17 for the 11-bit channels, 18 for the 10-bit one.
    const UINT drop = 23 - mantissaBits;
    if (e <= 0) {
        // Besides giving 0 for tiny values, this keeps the shift below 32, beyond which it would
        // be undefined.
        if (e < -static_cast<int>(mantissaBits)) return 0;
        mantissa |= 0x800000u;
        // Subnormals are cut off, not rounded. With 6 mantissa bits, 2^-15 has e = 0 and a shift
        // of 18, which gives 0x20.
        return mantissa >> (drop + static_cast<UINT>(1 - e));
    }
    UINT value = (static_cast<UINT>(e) << mantissaBits) | (mantissa >> drop);
    // The highest dropped bit decides, so ties go up, unlike in toHalf. The carry may run into the
    // exponent.
    if ((mantissa >> (drop - 1)) & 1u) ++value;
    // Keeps that carry from reaching infinity: 65504 with 6 mantissa bits rounds up to 0x7c0 and
    // is brought back to 0x7bf.
    return std::min(value, maxFinite);
}

// The index counts values of V, not bytes, so the argument's type sets both the width and the
// position of the write. Callers therefore cast 16-bit channels to uint16_t. The copy also works
// for an unaligned address.
template <typename V>
void put(BYTE* out, size_t index, V value) {
    std::memcpy(out + index * sizeof(V), &value, sizeof(V));
}

} // namespace

// A linear search. The result points into the constant table, so it stays valid and must not be
// freed; a format not listed gives null.
const FormatInfo* formatInfo(DXGI_FORMAT format) {
    const auto it = std::find_if(std::begin(kFormats), std::end(kFormats),
                                 [format](const FormatInfo& info) { return info.format == format; });
    return it == std::end(kFormats) ? nullptr : &*it;
}

bool isViewFormatCompatible(DXGI_FORMAT resourceFormat, DXGI_FORMAT viewFormat) {
    // Equal formats match even if the table does not list them.
    if (resourceFormat == viewFormat) return true;
    const FormatInfo* resource = formatInfo(resourceFormat);
    const FormatInfo* view = formatInfo(viewFormat);
    // Only a typeless resource can be viewed as something else. R8G8B8A8_TYPELESS accepts a view
    // of R8G8B8A8_UNORM_SRGB, but R8G8B8A8_UNORM does not, although both share a family.
    return resource && view && resource->isTypeless && view->family == resource->format;
}

// Asks about the whole family, not the format itself: R32_FLOAT gives true because D32_FLOAT has
// the same typeless parent, and R8_UNORM gives false.
bool familyHasDepth(DXGI_FORMAT format) {
    const FormatInfo* info = formatInfo(format);
    if (!info) return false;
    return std::any_of(std::begin(kFormats), std::end(kFormats), [info](const FormatInfo& member) {
        return member.family == info->family && member.isDepth;
    });
}

// Rounds up to whole blocks: a BC1 row of 10 texels takes (10 + 3) / 4 = 3 blocks, or 24 bytes. A
// width of 0 still counts as one block. No alignment padding is added.
UINT rowPitchOf(const FormatInfo& info, UINT width) {
    return std::max(1u, (width + info.blockSize - 1) / info.blockSize) * info.bytesPerElement;
}

// Counts rows of blocks, not of texels, so a block-compressed image of height 10 has 3. Multiplied
// by rowPitchOf it gives the tightly packed size of a slice.
UINT rowCountOf(const FormatInfo& info, UINT height) {
    return std::max(1u, (height + info.blockSize - 1) / info.blockSize);
}

// Writes one texel from a colour in RGBA order, whatever order the format stores. The cases are
// exactly the formats marked renderable in the table, so a new one must be added in both places.
// For others it returns false and leaves the output untouched. The caller provides room for the
// format's bytes per element.
bool packColor(DXGI_FORMAT format, const FLOAT c[4], BYTE* out) {
    // Negative values and NaN become 0, and fractions are cut off: 2.7 becomes 2.
    auto asUint = [](float v) { return v > 0.0f ? static_cast<UINT>(v) : 0u; };
    // Cuts towards zero, so -2.7 becomes -2.
    auto asSint = [](float v) { return static_cast<INT>(v); };
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        for (int i = 0; i < 4; ++i) put(out, i, c[i]);
        return true;
    case DXGI_FORMAT_R32G32B32A32_UINT:
        for (int i = 0; i < 4; ++i) put(out, i, asUint(c[i]));
        return true;
    case DXGI_FORMAT_R32G32B32A32_SINT:
        for (int i = 0; i < 4; ++i) put(out, i, asSint(c[i]));
        return true;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        // This format has no alpha, so only 12 bytes may be written.
        for (int i = 0; i < 3; ++i) put(out, i, c[i]);
        return true;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        for (int i = 0; i < 4; ++i) put(out, i, toHalf(c[i]));
        return true;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        for (int i = 0; i < 4; ++i) put(out, i, static_cast<uint16_t>(unorm(c[i], 16)));
        return true;
    case DXGI_FORMAT_R16G16B16A16_UINT:
        // Limited before the cast, which would otherwise wrap: 70000 is stored as 65535, not 4464.
        for (int i = 0; i < 4; ++i) put(out, i, static_cast<uint16_t>(std::min(asUint(c[i]), 0xffffu)));
        return true;
    case DXGI_FORMAT_R32G32_FLOAT:
        for (int i = 0; i < 2; ++i) put(out, i, c[i]);
        return true;
    case DXGI_FORMAT_R32G32_UINT:
        for (int i = 0; i < 2; ++i) put(out, i, asUint(c[i]));
        return true;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        // Red takes the lowest bits and alpha the top two. Opaque red is 0x3ff | 3 << 30 =
        // 0xc00003ff.
        put(out, 0, unorm(c[0], 10) | (unorm(c[1], 10) << 10) | (unorm(c[2], 10) << 20) | (unorm(c[3], 2) << 30));
        return true;
    case DXGI_FORMAT_R11G11B10_FLOAT:
        // Red and green have 11 bits and blue has 10, with its shorter mantissa. White packs to
        // 0x3c0, 0x3c0 and 0x1e0, together 0x781e03c0; alpha is dropped.
        put(out, 0, toSmallFloat(c[0], 6) | (toSmallFloat(c[1], 6) << 11) | (toSmallFloat(c[2], 5) << 22));
        return true;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB: {
        // The lookup needs no null test, since all six formats of this case are in the table.
        const bool srgb = formatInfo(format)->isSrgb;
        // True for the four B8G8R8 formats, the only others that reach this case.
        const bool bgr = format != DXGI_FORMAT_R8G8B8A8_UNORM && format != DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
        const bool noAlpha = format == DXGI_FORMAT_B8G8R8X8_UNORM || format == DXGI_FORMAT_B8G8R8X8_UNORM_SRGB;
        BYTE rgba[4];
        // Only the colour channels get the sRGB curve; alpha is stored linearly in sRGB formats.
        for (int i = 0; i < 3; ++i) rgba[i] = static_cast<BYTE>(unorm(srgb ? linearToSrgb(c[i]) : c[i], 8));
        // The unused fourth byte is filled as opaque, whatever alpha the caller passed.
        rgba[3] = noAlpha ? 255 : static_cast<BYTE>(unorm(c[3], 8));
        // Swaps red and blue after conversion, so opaque red in B8G8R8A8 is stored as the bytes 0,
        // 0, 255, 255.
        if (bgr) std::swap(rgba[0], rgba[2]);
        std::memcpy(out, rgba, 4);
        return true;
    }
    case DXGI_FORMAT_R8G8B8A8_UINT:
        // The channel is one byte, so 300 is limited to 255 instead of wrapping to 44.
        for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(std::min(asUint(c[i]), 0xffu));
        return true;
    case DXGI_FORMAT_R16G16_FLOAT:
        for (int i = 0; i < 2; ++i) put(out, i, toHalf(c[i]));
        return true;
    case DXGI_FORMAT_R16G16_UNORM:
        for (int i = 0; i < 2; ++i) put(out, i, static_cast<uint16_t>(unorm(c[i], 16)));
        return true;
    case DXGI_FORMAT_R16G16_UINT:
        for (int i = 0; i < 2; ++i) put(out, i, static_cast<uint16_t>(std::min(asUint(c[i]), 0xffffu)));
        return true;
    case DXGI_FORMAT_R32_FLOAT:
        put(out, 0, c[0]);
        return true;
    case DXGI_FORMAT_R32_UINT:
        put(out, 0, asUint(c[0]));
        return true;
    case DXGI_FORMAT_R32_SINT:
        put(out, 0, asSint(c[0]));
        return true;
    case DXGI_FORMAT_R8G8_UNORM:
        for (int i = 0; i < 2; ++i) out[i] = static_cast<BYTE>(unorm(c[i], 8));
        return true;
    case DXGI_FORMAT_R8G8_UINT:
        for (int i = 0; i < 2; ++i) out[i] = static_cast<BYTE>(std::min(asUint(c[i]), 0xffu));
        return true;
    case DXGI_FORMAT_R16_FLOAT:
        put(out, 0, toHalf(c[0]));
        return true;
    case DXGI_FORMAT_R16_UNORM:
        put(out, 0, static_cast<uint16_t>(unorm(c[0], 16)));
        return true;
    case DXGI_FORMAT_R16_UINT:
        put(out, 0, static_cast<uint16_t>(std::min(asUint(c[0]), 0xffffu)));
        return true;
    case DXGI_FORMAT_R8_UNORM:
        out[0] = static_cast<BYTE>(unorm(c[0], 8));
        return true;
    case DXGI_FORMAT_R8_UINT:
        out[0] = static_cast<BYTE>(std::min(asUint(c[0]), 0xffu));
        return true;
    case DXGI_FORMAT_A8_UNORM:
        // The single channel is alpha, so the fourth component is stored, not the first.
        out[0] = static_cast<BYTE>(unorm(c[3], 8));
        return true;
    case DXGI_FORMAT_B5G6R5_UNORM:
        // Blue is in the lowest bits here and green has the extra bit, so its scale is 63 instead
        // of 31. Pure red is 31 << 11 = 0xf800.
        put(out, 0, static_cast<uint16_t>(unorm(c[2], 5) | (unorm(c[1], 6) << 5) | (unorm(c[0], 5) << 11)));
        return true;
    case DXGI_FORMAT_B5G5R5A1_UNORM:
        // Alpha has one bit, so 0.5 and above count as opaque. Opaque red is 31 << 10 with the top
        // bit set, 0xfc00.
        put(out, 0, static_cast<uint16_t>(unorm(c[2], 5) | (unorm(c[1], 5) << 5) | (unorm(c[0], 5) << 10) |
                                          (unorm(c[3], 1) << 15)));
        return true;
    default:
        return false;
    }
}

// Updates one existing texel in place: a part whose flag is not set keeps its old value, so the
// output must already hold valid data. Formats without a case are left unchanged, and no failure
// is reported.
void packDepthStencil(DXGI_FORMAT format, UINT flags, FLOAT depth, UINT8 stencil, BYTE* out) {
    const bool writeDepth = flags & D3D11_CLEAR_DEPTH;
    const bool writeStencil = flags & D3D11_CLEAR_STENCIL;
    switch (format) {
    case DXGI_FORMAT_D16_UNORM:
        // No stencil in this format, so the stencil flag has no effect.
        if (writeDepth) put(out, 0, static_cast<uint16_t>(unorm(depth, 16)));
        break;
    case DXGI_FORMAT_D32_FLOAT:
        // Stored as given, without the limit to 0..1 that the normalized formats apply.
        if (writeDepth) put(out, 0, depth);
        break;
    case DXGI_FORMAT_D24_UNORM_S8_UINT: {
        UINT texel;
        // Depth and stencil share one 32-bit value, so it is read first and only the chosen bits
        // are replaced. Clearing depth to 1 over 0x80000000 gives 0x80ffffff and keeps stencil
        // 0x80.
        std::memcpy(&texel, out, sizeof texel);
        if (writeDepth) texel = (texel & 0xff000000u) | unorm(depth, 24);
        if (writeStencil) texel = (texel & 0x00ffffffu) | (static_cast<UINT>(stencil) << 24);
        put(out, 0, texel);
        break;
    }
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
        if (writeDepth) put(out, 0, depth);
        // Stencil is the byte right after the four depth bytes; the three unused bytes behind it
        // are not touched.
        if (writeStencil) out[4] = stencil;
        break;
    default:
        break;
    }
}

} // namespace d3dref
