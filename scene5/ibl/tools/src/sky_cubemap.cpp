/*
 * Evaluates an analytic sky and bakes it into the faces of a mip chain. BakeSkyCubemap first
 * samples the sky into a fixed source cube. Level 0 then averages SkyRadiance directly, while each
 * later level takes weighted means over that source cube, with a lobe that widens by level. Both
 * paths turn texels into directions through the same face mapping, so levels line up, and both end
 * in the shared-exponent packer and a little-endian byte list. There is no mutable shared state;
 * results depend only on the arguments and the constants below.
 */
#include "scene5/sky_cubemap.h"

#include <algorithm>
#include <cmath>

namespace VTRL::Sky {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMantissaBits = 9;
constexpr int kExponentBias = 15;
// The largest value of the five exponent bits; together with the bias it fixes the top of the
// range.
constexpr int kMaxExponent = 31;
// Texels of one face side in the source set that the rough levels are filtered from.
constexpr uint32_t kSourceSize = 32;
// Samples per texel side of the mirror level, so that the sun's disc is averaged over its texel.
constexpr uint32_t kMirrorSamples = 4;
// Cosine of the sun disc's angular radius, about 2.6 degrees.
constexpr float kSunCosine = 0.9990f;
constexpr float kSunRadiance = 60.0f;

// The vector must not be zero. FaceDirection always passes one component of 1 or -1, and
// SunDirection passes constants.
Direction Normalized(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

float Dot(const Direction& a, const Direction& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Direction of face coordinates s, t in -1..1 (t down the face).
Direction FaceDirection(uint32_t face, float s, float t)
{
    // The component fixed at 1 or -1 is the face's axis. On the four side faces y is -t, because t
    // grows downwards. Any face number above 4 is treated as -z.
    switch (face) {
    case 0: return Normalized(1.0f, -t, -s);
    case 1: return Normalized(-1.0f, -t, s);
    case 2: return Normalized(s, 1.0f, t);
    case 3: return Normalized(s, -1.0f, -t);
    case 4: return Normalized(s, -t, 1.0f);
    default: return Normalized(-s, -t, -1.0f);
    }
}

// Maps 0..size to -1..1. Callers add the offset inside the texel: 0.5 of 32 gives -0.96875, the
// centre of the first texel.
float FaceCoordinate(float texel, uint32_t size)
{
    return (texel / static_cast<float>(size)) * 2.0f - 1.0f;
}

struct Sample
{
    Direction direction;
    Rgb radiance;
    float solid_angle;
};

// Every texel of a source cube with its radiance and solid angle.
std::vector<Sample> SourceSamples()
{
    std::vector<Sample> samples;
    // A face spans 2 x 2 in s and t, so its area of 4 is shared among 32 * 32 texels.
    const float texel_area = 4.0f / static_cast<float>(kSourceSize * kSourceSize);
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t y = 0; y < kSourceSize; ++y) {
            for (uint32_t x = 0; x < kSourceSize; ++x) {
                const float s = FaceCoordinate(x + 0.5f, kSourceSize), t = FaceCoordinate(y + 0.5f, kSourceSize);
                const float r2 = 1.0f + s * s + t * t;
                Sample sample;
                sample.direction = FaceDirection(face, s, t);
                // The sun is smaller than a source texel: average it over the texel.
                Rgb sum;
                for (uint32_t j = 0; j < kMirrorSamples; ++j) {
                    for (uint32_t i = 0; i < kMirrorSamples; ++i) {
                        const float ss = FaceCoordinate(x + (i + 0.5f) / kMirrorSamples, kSourceSize);
                        const float tt = FaceCoordinate(y + (j + 0.5f) / kMirrorSamples, kSourceSize);
                        const Rgb value = SkyRadiance(FaceDirection(face, ss, tt));
                        sum.r += value.r, sum.g += value.g, sum.b += value.b;
                    }
                }
                const float n = static_cast<float>(kMirrorSamples * kMirrorSamples);
                sample.radiance = {sum.r / n, sum.g / n, sum.b / n};
                // Projects the flat texel onto the unit sphere: one factor 1 / r2 for distance and
                // 1 / sqrt(r2) for tilt. Near a corner r2 approaches 3, so a texel there counts
                // about a fifth of one at the centre.
                sample.solid_angle = texel_area / (r2 * std::sqrt(r2));
                samples.push_back(sample);
            }
        }
    }
    return samples;
}

// The GGX-weighted mean radiance around the direction (view = normal = reflection).
Rgb Prefilter(const Direction& normal, float roughness, const std::vector<Sample>& samples)
{
    // With roughness 0 the weights would vanish and the final division would be 0 / 0; the floor
    // keeps the lobe finite.
    const float alpha = std::max(roughness * roughness, 1e-3f);
    const float a2 = alpha * alpha;
    Rgb sum;
    float weight_sum = 0.0f;
    for (const Sample& sample : samples) {
        const float n_dot_l = Dot(normal, sample.direction);
        // Light from behind the surface adds nothing, and a negative cosine would make the weight
        // negative.
        if (n_dot_l <= 0.0f)
            continue;
        // The half vector between N and L makes angle theta / 2 with N.
        const float n_dot_h = std::sqrt((1.0f + n_dot_l) * 0.5f);
        const float d = n_dot_h * n_dot_h * (a2 - 1.0f) + 1.0f;
        // GGX distribution times cosine times solid angle. Without the solid angle, the crowded
        // corner texels would count too much.
        const float weight = a2 / (kPi * d * d) * n_dot_l * sample.solid_angle;
        sum.r += sample.radiance.r * weight;
        sum.g += sample.radiance.g * weight;
        sum.b += sample.radiance.b * weight;
        weight_sum += weight;
    }
    // Dividing by the summed weights keeps a uniform sky unchanged, and constant factors such as 1
    // / pi cancel out.
    return {sum.r / weight_sum, sum.g / weight_sum, sum.b / weight_sum};
}

// Averages 4 x 4 sky evaluations at offsets 0.125, 0.375, 0.625 and 0.875 of the texel. It works
// at the requested size and does not read the source cube.
Rgb MirrorTexel(uint32_t face, uint32_t x, uint32_t y, uint32_t size)
{
    Rgb sum;
    for (uint32_t j = 0; j < kMirrorSamples; ++j) {
        for (uint32_t i = 0; i < kMirrorSamples; ++i) {
            const float s = FaceCoordinate(x + (i + 0.5f) / kMirrorSamples, size);
            const float t = FaceCoordinate(y + (j + 0.5f) / kMirrorSamples, size);
            const Rgb value = SkyRadiance(FaceDirection(face, s, t));
            sum.r += value.r, sum.g += value.g, sum.b += value.b;
        }
    }
    const float n = static_cast<float>(kMirrorSamples * kMirrorSamples);
    return {sum.r / n, sum.g / n, sum.b / n};
}

void AppendTexel(std::vector<uint8_t>& bytes, uint32_t texel)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(texel >> (8 * i)));
}

}  // namespace

