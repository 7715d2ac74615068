/*
 * Turns a list of shot steps into a keyframe tree whose leaves hold one constant shot number each.
 * Build does the work for both public functions: MakeCcTrack returns the tree's bytes,
 * WriteCcTrack stores the tree under the scene root. Steps must already be in rising time order,
 * since nothing here sorts or checks them.
 */
#include "scene5/testing/cc_track_writer.h"

#include <stdexcept>

#include "qxc/keyframe_node.h"
#include "qxc/testing/track_writer.h"

namespace VTRL::Testing {

namespace {

using QXC::Testing::TrackTree;

// Seconds as the track evaluates them: the same float the reader gets for a millisecond.
float Seconds(int32_t ms)
{
    // The product is formed in double and rounded to float once; multiplying by 0.001f could round
    // differently and shift a cut.
    return static_cast<float>(ms * 0.001);
}

// A balanced tree over steps [first, last).
TrackTree Build(const std::vector<ShotStep>& steps, size_t first, size_t last)
{
    // The range must not be empty: with first equal to last, the halving below would recurse
    // without end. Both callers throw on an empty list for that reason.
    if (last - first == 1) {
        const ShotStep& step = steps[first];
        return TrackTree::Leaf({.type = QXC::KEYFRAME_CONSTANT,
                                .start = Seconds(step.start_ms),
                                .first = {step.shot, 0.0f, 0.0f, 1.0f}});
    }
    // For three steps at 0, 4000 and 9000 ms, middle is 1: the root splits at 4 s, its left side
    // is step 0, and its right side splits again at 9 s.
    const size_t middle = first + (last - first) / 2;
    return TrackTree::Split(Seconds(steps[middle].start_ms), Build(steps, first, middle), Build(steps, middle, last));
}

}  // namespace

std::string MakeCcTrack(const std::vector<ShotStep>& steps)
{
    if (steps.empty())
        throw std::invalid_argument("a camera-cut track needs at least one step");
    return Build(steps, 0, steps.size()).Bytes();
}

void WriteCcTrack(const std::filesystem::path& root, const std::vector<ShotStep>& steps)
{
    if (steps.empty())
        throw std::invalid_argument("a camera-cut track needs at least one step");
    QXC::Testing::WriteTrackFile(root / "animations/cc_track", Build(steps, 0, steps.size()));
}

}  // namespace VTRL::Testing
