#pragma once
// Test and scene-data support: writes keyframe-track files from a readable tree description.
//
//   using QXC::Testing::TrackTree;
//   TrackTree tree = TrackTree::Split(1.0f,
//       TrackTree::Leaf({.type = 3, .start = 0.0f, .inverseDuration = 1.0f, .first = {0, 0, 0, 1}, .second = {1, 2, 3, 1}}),
//       TrackTree::Leaf({.type = 0, .start = 1.0f, .first = {1, 2, 3, 1}}));
//   QXC::Testing::WriteTrackFile(folder / "animations/door_position_track", tree);

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "qxc/vector.h"

namespace QXC::Testing {

struct TrackLeaf {
    std::int32_t type = 0;
    float start = 0.0f;            // seconds
    float inverseDuration = 0.0f;  // 1 / seconds
    Vector4 first = Vector4();
    Vector4 second = Vector4();
    float firstControl = 0.0f;
    float secondControl = 0.0f;
    float unused = 0.0f;
    float split = 0.0f;  // stored before the leaf flag, ignored by the reader
};

class TrackTree {
public:
    static TrackTree Leaf(const TrackLeaf& leaf);
    // Times below `splitTime` (seconds) go left.
    static TrackTree Split(float splitTime, TrackTree left, TrackTree right);

    // The file's bytes: this node's record followed by its subtrees' records.
    std::string Bytes() const;

private:
    TrackTree() = default;
    void Append(std::string& out) const;

    float splitTime_ = 0.0f;
    std::shared_ptr<const TrackTree> left_;
    std::shared_ptr<const TrackTree> right_;
    TrackLeaf leaf_;
};

// Writes the bytes, creating missing folders.
void WriteTrackFile(const std::filesystem::path& path, const TrackTree& tree);

} // namespace QXC::Testing
