/*
 * Turns the scene-wide adaptation setting and a shot's own exposure mode into the mode for the
 * frame, and gives the setting a printable name.
 */
#include "scene5/hdr_adaptation.h"

#include "scene5/hdr_processor.h"

namespace VTRL {

const char* AdaptationModeName(int32_t adaptation_mode)
{
    switch (adaptation_mode) {
    case kAdaptationEnabled: return "ENABLED";
    case kAdaptationDisabled: return "DISABLED";
    case kAdaptationPredefined: return "PREDEFINED";
    default: return "UNKNOWN";
    }
}

int32_t SceneExposureMode(int32_t adaptation_mode, int32_t shot_exposure_mode)
{
    if (adaptation_mode == kAdaptationPredefined)
        return HDRProcessor::kPredefined;
    // Only adaptive (2) becomes automatic (1) here, so manual shots stay manual.
    if (adaptation_mode == kAdaptationDisabled && shot_exposure_mode == HDRProcessor::kAdaptive)
        return HDRProcessor::kAutomatic;
    return shot_exposure_mode;
}

}  // namespace VTRL
