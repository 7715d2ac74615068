/*
 * Feeds small files for lights, emitters, camera tracks, geometry and materials to the scene's
 * readers and checks what comes back. The tests write into the fixture's data folder, call a
 * reader and compare the returned object, the scene's lists and the recorded factory calls or log
 * lines. A failed read mostly shows as a null result with a log line. Lights and emitters are read
 * without a parent node and deleted by the tests, while geometry and materials stay in the scene's
 * lists and are handed out again when the same name is requested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;
using QXC::Testing::RecordingEmitterFactory;

using QxcLightFiles = QXC::Testing::SceneFileFixture;

// Each row is a whole description file, and the check looks at the fields it should set or leave
// at their defaults. Unknown keys and unknown kind words are skipped without failing the read.
TEST_F(QxcLightFiles, DescriptionKeys) {
    struct Case {
        const char* name;
        const char* description;
        std::function<void(const Light&)> check;
    };
    const Case cases[] = {
        {"intensity 6 gives range 12", "intensity 6\n",
         [](const Light& l) {
             // The range grows with the square root of the intensity. The three rows fit sqrt(24 *
             // intensity): 6 gives sqrt(144) = 12, 1.5 gives sqrt(36) = 6, and 0 gives 0.
             EXPECT_EQ(l.intensity, 6.0f);
             EXPECT_FLOAT_EQ(l.range, 12.0f);
         }},
        {"intensity 0 gives range 0", "intensity 0\n",
         [](const Light& l) {
             EXPECT_EQ(l.intensity, 0.0f);
             EXPECT_EQ(l.range, 0.0f);
         }},
        {"fractional intensity", "intensity 1.5",
         [](const Light& l) { EXPECT_FLOAT_EQ(l.range, 6.0f); }},
        {"parallel kind", "type parallel\n", [](const Light& l) { EXPECT_EQ(l.kind, 129); }},
        {"spot kind", "type spot\n", [](const Light& l) { EXPECT_EQ(l.kind, 131); }},
        {"unknown kind word keeps omni", "type area\n", [](const Light& l) { EXPECT_EQ(l.kind, 130); }},
        {"keys are case-sensitive", "Type spot\nINTENSITY 4\n",
         [](const Light& l) {
             // Neither key is recognised in this spelling, so kind and intensity keep their
             // defaults of 130 and 1.
             EXPECT_EQ(l.kind, 130);
             EXPECT_EQ(l.intensity, 1.0f);
         }},
        {"colour, cone and switches",
         "color 0.5 0.25 1\nfov 45\ncast_shadow 1\nglow 2\nlens_flare 1\nflicker 1\nunknown 7\n",
         [](const Light& l) {
             EXPECT_EQ(l.color.x, 0.5f);
             EXPECT_EQ(l.color.y, 0.25f);
             EXPECT_EQ(l.color.z, 1.0f);
             EXPECT_EQ(l.coneAngleDeg, 45.0f);
             // A switch is on for a nonzero number, not just for 1: the row sets glow to 2. In the
             // next row the word x counts as off.
             EXPECT_TRUE(l.castShadow && l.glow && l.lensFlare && l.flicker);
         }},
        {"cone_angle and cleared switches", "cone_angle 30\ncast_shadow 0\nglow x\n",
         [](const Light& l) {
             EXPECT_EQ(l.coneAngleDeg, 30.0f);
             EXPECT_FALSE(l.castShadow || l.glow);
         }},
        {"intensity track", "intensity_track lamp_curve\n",
         [](const Light& l) { EXPECT_NE(l.intensityTrack, nullptr); }},
    };
    // Written once before the loop, as files outlive UseVersion; the last row needs this track to
    // exist.
    WriteTrack("lamp_curve");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(4);
        Write("lights/lamp", c.description);
        Light* light = scene_->ReadLight("lamp", nullptr, nullptr);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->ownName, "lamp");
        EXPECT_EQ(light->shape, nullptr);
        c.check(*light);
        delete light;
    }
}

TEST_F(QxcLightFiles, LightshaftByNameAndMissingDescriptions) {
    struct Case {
        const char* description;
        bool lightshaft;
    };
    // The fragment pCone in the name turns the light shaft on, at the start as well as in the
    // middle, and its case matters. The description text plays no part.
    for (const Case c : {Case{"lamp_pCone1", true}, Case{"pConeStart", true}, Case{"pcone", false}}) {
        SCOPED_TRACE(c.description);
        Write(std::string("lights/") + c.description, "intensity 1\n");
        Light* light = scene_->ReadLight(c.description, nullptr, nullptr);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->hasLightshaft, c.lightshaft);
        delete light;
    }
    EXPECT_EQ(scene_->ReadLight("absent", nullptr, nullptr), nullptr);
    EXPECT_TRUE(os_->Logged("!!!error: no light found - absent"));
    // A light line without its description word.
    EXPECT_EQ(scene_->ReadLight("", nullptr, nullptr), nullptr);
    EXPECT_TRUE(os_->Logged("!!!error: no light found - "));
    // This file exists, so the null results below come from the form of the name and not from a
    // missing file. A parent step or a leading slash is refused in the light name and in the shape
    // name alike.
    Write("outside", "intensity 1\n");
    os_->ClearLines();
    EXPECT_EQ(scene_->ReadLight("../outside", nullptr, nullptr), nullptr);
    EXPECT_EQ(scene_->CreateShapedLight("bulb", "../outside", nullptr, nullptr), nullptr);
    EXPECT_EQ(scene_->CreateShapedLight("/bulb", "shape", nullptr, nullptr), nullptr);
    ASSERT_EQ(os_->Lines().size(), 3u);
    for (const std::string& line : os_->Lines()) {
        EXPECT_EQ(line.rfind("!!!error: ", 0), 0u) << line;
    }
    // Missing and refused names must fail before the light factory is called, otherwise its record
    // would hold more than the three from the loop.
    EXPECT_TRUE(scene_->lightFactory.names.size() == 3u) << "only the three readable descriptions made lights";
}

// Sharing goes by the light's own name, not by the shape name it asks for. bulb and lamp both ask
// for S, but no listed shape is called bulb or lamp, so each gets a new one and the list holds two
// shapes named S. The light called S then takes the first of these although it asks for T.
TEST_F(QxcLightFiles, ShapedLightsShareShapesByNodeName) {
    Write("lights/S.json", R"({"shape_name": "S", "intensity": 3.0})");
    Write("lights/bulb.json", R"({"has_lightshaft": true})");
    WriteTrack("S_intensity_track");
    WriteTrack("S_color_track");
    Actor actor("xActor_a", true);
    Light* a = scene_->CreateShapedLight("bulb", "S", nullptr, &actor);
    Light* b = scene_->CreateShapedLight("lamp", "S", nullptr, &actor);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(scene_->lightShapes.size(), 2u);
    EXPECT_EQ(scene_->lightShapes[0]->shapeName, "S");
    EXPECT_EQ(scene_->lightShapes[1]->shapeName, "S");
    EXPECT_NE(a->shape, b->shape);
    // Tracks are found through the shape name, S_intensity_track and S_color_track, and one
    // without a file stays null. The light shaft setting comes from the JSON named after the
    // light, so bulb has it and lamp does not.
    EXPECT_NE(a->intensityTrack, nullptr);
    EXPECT_NE(a->colorTrack, nullptr);
    EXPECT_EQ(a->radiusTrack, nullptr);
    EXPECT_TRUE(a->hasLightshaft);
    EXPECT_FALSE(b->hasLightshaft);
    // A light named like a listed shape shares it.
    Light* c = scene_->CreateShapedLight("S", "T", nullptr, &actor);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shape, scene_->lightShapes[0]);
    EXPECT_EQ(scene_->lightShapes.size(), 2u);
    EXPECT_EQ(actor.lights.size(), 3u);
    for (Light* light : {a, b, c}) {
        delete light;
    }
}

TEST_F(QxcLightFiles, EmittersOfVersion8LoadTheirJsonOrKeepDefaults) {
    Write("emitters/sparks.json", "{}");
    Node* with = scene_->ReadEmitter("sparks", nullptr, nullptr);
    Node* without = scene_->ReadEmitter("embers", nullptr, nullptr);
    ASSERT_TRUE(with && without);
    // A JSON file that exists is read into the emitter. Without one the emitter is still returned,
    // and its Serialize runs in writing mode instead.
    EXPECT_EQ(scene_->emitterFactory.calls,
              (std::vector<std::string>{"Create sparks", "sparks Serialize reading", "Create embers",
                                        "embers Serialize writing"}));
    delete with;
    delete without;
}

TEST_F(QxcLightFiles, EmittersOfEarlierVersionsGoThroughTheirFactories) {
    struct Case {
        std::int32_t version;
        ObjectType type;
    };
    // Versions 3 and 4 share one emitter type. The factory is registered under the type expected
    // for the version, so looking up a different one would not reach it.
    for (const Case c : {Case{2, OBJECT_EMITTER_6}, Case{3, OBJECT_EMITTER_7}, Case{4, OBJECT_EMITTER_7},
                         Case{6, OBJECT_EMITTER_8}}) {
        SCOPED_TRACE(c.version);
        UseVersion(c.version);
        RecordingEmitterFactory factory(c.type);
        scene_->GetFactories()[c.type] = &factory;
        Node* emitter = scene_->ReadEmitter("flames", nullptr, nullptr);
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->GetType(), c.type);
        // The order matters: the emitter is created, then serialized with the scene, and reset to
        // its start last, once its data is in place.
        EXPECT_EQ(factory.calls, (std::vector<std::string>{"Create flames", "flames Serialize scene",
                                                           "flames ResetToStart"}));
        EXPECT_EQ(dynamic_cast<QXC::Testing::RecordingEmitter*>(emitter)->serializedFor, scene_.get());
        delete emitter;
        // The scene's factory table still points at the local factory, which is destroyed at the
        // end of this pass, so the scene has to go first.
        scene_.reset();
    }
    // Together with version 8 and the four versions above, this list covers 0 to 10.
    for (std::int32_t version : {0, 1, 5, 7, 9, 10}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        os_->ClearLines();
        EXPECT_EQ(scene_->ReadEmitter("flames", nullptr, nullptr), nullptr);
        EXPECT_EQ(os_->CountOf("WARNING! SceneHander::ReadEmitter - Scene does not support emitters!"), 1);
    }
}

// The camera number in the file name is the array index. Files exist for cameras 0 and 3, so the
// search must not stop at the first number without tracks. The field of view track has Shape in
// its name, unlike the others.
TEST_F(QxcLightFiles, CameraTracks) {
    WriteTrack("cam0_position_track");
    WriteTrack("cam0_orientation_track");
    WriteTrack("cam0Shape_fov_track");
    WriteTrack("cam3_position_track");
    WriteTrack("cam3_focus_position_track");
    scene_->ReadCameraTracks();
    EXPECT_NE(scene_->cameraPositionTracks[0], nullptr);
    EXPECT_NE(scene_->cameraOrientationTracks[0], nullptr);
    EXPECT_NE(scene_->cameraFovTracks[0], nullptr);
    EXPECT_NE(scene_->cameraPositionTracks[3], nullptr);
    EXPECT_NE(scene_->cameraFocusTracks[3], nullptr);
    for (int i : {1, 2, 4, 31}) {
        EXPECT_EQ(scene_->cameraPositionTracks[i], nullptr) << i;
        EXPECT_EQ(scene_->cameraFocusTracks[i], nullptr) << i;
    }
    EXPECT_EQ(os_->Lines(), std::vector<std::string>{"Load camera focus track: cam3_focus_position_track"});

    UseVersion(8);
    // While this second folder exists, the tracks written above are out of reach, which is what
    // brings up the warning about missing tracks.
    QXC::Testing::DataFolder empty;
    os_->ClearLines();
    scene_->ReadCameraTracks();
    EXPECT_EQ(os_->Lines(), std::vector<std::string>{"There aren't any camera tracks! This may lead a crash..."});
}

// The fourth argument of LoadMesh3 selects bezier_meshes instead of meshes, so one name can stand
// for two different files.
TEST_F(QxcLightFiles, GeometryLoading) {
    WriteQuad("quad");
    Write("bezier_meshes/patch", QXC::Testing::MakeBezierPatchFile({0, 1, 2, 2, 1, 3}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}}));
    Write("bezier_meshes/short", QXC::Testing::MakeBezierPatchFile({0, 1, 2}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).substr(0, 20));
    // Index 5 points past the three vertices, so the file is complete but its content has to be
    // rejected. The file before it is cut off after 20 bytes.
    Write("bezier_meshes/bad_index", QXC::Testing::MakeBezierPatchFile({0, 1, 5}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    QXC::Testing::GeometryFixture skinned;
    skinned.skinned = true;
    skinned.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    skinned.indices = {0, 1, 2};
    skinned.influences = {{{"j", 1.0f}}, {{"j", 1.0f}}, {{"j", 1.0f}}};
    Write("meshes/skinned", QXC::Testing::MakeGeometryFile(skinned));

    Mesh3* patch = scene_->LoadMesh3("patch", nullptr, nullptr, true, true);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->name, "bezier_meshes/patch");
    EXPECT_EQ(patch->indexBuffers[0], (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(patch->indexBuffers[1], patch->indexBuffers[0]);
    ASSERT_EQ(patch->positions.size(), 4u);
    EXPECT_EQ(patch->positions[3].z, 2.0f);
    EXPECT_EQ(patch->uploadedIndexCount, 16u);
    // Bezier and plain geometry of one name are different files.
    EXPECT_EQ(scene_->LoadMesh3("patch", nullptr, nullptr, false, false), nullptr);
    EXPECT_EQ(scene_->LoadMesh3("patch", nullptr, nullptr, true, true), patch);
    // Two successful loads of the patch give a count of 2; the failed plain load between them adds
    // nothing.
    EXPECT_EQ(patch->useCount, 2u);

    os_->ClearLines();
    const std::size_t listed = scene_->geometries.size();
    for (const char* rejected : {"short", "bad_index"}) {
        EXPECT_EQ(scene_->LoadMesh3(rejected, nullptr, nullptr, true, true), nullptr) << rejected;
    }
    EXPECT_EQ(scene_->LoadMesh3("skinned", nullptr, nullptr, false, true), nullptr) << "skinned without an actor";
    EXPECT_EQ(scene_->LoadMesh3("../meshes/quad", nullptr, nullptr, false, true), nullptr);
    EXPECT_EQ(scene_->LoadMesh3("/meshes/quad", nullptr, nullptr, false, false), nullptr);
    EXPECT_EQ(scene_->geometries.size(), listed) << "rejected geometry is not listed";
    // Five loads fail above but four lines are expected. The last of the five is the one that
    // passes false as its final argument.
    ASSERT_EQ(os_->Lines().size(), 4u);
    for (const std::string& line : os_->Lines()) {
        EXPECT_EQ(line.rfind("!!!error: ", 0), 0u) << line;
    }
    EXPECT_TRUE(os_->Logged("../meshes/quad"));

    // The file for quad is valid, so the null result comes from the factory returning nothing; the
    // loader has to cope with that.
    scene_->geometryFactory.returnNone = true;
    EXPECT_EQ(scene_->LoadMesh3("quad", nullptr, nullptr, false, true), nullptr);
}

TEST_F(QxcLightFiles, MaterialLoadingReusesAndFallsBack) {
    WriteMaterial("stone");
    Write("materials/stone.json", R"({"material_gloss": 0.75})");
    Material* stone = scene_->LoadMaterial("stone");
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->gloss, 0.75f);
    EXPECT_EQ(scene_->LoadMaterial("stone"), stone);
    ASSERT_EQ(scene_->materials.size(), 1u);
    // With a list, a missing material falls back to element 0 without a new entry.
    stone->gloss = 0.0f;
    // The gloss was set to 0 just before, so getting 0.75 back shows that the fallback reads the
    // JSON of stone again and does not merely return the pointer.
    EXPECT_EQ(scene_->LoadMaterial("absent"), stone);
    EXPECT_EQ(stone->gloss, 0.75f) << "the fallback's parameters are reloaded";
    EXPECT_EQ(scene_->materials.size(), 1u);
    // The second request for stone is answered from the list and does not reach the factory. The
    // missing material does reach it once before the fallback is chosen.
    EXPECT_EQ(scene_->materialFactory.names, (std::vector<std::string>{"stone", "absent"}));
}

} // namespace
