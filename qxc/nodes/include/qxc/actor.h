#pragma once
// The nodes of one animated model: owns the model's root node and its track, lists its mesh,
// light and emitter nodes (not owned) and bounds their positions.

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/object.h"
#include "qxc/vector.h"

namespace QXC {

class FactoryBase;
class Node;
struct KeyframeNode;

class Actor : public Object {
public:
    Actor(const std::string& name, bool flag);
    // Frees the track and destroys the root node with its whole hierarchy.
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // By type: mesh nodes, lights, emitters (6 to 9); other types are ignored.
    void AddNode(Node* node);
    // Removes the first matching entry of the list the node's type selects, if any.
    void RemoveNode(Node* node);
    // The box of the nodes' world-0 positions, widened by margin and scale. Without a root
    // nothing changes; without any included node the box stays empty.
    void CalculateAABB();
    // Asks the factory for a "soot" object under every type-7 node of the hierarchy, with this
    // actor as user data. Nothing without a factory.
    void CreateSootEmitters(FactoryBase* factory);

    Vector3 boxMargin{0.1f, 0.1f, 0.1f};
    Vector3 boxScale{1.2f, 1.2f, 1.2f};
    AABB box;
    Node* root = nullptr;  // owned
    // As given at construction.
    bool flag;
    KeyframeNode* track = nullptr;  // owned
    // The number an actor line carries from scene version 6 on.
    int value = 0;
    std::vector<Node*> meshes;
    std::vector<Node*> lights;
    std::vector<Node*> emitters;
    // Written by the per-frame animation.
    std::int32_t materialSelection = 0;

private:
    std::vector<Node*>* ListFor(const Node* node);
};

} // namespace QXC