Direction TexelDirection(uint32_t face, uint32_t x, uint32_t y, uint32_t size)
{
    return FaceDirection(face, FaceCoordinate(x + 0.5f, size), FaceCoordinate(y + 0.5f, size));
}

Direction SunDirection()
{
    return Normalized(0.5f, 0.45f, 0.35f);
}

Rgb SkyRadiance(const Direction& d)
{
    // Tested first, so the disc replaces sky and glow instead of adding to them.
    if (Dot(d, SunDirection()) > kSunCosine)
        return {kSunRadiance, kSunRadiance * 0.95f, kSunRadiance * 0.85f};
    if (d.y < 0.0f) {
        // The ground, lighter towards the horizon.
        const float fade = std::exp(d.y * 8.0f);
        return {0.12f + 0.5f * fade, 0.11f + 0.45f * fade, 0.10f + 0.4f * fade};
    }
    // d.y is not negative here. The square root moves quickly towards the zenith colour: d.y =
    // 0.25 is already halfway.
    const float up = std::pow(d.y, 0.5f);
    const Rgb horizon{0.95f, 0.9f, 0.85f}, zenith{0.2f, 0.4f, 0.95f};
    // A glow around the sun.
    const float glow = 0.6f * std::pow(std::max(Dot(d, SunDirection()), 0.0f), 16.0f);
    return {horizon.r + (zenith.r - horizon.r) * up + glow, horizon.g + (zenith.g - horizon.g) * up + glow * 0.9f,
            horizon.b + (zenith.b - horizon.b) * up + glow * 0.7f};
}

