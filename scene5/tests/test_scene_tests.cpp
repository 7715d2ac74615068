// The newest scene's authored test scene, as generated into the build tree, read by the readers
// that exist for it: the asset core's scene load with the scene's mesh factory, the room and
// visibility set-up, the mesh filters, the camera-cut track, the environment, and the image,
// geometry and JSON readers for the image-based lighting, irradiance and emitter files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "hexrt/json.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh3_file.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/texture.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/mesh_filter.h"
#include "scene5/room_setup.h"
#include "scene5/scene5_mesh_factory.h"

namespace {

namespace fs = std::filesystem;
using QXC::Vector3;

// The asset core's test scene with the newest scene's tiers and mesh nodes.
class Scene5TestScene : public QXC::Testing::TestScene
{
public:
    // The version given here is the one the files of the set are read as. Replacing the mesh-node
    // factory makes the reader build Scene5Mesh objects, which the mesh filters work on.
    Scene5TestScene() : TestScene(8)
    {
        knownTiers = {"normal", "high"};
        GetFactories()[QXC::OBJECT_MESH_NODE] = &scene5MeshFactory;
    }

    // The factory table holds this member's address, so it has to last as long as meshes are being
    // read.
    VTRL::Scene5MeshFactory scene5MeshFactory;
};

// Problems are reported without stopping the test: a file that does not open is parsed as empty
// text, and the caller gets whatever value that leaves.
hexrt::JsonValue ReadJson(const std::string& path)
{
    QXC::AssetFile file(path, true);
    EXPECT_TRUE(file.Opened()) << path;
    std::string text = file.Opened() ? file.GetContents() : std::string();
    // The contents may end in a zero byte, which is not JSON and would spoil the parse.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    hexrt::JsonValue value;
    hexrt::Result result;
    EXPECT_TRUE(value.fromString(text, result)) << path;
    return value;
}

// Sets up the recording OS and the file paths, and gives the tests a load function and lookups by
// name. Tests that load more than once call TearDown and SetUp between loads, so both have to work
// repeatedly within one test.
class Scene5TestSceneData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        // The set is found through the data-path search: the folder of the generated scenes is the
        // working directory, "scene5" the data path (the descriptions' data prefix).
        QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
        QXC::File::AddDataPath("scene5");
        // Output goes to the temporary folder, so that the generated set stays unchanged between
        // tests.
        QXC::File::SetWritePath((work.Path() / "written").string());
    }

    // Also runs when nothing was loaded, or a second time after a test called it; the scene check
    // covers both cases.
    void TearDown() override
    {
        if (scene) {
            // The images are freed here, before the scene goes. Entries can be null, as for a
            // missing placeholder, and clearing the pointer keeps a texture that is listed twice
            // from having its image deleted twice.
            for (QXC::Texture* texture : scene->textures) {
                if (texture) {
                    delete texture->image;
                    texture->image = nullptr;
                }
            }
        }
        // The scene goes down while the recording OS is still installed.
        scene.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    // Assigning a new scene destroys the previous one without freeing its texture images; TearDown
    // does that, so call it first when a scene is already loaded. The first argument of Process
    // has all bits set.
    QXC::QXC_Status Load(const std::string& settings_file, const std::string& texture_type = "ETC2")
    {
        scene = std::make_unique<Scene5TestScene>();
        scene->SetTextureType(texture_type);
        scene->progressSink = &progress;
        return scene->Process(std::numeric_limits<uint32_t>::max(), settings_file);
    }

    // Looks in room 0 alone, the default room. Gives the first match, or null if no mesh has the
    // name, so callers assert before they use the result.
    QXC::Mesh* RoomMesh(const std::string& name) const
    {
        for (QXC::Mesh* mesh : scene->rooms[0]->meshes)
            if (mesh->GetName() == name)
                return mesh;
        return nullptr;
    }

    QXC::Material* MaterialNamed(const std::string& name) const
    {
        for (QXC::Material* material : scene->materials)
            if (material->GetName() == name)
                return material;
        return nullptr;
    }

    // Walks each actor's node tree with a stack of its own, so lights are found at any depth.
    // Every actor needs a root. Lights of the same name would fall together into one entry, which
    // the size check in the light test would notice.
    std::map<std::string, QXC::Light*> Lights() const
    {
        std::map<std::string, QXC::Light*> lights;
        std::vector<QXC::Node*> pending;
        for (QXC::Actor* actor : scene->actors)
            pending.push_back(actor->root);
        while (!pending.empty()) {
            QXC::Node* node = pending.back();
            pending.pop_back();
            if (auto* light = dynamic_cast<QXC::Light*>(node))
                lights[light->GetName()] = light;
            // Children are added whether or not the node is a light, so lights below other lights
            // are found too.
            pending.insert(pending.end(), node->children.begin(), node->children.end());
        }
        return lights;
    }

    QXC::Testing::DataFolder work;
    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<Scene5TestScene> scene;
    float progress = 0.0f;
};

