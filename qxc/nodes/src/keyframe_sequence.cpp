/*
 * Holds keys in time order and finds the two around a given time, with the fraction between them.
 * The segment found last is remembered, so times that move forward skip the earlier keys.
 */
#include "qxc/keyframe_sequence.h"

#include <algorithm>

namespace QXC {

KeyframeSequence::KeyframeSequence(int count, int components)
    : Object(OBJECT_KEYFRAME_SEQUENCE, std::string()),
      components_(std::max(components, 0)),
      count_(std::max(count, 0)),
      times_(static_cast<std::size_t>(count_), 0),
      values_(static_cast<std::size_t>(count_) * static_cast<std::size_t>(components_), 0.0f) {}

void KeyframeSequence::Lookup(int timeMs, int& firstKey, int& secondKey, float& fraction) {
    // The first key is read unconditionally, so the caller must rule out an empty sequence.
    if (timeMs < times_[0]) {
        firstKey = secondKey = 0;
        fraction = 0.0f;
        return;
    }
    const int last = count_ - 1;
    if (timeMs >= times_[last]) {
        firstKey = secondKey = last;
        fraction = 1.0f;
        return;
    }
    int i = lastSegment_ < last && times_[lastSegment_] < timeMs ? lastSegment_ : 0;
    // Keys at 0, 100 and 200 with time 150 give i = 1 and fraction 0.5; time 100 gives i = 0 and
    // fraction 1.
    while (times_[i + 1] < timeMs && i < count_ - 2) {
        ++i;
    }
    lastSegment_ = i;
    firstKey = i;
    secondKey = i + 1;
    fraction = static_cast<float>(timeMs - times_[i]) / static_cast<float>(times_[i + 1] - times_[i]);
}

} // namespace QXC
