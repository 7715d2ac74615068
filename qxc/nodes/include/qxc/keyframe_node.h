#pragma once
// Keyframe tracks: a binary tree over time whose leaves hold interpolation segments, read from
// the little-endian track files of the "animations/" folder and evaluated in seconds.

#include <cstdint>
#include <string>

#include "qxc/vector.h"

namespace QXC {

class File;

enum KeyframeInterpolation : std::int32_t {
    KEYFRAME_CONSTANT = 0,
    KEYFRAME_END = 1,
    KEYFRAME_LINEAR_SCALAR = 2,
    KEYFRAME_LINEAR_VECTOR3 = 3,
    KEYFRAME_SLERP = 4,
    KEYFRAME_BEZIER_SCALAR = 5,
};

struct KeyframeSegment {
    std::int32_t type = KEYFRAME_CONSTANT;
    float startTime = 0.0f;        // seconds
    float unused = 0.0f;           // stored by the file, not read by evaluation
    float inverseDuration = 0.0f;  // 1 / seconds
    Vector4 firstValue;
    Vector4 secondValue;
    float firstControl = 0.0f;     // weight of 3u(1-u)^2
    float secondControl = 0.0f;    // weight of 3u^2(1-u)
};

// An inner node has both children and no segment; a leaf owns its segment. A tree is owned by
// whoever holds its root and is freed with Destroy.
struct KeyframeNode {
    float splitTime = 0.0f;  // seconds
    KeyframeNode* left = nullptr;
    KeyframeNode* right = nullptr;
    KeyframeSegment* segment = nullptr;

    // Reads one node record and its subtrees into the slot. Returns at once, the slot untouched,
    // while the run is interrupted. A slot that already holds a tree is warned about and freed
    // first. A short read logs "Read error!" and leaves the slot null.
    static void Read(KeyframeNode*& slot, File& file);
    // Frees the segment, then the subtrees. Null is allowed.
    static void Destroy(KeyframeNode* node);
};

// Reads "animations/" + name (or the name itself when it contains "animations/") into the slot.
// False, without a message, when the file does not exist; true once it was read, also when the
// read failed.
bool ReadAnimationTrack(KeyframeNode*& slot, const std::string& name);

// Evaluates the track at `time` seconds relative to `start` and returns the segment parameter u
// (not clamped above 1). Only the components the segment's type names are written to `out`. An
// end-of-track segment returns -1 and, with `loop`, restarts the track by setting start = time.
// A missing tree, child or segment leaves `out` unchanged and returns 0. Allocates nothing.
float EvaluateTrack(Vector4& out, const KeyframeNode* root, float& time, float& start, bool loop);

} // namespace QXC
