#pragma once
// An environment probe, kept in "probe.json".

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
};

} // namespace QXC
