// The exposure and filmic tone-mapping values of one camera shot, as the environment file holds
// them under "hdr_values" and the HDR exposure processor takes them every frame.
#pragma once

#include <cstdint>

#include "qxc/serializer.h"

namespace VTRL {

struct HDRValues
{
    // 0 manual, 1 automatic, 2 adaptive, 3 predefined (recorded values).
    int32_t exposure_mode = 0;
    float exposure = 0.0f;       // EV
    float exposure_bias = 0.0f;
    float exposure_min = -10.0f;  // EV
    float exposure_max = 2.5f;    // EV
    float adaptation_speed = 0.8f;
    float linear_white = 7.0f;
    float shoulder_strength = 0.22f;
    float linear_strength = 0.3f;
    float linear_angle = 0.1f;
    float toe_strength = 0.2f;
    float toe_numerator = 0.01f;
    float toe_denominator = 0.3f;
    float bloom_threshold = 1.5f;
    float bloom_intensity = 0.0f;

    // Reads or writes the keys of the record's own object; reading keeps missing ones.
    void Serialize(QXC::JsonSerializer& serializer);

    bool operator==(const HDRValues&) const = default;
};

}  // namespace VTRL
