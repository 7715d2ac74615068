/*
 * Turns the joints' current and second world transforms into two float palettes of three matrix
 * rows per joint. ResizeSkinPalettes has to run first, because UpdateSkinMatrices writes no
 * further than the arrays already reach.
 */
#include <algorithm>

#include "qxc/mesh3.h"
#include "qxc/node.h"

namespace QXC {

namespace {

// The first three rows of the column-major matrix, four floats each.
void WriteRows(float* out, const Matrix4x4& m) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Reading column-major storage row by row puts the translation in the fourth float of
            // each row.
            out[row * 4 + col] = m.m[col * 4 + row];
        }
    }
}

} // namespace

void Mesh3::ResizeSkinPalettes() {
    // Growing keeps the values already there and fills new slots with zeros.
    skinPalette.resize(kPaletteFloatsPerJoint * g_max_joints, 0.0f);
    secondSkinPalette.resize(kPaletteFloatsPerJoint * g_max_joints, 0.0f);
    jointMatrices.resize(g_max_joints);
}

void Mesh3::UpdateSkinMatrices() {
    // A longer joint list has no slots to write to.
    const std::size_t slots = std::min({static_cast<std::size_t>(g_max_joints), jointMatrices.size(),
                                        skinPalette.size() / kPaletteFloatsPerJoint,
                                        secondSkinPalette.size() / kPaletteFloatsPerJoint});
    const std::size_t count = std::min(joints.size(), slots);
    for (std::size_t i = 0; i < count; ++i) {
        const Node* joint = joints[i];
        if (!joint) {
            // A null joint keeps its slot, so the numbering of later joints holds; its palette
            // rows stay as they were.
            continue;
        }
        Matrix4x4 previous;
        Matrix4x4::Multiply(jointMatrices[i], joint->referenceTransform, joint->worldTransforms[0]);
        Matrix4x4::Multiply(previous, joint->referenceTransform, joint->worldTransforms[1]);
        WriteRows(skinPalette.data() + i * kPaletteFloatsPerJoint, jointMatrices[i]);
        WriteRows(secondSkinPalette.data() + i * kPaletteFloatsPerJoint, previous);
    }
}

} // namespace QXC