// Checks each tier with a clean log and a fresh scene, so that a complaint is reported under the
// settings file that caused it.
TEST_F(Scene5TestSceneData, LoadsCleanlyWithBothTiers)
{
    for (const auto& [settings, tier] : {std::pair{"scene_5_high.xml", "high"}, {"scene_5_normal.xml", "normal"}}) {
        SCOPED_TRACE(settings);
        os->ClearLines();
        ASSERT_EQ(Load(settings), QXC::QXC_OK);
        EXPECT_EQ(scene->tier, tier);
        // Reading the scene takes the progress to 0.3; the rest is left for later steps.
        EXPECT_EQ(progress, 0.3f);
        for (const std::string& line : os->Lines()) {
            // "rror" matches both "Error" and "error" without a case-insensitive search.
            EXPECT_EQ(line.find("rror"), std::string::npos) << line;
            EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
            EXPECT_EQ(line.find("not found"), std::string::npos) << line;
        }
        // Frees the first tier's images and scene, then reinstalls the OS and the paths for the
        // next load.
        TearDown();
        SetUp();
    }
}

// The set ships its images for ETC2 only; with the harness's default type the image folder is
// missing, so the version-8 placeholder is an empty list entry and every texture is reported.
TEST_F(Scene5TestSceneData, LoadsWithoutImagesOfTheDefaultTextureType)
{
    ASSERT_EQ(Load("scene_5_high.xml", "888"), QXC::QXC_OK);
    EXPECT_EQ(scene->GetImageFolder(), "images_888/");
    EXPECT_TRUE(os->Logged("Warning!: Can not read texture: crate.png"));
    for (QXC::Material* material : scene->materials)
        for (QXC::Texture* texture : material->textures)
            EXPECT_EQ(texture, nullptr) << material->GetName();
}

