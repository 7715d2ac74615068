/*
 * Keeps flat lists of a hierarchy's meshes, lights and emitters, computes one bounding box around
 * selected nodes and hangs soot emitters below existing emitters. Nodes enter and leave the lists
 * through calls from their own constructor and destructor, and ListFor picks the list by node type
 * for both directions. The box is built from worldTransforms[0], so the hierarchy has to be
 * animated into slot 0 first.
 */
#include "qxc/actor.h"

#include <algorithm>
#include <deque>

#include "qxc/factory_base.h"
#include "qxc/keyframe_node.h"
#include "qxc/node.h"

namespace QXC {

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

Actor::Actor(const std::string& name, bool flag_) : Object(OBJECT_ACTOR, name), flag(flag_) {}

Actor::~Actor() {
    KeyframeNode::Destroy(track);
    // Each deleted node calls back into RemoveNode, so this must happen here, while the lists
    // still exist.
    delete root;
}

std::vector<Node*>* Actor::ListFor(const Node* node) {
    switch (node->GetType()) {
    case OBJECT_MESH_NODE: return &meshes;
    case OBJECT_LIGHT: return &lights;
    case OBJECT_EMITTER_6:
    case OBJECT_EMITTER_7:
    case OBJECT_EMITTER_8:
    case OBJECT_EMITTER_9: return &emitters;
    default: return nullptr;
    }
}

void Actor::AddNode(Node* node) {
    if (std::vector<Node*>* list = node ? ListFor(node) : nullptr) {
        list->push_back(node);
    }
}

void Actor::RemoveNode(Node* node) {
    std::vector<Node*>* list = node ? ListFor(node) : nullptr;
    if (!list) {
        return;
    }
    const auto it = std::find(list->begin(), list->end(), node);
    if (it != list->end()) {
        list->erase(it);
    }
}

void Actor::CalculateAABB() {
    if (!root) {
        return;
    }
    box = AABB();
    const bool includesFarNodes = Contains(name_, "cave") || Contains(name_, "decal");
    const bool includesAllNodes = Contains(name_, "track");
    std::deque<Node*> queue{root};
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        queue.insert(queue.end(), node->children.begin(), node->children.end());
        const Matrix4x4& world = node->worldTransforms[0];
        const Vector3 p(world.m[12], world.m[13], world.m[14]);
        // Squared distance from the world origin: a node exactly 1 unit away is not yet far.
        const bool far = p.dot(p) > 1.0f;
        // Far meshes count only with a position or flicker track, BB in their name, or a cave or
        // decal actor; far nodes of other types need none of these.
        const bool farAndIncluded = far && (node->GetType() != OBJECT_MESH_NODE || node->positionTrack ||
                                            node->flickerTrack || Contains(node->GetName(), "BB") || includesFarNodes);
        if (farAndIncluded || includesAllNodes) {
            box.Merge(p);
        }
    }
    // An empty box stays empty: its inverted extremes would widen to infinities.
    if (box.min.x > box.max.x) {
        return;
    }
    float* mins[3] = {&box.min.x, &box.min.y, &box.min.z};
    float* maxs[3] = {&box.max.x, &box.max.y, &box.max.z};
    const float margins[3] = {boxMargin.x, boxMargin.y, boxMargin.z};
    const float scales[3] = {boxScale.x, boxScale.y, boxScale.z};
    for (int axis = 0; axis < 3; ++axis) {
        const float centre = (*mins[axis] + *maxs[axis]) / 2.0f;
        // The margin is added before scaling: x from 2 to 4 with margin 1 and scale 2 gives (1 +
        // 1) * 2 = 4, so -1 to 7 around the centre 3.
        const float half = ((*maxs[axis] - *mins[axis]) / 2.0f + margins[axis]) * scales[axis];
        *mins[axis] = centre - half;
        *maxs[axis] = centre + half;
    }
}

void Actor::CreateSootEmitters(FactoryBase* factory) {
    if (!factory || !root) {
        return;
    }
    // Collected first: the new objects join the same hierarchy.
    std::vector<Node*> sources;
    Node::CollectByType(sources, root, OBJECT_EMITTER_7);
    for (Node* source : sources) {
        Object* created = factory->Create("soot", source, this);
        if (Node* soot = dynamic_cast<Node*>(created)) {
            soot->InitAsSootEmitter(*source);
        } else {
            // Only nodes have an owner (their parent).
            delete created;
        }
    }
}

} // namespace QXC
