/*
 * Builds keyframe trees in memory and saves them as one run of bytes. Leaf and Split make the
 * nodes, and Append writes them depth first. Each node starts with its time and a byte telling
 * branch from leaf, so the file holds no offsets or lengths.
 */
#include "qxc/testing/track_writer.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace QXC::Testing {

namespace {

// Put copies values as they lie in memory, so the platform's float size and byte order become the
// file's.
static_assert(sizeof(float) == 4, "track records hold 4-byte floats");
static_assert(std::endian::native == std::endian::little, "track files are little-endian");

template <typename T>
void Put(std::string& out, const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Preferred over the template for a Vector4, which fixes the order of its components in the file.
void Put(std::string& out, const Vector4& v) {
    Put(out, v.x);
    Put(out, v.y);
    Put(out, v.z);
    Put(out, v.w);
}

} // namespace

TrackTree TrackTree::Leaf(const TrackLeaf& leaf) {
    TrackTree tree;
    // Copied to the node so that Append writes the time of leaves and branches alike.
    tree.splitTime_ = leaf.split;
    tree.leaf_ = leaf;
    return tree;
}

TrackTree TrackTree::Split(float splitTime, TrackTree left, TrackTree right) {
    TrackTree tree;
    tree.splitTime_ = splitTime;
    // Children are shared and const, so copies of a tree can use the same subtrees.
    tree.left_ = std::make_shared<const TrackTree>(std::move(left));
    tree.right_ = std::make_shared<const TrackTree>(std::move(right));
    return tree;
}

std::string TrackTree::Bytes() const {
    std::string out;
    Append(out);
    return out;
}

void TrackTree::Append(std::string& out) const {
    Put(out, splitTime_);
    // Split sets both children together, so testing left_ is enough. Split(5, A, B) gives 5.0f, a
    // 0 byte, then all of A and all of B.
    if (left_) {
        Put(out, std::uint8_t{0});
        left_->Append(out);
        right_->Append(out);
        return;
    }
    Put(out, std::uint8_t{1});
    Put(out, leaf_.first);
    Put(out, leaf_.type);
    Put(out, leaf_.inverseDuration);
    Put(out, leaf_.second);
    Put(out, leaf_.secondControl);
    Put(out, leaf_.firstControl);
    Put(out, leaf_.start);
    Put(out, leaf_.unused);
}

void WriteTrackFile(const std::filesystem::path& path, const TrackTree& tree) {
    // A bare file name has an empty parent path, which names no folder to create.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream file(path, std::ios::binary);
    const std::string bytes = tree.Bytes();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write track file " + path.string());
    }
}

} // namespace QXC::Testing