TEST_F(Scene5TestSceneData, HoldsTheRoomsMeshesAndMaterialsByName)
{
    ASSERT_EQ(Load("scene_5_high.xml"), QXC::QXC_OK);
    std::vector<std::string> rooms;
    for (QXC::XRoom* room : scene->rooms)
        rooms.push_back(room->GetName());
    // The order matters as well as the names: the tests address the rooms by index, 0 for the
    // default room, 1 for the hall and 2 for the office.
    EXPECT_EQ(rooms, (std::vector<std::string>{"xRoom_default", "xRoom_hall", "xRoom_office"}));
    EXPECT_EQ(scene->rooms[0]->meshes.size(), 9u);
    EXPECT_EQ(scene->rooms[1]->meshes.size(), 4u);
    EXPECT_EQ(scene->rooms[2]->meshes.size(), 4u);

    // The sky mesh is kept in a list of its own and is not among the rooms' meshes counted above.
    ASSERT_EQ(scene->skyMeshes.size(), 1u);
    const QXC::Material* sky = scene->skyMeshes[0]->materials[0];
    EXPECT_EQ(sky->shaderNames[0], "sky");
    EXPECT_EQ(sky->materialType, QXC::MATERIAL_SKY);

    // One mesh with both level-of-detail geometries next to one without.
    const QXC::Mesh* with_lods = RoomMesh("ball_lod");
    const QXC::Mesh* without = RoomMesh("ball_office");
    ASSERT_TRUE(with_lods && without);
    ASSERT_TRUE(with_lods->geometryLevels[1] && with_lods->geometryLevels[2]);
    // The index count has to fall from level to level, which shows that the geometries are not
    // swapped or loaded twice.
    EXPECT_GT(with_lods->geometryLevels[0]->indexBuffers[0].size(), with_lods->geometryLevels[1]->indexBuffers[0].size());
    EXPECT_GT(with_lods->geometryLevels[1]->indexBuffers[0].size(), with_lods->geometryLevels[2]->indexBuffers[0].size());
    EXPECT_EQ(without->geometryLevels[1], nullptr);
    EXPECT_EQ(without->geometryLevels[2], nullptr);
    // 5 is 1 + 4. The crate has just the 1 and is both drawn and a shadow caster; the added 4 is
    // what takes the proxy out of the main view in the filter test.
    EXPECT_EQ(RoomMesh("shadow_proxy")->flags, 5u);
    EXPECT_EQ(RoomMesh("crate_hall")->flags, 1u);
    // Proves that the replaced factory was used: the base reader's own mesh type would fail this
    // cast.
    EXPECT_NE(dynamic_cast<VTRL::Scene5Mesh*>(RoomMesh("floor_slab")), nullptr);

    // name: type, shader, opacity mode, two-sided, emissive channel, emissive track, dithered.
    using Row = std::tuple<int, std::string, int, bool, bool, bool, bool>;
    const std::map<std::string, Row> expected = {
        {"stone_mat", {0, "main", 0, false, false, false, false}},
        {"crate_mat", {0, "main", 0, false, false, false, false}},
        {"leaf_mat", {0, "main", 1, true, false, false, false}},
        {"window_mat", {0, "main", 2, false, false, false, false}},
        {"neon_mat", {0, "main", 0, false, true, true, false}},
        {"screen_mat", {0, "main", 0, false, true, false, false}},
        {"fade_mat", {0, "main", 0, false, false, false, true}},
        {"sky_mat", {1, "sky", 0, true, false, false, false}},
        {"hull_mat", {0, "main", 0, false, false, false, false}},
        {"engine_fire_mat", {6, "fire", 2, true, false, false, false}},
        {"engine_glow_mat", {0, "glow", 2, true, false, false, false}},
    };
    // The scene engine loads the fire and glow materials itself at its initialisation.
    scene->LoadMaterial("engine_fire_mat");
    scene->LoadMaterial("engine_glow_mat");
    for (const auto& [name, row] : expected) {
        SCOPED_TRACE(name);
        const QXC::Material* m = MaterialNamed(name);
        ASSERT_NE(m, nullptr);
        // Comparing whole rows makes a failure print all the properties of the material together.
        EXPECT_EQ(Row(m->materialType, m->shaderNames[0], m->opacityMode, m->twoSided, m->hasEmissive,
                      m->emissiveAnimation != nullptr, m->dithered),
                  row);
        // Transparency has to agree with opacity mode 2 and no other: window_mat (2) is
        // transparent, leaf_mat (1) is not.
        EXPECT_EQ(m->isTransparent, std::get<2>(row) == 2);
    }
    EXPECT_FLOAT_EQ(MaterialNamed("fade_mat")->ditherStartDistance, 6.0f);
    // Slot 4 is the emissive texture. A material without one of its own gets the default there
    // rather than null, so the name tells the two cases apart.
    ASSERT_NE(MaterialNamed("stone_mat")->textures[4], nullptr);
    EXPECT_NE(MaterialNamed("stone_mat")->textures[4]->name.find("default_emissive"), std::string::npos);
    ASSERT_NE(MaterialNamed("neon_mat")->textures[4], nullptr);
    EXPECT_EQ(MaterialNamed("neon_mat")->textures[4]->name.find("default_emissive"), std::string::npos);
}

