#pragma once
// The light-shaft volumes of one frame: a cone per spot light, closed where it crosses a clip
// plane, appended to one vertex and one 16-bit index list. Test thread only.

#include <cstdint>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"

class LightShaftGeometry {
public:
    // Index count of a cone that the plane does not cut.
    static constexpr int kConeIndexCount = 210;
    static constexpr int kConeVertexCount = 37;

    // Appends the light's cone: the unit cone of its clip space (apex at z -1, a 36-sided rim
    // around the unit circle at z 1) through `lightMatrix` (the light's inverse projection,
    // then its world matrix) with division by w. When part of it lies behind `clipPlane`
    // (a · x + b · y + c · z + d below 0) a cap of the plane's cut is added.
    void AddSpotCone(const QXC::Matrix4x4& lightMatrix, const QXC::Vector4& clipPlane);

    // The current light's frustum corners, filled by the caller.
    QXC::Vector3 corners[8];
    std::vector<QXC::Vector3> positions;
    std::vector<std::uint16_t> indices;
    // Per cone: its first index and its index count.
    std::vector<int> firstIndices;
    std::vector<int> indexCounts;
};
