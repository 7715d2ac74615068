// The newest scene's tier: "normal" or "high" sets the effect sizes, the GI probe limit, the
// texture size limit and some render switches; and the effect sizes scaled to the viewport.
#pragma once

#include <cstdint>
#include <string>

#include "qxc/status.h"
#include "scene5/render_switches.h"

namespace VTRL {

class TextureFactory;

// Sizes in texels of a 1080-line viewport (the motion-blur value and the probe limit are not
// scaled); 0 until a tier is applied.
struct EffectSizes
{
    int32_t motion_blur_value = 0;
    int32_t ssao_blur_size = 0;
    int32_t depth_of_field_size = 0;
    int32_t bloom_size = 0;
    int32_t transparency_blur_size = 0;
    int32_t gi_probe_limit = 0;

    // The copies for the current viewport height.
    int32_t scaled_ssao_blur_size = 0;
    int32_t scaled_depth_of_field_size = 0;
    int32_t scaled_bloom_size = 0;
    int32_t scaled_transparency_blur_size = 0;
};

// Tier levels.
constexpr int32_t kTierNormal = 0;
constexpr int32_t kTierHigh = 1;

// "normal" or "high": logs "Tier level: %s", sets the level and applies the tier; 0. Any other
// text logs "Unknown tier level: %s" and returns QXC_INVALID_SCENE_VERSION (25), changing nothing.
QXC::QXC_Status ApplyTierSettings(const std::string& tier, int32_t& tier_level, EffectSizes& sizes,
                                  RenderSwitches& switches, TextureFactory& textures);

// Takes the depth-of-field size (the environment's) and scales the SSAO blur, depth-of-field,
// bloom and transparency blur sizes: size x viewport height / 1080, truncated.
void UpdateEffectSizes(EffectSizes& sizes, int32_t depth_of_field_size, int32_t viewport_height);

}  // namespace VTRL