TEST_F(Scene5TestSceneData, HoldsTheHeroTheLightsAndTheEmitters)
{
    ASSERT_EQ(Load("scene_5_high.xml"), QXC::QXC_OK);
    std::set<std::string> actors;
    for (QXC::Actor* actor : scene->actors)
        actors.insert(actor->GetName());
    EXPECT_EQ(actors, (std::set<std::string>{"HERO_xActor_ilvor", "xActor_lamps", "xActor_chimney"}));
    // The hero wears a mesh skinned to its root and spine.
    const QXC::Actor* hero = *std::find_if(scene->actors.begin(), scene->actors.end(),
                                           [](QXC::Actor* a) { return a->GetName() == "HERO_xActor_ilvor"; });
    const auto* cloak = dynamic_cast<QXC::Mesh*>(hero->root->FindByName("ilvor_cloak"));
    ASSERT_TRUE(cloak && cloak->geometry);
    EXPECT_EQ(cloak->geometry->joints.size(), 2u);

    // light: shape type, casts shadows, box (cube) light, fire, glow, light shaft.
    using Row = std::tuple<int, bool, bool, bool, bool, bool>;
    const std::map<std::string, Row> expected = {
        {"lamp_omni", {1, false, false, false, false, false}},
        {"lamp_spot", {2, true, false, false, false, false}},
        {"sun_shadowed", {0, true, false, false, false, false}},
        {"sun_cube", {0, false, true, false, false, true}},
        {"brazier", {1, false, false, true, true, false}},
    };
    const auto lights = Lights();
    // Equal sizes, with each expected name found below, mean that there are no further lights.
    ASSERT_EQ(lights.size(), expected.size());
    for (const auto& [name, row] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(lights.count(name));
        const QXC::Light& light = *lights.at(name);
        ASSERT_NE(light.shape, nullptr);
        const QXC::LightShape& shape = *light.shape;
        // The light shaft is a property of the light node; the other five values come from its
        // shape, which is why the shape is checked for null first.
        EXPECT_EQ(Row(shape.lightType, shape.castShadow, shape.isBoxLight, shape.hasFire, shape.glow,
                      light.hasLightshaft),
                  row);
        EXPECT_GT(shape.intensity, 0.0f);
    }
    EXPECT_FLOAT_EQ(lights.at("lamp_spot")->shape->fovDeg, 50.0f);
    EXPECT_TRUE(QXC::File::Exists("lights/sun_cube_lightshaft.json"));

    // The order counts: an emitter is created and read completely before the next one begins.
    EXPECT_EQ(scene->emitterFactory.calls, (std::vector<std::string>{"Create smoke", "smoke Serialize reading",
                                                                     "Create dust", "dust Serialize reading"}));
    // ReadAnimation hands out a track that belongs to the caller, so the test destroys it at the
    // end.
    QXC::KeyframeNode* rate = nullptr;
    ASSERT_TRUE(scene->ReadAnimation(rate, "smoke_rate_track"));
    QXC::Vector4 value;
    float time_s = 4.0f;
    float start = 0.0f;
    QXC::EvaluateTrack(value, rate, time_s, start, false);
    // Only x is checked, since the rate is a single number; at 4 seconds the track has to give 7.
    EXPECT_FLOAT_EQ(value.x, 7.0f);
    QXC::KeyframeNode::Destroy(rate);
}

