#pragma once
// A generated track over a keyframe sequence, evaluated at integer milliseconds.

#include <memory>

#include "qxc/keyframe_sequence.h"
#include "qxc/object.h"
#include "qxc/vector.h"

namespace QXC {

class AnimationTrack : public Object {
public:
    // Marks a track driven by its keyframe sequence.
    static constexpr int kSequenceKind = 270;

    AnimationTrack();

    // (1, 1, 1) unless the track is of the sequence kind and has keys; else the first three
    // components interpolated between the keys around time - offset.
    Vector3 Evaluate(int timeMs);
    // -1 before the first key, 1 from the last key on, 0 between (time - offset compared);
    // -1 without keys.
    int GetPhase(int timeMs) const;

    int kind = 0;
    float factor0 = 1.0f;
    float factor1 = 1.0f;
    int timeOffsetMs = 0;
    // Owned by the track.
    std::unique_ptr<KeyframeSequence> sequence;
};

} // namespace QXC
