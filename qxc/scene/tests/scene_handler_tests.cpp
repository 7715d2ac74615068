/*
 * Checks a scene handler's defaults, factory lookup, logging and destruction, first on a bare
 * handler without texture or geometry factories, then on a test scene that registers engine
 * factories. The fixture installs a recording platform object in g_os before each test, and the
 * tests compare the lines it collected. Scenes are locals of the test bodies, so they are gone
 * before TearDown releases that object. Destruction is followed through g_destroyed, a global list
 * that recording subclasses append to.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"
#include "qxc/scene_handler.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/recording_texture_factory.h"
#include "qxc/testing/test_scene.h"
#include "qxc/texture.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"

namespace {

using namespace QXC;
using QXC::Testing::RecordingOS;

// A handler with no factories of its own, as the base leaves it.
class BareScene : public SceneHandler {
public:
    TextureFactory* GetTextureFactory() override { return nullptr; }
    Mesh3Factory* GetMesh3Factory() override { return nullptr; }
};

class QxcSceneHandler : public ::testing::Test {
protected:
    void SetUp() override { os_ = RecordingOS::Install(); }
    // Releases through the global pointer, so a test that changes g_os has to put it back before
    // it ends.
    void TearDown() override { OS::Release(&g_os); }

    RecordingOS* os_ = nullptr;
};

// Joins with "|", so {"a", "b"} gives "a|b" and no lines give an empty string. An empty line at
// the front leaves no trace, as the separator depends on the text so far.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "|") + line;
    }
    return text;
}

// Each row turns what it observes into one string, with comparisons shown as 1 or 0, so that a
// single loop can check values of different types together with the log.
TEST_F(QxcSceneHandler, DefaultsAndSmallServices) {
    struct Case {
        const char* name;
        std::function<std::string(BareScene&, RecordingOS&)> run;
        const char* expected;
    };
    const Case cases[] = {
        {"scene version unset", [](BareScene& s, RecordingOS&) { return std::to_string(s.sceneVersion); }, "11"},
        {"texture type empty", [](BareScene& s, RecordingOS&) { return "[" + s.GetTextureType() + "]"; }, "[]"},
        {"free-camera fov", [](BareScene& s, RecordingOS&) { return std::to_string(int(s.freeCameraFovDeg)); }, "60"},
        {"envmap size", [](BareScene& s, RecordingOS&) { return std::to_string(s.envMapSize); }, "64"},
        {"shadow-map size defined", [](BareScene& s, RecordingOS&) { return std::to_string(s.shadowMapSize); }, "1024"},
        {"joint limit", [](BareScene& s, RecordingOS&) { return std::to_string(s.jointLimit); }, "32"},
        {"viewport",
         [](BareScene& s, RecordingOS&) { return std::to_string(s.viewportWidth) + "x" + std::to_string(s.viewportHeight); },
         "512x512"},
        {"free camera active with its projection",
         [](BareScene& s, RecordingOS&) {
             // Reads as: active camera, fov, width, near plane matches, far plane, no animation
             // camera. The int casts drop fractions, and the near plane is compared as a float
             // because a cast would turn 0.001 into 0.
             const Camera& c = *s.activeCamera;
             return std::string(s.activeCamera == s.freeCamera ? "free " : "other ") + std::to_string(int(c.fov)) + " " +
                    std::to_string(int(c.width)) + " " + std::to_string(c.nearZ == 0.001f) + " " +
                    std::to_string(int(c.farZ)) + " " + std::to_string(s.animationCamera == nullptr);
         },
         "free 60 512 1 100 1"},
        {"ETC1to565 becomes ETC1",
         [](BareScene& s, RecordingOS& os) {
             // The requested name is replaced before it is stored, so the getter, the image folder
             // and the log line all show ETC1.
             s.SetTextureType("ETC1to565");
             return s.GetTextureType() + " " + s.GetImageFolder() + " " + Join(os.Lines());
         },
         "ETC1 images_ETC1/ Texture type=ETC1"},
        {"ETC1to888 becomes ETC1", [](BareScene& s, RecordingOS&) { s.SetTextureType("ETC1to888"); return s.GetTextureType(); }, "ETC1"},
        {"ETC1 kept", [](BareScene& s, RecordingOS&) { s.SetTextureType("ETC1"); return s.GetTextureType(); }, "ETC1"},
        {"ASTC kept",
         [](BareScene& s, RecordingOS& os) { s.SetTextureType("ASTC"); return s.GetImageFolder() + " " + Join(os.Lines()); },
         "images_ASTC/ Texture type=ASTC"},
        {"no factory for materials", [](BareScene& s, RecordingOS&) { return std::to_string(s.GetFactory(3) == nullptr); }, "1"},
        {"type 0 is the default mesh-node factory",
         [](BareScene& s, RecordingOS&) {
             // Both lookups have to lead to one object. The cast to MeshFactory is needed because
             // GetFactory returns the general base type.
             FactoryBase* f = s.GetFactory(0);
             return std::to_string(dynamic_cast<DefaultMeshNodeFactory*>(f) != nullptr) + " " +
                    std::to_string(s.GetMeshFactory() == dynamic_cast<MeshFactory*>(f));
         },
         "1 1"},
        {"progress without a sink logs nothing",
         [](BareScene& s, RecordingOS& os) { s.ReportProgress(0.1f); return "[" + Join(os.Lines()) + "]"; }, "[]"},
        {"progress below the sink keeps it",
         [](BareScene& s, RecordingOS& os) {
             // The sink holds the highest progress so far. A report of 0.1 leaves 0.5 in place,
             // and the log line shows the sink's value, not the reported one.
             float sink = 0.5f;
             s.progressSink = &sink;
             s.ReportProgress(0.1f);
             return std::to_string(sink == 0.5f) + " " + Join(os.Lines());
         },
         "1 PROGRESS: 0.50"},
        {"progress above the sink raises it",
         [](BareScene& s, RecordingOS& os) {
             float sink = 0.5f;
             s.progressSink = &sink;
             s.ReportProgress(0.75f);
             return std::to_string(sink == 0.75f) + " " + Join(os.Lines());
         },
         "1 PROGRESS: 0.75"},
        {"no platform object: nothing logged, values still set",
         [](BareScene& s, RecordingOS&) {
             // Kept so that it can be put back below, since TearDown releases the platform object
             // through g_os.
             OS* saved = g_os;
             g_os = nullptr;
             float sink = 0.2f;
             s.progressSink = &sink;
             // Without a platform object the sink still rises from 0.2 to 0.3; only the logging
             // drops out.
             s.ReportProgress(0.3f);
             s.SetTextureType("ETC1to888");
             g_os = saved;
             return s.GetTextureType() + " " + std::to_string(sink == 0.3f);
         },
         "ETC1 1"},
    };
    for (const Case& c : cases) {
        // Cleared before the scene is built, so a row that joins the lines would also show
        // anything logged by the constructor.
        os_->ClearLines();
        BareScene scene;
        EXPECT_EQ(c.run(scene, *os_), c.expected) << c.name;
    }
}

// A lookup that succeeds logs nothing and leaves the flag down. Type 7 is asked for twice but
// logged once, and type 2 then gets its own line, so the handler has to remember which types it
// has reported.
TEST_F(QxcSceneHandler, MissingFactoryIsReportedOncePerTypeAndGivesNone) {
    BareScene scene;
    EXPECT_FALSE(scene.HasMissingFactory());
    EXPECT_EQ(scene.RequireFactory(0), scene.GetFactory(0));
    EXPECT_TRUE(os_->Lines().empty());
    EXPECT_FALSE(scene.HasMissingFactory());

    EXPECT_EQ(scene.RequireFactory(7), nullptr);
    EXPECT_EQ(scene.RequireFactory(7), nullptr);
    EXPECT_EQ(scene.RequireFactory(2), nullptr);
    EXPECT_TRUE(scene.HasMissingFactory());
    EXPECT_EQ(os_->Lines(), (std::vector<std::string>{"!!!error: no factory registered for object type 7",
                                                      "!!!error: no factory registered for object type 2"}));
}

// Destructor calls of the objects a handler owns, in order.
std::vector<std::string> g_destroyed;

// Adds a destruction record to an owned type. The first constructor argument is the tag, the rest
// go on to the base class.
template <typename Base>
class Recorded : public Base {
public:
    template <typename... Args>
    explicit Recorded(const std::string& tag, Args&&... args) : Base(std::forward<Args>(args)...), tag_(tag) {}
    // Runs before the base class destructor, so an owner is recorded ahead of what it deletes
    // itself. That is why "room" comes before "room mesh" in the expected list.
    ~Recorded() override { g_destroyed.push_back(tag_); }

private:
    std::string tag_;
};

// The overrides return fixed values to make the class usable; the test needs only its destructor.
class RecordedTexture : public Texture {
public:
    ~RecordedTexture() override { g_destroyed.push_back("texture"); }
    int bind() override { return 0; }
    bool commit() override { return true; }
    int release() override { return 0; }
    int setVideoTime(float) override { return 0; }
    std::uint32_t GetId() override { return 0; }
};

class RecordedEngineObject : public EngineObject {
public:
    ~RecordedEngineObject() override { g_destroyed.push_back("engine object"); }
};

// A split node with two leaves, each with its own segment: five heap objects, so freeing a track
// has to go through the whole tree. Each call builds a new tree, which the caller hands to one
// owner.
KeyframeNode* SmallTrack() {
    auto* root = new KeyframeNode;
    root->splitTime = 1.0f;
    root->left = new KeyframeNode;
    root->left->segment = new KeyframeSegment;
    root->right = new KeyframeNode;
    root->right->segment = new KeyframeSegment;
    return root;
}

// Fills the scene with owned objects and with second pointers to some of them. An owned object has
// to be recorded once, however many pointers lead to it. Portals, links, tracks and the instance
// group have no recorder, so the list says nothing about them.
TEST_F(QxcSceneHandler, DestroysEveryOwnedObjectInOrder) {
    // The list is global and keeps its entries between tests.
    g_destroyed.clear();
    {
        Testing::TestScene scene;
        scene.lightShapes.push_back(new Recorded<LightShape>("light shape", "lamp"));
        scene.irradianceMeshes.push_back(new Recorded<Mesh>("irradiance mesh", "irr", nullptr, nullptr));
        scene.skyMeshes.push_back(new Recorded<Mesh>("sky mesh", "sky", nullptr, nullptr));
        scene.geometries.push_back(new Recorded<Mesh3>("geometry", "meshes/box"));
        // A second pointer to the geometry just added; "geometry" is still expected once.
        scene.sparkGeometry = scene.geometries.back();

        auto* room = new Recorded<XRoom>("room", "hall");
        room->meshes.push_back(new Recorded<Mesh>("room mesh", "wall", nullptr, nullptr));
        auto* other = new XRoom("cellar");
        scene.rooms = {room, other};
        scene.roomVisibility.assign(2, std::vector<std::uint8_t>(2, 1));
        auto* portal = new XPortal("door");
        portal->points = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
        scene.portals.push_back(portal);
        // One link is listed by both rooms and by the scene, so it must be freed from one of these
        // places only.
        auto* link = new XRoomLink{room, other, portal, 1};
        room->connections.push_back(link);
        other->connections.push_back(link);
        scene.roomLinks.push_back(link);

        auto* actor = new Recorded<Actor>("actor", "crosshair_actor", false);
        actor->root = new Node("root", OBJECT_ACTOR, nullptr, nullptr);
        new Mesh("child", actor->root, actor);
        actor->track = SmallTrack();
        scene.actors.push_back(actor);
        // Refers to an actor that is already in the list, so it must not be deleted a second time.
        scene.crosshairActor = actor;

        auto* material = new Recorded<Material>("material", "fallback");
        scene.materials.push_back(material);
        // This pointer and the set below refer to the material owned by scene.materials.
        scene.glowMaterial = material;
        scene.videoMaterials.insert(material);
        scene.textures.push_back(new RecordedTexture);
        scene.occluderMeshes.push_back(new Recorded<Mesh>("occluder mesh", "occ", nullptr, nullptr));

        auto* group = new MeshInstanceGroup;
        // The group only refers to the occluder mesh, which is expected once in the list.
        group->members.push_back(scene.occluderMeshes.back());
        scene.instanceGroups.push_back(group);
        scene.engineObjects.push_back(new RecordedEngineObject);

        scene.exposureTrack = SmallTrack();
        scene.cameraIndexTrack = SmallTrack();
        // Fills slots 0, 7, 14 and so on, so the cleanup meets filled slots with unfilled ones
        // between them.
        for (int i = 0; i < SceneHandler::kCameraCount; i += 7) {
            scene.cameraPositionTracks[i] = SmallTrack();
            scene.cameraOrientationTracks[i] = SmallTrack();
            scene.cameraFovTracks[i] = SmallTrack();
            scene.cameraFocusTracks[i] = SmallTrack();
        }
        scene.lensFlare = new Recorded<Mesh>("lens flare", "flare", nullptr, nullptr);
        scene.envMaps.emplace_back();
    }
    // Checked after the inner block has closed, since the scene's destructor fills the list. The
    // order matters as well as the contents.
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"light shape", "irradiance mesh", "sky mesh", "geometry", "room",
                                                     "room mesh", "actor", "material", "texture", "occluder mesh",
                                                     "engine object", "lens flare"}));
}

// The values differ for each face and component, for example 3, 3.5 and 3.25 for face 3, so a
// swapped or skipped float would show. All of them are exact in binary, which allows comparison
// without a tolerance.
TEST_F(QxcSceneHandler, CubeEnvMapDescriptorCopiesNameAndAllFloats) {
    CubeEnvMapDescriptor original;
    original.name = "hall";
    original.position = Vector3(1, 2, 3);
    for (int face = 0; face < 6; ++face) {
        original.faceColors[face] = Vector3(float(face), float(face) + 0.5f, float(face) + 0.25f);
    }
    const CubeEnvMapDescriptor copy(original);
    EXPECT_EQ(copy.name, "hall");
    EXPECT_EQ(copy.position.z, 3.0f);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(copy.faceColors[face].x, float(face));
        EXPECT_EQ(copy.faceColors[face].y, float(face) + 0.5f);
        EXPECT_EQ(copy.faceColors[face].z, float(face) + 0.25f);
    }
}

TEST_F(QxcSceneHandler, TestSceneRegistersTheEngineFactories) {
    Testing::TestScene scene;
    EXPECT_EQ(scene.sceneVersion, 8);
    ASSERT_NE(scene.animationCamera, nullptr);
    EXPECT_EQ(scene.GetFactory(3), &scene.materialFactory);
    EXPECT_EQ(scene.GetFactory(2), &scene.lightFactory);
    EXPECT_EQ(scene.GetFactory(9), &scene.emitterFactory);
    EXPECT_EQ(scene.GetMeshFactory(), &scene.meshFactory);
    // The test scene leaves these three types without a factory; the emitter test below brings its
    // own.
    for (int type : {6, 7, 8}) {
        EXPECT_EQ(scene.GetFactory(type), nullptr) << type;
    }
    EXPECT_EQ(scene.GetTextureFactory(), &scene.textureFactory);
    EXPECT_EQ(scene.GetMesh3Factory(), &scene.geometryFactory);

    auto* material = dynamic_cast<Material*>(scene.GetFactory(3)->Create("stone", nullptr, nullptr));
    ASSERT_NE(material, nullptr);
    // A leftover name in the second slot shows that SetDefaults clears it as well as setting the
    // first.
    material->shaderNames[1] = "old";
    material->SetDefaults();
    EXPECT_EQ(material->shaderNames[0], "main");
    EXPECT_EQ(material->shaderNames[1], "");
    // Hands the material to the scene, which deletes it with the rest of the list.
    scene.materials.push_back(material);

    struct TierCase {
        const char* tier;
        QXC_Status expected;
        const char* log;
    };
    // An empty tier and "high" pass without a log line. An unknown tier gives an error status and
    // exactly one line. A null log entry stands for no lines.
    for (const TierCase& c : {TierCase{"", QXC_OK, nullptr}, TierCase{"high", QXC_OK, nullptr},
                              TierCase{"ultra", QXC_INVALID_SCENE_VERSION, "Unknown tier level: ultra"}}) {
        os_->ClearLines();
        scene.tier = c.tier;
        EXPECT_EQ(scene.ApplyTierSettings(), c.expected) << c.tier;
        EXPECT_EQ(os_->Lines(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{}) << c.tier;
    }
}

// The factory and its emitters write to one call list, so a single comparison checks the creation,
// the later calls, their arguments and their order.
TEST_F(QxcSceneHandler, EmitterFactoriesRecordTheCallsOnTheirEmitters) {
    Testing::TestScene scene;
    Actor* actor = new Actor("fire_actor", false);
    actor->root = new Node("root", OBJECT_ACTOR, nullptr, nullptr);
    scene.actors.push_back(actor);
    for (ObjectType type : {OBJECT_EMITTER_6, OBJECT_EMITTER_7, OBJECT_EMITTER_8}) {
        // A new factory for each type, so its list starts empty and holds the calls of one
        // emitter.
        Testing::RecordingEmitterFactory factory(type);
        auto* emitter = dynamic_cast<EmitterNode*>(factory.Create("sparks" + std::to_string(type), actor->root, actor));
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->GetType(), type);
        EXPECT_EQ(emitter->parent, actor->root);
        // Serializing with a scene is logged as "scene", with a JSON writer as "writing"; the last
        // part of the test covers the second form.
        emitter->Serialize(scene);
        emitter->ResetToStart();
        emitter->SetTime(40);
        emitter->SetCamera(scene.activeCamera);
        const std::string n = "sparks" + std::to_string(type);
        EXPECT_EQ(factory.calls, (std::vector<std::string>{"Create " + n, n + " Serialize scene", n + " ResetToStart",
                                                           n + " SetTime 40", n + " SetCamera"}));
    }
    // Creating an emitter under the actor also adds it to the actor's own list, one for each type.
    EXPECT_EQ(actor->emitters.size(), 3u);

    Node* smoke = dynamic_cast<Node*>(scene.GetFactory(9)->Create("smoke", actor->root, actor));
    ASSERT_NE(smoke, nullptr);
    JsonSerializer writer(true);
    smoke->Serialize(writer);
    // The scene's own factory has a separate list, so none of the calls from the loop appear here.
    EXPECT_EQ(scene.emitterFactory.calls, (std::vector<std::string>{"Create smoke", "smoke Serialize writing"}));
}

} // namespace