TEST_F(Scene5TestSceneData, RoomsConnectThroughTheDoorAndTheArch)
{
    ASSERT_EQ(Load("scene_5_high.xml"), QXC::QXC_OK);
    // As the scene's initialisation does: the meshes rooms 1 and up were read with become their
    // connector lists.
    RoomSetup::ConnectorLists connectors(scene->rooms.size());
    // Swapping with an empty list also empties the room, so that SetupRooms fills it from nothing.
    // Room 0 keeps its meshes, as they are the ones to be placed.
    for (size_t i = 1; i < scene->rooms.size(); ++i)
        connectors[i].swap(scene->rooms[i]->meshes);
    RoomSetup::SetupRooms(*scene, connectors);

    // Each of these texts would mean that a mesh name, a hull or a connection in the set could not
    // be used.
    EXPECT_FALSE(os->Logged("Illegal mesh name"));
    EXPECT_FALSE(os->Logged("does not have cull planes"));
    EXPECT_FALSE(os->Logged("Can not"));
    ASSERT_EQ(scene->roomLinks.size(), 2u);
    for (const QXC::XRoomLink* link : scene->roomLinks) {
        // Both links run from the hall to the office, with the lower room index first.
        EXPECT_EQ(link->firstRoom, scene->rooms[1]);
        EXPECT_EQ(link->secondRoom, scene->rooms[2]);
    }
    ASSERT_EQ(scene->portals.size(), 1u);
    EXPECT_EQ(scene->portals[0]->name, "hall|door|portal");
    EXPECT_EQ(scene->portals[0]->points.size(), 4u);
    // The door comes with a portal mesh, the arch without one, so the second link exists but has a
    // null portal.
    EXPECT_EQ(scene->roomLinks[0]->portal, scene->portals[0]);
    EXPECT_EQ(scene->roomLinks[1]->portal, nullptr);
    // The hulls are boxes; their connectors lie in a face of the box.
    EXPECT_EQ(scene->rooms[1]->cullPlanes.size(), 6u);
    EXPECT_EQ(scene->rooms[2]->cullPlanes.size(), 6u);

    // Answers by name whether a room's current list holds a mesh; room is an index into the
    // scene's rooms.
    auto holds = [this](int room, const std::string& name) {
        const auto& meshes = scene->rooms[room]->meshes;
        return std::any_of(meshes.begin(), meshes.end(), [&](QXC::Mesh* m) { return m->GetName() == name; });
    };
    const struct {
        const char* mesh;
        bool hall;
        bool office;
    } kPlacement[] = {
        {"bridge_crate", true, true}, {"floor_slab", true, true}, {"crate_hall", true, false},
        {"neon_sign", true, false},   {"ball_office", false, true}, {"screen_panel", false, true},
    };
    // Both columns are checked for each mesh, so one that landed in a room too many fails just
    // like a missing one. The bridge crate and the floor slab belong to both rooms.
    for (const auto& row : kPlacement) {
        SCOPED_TRACE(row.mesh);
        EXPECT_EQ(holds(1, row.mesh), row.hall);
        EXPECT_EQ(holds(2, row.mesh), row.office);
    }
    // Row and column are room indices. The hall (1) sees all three rooms, while the default room
    // (0) and the office (2) see themselves and the hall but not each other. The table is
    // symmetric.
    EXPECT_EQ(scene->roomVisibility, (std::vector<std::vector<uint8_t>>{{1, 1, 0}, {1, 1, 1}, {0, 1, 1}}));

    // Undoes the set-up before the scene is destroyed: the placed meshes leave the rooms, then
    // each room gets back the list it was read with. The clearing comes first, since after the
    // swap it would hit those original lists.
    RoomSetup::ClearRoomMeshes(*scene);
    for (size_t i = 1; i < scene->rooms.size(); ++i)
        scene->rooms[i]->meshes.swap(connectors[i]);
}

TEST_F(Scene5TestSceneData, MeshFiltersSortTheMaterialCases)
{
    ASSERT_EQ(Load("scene_5_high.xml"), QXC::QXC_OK);
    VTRL::Scene5MainMeshFilter main_filter;
    VTRL::Scene5ShadowMeshFilter shadow_filter;
    main_filter.SetTime(2000);
    // The view direction is fixed along +x, so the cases differ just by where the eye stands.
    auto camera_at = [](const Vector3& eye) {
        QXC::Camera camera;
        camera.LookAt(eye, eye + Vector3(1, 0, 0), Vector3(0, 1, 0));
        return camera;
    };
    const QXC::Camera hall_camera = camera_at({-6, 1.7f, 0});
    // The numbers are the filters' results. -1 rejects the mesh; in the main view 0 is opaque, 1
    // emissive, 2 alpha-tested and 3 transparent; for shadows 0 is a caster.
    const struct {
        const char* mesh;
        int main_bucket;
        int shadow_bucket;
    } kCases[] = {
        {"floor_slab", 0, -1},    // opaque, its emissive texture is the default one
        {"crate_hall", 0, 0},     // opaque shadow caster
        {"ball_office", 2, -1},   // alpha-tested
        {"bridge_crate", 3, -1},  // transparent: never a caster
        {"neon_sign", 1, -1},     // emissive through its track
        {"screen_panel", 1, -1},  // emissive without a track
        {"fade_pillar", -1, -1},  // dithered away at 12 units
        {"shadow_proxy", -1, 0},  // flags 5: a caster kept out of the main view
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.mesh);
        QXC::Mesh* mesh = RoomMesh(row.mesh);
        ASSERT_NE(mesh, nullptr);
        // Both filters get the same camera and mesh, which shows that the two decisions are
        // independent: shadow_proxy is refused by one and taken by the other.
        EXPECT_EQ(main_filter.Filter(hall_camera, mesh), row.main_bucket);
        EXPECT_EQ(shadow_filter.Filter(hall_camera, mesh), row.shadow_bucket);
    }
    // Close by, the dithered pillar is drawn.
    EXPECT_EQ(main_filter.Filter(camera_at({5, 1.5f, 3}), RoomMesh("fade_pillar")), 0);
}

