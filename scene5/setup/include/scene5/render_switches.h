// The newest scene's render switches: one 32-bit word, bit n = switch n, which selects the
// scene's passes and the feature defines of its shaders. A plain value.
#pragma once

#include <cstdint>

namespace VTRL {

constexpr uint32_t RenderSwitchBit(int n) { return 1u << n; }

class RenderSwitches
{
public:
    enum Switch : int
    {
        kNormalMapping = 1,
        kProbeDebug = 2,
        kRenderProbesSh = 3,
        kExtraMeshList = 4,
        kShadows = 5,
        kSsao = 6,
        kMidRangeSsao = 7,
        kSsaoBlur = 8,
        kLights = 9,
        kGlobalIllumination = 10,
        kHalfResTransparency = 11,
        kImageBasedLighting = 12,
        kFilmicTonemapper = 13,
        kBloom = 14,
        kMobileBloom = 15,
        kMotionBlur = 16,
        kDepthOfField = 17,
        kDepthOfFieldVariant = 18,
        kParticleSystems = 19,
        kTransparencyBlur = 20,
        kSharpenFilter = 21,
        kGamma = 22,
        kFastGammaCorrection = 23,
        kWireframe = 24,
        kWireframeAlternate = 25,
        kColorizeShadowCasters = 26,
        kColorizeLodLevels = 27,
        kShadowMeshFilter = 28,
        kGiTextureShAtlas = 29,
    };

    static constexpr uint32_t Bit(int n) { return RenderSwitchBit(n); }

    // The word after the scene's construction: everything on except the probe debug drawing
    // (2, 3), the extra mesh list (4), image-based lighting (12), mobile bloom (15), the
    // depth-of-field variant (18), wireframe (24, 25) and the colouring and filter switches
    // (26, 27, 28).
    static constexpr uint32_t kDefaults =
        ~(RenderSwitchBit(kProbeDebug) | RenderSwitchBit(kRenderProbesSh) | RenderSwitchBit(kExtraMeshList) |
          RenderSwitchBit(kImageBasedLighting) | RenderSwitchBit(kMobileBloom) |
          RenderSwitchBit(kDepthOfFieldVariant) | RenderSwitchBit(kWireframe) | RenderSwitchBit(kWireframeAlternate) |
          RenderSwitchBit(kColorizeShadowCasters) | RenderSwitchBit(kColorizeLodLevels) |
          RenderSwitchBit(kShadowMeshFilter));

    constexpr RenderSwitches() = default;
    constexpr explicit RenderSwitches(uint32_t word) : m_word(word) {}

    // Bits outside 0 to 31 are off and cannot be set.
    constexpr bool IsRenderSwitchOn(int bit) const { return bit >= 0 && bit < 32 && (m_word & Bit(bit)) != 0; }
    constexpr bool IsRenderSwitchOff(int bit) const { return !IsRenderSwitchOn(bit); }
    // 1 or 0, as the shader defines carry it.
    constexpr int Value(int bit) const { return IsRenderSwitchOn(bit) ? 1 : 0; }

    // Sets or clears the bit; whether the word changed.
    bool Set(int bit, bool on)
    {
        if (bit < 0 || bit >= 32)
            return false;
        const uint32_t before = m_word;
        m_word = on ? m_word | Bit(bit) : m_word & ~Bit(bit);
        return m_word != before;
    }

    constexpr uint32_t Word() const { return m_word; }
    friend constexpr bool operator==(RenderSwitches, RenderSwitches) = default;

private:
    uint32_t m_word = kDefaults;
};

}  // namespace VTRL
