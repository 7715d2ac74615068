/*
 * Evaluates a keyframe track, a binary tree whose inner nodes split time and whose leaves hold one
 * segment each. The search descends to one leaf, turns the time into a fraction u of its segment
 * and writes the blended value to out. Components a segment type does not set, and all of out when
 * no segment is found, keep the caller's values, so callers fill in defaults first.
 */
#include <algorithm>
#include <cmath>

#include "qxc/keyframe_node.h"

namespace QXC {

namespace {

// Below this 1 - cos(angle) the quaternions are blended linearly.
constexpr double kSlerpThreshold = 0.0015;

Vector4 Slerp(Vector4 first, const Vector4& second, float u) {
    float d = first.dot(second);
    if (d < 0.0f) {
        // q and -q are the same rotation; flipping one takes the shorter arc.
        first = -first;
        d = -d;
    }
    // For nearly equal quaternions sin(theta) approaches 0 and the division would lose its
    // precision.
    if (1.0 - static_cast<double>(d) > kSlerpThreshold) {
        const float theta = std::acos(d);
        return (std::sin((1.0f - u) * theta) * first + std::sin(u * theta) * second) / std::sin(theta);
    }
    return (1.0f - u) * first + u * second;
}

float Bezier(const KeyframeSegment& s, float u) {
    const float v = 1.0f - u;
    return v * v * v * s.firstValue.x + 3.0f * u * v * v * s.firstControl + 3.0f * u * u * v * s.secondControl +
           u * u * u * s.secondValue.x;
}

} // namespace

float EvaluateTrack(Vector4& out, const KeyframeNode* root, float& time, float& start, bool loop) {
    const float t = time - start;
    const KeyframeNode* node = root;
    while (node && node->left) {
        node = t < node->splitTime ? node->left : node->right;
    }
    if (!node || !node->segment) {
        return 0.0f;
    }
    const KeyframeSegment& s = *node->segment;
    // Clamped at the start only: start 1, inverse duration 0.5 and t = 2 give u = 0.5, while times
    // past the end give u above 1.
    const float u = (std::max(s.startTime, t) - s.startTime) * s.inverseDuration;
    switch (s.type) {
    case KEYFRAME_CONSTANT:
        out = s.firstValue;
        break;
    case KEYFRAME_END:
        out = s.firstValue;
        if (loop) {
            // The next call then counts from this moment, which restarts the track.
            start = time;
        }
        return -1.0f;
    case KEYFRAME_LINEAR_SCALAR:
        out.x = (1.0f - u) * s.firstValue.x + u * s.secondValue.x;
        break;
    case KEYFRAME_LINEAR_VECTOR3:
        out.x = (1.0f - u) * s.firstValue.x + u * s.secondValue.x;
        out.y = (1.0f - u) * s.firstValue.y + u * s.secondValue.y;
        out.z = (1.0f - u) * s.firstValue.z + u * s.secondValue.z;
        break;
    case KEYFRAME_SLERP:
        out = Slerp(s.firstValue, s.secondValue, u);
        break;
    case KEYFRAME_BEZIER_SCALAR:
        out.x = Bezier(s, u);
        break;
    default:
        break;
    }
    return u;
}

} // namespace QXC
