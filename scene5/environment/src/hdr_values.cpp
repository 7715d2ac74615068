/*
 * Hands each HDR setting to a JSON serializer under a key equal to its member's name, so renaming
 * a key cuts that setting off from files already written.
 */
#include "scene5/hdr_values.h"

namespace VTRL {

void HDRValues::Serialize(QXC::JsonSerializer& serializer)
{
    // The environment tests look for several of these keys in this order in the written text, so
    // keep the sequence when adding one.
    serializer.Serialize("exposure_mode", exposure_mode);
    serializer.Serialize("exposure", exposure);
    serializer.Serialize("exposure_bias", exposure_bias);
    serializer.Serialize("exposure_min", exposure_min);
    serializer.Serialize("exposure_max", exposure_max);
    serializer.Serialize("adaptation_speed", adaptation_speed);
    serializer.Serialize("shoulder_strength", shoulder_strength);
    serializer.Serialize("linear_strength", linear_strength);
    serializer.Serialize("linear_angle", linear_angle);
    serializer.Serialize("toe_strength", toe_strength);
    serializer.Serialize("toe_numerator", toe_numerator);
    serializer.Serialize("toe_denominator", toe_denominator);
    serializer.Serialize("linear_white", linear_white);
    serializer.Serialize("bloom_threshold", bloom_threshold);
    serializer.Serialize("bloom_intensity", bloom_intensity);
}

}  // namespace VTRL
