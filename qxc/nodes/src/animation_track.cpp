/*
 * Turns a time in milliseconds into three interpolated values from a key sequence, and tells
 * whether that time lies before, within or after the keys. Both methods subtract timeOffsetMs
 * first, so key times count from that offset.
 */
#include "qxc/animation_track.h"

#include <algorithm>
#include <string>

namespace QXC {

AnimationTrack::AnimationTrack() : Object(OBJECT_ANIMATION_TRACK, std::string()) {}

Vector3 AnimationTrack::Evaluate(int timeMs) {
    Vector3 result(1.0f, 1.0f, 1.0f);
    if (kind != kSequenceKind || !sequence || sequence->GetKeyCount() == 0) {
        return result;
    }
    int first = 0;
    int second = 0;
    float fraction = 0.0f;
    sequence->Lookup(timeMs - timeOffsetMs, first, second, fraction);
    const float* a = sequence->KeyValues(first);
    const float* b = sequence->KeyValues(second);
    float* r[3] = {&result.x, &result.y, &result.z};
    const int components = std::min(sequence->GetComponentCount(), 3);
    // Components the sequence lacks keep the 1 set above, which is neutral for a scale.
    for (int c = 0; c < components; ++c) {
        *r[c] = (1.0f - fraction) * a[c] + fraction * b[c];
    }
    return result;
}

// Returns -1 before the first key or without keys, 0 between the keys and 1 from the last key on.
int AnimationTrack::GetPhase(int timeMs) const {
    if (!sequence || sequence->GetKeyCount() == 0) {
        return -1;
    }
    const int t = timeMs - timeOffsetMs;
    if (t < sequence->KeyTime(0)) {
        return -1;
    }
    return t >= sequence->KeyTime(sequence->GetKeyCount() - 1) ? 1 : 0;
}

} // namespace QXC