TEST_F(Scene5TestSceneData, CameraCutTrackAndEnvironmentRead)
{
    VTRL::CcTrack cc_track;
    // No scene is loaded in this test; the track is found through the paths from SetUp alone.
    ASSERT_EQ(cc_track.Load(10000), QXC::QXC_OK);
    std::vector<VTRL::CcTrack::Shot> shots;
    cc_track.CopyShots(shots);
    // The shots follow each other without a gap: the second starts at 5000, lasts 5000 and so ends
    // at the 10000 given to Load.
    EXPECT_EQ(shots, (std::vector<VTRL::CcTrack::Shot>{{0, 0, 5000}, {1, 5000, 5000}}));

    // The environment is sized by the number of shots, so the track has to be read first. A file
    // naming a shot beyond that number would log the illegal index checked at the end.
    VTRL::Environment environment(static_cast<int32_t>(shots.size()));
    ASSERT_TRUE(environment.LoadParameters(""));
    EXPECT_STREQ(VTRL::Environment::SkyFormatDefine(environment.sky_format), "SKY_FORMAT_RGBM");
    EXPECT_EQ(environment.sky_texture, "sky.png");
    const auto& values = environment.GetShots();
    ASSERT_EQ(values.size(), 2u);
    // Values are taken from both shots in turn, so that settings read into the wrong shot would
    // show up.
    EXPECT_FLOAT_EQ(values[0].fog_parameters1.x, 0.02f);
    EXPECT_FLOAT_EQ(values[1].fog_color.x, 0.6f);
    EXPECT_FLOAT_EQ(values[0].gi_ibl_diffuse_intensity, 0.8f);
    EXPECT_FLOAT_EQ(values[1].gi_ibl_reflection_intensity, 0.9f);
    EXPECT_EQ(values[0].dof_strength, 2u);
    EXPECT_EQ(values[1].dof_strength, 4u);
    EXPECT_FLOAT_EQ(values[1].lod1_distance, 8.0f);
    EXPECT_EQ(values[1].hdr.exposure_mode, 1);
    EXPECT_FALSE(os->Logged("Illegal shot index"));
}

