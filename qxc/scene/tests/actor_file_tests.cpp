/*
 * Tests how ReadActors turns actors.txt and the files it names into actors, nodes, meshes, lights
 * and emitters. A test writes small files through the fixture, picks a scene version where it
 * matters, runs ReadActors and inspects the scene, the captured log and the names or calls the
 * factories recorded. An actor line carries _ as its second word; the node lines after it give a
 * name, a parent and an optional kind with its arguments. Several tests repeat the read under
 * another version to pin down where the format differs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/io_exception.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;
using QXC::Testing::GeometryFixture;
using QXC::Testing::JointInfluence;
using QXC::Testing::RecordingEmitterFactory;

class QxcActorFile : public QXC::Testing::SceneFileFixture {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The test goes
    // on after a wrong count, so callers check the result for null before using it.
    Actor* OnlyActor() {
        EXPECT_EQ(scene_->actors.size(), 1u);
        return scene_->actors.empty() ? nullptr : scene_->actors[0];
    }
    // meshes/<name>: `triangles` triangles, vertex i bound to joint "j<i>" alone.
    void WriteSkinned(const std::string& name, int triangles) const {
        GeometryFixture g;
        g.skinned = true;
        // Triangles share no vertices, and so no joints: 8 triangles give 24 vertices bound to j0
        // through j23. A part of a split mesh therefore needs three joints per triangle, which
        // makes the expected split easy to work out.
        for (int i = 0; i < 3 * triangles; ++i) {
            g.positions.push_back(Vector3(float(i), float(i % 3), 0.0f));
            g.indices.push_back(static_cast<std::uint16_t>(i));
            g.influences.push_back({JointInfluence{"j" + std::to_string(i), 1.0f}});
        }
        Write("meshes/" + name, QXC::Testing::MakeGeometryFile(g));
    }
    // An actor "xActor_s" with a root and joints j0 .. j<count - 1> under it.
    static std::string SkinnedActor(int joints) {
        // For two joints the text is the actor line, the root line, "j0 root _" and "j1 root _".
        // It ends with a line feed, so tests can append node lines that still belong to this
        // actor.
        std::string text = "xActor_s _ _ 0\nroot xActor_s _\n";
        for (int i = 0; i < joints; ++i) {
            text += "j" + std::to_string(i) + " root _\n";
        }
        return text;
    }
};

// Table of small actor files, one actor per case. The loop checks that the actor exists and has a
// root, then the case's own function looks at what is special about it.
TEST_F(QxcActorFile, ActorAndNodeLines) {
    struct Case {
        const char* name;
        std::int32_t version;
        const char* file;
        // Receives the fixture as well as the actor, since many cases also look at the log or at
        // scene-wide lists.
        std::function<void(QxcActorFile&, Actor*)> check;
    };
    const Case cases[] = {
        {"version 8 reads the actor's number", 8, "xActor_bird _ _ 7\nroot xActor_bird _\n",
         [](QxcActorFile&, Actor* a) { EXPECT_EQ(a->value, 7); }},
        {"version 4 leaves the number unread", 4, "xActor_bird _ _ 7\nroot xActor_bird _\n",
         [](QxcActorFile&, Actor* a) { EXPECT_EQ(a->value, 0); }},
        {"second word not _ makes a node line", 8, "xActor_a _ _ 0\nroot xActor_a _\nxActorFoo x _\n",
         [](QxcActorFile& t, Actor* a) {
             // Starting with xActor is not enough to open an actor: the second word x makes the
             // last line a node line. As no node x exists, the node ends up in the scene's list of
             // unparented nodes.
             EXPECT_EQ(a->GetName(), "xActor_a");
             EXPECT_TRUE(t.os_->Logged("!!!error: Memory Leak! parent x for joint xActorFoo doesn't exist."));
             ASSERT_EQ(t.scene_->unparentedNodes.size(), 1u);
             EXPECT_EQ(t.scene_->unparentedNodes[0]->GetName(), "xActorFoo");
             EXPECT_EQ(int(t.scene_->unparentedNodes[0]->GetType()), 4);
         }},
        {"node line before the first actor skipped", 8, "early root _\nxActor_a _ _ 0\nroot xActor_a _\n",
         [](QxcActorFile& t, Actor* a) {
             // The line is reported and dropped rather than held for the next actor, so the root
             // has no children.
             EXPECT_TRUE(t.os_->Logged("!!!error: node line without actor: early"));
             EXPECT_EQ(a->root->GetName(), "root");
             EXPECT_TRUE(a->root->children.empty());
         }},
        {"hierarchy by parent name, plain nodes of tag 4", 8,
         "xActor_a _ _ 0\n\nroot xActor_a _\narm root _\nhand arm whatever\n",
         [](QxcActorFile& t, Actor* a) {
             // The file also holds an empty line, which must not end the read or the actor, and a
             // kind word that is not known, which still gives a plain node. The label joins the
             // names from the root down.
             Node* hand = a->root->FindByName("hand");
             ASSERT_NE(hand, nullptr);
             EXPECT_EQ(hand->parent->GetName(), "arm");
             EXPECT_EQ(int(hand->GetType()), 4);
             EXPECT_EQ(hand->GetLabel(), "root|arm|hand");
             EXPECT_FALSE(t.os_->Logged("Memory Leak"));
         }},
        {"transforms read, a non-number ends the line", 8,
         "xActor_a _ _ 0\nroot xActor_a _ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 "
         "-1 -2 x -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14 -15 -16\n",
         [](QxcActorFile&, Actor* a) {
             // The first 16 numbers fill the local transform. The second matrix takes -1 and -2,
             // then x reads as 0 and blocks the rest of the line: element 5 keeps the identity's 1
             // instead of becoming -6.
             for (int i = 0; i < 16; ++i) {
                 EXPECT_EQ(a->root->localTransform.m[i], float(i + 1));
             }
             EXPECT_EQ(a->root->referenceTransform.m[0], -1.0f);
             EXPECT_EQ(a->root->referenceTransform.m[1], -2.0f);
             EXPECT_EQ(a->root->referenceTransform.m[2], 0.0f);
             EXPECT_EQ(a->root->referenceTransform.m[3], 0.0f);  // identity element kept
             EXPECT_EQ(a->root->referenceTransform.m[5], 1.0f);
         }},
        {"second root replaces the first", 8, "xActor_a _ _ 0\nr1 xActor_a _\nr2 xActor_a _\n",
         [](QxcActorFile& t, Actor* a) {
             // Both lines name the actor as parent. The later one wins, and the log names the node
             // that caused the conflict.
             EXPECT_TRUE(t.os_->Logged("!!!error: multiple root joints of xActor_a - r2\n"));
             EXPECT_EQ(a->root->GetName(), "r2");
         }},
        {"last line without a line feed counts", 8, "xActor_a _ _ 0\nroot xActor_a _",
         [](QxcActorFile&, Actor* a) { EXPECT_NE(a->root, nullptr); }},
        {"crosshair actor remembered", 8, "xActor_crosshair _ _ 0\nroot xActor_crosshair _\n",
         [](QxcActorFile& t, Actor* a) { EXPECT_EQ(t.scene_->crosshairActor, a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the files are read, so the version applies to this case. OnlyActor expects
        // a single actor, so those of the previous case must be gone by then.
        UseVersion(c.version);
        // Without this, messages of earlier cases would still be found; the hierarchy case checks
        // that no leak was logged, while the case two rows above it logs one.
        os_->ClearLines();
        Write("actors.txt", c.file);
        EXPECT_EQ(scene_->ReadActors(), QXC_OK);
        if (Actor* actor = OnlyActor()) {
            ASSERT_NE(actor->root, nullptr);
            c.check(*this, actor);
        }
    }
}

// An actor that gets no root is dropped when it is finished. The first has nodes, but under a
// parent that does not exist; the second has no nodes; the third is complete and must survive
// alone.
TEST_F(QxcActorFile, ActorsWithoutRootAreDestroyedWithTheirNodes) {
    WriteQuad("quad");
    WriteMaterial("stone");
    Write("actors.txt",
          "xActor_lost _ _ 0\njoint nowhere _\nbody nowhere mesh quad stone\n"
          "xActor_crosshair _ _ 0\n"
          "xActor_kept _ _ 0\nroot xActor_kept _\n");
    scene_->ReadActors();
    ASSERT_EQ(scene_->actors.size(), 1u);
    EXPECT_EQ(scene_->actors[0]->GetName(), "xActor_kept");
    // The crosshair actor was rootless here, so the scene must not keep a pointer to the destroyed
    // actor.
    EXPECT_EQ(scene_->crosshairActor, nullptr);
    // The loose joint and the mesh node go with their actor instead of being left in the scene's
    // list.
    EXPECT_TRUE(scene_->unparentedNodes.empty());
    // The geometry stays with the scene.
    ASSERT_EQ(scene_->geometries.size(), 1u);
}

// A parameter file that does not parse raises IOException out of the reader, from a node line
// or from finishing the actor; the actor being read goes with all its nodes, the loose ones too.
TEST_F(QxcActorFile, UnparsableParameterFilesEndTheReadWithoutTheActor) {
    // The broken file is the one expected in the error message, and the line is the node line that
    // makes the reader open it.
    struct Case {
        const char* name;
        const char* brokenFile;
        const char* line;
    };
    const Case cases[] = {
        {"material of a mesh line", "materials/broken.json", "body root mesh quad broken\n"},
        {"parameters of a shaped light", "lights/bulb.json", "bulb nowhere light halo\n"},
        {"light shape", "lights/flame.json", "lamp nowhere light flame\n"},
        {"parameters of an emitter", "emitters/sparks.json", "fire nowhere emitter sparks\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(8);
        WriteQuad("quad");
        WriteMaterial("broken");
        // Written after the valid files, so that a valid file at the same path is replaced by the
        // broken one.
        Write(c.brokenFile, "{ not json");
        // The broken line sits between a loose joint and a second, correct actor. The joint shows
        // that nodes already read are cleaned up, and the second actor shows that reading stops at
        // the exception. The name makes the scene remember the actor, which must be undone too.
        Write("actors.txt", std::string("xActor_crosshair _ _ 0\nroot xActor_crosshair _\njoint nowhere _\n") + c.line +
                                "xActor_next _ _ 0\nroot xActor_next _\n");
        // Caught by hand instead of with EXPECT_THROW, because the message has to name the file
        // that failed.
        try {
            scene_->ReadActors();
            ADD_FAILURE() << "no exception";
        } catch (const IOException& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("Can not parse: ") + c.brokenFile), std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(scene_->actors.empty());
        EXPECT_EQ(scene_->crosshairActor, nullptr);
        EXPECT_TRUE(scene_->unparentedNodes.empty());
    }
}

// Actor names select box margin, box scale and a flag. The rules are checked one after another and
// can add up: the name with both cave_shadow and car takes its margin of 20, 4, 20 from the first
// and its scale of 2 from the second.
TEST_F(QxcActorFile, NameRulesInOrder) {
    struct Case {
        const char* name;
        Vector3 margin;
        Vector3 scale;
        bool flag;
    };
    // Margin and scale of an actor no rule matches, as the last row shows; the other rows use them
    // where their rule leaves a value alone.
    const Vector3 m0(0.1f, 0.1f, 0.1f);
    const Vector3 s0(1.2f, 1.2f, 1.2f);
    const Case cases[] = {
        {"xActor_anubis", {0.5f, 0.5f, 0.5f}, s0, true},
        {"xActor_cave_shadow", {20, 4, 20}, {1, 1, 1}, true},
        {"xActor_tracks_decals", {200, 200, 200}, s0, false},
        {"xActor_fangor_decals", {200, 200, 200}, s0, false},
        {"xActor_steam1", m0, s0, false},
        {"xActor_dust", m0, s0, false},
        {"xActor_car", m0, {2, 2, 2}, true},
        // Independent tests: the later rule's scale over the earlier one's.
        {"xActor_cave_shadow_car", {20, 4, 20}, {2, 2, 2}, true},
        {"xActor_plain", m0, s0, true},
    };
    std::string file;
    // One file holds the actors in table order, each with a root so that it is not dropped.
    for (const Case& c : cases) {
        file += std::string(c.name) + " _ _ 0\nroot " + c.name + " _\n";
    }
    Write("actors.txt", file);
    scene_->ReadActors();
    // The loop below pairs actors and rows by index, so a wrong count has to end the test here.
    ASSERT_EQ(scene_->actors.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Actor& a = *scene_->actors[i];
        EXPECT_EQ(a.boxMargin.x, cases[i].margin.x);
        EXPECT_EQ(a.boxMargin.y, cases[i].margin.y);
        EXPECT_EQ(a.boxMargin.z, cases[i].margin.z);
        EXPECT_EQ(a.boxScale.x, cases[i].scale.x);
        EXPECT_EQ(a.boxScale.z, cases[i].scale.z);
        EXPECT_EQ(a.flag, cases[i].flag);
    }
}

// Three mesh lines name one material and two geometries, one of which does not exist. Shared files
// must be loaded once, and the missing one must not cost the node.
TEST_F(QxcActorFile, MeshLinesShareGeometryAndLoadMaterials) {
    WriteQuad("quad");
    WriteMaterial("stone");
    Write("actors.txt",
          "xActor_a _ _ 0\nroot xActor_a _\n"
          "m1 root mesh quad stone\nm2 root mesh quad stone\nm3 root mesh absent stone\n");
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(scene_->geometries.size(), 1u);
    Mesh3* quad = scene_->geometries[0];
    EXPECT_EQ(quad->name, "meshes/quad");
    // One use for m1 and one for m2; loading the geometry does not count as a use by itself.
    EXPECT_EQ(quad->useCount, 2u);
    // The factory was asked once, so the second line found the geometry already in the scene. The
    // absent geometry did not reach the factory.
    EXPECT_EQ(scene_->geometryFactory.names, std::vector<std::string>{"meshes/quad"});

    auto* m1 = dynamic_cast<Mesh*>(actor->root->FindByName("m1"));
    auto* m2 = dynamic_cast<Mesh*>(actor->root->FindByName("m2"));
    auto* m3 = dynamic_cast<Mesh*>(actor->root->FindByName("m3"));
    ASSERT_TRUE(m1 && m2 && m3);
    EXPECT_EQ(m1->geometry, quad);
    EXPECT_EQ(m2->geometryLevels[0], quad);
    EXPECT_EQ(m1->geometryLevels[1], nullptr);
    EXPECT_EQ(m1->reservedText, "quad");
    // For a mesh node the label ends with the geometry name after the path of node names.
    EXPECT_EQ(m1->GetLabel(), "root|m1|quad");
    EXPECT_EQ(m1->materials[0]->GetName(), "stone");
    // Without a shader track both material slots hold the same material; the next test covers the
    // other case.
    EXPECT_EQ(m1->materials[1], m1->materials[0]);
    EXPECT_EQ(m2->currentMaterial, m1->currentMaterial);
    // m3 counts as well, although it has no geometry.
    EXPECT_EQ(actor->meshes.size(), 3u);
    // A missing geometry leaves the node without one; only level 0 is reported.
    EXPECT_EQ(m3->geometry, nullptr);
    EXPECT_EQ(os_->CountOf("!!!error: mesh not found for meshes/absent\n"), 1);
    EXPECT_FALSE(os_->Logged("lod/"));
    // Three lines use the material, but it is created once.
    EXPECT_EQ(scene_->materialFactory.names, std::vector<std::string>{"stone"});
}

// A track file named after the actor, with "_shader_track" appended, makes mesh lines load a
// second material whose name is the first with a 2 appended: glass and glass2. The mesh still
// starts with the first one.
TEST_F(QxcActorFile, ShaderTrackGivesSecondMaterial) {
    WriteQuad("quad");
    WriteMaterial("glass");
    WriteMaterial("glass2");
    WriteTrack("xActor_a_shader_track");
    Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\nm root mesh quad glass\n");
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->track, nullptr);
    auto* mesh = dynamic_cast<Mesh*>(actor->root->FindByName("m"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->materials[0]->GetName(), "glass");
    EXPECT_EQ(mesh->materials[1]->GetName(), "glass2");
    EXPECT_EQ(mesh->currentMaterial, mesh->materials[0]);
}

// Track files are found by node name plus a suffix. Just two of the files exist for arm, so its
// orientation track and the root's position track stay null, which is not an error.
TEST_F(QxcActorFile, NodeTracksLoadedByNodeName) {
    WriteTrack("arm_position_track");
    WriteTrack("arm_visibility_track");
    Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\narm root _\n");
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    Node* arm = actor->root->FindByName("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_NE(arm->positionTrack, nullptr);
    EXPECT_NE(arm->visibilityTrack, nullptr);
    EXPECT_EQ(arm->orientationTrack, nullptr);
    EXPECT_EQ(actor->root->positionTrack, nullptr);
}

// With a limit of 16, a part can take five triangles, as 5 x 3 = 15 joints fit and a sixth would
// need 18. The remaining three form the second part. The test follows what the split does to
// nodes, geometries, tracks and children.
TEST_F(QxcActorFile, SkinnedMeshSplitBelowJointLimit32) {
    scene_->jointLimit = 16;
    WriteSkinned("body", 8);  // 24 joints: parts of 5 and 3 triangles
    WriteMaterial("skin");
    WriteTrack("body_position_track");
    WriteTrack("body_orientation_track");
    // buckle hangs under the mesh that is going to be split and strap under buckle, so a whole
    // subtree has to find its new parent.
    Write("actors.txt", SkinnedActor(24) + "body root skinned_mesh body skin\nbuckle body _\n" +
                            "strap buckle _\n");
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);

    std::vector<Mesh*> parts;
    // The parts replace the original node directly under the root, next to the 24 plain joints,
    // which the cast filters out.
    for (Node* child : actor->root->children) {
        if (auto* mesh = dynamic_cast<Mesh*>(child)) {
            parts.push_back(mesh);
        }
    }
    ASSERT_EQ(parts.size(), 2u);
    // The node is first created under its own name; the two parts are created from it when the
    // mesh is split.
    EXPECT_EQ(scene_->meshFactory.names,
              (std::vector<std::string>{"body", "meshes/body_0_joints_16_node", "meshes/body_1_joints_16_node"}));
    // The unsplit geometry at index 0 stays in the scene, followed by one geometry per part. This
    // is why part i is compared with entry i + 1 below.
    ASSERT_EQ(scene_->geometries.size(), 3u);
    std::set<KeyframeNode*> tracks;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Mesh* part = parts[i];
        // The parts were created under generated names but carry the original name and label, so
        // lookups by node name still work.
        EXPECT_EQ(part->GetName(), "body");
        EXPECT_EQ(part->GetLabel(), "root|body|body");
        EXPECT_EQ(part->parent, actor->root);
        EXPECT_EQ(part->geometry, scene_->geometries[i + 1]);
        EXPECT_EQ(part->geometryLevels[0], scene_->geometries[0]);
        EXPECT_EQ(part->materials[0]->GetName(), "skin");
        ASSERT_NE(part->positionTrack, nullptr);
        ASSERT_NE(part->orientationTrack, nullptr);
        tracks.insert(part->positionTrack);
        tracks.insert(part->orientationTrack);
    }
    // Two parts with a position and an orientation track each give four distinct pointers; shared
    // tracks would give two and be destroyed twice with their nodes.
    EXPECT_EQ(tracks.size(), 4u) << "every part owns its own track trees";
    // Three indices per triangle: 5 triangles give 15 and 3 triangles give 9.
    EXPECT_EQ(scene_->geometries[1]->indexBuffers[0].size(), 15u);
    EXPECT_EQ(scene_->geometries[2]->indexBuffers[0].size(), 9u);
    // The children move under the first part.
    ASSERT_EQ(parts[0]->children.size(), 1u);
    EXPECT_EQ(parts[0]->children[0]->GetName(), "buckle");
    EXPECT_EQ(parts[0]->children[0]->parent, parts[0]);
    EXPECT_TRUE(parts[1]->children.empty());
    // strap was not moved itself; it is still reachable because its parent buckle was.
    EXPECT_NE(actor->root->FindByName("strap"), nullptr);
    // The original node is no longer listed as a mesh of the actor, just its two parts.
    EXPECT_EQ(actor->meshes.size(), 2u);
}

// Six joints stay within the limit, so the mesh is not split and both lines share one geometry.
// The first line names a parent that does not exist: such a skinned mesh is attached at the root,
// as its last child and under a fixed name, where a plain node would be left unparented.
TEST_F(QxcActorFile, SkinnedMeshAttachedAtJointLimit32) {
    WriteSkinned("body", 2);
    WriteMaterial("skin");
    Write("actors.txt", SkinnedActor(6) + "body loose skinned_mesh body skin\nworn root skinned_mesh body skin\n");
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(scene_->geometries.size(), 1u);
    Node* added = actor->root->FindByName("added skinned mesh");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent, actor->root);
    EXPECT_EQ(actor->root->children.back(), added);
    // A skinned mesh with a parent keeps its name and place.
    Node* worn = actor->root->FindByName("worn");
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->parent, actor->root);
    EXPECT_TRUE(scene_->unparentedNodes.empty());
}

// Reads the same light lines under versions 4 and 8. The older version takes its values from the
// named light file, and the newer one creates a light shape of that name.
TEST_F(QxcActorFile, LightLinesByVersion) {
    Write("lights/lamp", "intensity 6\n");
    Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\nbulb root light lamp\ndark root light absent\n");

    UseVersion(4);
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    auto* bulb = dynamic_cast<Light*>(actor->root->FindByName("bulb"));
    ASSERT_NE(bulb, nullptr);
    // Here the light goes by the name of its file, while the node is still found as bulb.
    EXPECT_EQ(bulb->ownName, "lamp");
    // Derived from the file's intensity of 6, which is the one value it holds.
    EXPECT_EQ(bulb->range, 12.0f);
    EXPECT_EQ(bulb->shape, nullptr);
    Node* dark = actor->root->FindByName("dark");
    ASSERT_NE(dark, nullptr);
    // Without its file the light becomes a plain node in the same place, so the hierarchy stays
    // complete and just one light is counted.
    EXPECT_EQ(int(dark->GetType()), 4);
    EXPECT_TRUE(os_->Logged("!!!error: no light found - absent"));
    EXPECT_EQ(actor->lights.size(), 1u);

    UseVersion(8);
    // Reads the file again under the new version. The actor and light pointers are fetched anew,
    // as the earlier ones belong to the previous read.
    scene_->ReadActors();
    actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    bulb = dynamic_cast<Light*>(actor->root->FindByName("bulb"));
    ASSERT_NE(bulb, nullptr);
    EXPECT_EQ(bulb->ownName, "bulb");
    ASSERT_NE(bulb->shape, nullptr);
    EXPECT_EQ(bulb->shape->shapeName, "lamp");
    // Version 8 makes a shape for the absent name too, so both lines give a light.
    EXPECT_EQ(scene_->lightShapes.size(), 2u);
    EXPECT_EQ(scene_->lightFactory.names, (std::vector<std::string>{"bulb", "dark"}));
}

// In version 7 emitter lines are not supported: each of the two gives a warning and a plain node.
// In version 2 they go to the factory registered for OBJECT_EMITTER_6, here one that records the
// calls made on it and on its emitters.
TEST_F(QxcActorFile, EmitterLinesByVersion) {
    Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\nfire root emitter flames\nsmoke root emitter puffs\n");

    UseVersion(7);
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(os_->CountOf("WARNING! SceneHander::ReadEmitter - Scene does not support emitters!"), 2);
    ASSERT_NE(actor->root->FindByName("fire"), nullptr);
    EXPECT_EQ(int(actor->root->FindByName("fire")->GetType()), 4);

    UseVersion(2);
    RecordingEmitterFactory seam(OBJECT_EMITTER_6);
    // The scene stores a plain pointer to this local factory and does not own it, which is why the
    // scene is destroyed at the end of the test, before the local goes out of scope.
    scene_->GetFactories()[OBJECT_EMITTER_6] = &seam;
    scene_->ReadActors();
    actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    // Emitters are set up one at a time: create, load the parameters, reset to the start. The
    // calls carry the emitter name from the line's last word, not the node's name.
    EXPECT_EQ(seam.calls, (std::vector<std::string>{"Create flames", "flames Serialize scene", "flames ResetToStart",
                                                    "Create puffs", "puffs Serialize scene", "puffs ResetToStart"}));
    auto* fire = dynamic_cast<EmitterNode*>(actor->root->FindByName("fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->emitterName, "flames");
    EXPECT_EQ(actor->emitters.size(), 2u);
    scene_.reset();  // before the factory that records the emitters' calls
}

// Version 3 uses the type 7 factory and adds a soot node to emitters. The second actor has no root
// and shows when this happens.
TEST_F(QxcActorFile, SootEmittersThroughTheType7Factory) {
    UseVersion(3);
    RecordingEmitterFactory type7(OBJECT_EMITTER_7);
    scene_->GetFactories()[OBJECT_EMITTER_7] = &type7;
    Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\nfire root emitter flames\n"
                        "xActor_b _ _ 0\nsmoke nowhere emitter puffs\n");
    scene_->ReadActors();
    Actor* actor = OnlyActor();
    ASSERT_NE(actor, nullptr);
    // The rootless second actor is destroyed without soot.
    EXPECT_EQ(type7.calls, (std::vector<std::string>{"Create flames", "flames Serialize scene", "flames ResetToStart",
                                                     "Create soot", "Create puffs", "puffs Serialize scene",
                                                     "puffs ResetToStart"}));
    Node* fire = actor->root->FindByName("fire");
    ASSERT_NE(fire, nullptr);
    // The soot node hangs under the emitter it belongs to, so it moves with fire.
    ASSERT_EQ(fire->children.size(), 1u);
    EXPECT_EQ(fire->children[0]->GetName(), "soot");
    // The scene has to go before the local recording factory, which still takes calls from the
    // emitters.
    scene_.reset();
}

} // namespace
