/*
 * Maps a quality tier name to effect sizes, render switches and a texture limit, and scales blur
 * sizes to the viewport. ApplyTierSettings sets the base sizes that UpdateEffectSizes reads, so it
 * has to run first.
 */
#include "scene5/tier_settings.h"

#include "scene5/scene_log.h"
#include "scene5/texture_factory.h"

namespace VTRL {
namespace {

int32_t Scaled(int32_t size, int32_t viewport_height)
{
    // Sizes are meant for a height of 1080: 18 becomes 12 at 720. The product is formed in 64 bits
    // to avoid overflow, and the division drops the fraction, so 9 at 900 gives 7.
    return static_cast<int32_t>(static_cast<int64_t>(size) * viewport_height / 1080);
}

}  // namespace

QXC::QXC_Status ApplyTierSettings(const std::string& tier, int32_t& tier_level, EffectSizes& sizes,
                                  RenderSwitches& switches, TextureFactory& textures)
{
    if (tier == "normal") {
        tier_level = kTierNormal;
    } else if (tier == "high") {
        tier_level = kTierHigh;
    } else {
        SceneLog("Unknown tier level: %s", tier.c_str());
        // An unknown tier returns before any output is changed.
        return QXC::QXC_INVALID_SCENE_VERSION;
    }
    SceneLog("Tier level: %s", tier.c_str());

    // The high tier leaves the switches and the texture limit as the caller passed them.
    if (tier_level == kTierHigh) {
        sizes.ssao_blur_size = 18;
        sizes.gi_probe_limit = 64;
    } else {
        textures.SetMaxTextureSize(1024);
        switches.Set(RenderSwitches::kParticleSystems, false);
        switches.Set(RenderSwitches::kHalfResTransparency, false);
        switches.Set(RenderSwitches::kMidRangeSsao, false);
        switches.Set(RenderSwitches::kMobileBloom, true);
        switches.Set(RenderSwitches::kDepthOfFieldVariant, true);
        sizes.ssao_blur_size = 9;
        sizes.gi_probe_limit = 32;
    }
    sizes.bloom_size = 9;
    sizes.transparency_blur_size = 8;
    sizes.motion_blur_value = 8;
    return QXC::QXC_OK;
}

void UpdateEffectSizes(EffectSizes& sizes, int32_t depth_of_field_size, int32_t viewport_height)
{
    // The scaled sizes are computed from the base sizes, not from earlier results, so repeated
    // calls do not accumulate rounding.
    sizes.depth_of_field_size = depth_of_field_size;
    sizes.scaled_ssao_blur_size = Scaled(sizes.ssao_blur_size, viewport_height);
    sizes.scaled_depth_of_field_size = Scaled(sizes.depth_of_field_size, viewport_height);
    sizes.scaled_bloom_size = Scaled(sizes.bloom_size, viewport_height);
    sizes.scaled_transparency_blur_size = Scaled(sizes.transparency_blur_size, viewport_height);
}

}  // namespace VTRL
