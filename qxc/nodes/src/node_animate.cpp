/*
 * Computes a node's world transform, visibility, alpha and secondary time for one moment, then
 * does the same for its children. Values come from a track where one is loaded, otherwise from the
 * node's own settings or its parent. A node must be finished before its children are animated,
 * since they take its world matrix and visibility and, when wobbling, its secondaryTime.
 */
#include <algorithm>

#include "qxc/animation_track.h"
#include "qxc/keyframe_node.h"
#include "qxc/math_utils.h"
#include "qxc/node.h"
#include "qxc/quaternion.h"

namespace QXC {

namespace {

constexpr float kVisibleAbove = 0.9f;
constexpr float kFlickerHiddenBelow = 0.25f;
constexpr float kWobbleDegreesPerUnit = 60.0f;

// One sequence for every flickering light of the process.
int g_lightFlickerSeed = 0;

Vector4 Sample(const KeyframeNode* track, float seconds) {
    // Stays in force where the track sets nothing: zero as a scalar or position, no rotation as a
    // quaternion.
    Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
    float start = 0.0f;
    EvaluateTrack(value, track, seconds, start, false);
    return value;
}

void CopyRotation(Matrix4x4& to, const Matrix4x4& from) {
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            to.m[col * 4 + row] = from.m[col * 4 + row];
        }
    }
}

// M · translation(t).
void Translate(Matrix4x4& m, const Vector3& t) {
    for (int row = 0; row < 3; ++row) {
        m.m[12 + row] += m.m[row] * t.x + m.m[4 + row] * t.y + m.m[8 + row] * t.z;
    }
}

} // namespace

void Node::Animate(int slot, const NodeAnimateState& state) {
    const int t = state.timeMs;
    const float seconds = static_cast<float>(t) / 1000.0f;

    Matrix4x4 local = localTransform;
    if (flickerTrack && flickerTrack->GetPhase(t) != -1) {
        local.Scale(flickerTrack->Evaluate(t));
    } else {
        local.Scale(scale);
    }

    if (visibilityTrack) {
        visible = Sample(visibilityTrack, seconds).x > kVisibleAbove;
    } else {
        visible = state.parentVisible;
        if (type_ == OBJECT_LIGHT && IsFlickering()) {
            // The seed is shared, so whether a light hides depends on how many draws were made
            // before it.
            visible = !(TableRandom(g_lightFlickerSeed) < kFlickerHiddenBelow);
        }
    }
    if (alphaTrack) {
        alpha = Sample(alphaTrack, seconds).x;
    }
    if (secondaryAnimControlTrack) {
        secondaryTime = (seconds - secondaryStartTime) * Sample(secondaryAnimControlTrack, seconds).x;
    }

    Matrix4x4 m;
    if (positionTrack) {
        Translate(m, Sample(positionTrack, seconds).xyz());
    } else {
        m.m[12] = local.m[12];
        m.m[13] = local.m[13];
        m.m[14] = local.m[14];
    }
    if (orientationTrack) {
        const Vector4 q = Sample(orientationTrack, seconds);
        float angleDeg = 0.0f;
        Vector3 axis;
        Quaternion(q.w, q.x, q.y, q.z).ToAxisAngle(angleDeg, axis);
        // The rotation is applied to a matrix without scale, so with an orientation track the
        // scale or flicker put into local is dropped.
        m.Rotate(-angleDeg, axis, false);
    } else {
        CopyRotation(m, local);
    }
    local = m;

    if (wobble && parent && parent->secondaryTime > 0.0f) {
        const float parentTime = parent->secondaryTime;
        // At parent time 0.5 a factor of 1.5 gives 0.75; later the limit caps the growth.
        const float offset = std::min(parentTime * wobbleOffsetFactor, wobbleOffsetLimit);
        Matrix4x4 w;
        w.Rotate(parentTime * wobbleRotationRate * kWobbleDegreesPerUnit, wobbleAxis, false);
        // Applied after the rotation, so the direction of the offset turns with it.
        Translate(w, Vector3(offset, offset, offset));
        Matrix4x4 wobbled;
        Matrix4x4::Multiply(wobbled, w, local);  // local · w
        local = wobbled;
    }

    // Overrides even the node's own visibility track.
    if (!state.parentVisible) {
        visible = false;
    }
    // Slot 1 selects the second matrix and any other value the first. Only the matrices are kept
    // per slot: visible, alpha and secondaryTime hold the result of the latest call.
    Matrix4x4& world = worldTransforms[slot == 1 ? 1 : 0];
    Matrix4x4::Multiply(world, local, state.parentWorld);  // parent world · local

    NodeAnimateState childState;
    childState.parentWorld = world;
    childState.timeMs = t;
    childState.parentVisible = visible;
    for (Node* child : children) {
        child->Animate(slot, childState);
    }
}

} // namespace QXC
