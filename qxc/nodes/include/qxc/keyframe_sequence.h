#pragma once
// Keys at integer millisecond times with a fixed number of float components each; built in code
// (the light flicker) rather than read from a file.

#include <cstdint>
#include <vector>

#include "qxc/object.h"

namespace QXC {

class KeyframeSequence : public Object {
public:
    // `count` keys of `components` floats each, times and values 0. Times must be set ascending.
    KeyframeSequence(int count, int components);

    // The keys around the time and the fraction between them: both the first key (fraction 0)
    // before the first time, both the last (fraction 1) from the last time on. Rising times
    // start the search from the previous result. Needs at least one key.
    void Lookup(int timeMs, int& firstKey, int& secondKey, float& fraction);

    int GetKeyCount() const { return count_; }
    int GetComponentCount() const { return components_; }
    std::int32_t& KeyTime(int key) { return times_[key]; }
    std::int32_t KeyTime(int key) const { return times_[key]; }
    // The key's `components` values.
    float* KeyValues(int key) { return values_.data() + static_cast<std::size_t>(key) * components_; }
    const float* KeyValues(int key) const { return values_.data() + static_cast<std::size_t>(key) * components_; }

private:
    int lastSegment_ = 0;  // search hint
    int components_;
    int count_;
    std::vector<std::int32_t> times_;
    std::vector<float> values_;
};

} // namespace QXC
