#pragma once
// A node of the scene tree: local transform, optional keyframe tracks, children. Animate walks
// the tree once per frame and composes world transforms, visibility and alpha downwards.
// Used from the loading and animation thread only.

#include <string>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/object.h"
#include "qxc/vector.h"

namespace QXC {

class AnimationTrack;
struct KeyframeNode;

// What a parent hands its children during Animate.
struct NodeAnimateState {
    Matrix4x4 parentWorld;
    int timeMs = 0;
    bool parentVisible = true;
};

class Node : public Object {
public:
    // Appended to the parent's children, labelled "parent label|name", and added to the actor
    // when the user data is one (the actor's lists do not own the node).
    Node(const std::string& name, ObjectType type, Node* parent, Object* userData);
    // Frees the tracks, leaves the actor's lists, then destroys the children in order.
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Folder by type ("meshes/", "lights/", "materials/", "emitters/") + name.
    std::string GetParameterFilename() override;

    // Whether the node randomly hides itself each frame; the light kind decides.
    virtual bool IsFlickering() const { return false; }
    // Called on an object created as a soot emitter of `emitter` (a type-7 node): gives it its
    // soot defaults and the emitter's track. No effect here.
    virtual void InitAsSootEmitter(Node& /*emitter*/) {}

    // Drops every entry equal to the child and clears its parent; the child is not destroyed.
    void RemoveChild(Node* child);
    // Depth-first, this node first; null when nothing matches.
    Node* FindByName(const std::string& name);
    Node* FindByNameFragment(const std::string& text);
    // Pre-order: the node when its type matches, then its children's matches.
    static void CollectByType(std::vector<Node*>& list, Node* node, ObjectType type);

    // Read name + "_position_track" and so on into the slots; false when the file is missing.
    bool LoadPositionTrack();
    bool LoadOrientationTrack();
    bool LoadVisibilityTrack();
    bool LoadAlphaTrack();
    // Also moves the secondary start time, in 0.04 s steps, to where the control turns positive.
    bool LoadSecondaryAnimControlTrack();

    // A flicker track of `count` keys `stepMs` apart scaling x and z by 1 - amount .. 1; the
    // same keys on every call. Nothing when the node has one.
    void GenerateFlickerTrack(int count, int stepMs, float amount);

    // Evaluates the tracks at state.timeMs and fills world transform `slot` (0 or 1) of this
    // node and its subtree. Allocates nothing.
    void Animate(int slot, const NodeAnimateState& state);

    Node* parent = nullptr;
    std::vector<Node*> children;  // owned
    // Inverse bind pose for skinning; not read by Animate.
    Matrix4x4 referenceTransform;
    Matrix4x4 localTransform;
    Matrix4x4 worldTransforms[2];
    Vector3 scale{1.0f, 1.0f, 1.0f};
    bool visible = true;
    float alpha = 0.0f;
    float secondaryTime = 0.0f;
    AnimationTrack* flickerTrack = nullptr;  // owned
    // Owned track trees, null when absent.
    KeyframeNode* positionTrack = nullptr;
    KeyframeNode* orientationTrack = nullptr;
    KeyframeNode* visibilityTrack = nullptr;
    KeyframeNode* alphaTrack = nullptr;
    KeyframeNode* secondaryAnimControlTrack = nullptr;
    bool wobble = false;
    // Drawn from the name at construction.
    float wobbleOffsetFactor = 1.0f;  // 1..2
    float wobbleOffsetLimit = 1.0f;   // 1..4
    float wobbleRotationRate = 2.0f;  // 2..4
    Vector3 wobbleAxis;               // unit length
    float secondaryStartTime = 0.0f;  // seconds
    Object* userData = nullptr;
    // Kept for the scene engine.
    Matrix4x4 engineTransform;
    int engineValue0 = 1;
    int engineValue1 = 0;

private:
    bool LoadTrack(KeyframeNode*& slot, const char* suffix);
    void FindSecondaryStart();
};

} // namespace QXC
