// The irradiance probes of the scene's global illumination as "probes.json" keeps them: three
// lists of vectors, one entry per probe, under "position", "sampling_pos" and "half_extent".
#pragma once

#include <string>
#include <vector>

#include "qxc/serializable.h"
#include "qxc/vector.h"

namespace VTRL {

class GI2Data : public QXC::Serializable
{
public:
    // Each list as a JSON array of three-number arrays. Reading replaces a list whose key holds
    // an array and keeps it otherwise; a missing or non-numeric component reads as 0.
    void Serialize(QXC::JsonSerializer& serializer) override;
    std::string GetParameterFilename() override { return "probes.json"; }
    // A missing file is not written out.
    void Persist(const std::string& /*path*/) override {}

    std::vector<QXC::Vector3> positions;
    std::vector<QXC::Vector3> sampling_positions;
    std::vector<QXC::Vector3> half_extents;
};

}  // namespace VTRL
