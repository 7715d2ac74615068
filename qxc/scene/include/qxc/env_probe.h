#pragma once
// An environment probe, kept in "probe.json".

#include <cstdint>
#include <string>

#include "qxc/aabb.h"
#include "qxc/serializable.h"
#include "qxc/vector.h"

namespace QXC {

class EnvProbe : public Serializable {
public:
    // "pos", "sampling_pos" and "half_extent".
    void Serialize(JsonSerializer& serializer) override;
    std::string GetParameterFilename() override { return "probe.json"; }

    AABB box;
    Vector3 position;
    Vector3 halfExtent;
    Vector3 samplingPosition;
    // The frame counter of the scene engine's culler that last listed the probe.
    std::uint32_t cullStamp = 0;
};

} // namespace QXC
