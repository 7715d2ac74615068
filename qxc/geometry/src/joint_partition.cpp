/*
 * Grows one partition of a skinned geometry triangle by triangle. TryAddTriangle gathers the
 * joints a triangle would add and refuses before changing anything, so a refused triangle can be
 * offered elsewhere. AddVertex relies on the joint list already holding the triangle's joints when
 * it renumbers them.
 */
#include "joint_partition.h"

#include <algorithm>

namespace QXC {

namespace {

float Weight(const Vector4& w, int i) {
    const float values[4] = {w.x, w.y, w.z, w.w};
    return values[i];
}

bool Contains(const std::vector<std::uint16_t>& list, std::uint16_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

bool JointPartition::TryAddTriangle(const SkinVertex (&triangle)[3], const std::uint32_t (&sources)[3],
                                    unsigned jointLimit) {
    // Three corners with four joints each give at most 12 new joints.
    std::uint16_t candidates[12];
    std::size_t candidateCount = 0;
    for (const SkinVertex& v : triangle) {
        for (int i = 0; i < 4; ++i) {
            const std::uint16_t joint = v.joints[i];
            if (Weight(v.weights, i) > 0.0f && !Contains(joints, joint) &&
                std::find(candidates, candidates + candidateCount, joint) == candidates + candidateCount) {
                candidates[candidateCount++] = joint;
            }
        }
    }
    // With a limit of 32 and 30 joints held, a triangle bringing 2 new ones fits, while 3 are
    // refused.
    if (joints.size() + candidateCount > jointLimit) {
        return false;
    }
    joints.insert(joints.end(), candidates, candidates + candidateCount);
    for (int corner = 0; corner < 3; ++corner) {
        AddVertex(triangle[corner], sources[corner]);
    }
    return true;
}

void JointPartition::AddVertex(const SkinVertex& vertex, std::uint32_t source) {
    const auto found = localNumbers.find(source);
    if (found != localNumbers.end()) {
        indices.push_back(found->second);
        return;
    }
    SkinVertex local = vertex;
    for (int i = 0; i < 4; ++i) {
        if (Weight(local.weights, i) != 0.0f) {
            const auto it = std::find(joints.begin(), joints.end(), local.joints[i]);
            // Only joints with positive weights were gathered, so a negative weight can name one
            // that is not in the list.
            local.joints[i] = it == joints.end() ? kAbsentJoint : static_cast<std::uint16_t>(it - joints.begin());
        }
    }
    const auto number = static_cast<std::uint16_t>(vertices.size());
    indices.push_back(number);
    vertices.push_back(local);
    localNumbers.emplace(source, number);
}

} // namespace QXC
