/*
 * Loads keyframe trees from binary track files and frees them. A record is a split time and a flag
 * byte, followed either by the left and right subtrees or by one segment, so reading recurses in
 * file order. A tree is kept whole or not at all: a short read or an interrupt during loading
 * drops it and leaves the slot null.
 */
#include "qxc/keyframe_node.h"

#include <bit>

#include "qxc/file.h"
#include "qxc/os.h"

namespace QXC {

namespace {

static_assert(sizeof(float) == 4 && sizeof(Vector4) == 16, "track records hold 4-byte floats");
static_assert(std::endian::native == std::endian::little, "track files are little-endian and read as they lie");

enum class ReadResult { Done, Interrupted, ShortRead };

bool IsInterrupted() {
    return g_os && g_os->GetInterruptStatus() != QXC_OK;
}

void Log(const char* text) {
    if (g_os) {
        g_os->Log("%s", text);
    }
}

template <typename T>
bool ReadField(File& file, T& field) {
    return file.Read(&field, sizeof(T), 1) == 1;
}

// The leaf record's fields in file order.
bool ReadSegment(File& file, KeyframeSegment& s) {
    // secondControl precedes firstControl in the file, and the unused field is read to move on to
    // the next record.
    return ReadField(file, s.firstValue) && ReadField(file, s.type) && ReadField(file, s.inverseDuration) &&
           ReadField(file, s.secondValue) && ReadField(file, s.secondControl) && ReadField(file, s.firstControl) &&
           ReadField(file, s.startTime) && ReadField(file, s.unused);
}

// Builds the node into the empty slot; on any result other than Done the caller frees the tree.
ReadResult ReadInto(KeyframeNode*& slot, File& file) {
    if (IsInterrupted()) {
        return ReadResult::Interrupted;
    }
    KeyframeNode* node = new KeyframeNode;
    // Linked before anything is read, so that after a failure the node can still be reached by
    // Destroy.
    slot = node;
    std::uint8_t leafFlag = 0;
    if (!ReadField(file, node->splitTime) || !ReadField(file, leafFlag)) {
        return ReadResult::ShortRead;
    }
    if (leafFlag == 0) {
        const ReadResult left = ReadInto(node->left, file);
        return left == ReadResult::Done ? ReadInto(node->right, file) : left;
    }
    node->segment = new KeyframeSegment;
    return ReadSegment(file, *node->segment) ? ReadResult::Done : ReadResult::ShortRead;
}

} // namespace

void KeyframeNode::Read(KeyframeNode*& slot, File& file) {
    // Checked before the slot is touched: an interrupt that is already pending keeps the old tree.
    if (IsInterrupted()) {
        return;
    }
    if (slot) {
        Log("WARNING! Animation node not null. Possible memory leak or uninitialized pointer!");
        Destroy(slot);
        slot = nullptr;
    }
    const ReadResult result = ReadInto(slot, file);
    if (result == ReadResult::Done) {
        return;
    }
    // A partial tree would have inner nodes without children: drop it.
    if (result == ReadResult::ShortRead) {
        Log("Read error!");
    }
    Destroy(slot);
    slot = nullptr;
}

// Frees the whole subtree but cannot clear the caller's pointer, so slots that live on must be set
// to null.
void KeyframeNode::Destroy(KeyframeNode* node) {
    if (!node) {
        return;
    }
    delete node->segment;
    Destroy(node->left);
    Destroy(node->right);
    delete node;
}

// True means that the file opened, not that a tree was loaded; callers must still check the slot
// for null.
bool ReadAnimationTrack(KeyframeNode*& slot, const std::string& name) {
    const std::string folder = "animations/";
    const std::string path = name.find(folder) != std::string::npos ? name : folder + name;
    AssetFile file(path, true);
    if (!file.Opened()) {
        return false;
    }
    KeyframeNode::Read(slot, file);
    return true;
}

} // namespace QXC
