// The scene's adaptation mode (test setting "adaptation_mode") and what it makes of the shot's
// exposure mode before the HDR processor's Update.
#pragma once

#include <cstdint>

namespace VTRL {

constexpr int32_t kAdaptationDisabled = 0;
constexpr int32_t kAdaptationEnabled = 1;
// Plays the luminance file back.
constexpr int32_t kAdaptationPredefined = 2;

// "ENABLED", "DISABLED", "PREDEFINED" or "UNKNOWN".
const char* AdaptationModeName(int32_t adaptation_mode);

// Predefined (3) in PREDEFINED mode; automatic (1) instead of adaptive (2) in DISABLED mode;
// otherwise the shot's own mode.
int32_t SceneExposureMode(int32_t adaptation_mode, int32_t shot_exposure_mode);

}  // namespace VTRL
