/*
 * Checks which nodes an actor's bounding box takes in, how the box is widened, how nodes join and
 * leave the actor's lists, and how soot emitters are made. BuildActor places nodes by world
 * position and animates them once, because the box reads finished world transforms. An actor
 * deletes its root and the root deletes everything below it, so nodes given to a hierarchy come
 * from new.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/animation_track.h"
#include "qxc/factory_base.h"
#include "qxc/keyframe_node.h"
#include "qxc/node.h"

namespace {

using QXC::Actor;
using QXC::Node;
using QXC::Vector3;

// A node to build: position is where it should end up in the world, not its offset from the
// parent.
struct Placed {
    const char* name;
    QXC::ObjectType type;
    Vector3 position;
    bool flicker = false;
};

// An actor whose root sits at the origin with the given nodes below it, animated once.
Actor* BuildActor(const std::string& name, const std::vector<Placed>& nodes) {
    auto* actor = new Actor(name, false);
    actor->root = new Node("root", QXC::OBJECT_MESH_NODE, nullptr, actor);
    Node* parent = actor->root;
    for (const Placed& p : nodes) {
        // Alternate depths so the breadth-first walk meets nested nodes.
        Node* node = new Node(p.name, p.type, parent, actor);
        // The parent is the root at the origin or a direct child of it, so subtracting its local
        // translation is enough. A node meant for (0, -2, 1) below one at (3, 0, 0) gets the
        // offset (-3, -2, 1).
        node->localTransform.m[12] = p.position.x - parent->localTransform.m[12];
        node->localTransform.m[13] = p.position.y - parent->localTransform.m[13];
        node->localTransform.m[14] = p.position.z - parent->localTransform.m[14];
        if (p.flicker) {
            // Amount 0 makes both keys 1, so the mesh counts as flickering without any change of
            // scale.
            node->GenerateFlickerTrack(2, 100, 0.0f);
        }
        parent = parent == actor->root ? node : actor->root;
    }
    actor->root->Animate(0, QXC::NodeAnimateState());
    return actor;
}

void ExpectBox(const QXC::AABB& box, const Vector3& min, const Vector3& max, const std::string& what) {
    EXPECT_NEAR(box.min.x, min.x, 1e-5f) << what;
    EXPECT_NEAR(box.min.y, min.y, 1e-5f) << what;
    EXPECT_NEAR(box.min.z, min.z, 1e-5f) << what;
    EXPECT_NEAR(box.max.x, max.x, 1e-5f) << what;
    EXPECT_NEAR(box.max.y, max.y, 1e-5f) << what;
    EXPECT_NEAR(box.max.z, max.z, 1e-5f) << what;
}

TEST(QxcActor, BoxIncludesTheNodesTheRulesSelect) {
    const Vector3 far1(3, 0, 0);
    const Vector3 far2(0, -2, 1);
    // Squared length 0.75, within the limit of 1; far1 and far2 have 9 and 5.
    const Vector3 near(0.5f, 0.5f, 0.5f);
    struct Case {
        const char* name;
        const char* actor;
        std::vector<Placed> nodes;
        Vector3 min;  // before widening
        Vector3 max;
    };
    // The plain mesh m1 in the first two statue cases must not widen the box. The root, at
    // distance 0, counts only for the track actor, where it already lies inside the expected box.
    const Case cases[] = {
        {"cave takes every far node", "cave_entrance",
         {{"m1", QXC::OBJECT_MESH_NODE, far1}, {"m2", QXC::OBJECT_MESH_NODE, far2}, {"m3", QXC::OBJECT_MESH_NODE, near}},
         {0, -2, 0}, {3, 0, 1}},
        {"decal takes every far node", "wall_decal", {{"m1", QXC::OBJECT_MESH_NODE, far1}, {"m2", QXC::OBJECT_MESH_NODE, far2}},
         {0, -2, 0}, {3, 0, 1}},
        {"far lights and emitters", "statue",
         {{"m1", QXC::OBJECT_MESH_NODE, far1}, {"l", QXC::OBJECT_LIGHT, far2}, {"e", QXC::OBJECT_EMITTER_9, Vector3(0, 0, 4)}},
         {0, -2, 1}, {0, 0, 4}},
        {"far bounding-box mesh", "statue", {{"m1", QXC::OBJECT_MESH_NODE, far1}, {"tree_BB_01", QXC::OBJECT_MESH_NODE, far2}},
         {0, -2, 1}, {0, -2, 1}},
        {"far flickering mesh", "statue", {{"m1", QXC::OBJECT_MESH_NODE, far1, true}}, far1, far1},
        {"near light left out", "statue", {{"l", QXC::OBJECT_LIGHT, near}, {"l2", QXC::OBJECT_LIGHT, far1}}, far1, far1},
        {"track takes near nodes too", "train_track",
         {{"m1", QXC::OBJECT_MESH_NODE, near}, {"m2", QXC::OBJECT_MESH_NODE, Vector3(-0.5f, 0, 0)}},
         {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        Actor* actor = BuildActor(c.actor, c.nodes);
        actor->CalculateAABB();
        const Vector3 centre = (c.min + c.max) * 0.5f;
        const Vector3 half = (c.max - c.min) * 0.5f;
        // The literals are the default margin and scale. A box around a single point has half size
        // 0 and still reaches (0 + 0.1) * 1.2 = 0.12 to each side.
        const Vector3 widened((half.x + 0.1f) * 1.2f, (half.y + 0.1f) * 1.2f, (half.z + 0.1f) * 1.2f);
        ExpectBox(actor->box, centre - widened, centre + widened, c.name);
        delete actor;
    }
}

TEST(QxcActor, BoxWideningFollowsMarginAndScale) {
    Actor* actor = BuildActor("cave", {{"a", QXC::OBJECT_MESH_NODE, Vector3(2, 2, 2)}, {"b", QXC::OBJECT_MESH_NODE, Vector3(4, 2, -2)}});
    actor->boxMargin = Vector3(1, 0, 0.5f);
    actor->boxScale = Vector3(2, 1, 1);
    actor->CalculateAABB();
    // y has neither extent nor margin and stays at 2; z runs from -2 to 2 and grows by 0.5 at each
    // end.
    ExpectBox(actor->box, Vector3(-1, 2, -2.5f), Vector3(7, 2, 2.5f), "custom");
    delete actor;
}

TEST(QxcActor, BoxWithoutIncludedNodesStaysEmpty) {
    // Far away but a plain mesh, so nothing is merged.
    Actor* actor = BuildActor("statue", {{"m", QXC::OBJECT_MESH_NODE, Vector3(5, 0, 0)}});
    actor->CalculateAABB();
    EXPECT_EQ(actor->box.min, QXC::AABB().min);
    EXPECT_EQ(actor->box.max, QXC::AABB().max);
    EXPECT_TRUE(std::isfinite(actor->box.min.x));

    Actor rootless("cave", false);
    // Without a root the method returns before it resets the box, so these values must survive.
    rootless.box = QXC::AABB(Vector3(1, 1, 1), Vector3(2, 2, 2));
    rootless.CalculateAABB();
    EXPECT_EQ(rootless.box.min, Vector3(1, 1, 1));
    delete actor;
}

TEST(QxcActor, NodesJoinAndLeaveTheListsByType) {
    Actor actor("a", true);
    EXPECT_EQ(actor.GetType(), QXC::OBJECT_ACTOR);
    EXPECT_TRUE(actor.flag);
    EXPECT_EQ(actor.boxMargin, Vector3(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(actor.boxScale, Vector3(1.2f, 1.2f, 1.2f));
    EXPECT_EQ(actor.value, 0);
    // OBJECT_ACTOR has no list, so the root does not show up in the comparisons below.
    actor.root = new Node("root", QXC::OBJECT_ACTOR, nullptr, &actor);
    Node* mesh = new Node("mesh", QXC::OBJECT_MESH_NODE, actor.root, &actor);
    Node* light = new Node("light", QXC::OBJECT_LIGHT, actor.root, &actor);
    Node* e6 = new Node("e6", QXC::OBJECT_EMITTER_6, actor.root, &actor);
    Node* e9 = new Node("e9", QXC::OBJECT_EMITTER_9, light, &actor);
    // Materials have no list either; the root owns this node, so no pointer is kept.
    new Node("material", QXC::OBJECT_MATERIAL, actor.root, &actor);
    EXPECT_EQ(actor.meshes, std::vector<Node*>{mesh});
    EXPECT_EQ(actor.lights, std::vector<Node*>{light});
    // e9 hangs below the light, yet the list is flat and follows the order of construction.
    EXPECT_EQ(actor.emitters, (std::vector<Node*>{e6, e9}));

    // Its type has a list, but it never joined this actor, so removal finds nothing.
    Node stranger("stranger", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    actor.RemoveNode(&stranger);
    actor.RemoveNode(nullptr);
    EXPECT_EQ(actor.meshes, std::vector<Node*>{mesh});

    delete light;  // and e9 with it
    EXPECT_TRUE(actor.lights.empty());
    EXPECT_EQ(actor.emitters, std::vector<Node*>{e6});
}

TEST(QxcActor, DestroyingTheActorReleasesItsHierarchy) {
    auto* actor = new Actor("a", false);
    actor->root = new Node("root", QXC::OBJECT_MESH_NODE, nullptr, actor);
    Node* parent = actor->root;
    // The alternating types and the leaf at each level fill all three lists, and each node has to
    // leave its list while the actor is being destroyed.
    for (int i = 0; i < 20; ++i) {
        parent = new Node("n" + std::to_string(i), i % 2 ? QXC::OBJECT_LIGHT : QXC::OBJECT_MESH_NODE, parent, actor);
        parent->GenerateFlickerTrack(3, 10, 0.5f);
        new Node("leaf", QXC::OBJECT_EMITTER_8, parent, actor);
    }
    parent->positionTrack = new QXC::KeyframeNode;
    parent->positionTrack->segment = new QXC::KeyframeSegment;
    actor->track = new QXC::KeyframeNode;
    delete actor;  // LeakSanitizer checks that nothing stays behind
}

// A soot emitter kind that records the hook.
class SootNode : public Node {
public:
    // Type 9 puts it among the actor's emitters but keeps it from becoming a source itself, since
    // only type 7 is collected.
    SootNode(const std::string& name, Node* parent, QXC::Object* userData)
        : Node(name, QXC::OBJECT_EMITTER_9, parent, userData) {}
    void InitAsSootEmitter(Node& emitter) override { source = &emitter; }
    Node* source = nullptr;
};

// Notes the arguments of each call and, with makeNodes off, returns an object that is not a Node,
// to drive the branch that deletes it.
class RecordingFactory : public QXC::FactoryBase {
public:
    QXC::Object* Create(const std::string& name, Node* parent, QXC::Object* userData) override {
        calls.push_back({name, parent, userData});
        if (!makeNodes) {
            return new QXC::AnimationTrack;
        }
        auto* node = new SootNode(name, parent, userData);
        created.push_back(node);
        return node;
    }
    struct Call {
        std::string name;
        Node* parent;
        QXC::Object* userData;
    };
    std::vector<Call> calls;
    // Not owned: each node belongs to its parent.
    std::vector<SootNode*> created;
    bool makeNodes = true;
};

TEST(QxcActor, SootEmittersUnderEveryTypeSevenNode) {
    Actor actor("fireplace", false);
    actor.root = new Node("root", QXC::OBJECT_MESH_NODE, nullptr, &actor);
    Node* fire = new Node("fire", QXC::OBJECT_EMITTER_7, actor.root, &actor);
    new Node("smoke", QXC::OBJECT_EMITTER_6, actor.root, &actor);
    // Nested below another source; the collection is depth-first, so fire is handled before ember.
    Node* ember = new Node("ember", QXC::OBJECT_EMITTER_7, fire, &actor);

    RecordingFactory factory;
    actor.CreateSootEmitters(&factory);
    ASSERT_EQ(factory.calls.size(), 2u);
    const Node* parents[] = {fire, ember};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(factory.calls[i].name, "soot");
        EXPECT_EQ(factory.calls[i].parent, parents[i]);
        EXPECT_EQ(factory.calls[i].userData, &actor);
        EXPECT_EQ(factory.created[i]->source, parents[i]);
        EXPECT_EQ(factory.created[i]->parent, parents[i]);
    }
    // Three emitters from the setup plus two soot nodes.
    EXPECT_EQ(actor.emitters.size(), 5u);

    actor.CreateSootEmitters(nullptr);
    EXPECT_EQ(actor.emitters.size(), 5u);

    // Objects that are not nodes have no owner and are not kept.
    factory.makeNodes = false;
    actor.CreateSootEmitters(&factory);
    // Two more calls, not four: the earlier soot nodes are of type 9 and add no sources.
    EXPECT_EQ(factory.calls.size(), 4u);
}

} // namespace
