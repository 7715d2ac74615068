/*
 * Builds, searches and tears down the node hierarchy, and loads the animation tracks its nodes
 * carry. Constructing a node links it to its parent and, if userData is an actor, registers it
 * there; the destructor undoes both and deletes the children, so nodes below a parent must be
 * allocated with new. Track files are found by node name plus a suffix. Wobble parameters and
 * flicker keys come from seeded draws, so equal inputs repeat them.
 */
#include "qxc/node.h"

#include <algorithm>

#include "qxc/actor.h"
#include "qxc/animation_track.h"
#include "qxc/keyframe_node.h"
#include "qxc/math_utils.h"

namespace QXC {

namespace {

constexpr float kSecondaryStartStep = 0.04f;

int NameHash(const std::string& name) {
    int h = 0;
    for (auto it = name.rbegin(); it != name.rend(); ++it) {
        // signed char gives the same hash whether plain char is signed or not. "ab" is taken from
        // the back: 98, then 98 * 31 + 97 = 3135.
        h = (h * 31 + static_cast<signed char>(*it)) % 1000000;
    }
    return h;
}

Actor* AsActor(Object* object) {
    // A plain node can also be given the type OBJECT_ACTOR, so the type alone does not prove that
    // the cast will succeed.
    return object && object->GetType() == OBJECT_ACTOR ? dynamic_cast<Actor*>(object) : nullptr;
}

// The latest split time, segment start or segment end of the tree.
float TrackEnd(const KeyframeNode* node) {
    if (!node) {
        return 0.0f;
    }
    float end = std::max(TrackEnd(node->left), TrackEnd(node->right));
    // The lookup does not use a leaf's own split time, so it is left out.
    if (node->left) {
        end = std::max(end, node->splitTime);
    }
    if (const KeyframeSegment* s = node->segment) {
        end = std::max(end, s->startTime);
        // The length is the reciprocal: start 0 and inverse duration 0.5 end at 2.
        if (s->inverseDuration > 0.0f) {
            end = std::max(end, s->startTime + 1.0f / s->inverseDuration);
        }
    }
    return end;
}

} // namespace

Node::Node(const std::string& name, ObjectType type, Node* parent_, Object* userData_)
    : Object(type, name), userData(userData_) {
    int seed = NameHash(name);
    wobbleOffsetFactor = TableRandom(seed) + 1.0f;
    wobbleOffsetLimit = 3.0f * TableRandom(seed) + 1.0f;
    wobbleRotationRate = 2.0f * TableRandom(seed) + 2.0f;
    // Separate variables fix the order of the draws; as constructor arguments they could be
    // evaluated in any order.
    const float ax = 2.0f * TableRandom(seed) - 1.0f;
    const float ay = 2.0f * TableRandom(seed) - 1.0f;
    const float az = 2.0f * TableRandom(seed) - 1.0f;
    wobbleAxis = Vector3(ax, ay, az);
    wobbleAxis.Normalize();
    if (parent_) {
        parent_->children.push_back(this);
        parent = parent_;
        label_ = parent_->GetLabel() + "|" + label_;
    }
    if (Actor* actor = AsActor(userData)) {
        actor->AddNode(this);
    }
}

Node::~Node() {
    for (KeyframeNode* track : {positionTrack, orientationTrack, visibilityTrack, alphaTrack, secondaryAnimControlTrack}) {
        KeyframeNode::Destroy(track);
    }
    delete flickerTrack;
    if (Actor* actor = AsActor(userData)) {
        actor->RemoveNode(this);
    }
    // A node destroyed directly, not by its parent, must not stay in the parent's list.
    if (parent) {
        parent->RemoveChild(this);
    }
    while (!children.empty()) {
        Node* child = children.front();
        // Unlinking first clears child->parent, so the child's destructor does not edit this list
        // again.
        RemoveChild(child);
        delete child;
    }
}

std::string Node::GetParameterFilename() {
    switch (type_) {
    case OBJECT_MESH_NODE: return "meshes/" + name_;
    case OBJECT_LIGHT: return "lights/" + name_;
    case OBJECT_MATERIAL: return "materials/" + name_;
    case OBJECT_EMITTER_6:
    case OBJECT_EMITTER_7:
    case OBJECT_EMITTER_8:
    case OBJECT_EMITTER_9: return "emitters/" + name_;
    default: return name_;
    }
}

// Only unlinks: the child is not deleted and is the caller's to delete afterwards.
void Node::RemoveChild(Node* child) {
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    if (child) {
        child->parent = nullptr;
    }
}

// Depth-first, the node itself before its children, so of several equal names the first in that
// order wins.
Node* Node::FindByName(const std::string& name) {
    if (name_ == name) {
        return this;
    }
    for (Node* child : children) {
        if (Node* found = child->FindByName(name)) {
            return found;
        }
    }
    return nullptr;
}

Node* Node::FindByNameFragment(const std::string& text) {
    if (name_.find(text) != std::string::npos) {
        return this;
    }
    for (Node* child : children) {
        if (Node* found = child->FindByNameFragment(text)) {
            return found;
        }
    }
    return nullptr;
}

void Node::CollectByType(std::vector<Node*>& list, Node* node, ObjectType type) {
    if (!node) {
        return;
    }
    if (node->GetType() == type) {
        list.push_back(node);
    }
    for (Node* child : node->children) {
        CollectByType(list, child, type);
    }
}

bool Node::LoadTrack(KeyframeNode*& slot, const char* suffix) {
    return ReadAnimationTrack(slot, name_ + suffix);
}

bool Node::LoadPositionTrack() { return LoadTrack(positionTrack, "_position_track"); }
bool Node::LoadOrientationTrack() { return LoadTrack(orientationTrack, "_orientation_track"); }
bool Node::LoadVisibilityTrack() { return LoadTrack(visibilityTrack, "_visibility_track"); }
bool Node::LoadAlphaTrack() { return LoadTrack(alphaTrack, "_alpha_track"); }

bool Node::LoadSecondaryAnimControlTrack() {
    const bool opened = LoadTrack(secondaryAnimControlTrack, "_secondary_anim_control_track");
    // The file may open and still yield no tree.
    if (secondaryAnimControlTrack) {
        FindSecondaryStart();
    }
    return opened;
}

void Node::FindSecondaryStart() {
    // A control that never turns positive would step forever: stop at the track's end.
    const float end = TrackEnd(secondaryAnimControlTrack);
    for (;;) {
        Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
        float time = secondaryStartTime;
        float start = 0.0f;
        const float u = EvaluateTrack(value, secondaryAnimControlTrack, time, start, false);
        // An end segment makes EvaluateTrack return the literal -1, so the exact comparison is
        // reliable.
        if (value.x > 0.0f || u == -1.0f || secondaryStartTime > end) {
            return;
        }
        secondaryStartTime += kSecondaryStartStep;
    }
}

void Node::GenerateFlickerTrack(int count, int stepMs, float amount) {
    if (flickerTrack) {
        return;
    }
    auto track = new AnimationTrack;
    track->kind = AnimationTrack::kSequenceKind;
    track->sequence = std::make_unique<KeyframeSequence>(count, 3);
    KeyframeSequence& keys = *track->sequence;
    // Starting from 0 on each call makes equal arguments give equal keys on every node.
    int seed = 0;
    for (int i = 0; i < keys.GetKeyCount(); ++i) {
        // An amount of 0.3 gives values from 0.7 to just under 1.
        const float v = 1.0f - amount + TableRandom(seed) * amount;
        keys.KeyTime(i) = i * stepMs;
        float* values = keys.KeyValues(i);
        values[0] = v;
        values[1] = 1.0f;
        values[2] = v;
    }
    flickerTrack = track;
}

} // namespace QXC
