/*
 * Passes a probe's position, sampling position and half extent to a serializer under fixed keys.
 */
#include "qxc/env_probe.h"

namespace QXC {

void EnvProbe::Serialize(JsonSerializer& serializer) {
    serializer.Serialize("pos", position);
    serializer.Serialize("sampling_pos", samplingPosition);
    serializer.Serialize("half_extent", halfExtent);
}

} // namespace QXC