uint32_t PackRgb9e5(const Rgb& colour)
{
    // 511 / 512 * 2^16 = 65408.
    const float max_value = static_cast<float>((1 << kMantissaBits) - 1) / (1 << kMantissaBits) *
                            std::ldexp(1.0f, kMaxExponent - kExponentBias);
    // A NaN fails the comparison v > 0 and so becomes 0 along with the negatives.
    const auto clamp = [max_value](float v) { return v > 0.0f ? std::min(v, max_value) : 0.0f; };
    const float r = clamp(colour.r), g = clamp(colour.g), b = clamp(colour.b);
    const float largest = std::max({r, g, b});
    // Must come before the logarithm, which is minus infinity for 0.
    if (largest <= 0.0f)
        return 0;
    // The biased exponent that puts the largest channel below 512 steps: 1.0 gives 0 + 1 + 15 = 16
    // and a step of 1/256. The lower bound keeps tiny values at exponent 0.
    int exponent = std::max(-kExponentBias - 1, static_cast<int>(std::floor(std::log2(largest)))) + 1 + kExponentBias;
    float scale = std::ldexp(1.0f, exponent - kExponentBias - kMantissaBits);
    // Rounding can reach 512, one more than 9 bits hold, so the step doubles. The exponent can't
    // pass 31 this way, because the clamped maximum is exactly 511 steps of 128.
    if (static_cast<int>(std::floor(largest / scale + 0.5f)) == (1 << kMantissaBits)) {
        scale *= 2.0f;
        ++exponent;
    }
    const auto mantissa = [scale](float v) {
        return std::min(static_cast<uint32_t>(std::floor(v / scale + 0.5f)), (1u << kMantissaBits) - 1);
    };
    // Red sits in the lowest 9 bits, then green and blue, with the exponent in the top 5.
    return mantissa(r) | mantissa(g) << 9 | mantissa(b) << 18 | static_cast<uint32_t>(exponent) << 27;
}

Rgb UnpackRgb9e5(uint32_t texel)
{
    const int exponent = static_cast<int>(texel >> 27);
    // Mantissas are plain integers with no implied leading one, so the step takes off the 9
    // mantissa bits as well as the bias.
    const float scale = std::ldexp(1.0f, exponent - kExponentBias - kMantissaBits);
    return {static_cast<float>(texel & 511) * scale, static_cast<float>((texel >> 9) & 511) * scale,
            static_cast<float>((texel >> 18) & 511) * scale};
}

std::vector<std::vector<uint8_t>> BakeSkyCubemap(uint32_t size, uint32_t mip_count)
{
    // Built once and shared by all rough levels; each of their texels loops over the full set of 6
    // * 32 * 32 = 6144 samples.
    const std::vector<Sample> samples = SourceSamples();
    std::vector<std::vector<uint8_t>> images;
    for (uint32_t level = 0; level < mip_count; ++level) {
        // The side stays at 1 once the chain runs out. The shift needs a level below 32, so no
        // more than 32 levels may be asked for.
        const uint32_t side = std::max(1u, size >> level);
        // Six levels give 0, 0.2, 0.4, 0.6, 0.8 and 1; a single level would divide by 0.
        const float roughness = mip_count > 1 ? static_cast<float>(level) / static_cast<float>(mip_count - 1) : 0.0f;
        for (uint32_t face = 0; face < 6; ++face) {
            std::vector<uint8_t> bytes;
            bytes.reserve(size_t{side} * side * 4);
            for (uint32_t y = 0; y < side; ++y) {
                for (uint32_t x = 0; x < side; ++x) {
                    const Rgb value = level == 0 ? MirrorTexel(face, x, y, side)
                                                 : Prefilter(TexelDirection(face, x, y, side), roughness, samples);
                    AppendTexel(bytes, PackRgb9e5(value));
                }
            }
            images.push_back(std::move(bytes));
        }
    }
    return images;
}

}  // namespace VTRL::Sky