TEST_F(Scene5TestSceneData, LightingFilesLoadThroughTheirReaders)
{
    QXC::Image ibl;
    ASSERT_TRUE(ibl.LoadPVR("ibl.pvr"));
    EXPECT_EQ(ibl.width, 32u);
    EXPECT_EQ(ibl.height, 32u);
    // Counts the levels below the base: 32 goes through 16, 8, 4 and 2 to 1, which is five more
    // levels and six in all.
    EXPECT_EQ(ibl.mipCount, 5u);
    EXPECT_EQ(ibl.format, QXC::FORMAT_RGB9E5);
    // Six faces of 32, 16, 8, 4, 2 and 1 texels square.
    EXPECT_EQ(ibl.dataSize, 6u * 4u * (1024 + 256 + 64 + 16 + 4 + 1));

    QXC::Mesh3 irradiance("meshes/irradiance_model_shapeShape");
    QXC::AssetFile file("meshes/irradiance_model_shapeShape", true);
    ASSERT_TRUE(QXC::ReadMesh3File(8, irradiance, nullptr, file));
    // Six faces with four corners of their own, not eight shared ones, so that each face can have
    // its own texture coordinates. Two triangles per face make 6 * 2 * 3 = 36 indices.
    ASSERT_EQ(irradiance.positions.size(), 24u);
    ASSERT_EQ(irradiance.indexBuffers[0].size(), 36u);
    // Two texture sets: the lightmap coordinates, which place each face in a cell of a 3 x 2
    // atlas (overlapping faces would each be lit over the whole lightmap), and per face.
    ASSERT_EQ(irradiance.texCoords[0].size(), 24u);
    ASSERT_EQ(irradiance.texCoords[1].size(), 24u);
    // A set, so two faces placed in the same cell would leave fewer than six entries.
    std::set<std::pair<int, int>> cells;
    for (size_t face = 0; face < 6; ++face) {
        // Starts at the upper end of the coordinate range, so that the minimum over the four
        // corners is the face's lower corner in the atlas.
        float u = 1.0f, v = 1.0f;
        for (size_t corner = 0; corner < 4; ++corner) {
            u = std::min(u, irradiance.texCoords[0][face * 4 + corner].x);
            v = std::min(v, irradiance.texCoords[0][face * 4 + corner].y);
            // In the second set each face spans the full width: u is 0 at corners 0 and 3 and 1 at
            // corners 1 and 2.
            EXPECT_EQ(irradiance.texCoords[1][face * 4 + corner].x, corner == 1 || corner == 2 ? 1.0f : 0.0f);
        }
        // Scales the lower corner to cell numbers. A corner at (0.333, 0.5) gives (0.999, 1.0),
        // and rounding makes that cell (1, 1), where truncation would give (0, 1).
        cells.insert({int(std::lround(u * 3.0f)), int(std::lround(v * 2.0f))});
    }
    EXPECT_EQ(cells.size(), 6u);
    // Closed: every edge between two corners belongs to exactly two triangles, once each way.
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
    const auto& index = irradiance.indexBuffers[0];
    for (size_t t = 0; t < index.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            const Vector3& a = irradiance.positions[index[t + e]];
            // The modulo closes the triangle: its edges run 0 to 1, 1 to 2 and 2 to 0.
            const Vector3& b = irradiance.positions[index[t + (e + 1) % 3]];
            // Keyed by position and direction, not by index, because neighbouring faces have
            // separate vertices at the same corner. Index pairs would never meet across a face
            // border.
            ++edges[{{a.x, a.y, a.z}, {b.x, b.y, b.z}}];
        }
    }
    for (const auto& [edge, count] : edges) {
        // A count of 2 would mean two triangles wound the same way along an edge; a missing
        // reverse edge would mean a hole. The box has 36 directed edges, which pair up into 18.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }

    const hexrt::JsonValue probes = ReadJson("probes.json");
    // The three arrays run in parallel, one entry per probe, so their sizes have to agree.
    for (const char* key : {"position", "sampling_pos", "half_extent"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(probes[key].isArray());
        // Below the probe limit of either tier (32 and 64).
        EXPECT_EQ(probes[key].size(), 6u);
        for (size_t i = 0; i < probes[key].size(); ++i) {
            const hexrt::JsonValue& v = probes[key][i];
            // Each entry is a triple of numbers; the size is tested before the elements are read.
            EXPECT_TRUE(v.isArray() && v.size() == 3u && v[0].isNumber() && v[1].isNumber() && v[2].isNumber());
        }
    }
}

TEST_F(Scene5TestSceneData, EmittersUseTheParticleKeysAndTheirAtlases)
{
    static const char* const kKeys[] = {
        "step_rate", "max_particle_count", "flipbook_randomize_start_frame", "emit_rate", "aperture",
        "base_size_min", "base_size_max", "focus_distance", "lifespan_min", "lifespan_max", "gravity",
        "emit_velocity_min", "emit_velocity_max", "emit_rotation_min", "emit_rotation_max",
        "angular_velocity_min", "angular_velocity_max", "air_resistance", "wind_velocity",
        "turbulence_frequency_min", "turbulence_frequency_max", "turbulence_amplitude_min",
        "turbulence_amplitude_max", "external_velocity_inheritance", "size_curve_0", "size_curve_1",
        "size_curve_2", "size_curve_3", "opacity_curve_0", "opacity_curve_1", "opacity_curve_2",
        "opacity_curve_3", "additive_factor", "roundness", "shade_factor", "base_opacity",
        "color_texture_filename", "normal_texture_filename", "flipbook_rows", "flipbook_cols",
        "flipbook_start_cell", "flipbook_end_cell", "flipbook_framerate",
    };
    for (const char* emitter : {"smoke", "dust"}) {
        SCOPED_TRACE(emitter);
        const hexrt::JsonValue json = ReadJson(std::string("emitters/") + emitter + ".json");
        ASSERT_TRUE(json.isObject());
        for (const char* key : kKeys)
            EXPECT_TRUE(json.hasMember(key)) << key;
        // Together with the loop above this means exactly these keys: an extra or misspelt one
        // changes the count.
        EXPECT_EQ(json.members().size(), std::size(kKeys));
        EXPECT_EQ(json["flipbook_rows"].number(), 4);
        EXPECT_EQ(json["flipbook_cols"].number(), 4);
        EXPECT_LE(json["max_particle_count"].number(), 5000);
        // These factors are fractions and have to lie between 0 and 1, both ends included.
        for (const char* key : {"additive_factor", "roundness", "shade_factor"}) {
            EXPECT_GE(json[key].number(), 0.0);
            EXPECT_LE(json[key].number(), 1.0);
        }
        // Both atlases are 4 x 4 frames of 16 texels.
        const struct {
            const char* key;
            int32_t format;
        } kAtlases[] = {{"color_texture_filename", QXC::FORMAT_RGBA8888}, {"normal_texture_filename", QXC::FORMAT_RGB888}};
        for (const auto& atlas : kAtlases) {
            QXC::Image image;
            // The folder is written out because no scene is loaded here that could supply its
            // image folder.
            ASSERT_TRUE(image.LoadPNG(std::string("images_ETC2/") + json[atlas.key].text())) << atlas.key;
            EXPECT_EQ(image.width, 64u);
            EXPECT_EQ(image.height, 64u);
            // The colour atlas needs an alpha channel, the normal atlas has none.
            EXPECT_EQ(image.format, atlas.format);
        }
    }
}

TEST_F(Scene5TestSceneData, DescriptionsNameTheSetAtSmallViewports)
{
    for (const char* id : {"scene5_test_high_256x144", "scene5_test_normal_320x180"}) {
        SCOPED_TRACE(id);
        const hexrt::JsonValue description = ReadJson(std::string("descriptions/") + id + ".json");
        EXPECT_EQ(description["test_id"].text(), id);
        const hexrt::JsonValue& raw = description["raw_config"];
        const std::string scene_file = raw["scenefile"].text();
        EXPECT_TRUE(QXC::File::Exists(scene_file)) << scene_file;
        EXPECT_LE(raw["test_width"].number(), 320);
        EXPECT_LE(raw["test_height"].number(), 180);
        // Searching backwards from position 0 can match at the start alone, so this asks whether
        // the text begins with the prefix.
        EXPECT_EQ(raw["wg_sizes"].text().rfind("gi_gen_sh ", 0), 0u);
        EXPECT_TRUE(raw["single_frame"].isNumber());
        EXPECT_TRUE(raw["particle_save_frames"].isString());
        // The types are checked as well as the presence: the saved frames are one string, not an
        // array, and the precision switch is a boolean, not 0 or 1.
        EXPECT_TRUE(raw["force_highp"].isBoolean());
        // The description's tier is the one its settings file sets.
        ASSERT_EQ(Load(scene_file), QXC::QXC_OK);
        EXPECT_EQ(scene->tier, raw["tier"].text());
        // The scene was loaded for its tier, so it is taken down with its images before the next
        // description is read.
        TearDown();
        SetUp();
    }
}

}  // namespace
