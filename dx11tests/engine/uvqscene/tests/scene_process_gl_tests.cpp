// The scene's GPU loading on the reference device, over scenes built in code and a data folder
// holding the compiled debug and composite pairs, light-map images and cube faces.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dx11tests/animated_emitter.h"
#include "dx11tests/buffer_pool.h"
#include "dx11tests/cube_env_map.h"
#include "dx11tests/merged_mesh_group.h"
#include "dx11tests/shadow_map.h"
#include "dx11tests/uvq_mesh3.h"
#include "qxc/actor.h"
#include "qxc/image.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/node.h"
#include "qxc/texture.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/xroom.h"
#include "scene_gl_fixture.h"

namespace {

const auto kColorMode = static_cast<ORQ::FBO_COLORMODE>(5);
const auto kDepthMode = static_cast<ORQ::FBO_DEPTHMODE>(1);
// Vertex record bytes of the test geometry: two coordinate sets and the position, or the
// first set and the position once the light-map coordinates were dropped.
constexpr std::uint32_t kWithLightMapCoordinates = 8 + 8 + 12;
constexpr std::uint32_t kWithoutLightMapCoordinates = 8 + 12;

// Makes a 2 x 2 image with three bytes a pixel, 12 bytes in all. The tests look at texture names
// and at whether loading succeeds, so the uniform content does not matter.
std::string Png() {
    QXC::Testing::PngFixture png;
    png.width = 2;
    png.height = 2;
    png.rows = std::vector<std::uint8_t>(2 * 2 * 3, 0x80);
    return QXC::Testing::MakePng(png);
}

// Makes one 2 x 2 face with four bytes a pixel. The header's data size is taken from the payload
// (16 bytes), so the two stay in step if the dimensions change.
std::string CubeFace() {
    QXC::Testing::LegacyPvrFixture pvr;
    pvr.width = 2;
    pvr.height = 2;
    pvr.flags = 18; // RGBA8888
    pvr.payload = std::string(2 * 2 * 4, '\x40');
    pvr.dataSize = static_cast<std::uint32_t>(pvr.payload.size());
    return QXC::Testing::MakeLegacyPvr(pvr);
}

class ProcessGlTest : public SceneGlFixture {
protected:
    // A scene of the version with the debug and composite pairs in its shader directory (the 3.0
    // scene also with the files of its lighting and post-processing pairs, which it needs) and a
    // 160 x 90 viewport.
    GlTestScene& Scene(std::int32_t version) {
        // The files have to be in the data folder before Process runs, because loading reads the
        // pairs from the directory that belongs to the version.
        WriteScenePairs(version == 3 ? "shaders.30/" : "shaders.20/");
        if (version == 3) {
            for (const char* file : {"lighting.vs", "lighting.fs", "shadow_decal.fs", "lighting2.fs", "sub.fs",
                                     "color_blur.vs", "color_blur.fs", "pp.fs", "re.fs", "hud.vs", "hud.fs", "oc.vs",
                                     "oc.fs", "fog.vs", "fog.fs", "fog_camera.fs", "particleAdvect.vs",
                                     "particleAdvect.fs"})
                WriteShader(std::string("shaders.30/") + file);
        }
        // NewScene destroys the scene the fixture held before, so a reference or raw scene pointer
        // from an earlier call must not be used after this one.
        GlTestScene& scene = NewScene(version);
        scene.resize(160, 90);
        return scene;
    }

    // Adds one triangle with both coordinate sets filled, so that loading has a second set to drop
    // when no light map needs it: 28 bytes a vertex then become 20. A scene must have been made
    // first, as the geometry comes from its factory.
    UVQ::Mesh3* AddGeometry(const std::string& name) {
        auto* geometry = static_cast<UVQ::Mesh3*>(scene_->GetMesh3Factory()->Create(name));
        geometry->positions = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
        geometry->texCoords[0] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
        geometry->texCoords[1] = geometry->texCoords[0];
        geometry->indexBuffers[0] = {0, 1, 2};
        scene_->geometries.push_back(geometry);
        return geometry;
    }
    QXC::Material* AddMaterial(const std::string& name) {
        auto* material = new QXC::Material(name);
        scene_->materials.push_back(material);
        return material;
    }
    // Writes the image before asking the factory for the texture, so that the file is there when
    // the texture is set up. The texture goes into the scene's list, which Listed searches.
    QXC::Texture* AddTexture(const std::string& name) {
        folder_->Write(name, Png());
        QXC::Texture* texture = scene_->GetTextureFactory()->CreateAndSetup(QXC::IMAGE_2D, name, 0);
        scene_->textures.push_back(texture);
        return texture;
    }
    QXC::XRoom* AddRoom(const std::string& name) {
        auto* room = new QXC::XRoom(name);
        scene_->rooms.push_back(room);
        return room;
    }
    // Links mesh and room in both directions: the room lists the mesh and the mesh points back to
    // the room. It has neither a parent node nor an actor, so the scene reaches it through the
    // room's list.
    QXC::Mesh* AddMesh(QXC::XRoom* room, QXC::Mesh3* geometry, QXC::Material* material) {
        auto* mesh = new QXC::Mesh(geometry->name + "_node", nullptr, nullptr);
        mesh->geometry = geometry;
        mesh->currentMaterial = material;
        mesh->room = room;
        room->meshes.push_back(mesh);
        return mesh;
    }
    // Matches any part of a name and skips null entries, so "mio_lightmaps_" finds the image of
    // either group and a freed slot in the list does no harm.
    bool Listed(const std::string& textureName) const {
        for (const QXC::Texture* texture : scene_->textures) {
            if (texture && texture->name.find(textureName) != std::string::npos) return true;
        }
        return false;
    }
    QXC::QXC_Status Process(int fsaa = 0) { return scene_->Process_GL(kColorMode, kDepthMode, fsaa); }

    ID3D11DeviceContext* Context() { return host_.immediate(); }
};

TEST_F(ProcessGlTest, CreatesTheObjectsEveryFrameShares) {
    GlTestScene& scene = Scene(2);
    // Scene has already resized to 160 x 90. Setting other numbers here shows that the targets
    // checked below take their size from these fields when loading runs.
    scene.viewportWidth = 320;
    scene.viewportHeight = 200;
    scene.motionBlur = true;
    ASSERT_EQ(Process(), QXC::QXC_OK);
    EXPECT_EQ(Shader::GetCurrentDirectory(), "shaders.20/");

    struct SamplerCase {
        D3D11_FILTER filter;
        D3D11_TEXTURE_ADDRESS_MODE address;
        D3D11_COMPARISON_FUNC comparison;
    };
    // The rows stand in slot order, row i describing scene.samplers[i]. The loop runs to
    // kSamplerCount, so a new sampler needs a new row here or the loop reads past the table.
    const SamplerCase samplers[] = {
        {D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_COMPARISON_NEVER},
        {D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_COMPARISON_NEVER},
        {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_COMPARISON_NEVER},
        {D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_COMPARISON_LESS_EQUAL},
    };
    for (int i = 0; i < UVQ_Scene::kSamplerCount; ++i) {
        ASSERT_NE(scene.samplers[i], nullptr);
        D3D11_SAMPLER_DESC desc{};
        scene.samplers[i]->GetDesc(&desc);
        EXPECT_EQ(desc.Filter, samplers[i].filter) << i;
        EXPECT_EQ(desc.AddressU, samplers[i].address) << i;
        EXPECT_EQ(desc.AddressV, samplers[i].address) << i;
        EXPECT_EQ(desc.AddressW, samplers[i].address) << i;
        EXPECT_EQ(desc.ComparisonFunc, samplers[i].comparison) << i;
        EXPECT_EQ(desc.MaxAnisotropy, 8u) << i;
        EXPECT_EQ(desc.MipLODBias, 0.0f) << i;
        EXPECT_EQ(desc.MinLOD, 0.0f) << i;
        EXPECT_EQ(desc.MaxLOD, FLT_MAX) << i;
    }
    // Three slots are read although two are expected to be filled, which shows that loading leaves
    // the third one empty. Each state returned carries an added reference, released in the loop
    // below.
    ID3D11SamplerState* bound[3] = {};
    Context()->PSGetSamplers(0, 3, bound);
    EXPECT_EQ(bound[0], scene.samplers[0]);
    EXPECT_EQ(bound[1], scene.samplers[1]);
    EXPECT_EQ(bound[2], nullptr);
    for (ID3D11SamplerState* sampler : bound) {
        if (sampler) sampler->Release();
    }

    ID3D11RasterizerState* rasterizer = nullptr;
    Context()->RSGetState(&rasterizer);
    ASSERT_NE(rasterizer, nullptr);
    D3D11_RASTERIZER_DESC rasterizerDesc{};
    rasterizer->GetDesc(&rasterizerDesc);
    rasterizer->Release();
    // The quad's first triangle runs from (-1, -1) over (1, -1) to (1, 1), which is
    // counter-clockwise, so with this setting it counts as front-facing.
    EXPECT_TRUE(rasterizerDesc.FrontCounterClockwise);

    // The quad in the pools.
    ASSERT_NE(scene.quadVertexEntry, 0u);
    ASSERT_NE(scene.quadIndexEntry, 0u);
    // An entry is just a number to the test. Binding it through the pool puts its buffer on the
    // device context, where the buffer, its stride and its bytes can be read back.
    VboPool::Instance()->Bind(scene.quadVertexEntry);
    ID3D11Buffer* vertices = nullptr;
    UINT stride = 0;
    UINT offset = 0;
    Context()->IAGetVertexBuffers(0, 1, &vertices, &stride, &offset);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(stride, 12u);
    const std::vector<BYTE> vertexBytes = host_.bytes(vertices);
    vertices->Release();
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    // Four corners of three floats make 48 bytes, matching the stride of 12. The size is asserted
    // first because memcmp would otherwise read past a shorter buffer.
    ASSERT_EQ(vertexBytes.size(), sizeof quad);
    EXPECT_EQ(std::memcmp(vertexBytes.data(), quad, sizeof quad), 0);
    IndexBufferPool::Instance()->Bind(scene.quadIndexEntry);
    ID3D11Buffer* indices = nullptr;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    Context()->IAGetIndexBuffer(&indices, &format, &offset);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(format, DXGI_FORMAT_R16_UINT);
    const std::vector<BYTE> indexBytes = host_.bytes(indices);
    indices->Release();
    // Two triangles share the diagonal between corners 0 and 2. Six 16-bit indices make 12 bytes,
    // in keeping with the R16 format checked above.
    const std::uint16_t quadIndices[] = {0, 1, 2, 2, 3, 0};
    ASSERT_EQ(indexBytes.size(), sizeof quadIndices);
    EXPECT_EQ(std::memcmp(indexBytes.data(), quadIndices, sizeof quadIndices), 0);

    EXPECT_NE(scene.quadInputLayout, nullptr);
    ASSERT_NE(scene.perDrawConstants, nullptr);
    ASSERT_NE(scene.particleBatchConstants, nullptr);
    ASSERT_NE(scene.velocityConstants, nullptr);
    // Direct3D 11 takes constant buffers in multiples of 16 bytes, and these sizes are 142, 117
    // and 200 such units. A changed constant layout has to change the number here too.
    EXPECT_EQ(scene.perDrawConstants->size, 2272u);
    EXPECT_EQ(scene.particleBatchConstants->size, 1872u);
    EXPECT_EQ(scene.velocityConstants->size, 3200u);

    ASSERT_NE(scene.motionBlurColorTarget, nullptr);
    ASSERT_NE(scene.motionBlurVelocityTarget, nullptr);
    for (const ORQ::FBO* target : {scene.motionBlurColorTarget.get(), scene.motionBlurVelocityTarget.get()}) {
        EXPECT_EQ(target->GetViewport().Width, 320.0f);
        EXPECT_EQ(target->GetViewport().Height, 200.0f);
        EXPECT_FALSE(target->IsMultisampled());
        EXPECT_NE(target->GetDepthView(), nullptr);
    }

    // Releasing must also clear the pointers, not just free the objects, since the scene object
    // lives on and may be loaded or released again.
    scene.ReleaseResources();
    EXPECT_EQ(scene.motionBlurColorTarget, nullptr);
    EXPECT_EQ(scene.motionBlurVelocityTarget, nullptr);
    EXPECT_EQ(scene.samplers[3], nullptr);
    EXPECT_EQ(scene.quadInputLayout, nullptr);
}

TEST_F(ProcessGlTest, ARepeatedRunReplacesWhatItMade) {
    GlTestScene& scene = Scene(2);
    scene.motionBlur = true;
    ASSERT_EQ(Process(), QXC::QXC_OK);
    // The counts are taken after the first run, so they already include what one run creates.
    // Equal counts after the second run mean that each replaced object was let go; a leaked
    // sampler or layout would raise them.
    const UINT samplers = Live("SamplerState");
    const UINT layouts = Live("InputLayout");
    const UINT textures = Live("Texture2D");
    ASSERT_EQ(Process(), QXC::QXC_OK);
    EXPECT_EQ(Live("SamplerState"), samplers);
    EXPECT_EQ(Live("InputLayout"), layouts);
    EXPECT_EQ(Live("Texture2D"), textures);
}

TEST_F(ProcessGlTest, MultisamplingGoesToTheColourTargetOnly) {
    GlTestScene& scene = Scene(2);
    scene.motionBlur = true;
    // Asks for four samples. The velocity target must stay single-sampled even then, so the sample
    // count may not simply be handed to both targets.
    ASSERT_EQ(Process(4), QXC::QXC_OK);
    EXPECT_TRUE(scene.motionBlurColorTarget->IsMultisampled());
    EXPECT_FALSE(scene.motionBlurVelocityTarget->IsMultisampled());
}

TEST_F(ProcessGlTest, WithoutMotionBlurThereAreNoTargets) {
    GlTestScene& scene = Scene(2);
    scene.motionBlur = false;
    // Counted before loading, unlike in the repeated-run test. This scene has no textures of its
    // own, so an unchanged count shows that loading made no target, even with four samples
    // requested.
    const UINT textures = Live("Texture2D");
    ASSERT_EQ(Process(4), QXC::QXC_OK);
    EXPECT_EQ(scene.motionBlurColorTarget, nullptr);
    EXPECT_EQ(scene.motionBlurVelocityTarget, nullptr);
    EXPECT_EQ(Live("Texture2D"), textures);
    scene.ReleaseResources();
    EXPECT_EQ(scene.motionBlurColorTarget, nullptr);
}

TEST_F(ProcessGlTest, MotionBlurTargetsThatCannotBeMadeFailTheLoading) {
    GlTestScene& scene = Scene(2);
    scene.motionBlur = true;
    // A texture of width zero cannot be created, so the targets fail. The missing per-draw
    // constants below show that those buffers are made after the targets and that loading returned
    // before reaching them.
    scene.viewportWidth = 0;
    EXPECT_EQ(Process(), QXC::QXC_OFFSCREEN_NOT_SUPPORTED);
    EXPECT_EQ(scene.motionBlurColorTarget, nullptr);
    EXPECT_EQ(scene.motionBlurVelocityTarget, nullptr);
    EXPECT_EQ(scene.perDrawConstants, nullptr);
}

TEST_F(ProcessGlTest, ShadowMapsFollowTheSettings) {
    struct Case {
        const char* technique;
        std::int32_t count;
        bool first;
        bool second;
    };
    // The technique decides whether there are maps at all, and the count how many of the two slots
    // are filled: 1 fills the first, 5 is cut to both, and 0 or -1 fills none. "stencil" gets no
    // map even with a count of 2.
    const Case cases[] = {
        {"simple projective", 0, false, false}, // no "num_shadows"
        {"simple projective", 1, true, false},  {"depth map(depth)", 2, true, true},
        {"depth map(color)", 5, true, true},    {"stencil", 2, false, false},
        {"depth map(depth)", -1, false, false},
    };
    for (const Case& c : cases) {
        GlTestScene& scene = Scene(2);
        scene.shadowMethod = c.technique;
        scene.shadowCount = c.count;
        scene.shadowMapSize = 64;
        ASSERT_EQ(Process(), QXC::QXC_OK) << c.technique << " " << c.count;
        EXPECT_EQ(scene.shadowMaps[0] != nullptr, c.first) << c.technique << " " << c.count;
        EXPECT_EQ(scene.shadowMaps[1] != nullptr, c.second) << c.technique << " " << c.count;
        if (scene.shadowMaps[0]) {
            auto* map = static_cast<ShadowMap*>(scene.shadowMaps[0]);
            EXPECT_EQ(map->GetSize(), 64u);
            // A blur belongs to "simple projective" maps alone; both depth map techniques must
            // come without one.
            EXPECT_EQ(map->GetBlur() != nullptr, std::string(c.technique) == "simple projective");
        }
    }

    // A second run replaces the maps of the slots in use.
    GlTestScene& scene = Scene(2);
    scene.shadowMethod = "depth map(depth)";
    scene.shadowCount = 1;
    ASSERT_EQ(Process(), QXC::QXC_OK);
    const UINT textures = Live("Texture2D");
    // A technique that loading does not know is no error: the run succeeds, the old map is dropped
    // and its slot cleared. The live texture count has to fall, which shows that the map's
    // textures were really freed.
    scene.shadowMethod = "unknown";
    ASSERT_EQ(Process(), QXC::QXC_OK);
    EXPECT_EQ(scene.shadowMaps[0], nullptr);
    EXPECT_LT(Live("Texture2D"), textures);
}

// Sets up two rooms with the leaves once in each, plus one foot decal and one rock. Loading groups
// the leaves and the decal by geometry name and leaves the rock alone. Both grouped materials
// begin with the same old light map, so the tests can see it replaced, cleared or kept.
class InstanceGroupTest : public ProcessGlTest {
protected:
    void SetUp() override {
        // The base has to run first: Scene and the Add helpers below need the device, the data
        // folder and the scene that depend on it.
        ProcessGlTest::SetUp();
        Scene(2);
        // One image for each group loading will form. The number in the name is the group's index,
        // so the leaves take 0 and the decal 1.
        folder_->Write("images_/mio_lightmaps_0.png", Png());
        folder_->Write("images_/mio_lightmaps_1.png", Png());
        leaves_ = AddGeometry("tree_jungle_leaves_instShape_02");
        foot_ = AddGeometry("fangor_foot_decal");
        rock_ = AddGeometry("rock");
        leafMaterial_ = AddMaterial("leaves");
        footMaterial_ = AddMaterial("foot");
        rockMaterial_ = AddMaterial("rock");
        oldLightMap_ = AddTexture("images_/old_lightmap.png");
        // Slot 1 of a material holds the light map. The rock's slot is left empty, which later
        // costs its geometry the second coordinate set.
        leafMaterial_->textures[1] = oldLightMap_;
        footMaterial_->textures[1] = oldLightMap_;
        QXC::XRoom* first = AddRoom("first");
        QXC::XRoom* second = AddRoom("second");
        leafA_ = AddMesh(first, leaves_, leafMaterial_);
        rockMesh_ = AddMesh(first, rock_, rockMaterial_);
        leafB_ = AddMesh(second, leaves_, leafMaterial_);
        // Moves the second leaf 5 units along x, so the two members of the group have different
        // transforms.
        leafB_->worldTransforms[0].Translate(QXC::Vector3(5.0f, 0.0f, 0.0f));
        footMesh_ = AddMesh(second, foot_, footMaterial_);
    }

    UVQ::Mesh3* leaves_ = nullptr;
    UVQ::Mesh3* foot_ = nullptr;
    UVQ::Mesh3* rock_ = nullptr;
    QXC::Material* leafMaterial_ = nullptr;
    QXC::Material* footMaterial_ = nullptr;
    QXC::Material* rockMaterial_ = nullptr;
    QXC::Texture* oldLightMap_ = nullptr;
    QXC::Mesh* leafA_ = nullptr;
    QXC::Mesh* leafB_ = nullptr;
    QXC::Mesh* rockMesh_ = nullptr;
    QXC::Mesh* footMesh_ = nullptr;
};

TEST_F(InstanceGroupTest, MeshesOfAGroupedGeometryShareOneMergedMesh) {
    ASSERT_EQ(Process(), QXC::QXC_OK);
    ASSERT_EQ(scene_->mergedMeshGroups.size(), 2u);
    QXC::MergedMeshGroup& leaves = *scene_->mergedMeshGroups[0];
    QXC::MergedMeshGroup& foot = *scene_->mergedMeshGroups[1];
    // Members come from both rooms, in room order: a group collects the meshes of one geometry
    // across the whole scene, not room by room.
    EXPECT_EQ(leaves.members, (std::vector<QXC::Mesh*>{leafA_, leafB_}));
    EXPECT_EQ(foot.members, std::vector<QXC::Mesh*>{footMesh_});
    EXPECT_EQ(leafA_->mergedGroup, &leaves);
    EXPECT_EQ(leafB_->mergedGroup, &leaves);
    // A member gives up its own geometry pointer and is reached through its group; the merged mesh
    // holds the geometry instead. The rock, which is in no group, keeps its pointer.
    EXPECT_EQ(leafA_->geometry, nullptr);
    EXPECT_EQ(leafB_->geometry, nullptr);
    EXPECT_EQ(rockMesh_->mergedGroup, nullptr);
    EXPECT_EQ(rockMesh_->geometry, rock_);
    EXPECT_EQ(leaves.mergedMesh->geometry, leaves_);
    EXPECT_EQ(leaves.mergedMesh->currentMaterial, leafMaterial_);

    // Each group's light map replaces the members' one, which is gone from the texture list.
    ASSERT_NE(leafMaterial_->textures[1], nullptr);
    ASSERT_NE(footMaterial_->textures[1], nullptr);
    EXPECT_EQ(leafMaterial_->textures[1]->name, "images_/mio_lightmaps_0.png");
    EXPECT_EQ(footMaterial_->textures[1]->name, "images_/mio_lightmaps_1.png");
    EXPECT_FALSE(Listed("old_lightmap"));
    EXPECT_TRUE(Listed("images_/mio_lightmaps_0.png"));
    EXPECT_TRUE(Listed("images_/mio_lightmaps_1.png"));

    // Built (one copy per member) and uploaded, the second coordinates kept for the light map;
    // the rock's material has no light map, so its geometry lost them.
    EXPECT_EQ(leaves.indexCounts[0], 3u);
    EXPECT_EQ(leaves_->indexCounts[0], 6u);
    EXPECT_NE(leaves_->vertexPoolEntry, 0u);
    EXPECT_EQ(leaves_->vertexStride, kWithLightMapCoordinates);
    EXPECT_EQ(rock_->vertexStride, kWithoutLightMapCoordinates);
    EXPECT_NE(rock_->vertexPoolEntry, 0u);
}

TEST_F(InstanceGroupTest, AGroupWithoutItsLightMapImageDrawsWithoutOne) {
    // SetUp wrote this image for the second group, the foot decal. It has to go before Process
    // looks for it.
    std::filesystem::remove(folder_->Path() / "images_/mio_lightmaps_1.png");
    ASSERT_EQ(Process(), QXC::QXC_OK);
    ASSERT_EQ(scene_->mergedMeshGroups.size(), 2u);
    // The slot is cleared rather than left on the old light map, and loading still succeeds with
    // the file name in the log. With no light map left, the decal's vertices shrink from 28 to 20
    // bytes, so grouping must settle the slot before the geometry is built.
    EXPECT_EQ(footMaterial_->textures[1], nullptr);
    EXPECT_FALSE(Listed("mio_lightmaps_1"));
    EXPECT_TRUE(os_->Logged("images_/mio_lightmaps_1.png"));
    EXPECT_EQ(foot_->vertexStride, kWithoutLightMapCoordinates);
}

TEST_F(InstanceGroupTest, WithoutInstancingNothingIsGrouped) {
    // With the switch off, the geometry names no longer matter: meshes keep their geometry,
    // materials keep the old light map, and the leaves stay at one copy of 3 indices although two
    // meshes use them.
    scene_->instancing = false;
    ASSERT_EQ(Process(), QXC::QXC_OK);
    EXPECT_TRUE(scene_->mergedMeshGroups.empty());
    EXPECT_EQ(leafA_->geometry, leaves_);
    EXPECT_EQ(leafA_->mergedGroup, nullptr);
    EXPECT_EQ(leafMaterial_->textures[1], oldLightMap_);
    EXPECT_TRUE(Listed("old_lightmap"));
    EXPECT_FALSE(Listed("mio_lightmaps_"));
    EXPECT_EQ(leaves_->indexCounts[0], 3u);
    // The old light map is still in slot 1, so the second coordinates stay. The rock loses them
    // here as well, which shows that this step does not depend on grouping.
    EXPECT_EQ(leaves_->vertexStride, kWithLightMapCoordinates);
    EXPECT_EQ(rock_->vertexStride, kWithoutLightMapCoordinates);
}

TEST_F(ProcessGlTest, ActorMeshesAndParticleBatchesAreSetUp) {
    GlTestScene& scene = Scene(2);
    // The particle batches take their geometry and materials from these scene fields during
    // loading, so the fields have to be filled before Process.
    scene.particleGeometry = AddGeometry("common/particle");
    scene.smokeMaterial = AddMaterial("smoke");
    scene.steamMaterial = AddMaterial("steam");
    QXC::Material* plain = AddMaterial("body");

    auto* car = new QXC::Actor("car", true);
    car->root = new QXC::Node("car_root", QXC::OBJECT_ACTOR, nullptr, nullptr);
    scene.actors.push_back(car);
    auto* body = new QXC::Mesh("body", car->root, car);
    body->geometry = AddGeometry("body");
    body->currentMaterial = plain;
    // This mesh has no geometry or material. Loading has to pass over what is missing and still
    // set the mesh's draw state.
    auto* wheel = new QXC::Mesh("wheel", car->root, car);
    auto* steam = new QXC::AnimatedEmitter("steam", QXC::OBJECT_EMITTER_6, car->root, car);
    steam->SetTypeSteam();
    auto* fire = new QXC::AnimatedEmitter("fire", QXC::OBJECT_EMITTER_6, car->root, car);
    fire->SetTypeFire();

    auto* marks = new QXC::Actor("tyre_decal_marks", true);
    marks->root = new QXC::Node("marks_root", QXC::OBJECT_ACTOR, nullptr, nullptr);
    scene.actors.push_back(marks);
    auto* mark = new QXC::Mesh("mark", marks->root, marks);

    ASSERT_EQ(Process(), QXC::QXC_OK);
    // The flag goes by actor: both meshes of the car get it, with or without geometry, while the
    // mesh of "tyre_decal_marks" does not.
    EXPECT_TRUE(scene.DrawStateOf(*body).motionBlur);
    EXPECT_TRUE(scene.DrawStateOf(*wheel).motionBlur);
    EXPECT_FALSE(scene.DrawStateOf(*mark).motionBlur);
    // The body's material has no light map.
    EXPECT_EQ(static_cast<UVQ::Mesh3*>(body->geometry)->vertexStride, kWithoutLightMapCoordinates);

    for (const QXC::Mesh& batch : steam->particleBatches) {
        EXPECT_EQ(batch.geometry, scene.particleGeometry);
        EXPECT_EQ(batch.currentMaterial, scene.steamMaterial);
        EXPECT_EQ(batch.engineColor, QXC::Vector3(0.1f, 0.105f, 0.12f));
    }
    // Fire shares the smoke material and is told apart by its warmer colour, whereas steam has a
    // material of its own.
    for (const QXC::Mesh& batch : fire->particleBatches) {
        EXPECT_EQ(batch.geometry, scene.particleGeometry);
        EXPECT_EQ(batch.currentMaterial, scene.smokeMaterial);
        EXPECT_EQ(batch.engineColor, QXC::Vector3(0.72f, 0.55f, 0.33f));
    }
}

TEST_F(ProcessGlTest, EnvironmentMapsLoadByDescriptor) {
    struct Case {
        std::int32_t version;
        std::size_t descriptors;
        int missingFace; // index of the map without files, -1 for none
        QXC::QXC_Status status;
        std::size_t loaded;
    };
    // Version 3 cuts its list to two descriptors, so files missing for map 3 are never noticed.
    // Version 2 takes all three: with map 1 missing, map 0 is loaded, map 1 ends the loading with
    // an error, and map 2 is not tried, which leaves one.
    const Case cases[] = {
        {3, 5, -1, QXC::QXC_OK, 2},
        {3, 5, 3, QXC::QXC_OK, 2},
        {2, 3, -1, QXC::QXC_OK, 3},
        {2, 3, 1, QXC::QXC_FILE_NOT_FOUND, 1},
    };
    static const char* const faces[] = {"8515", "8516", "8517", "8518", "8519", "851a"};
    for (const Case& c : cases) {
        // A fresh folder for each case keeps the faces written for an earlier one from standing in
        // for the missing map. It must be in place before Scene, which writes the shaders into it.
        folder_.reset();
        folder_ = std::make_unique<QXC::Testing::DataFolder>();
        GlTestScene& scene = Scene(c.version);
        for (std::size_t i = 0; i < c.descriptors; ++i) {
            QXC::CubeEnvMapDescriptor descriptor;
            descriptor.name = "map" + std::to_string(i);
            descriptor.position = QXC::Vector3(static_cast<float>(i), 2.0f * i, 3.0f * i);
            scene.envMaps.push_back(descriptor);
            // The descriptor is already in the list at this point, so loading still looks for this
            // map and finds no files.
            if (static_cast<int>(i) == c.missingFace) continue;
            char prefix[48];
            // The index is padded to three digits, so the first face of map 1 is
            // "images_/envmaps/envmap001_8515.pvr". File names follow the position in the list,
            // not the descriptor's name.
            std::snprintf(prefix, sizeof prefix, "images_/envmaps/envmap%03zu_", i);
            for (const char* face : faces)
                folder_->Write(std::string(prefix) + face + ".pvr", CubeFace());
        }
        EXPECT_EQ(Process(), c.status) << c.version << " " << c.missingFace;
        // Asserted, not just expected, because the loop below indexes the list up to this count.
        ASSERT_EQ(scene.environmentMaps.size(), c.loaded) << c.version << " " << c.missingFace;
        EXPECT_EQ(scene.envMaps.size(), c.version == 3 ? 2u : c.descriptors);
        for (std::size_t i = 0; i < c.loaded; ++i) {
            EXPECT_EQ(scene.environmentMaps[i]->position, QXC::Vector3(static_cast<float>(i), 2.0f * i, 3.0f * i));
            EXPECT_NE(static_cast<CubeEnvMap*>(scene.environmentMaps[i])->GetView(), nullptr);
        }
    }
    // The last cases were version 2 after version 3 ones, so this also shows that loading sets the
    // directory anew on each run.
    EXPECT_EQ(Shader::GetCurrentDirectory(), "shaders.20/");
}

TEST_F(ProcessGlTest, TheVersion3SceneUsesItsShaderDirectory) {
    GlTestScene& scene = Scene(3);
    ASSERT_EQ(Process(), QXC::QXC_OK);
    EXPECT_EQ(Shader::GetCurrentDirectory(), "shaders.30/");
    ASSERT_NE(scene.shaders.debug, nullptr);
    // The shader's name holds the version's directory and the ".cso" ending but not the leading
    // "shaders_dx_bin/" under which WriteShader stores the file.
    EXPECT_EQ(scene.shaders.debug->vertex.name, "shaders.30/debug.vs.cso");
}

TEST_F(ProcessGlTest, AShaderSetFailureEndsTheLoading) {
    // NewScene is used instead of Scene because Scene would write the very shader files that have
    // to be absent here.
    GlTestScene& scene = NewScene(2); // no compiled files
    UVQ::Mesh3* geometry = AddGeometry("rock");
    QXC::Material* material = AddMaterial("rock");
    material->textures[0] = AddTexture("images_/rock.png");
    EXPECT_EQ(Process(), QXC::QXC_SHADER_ERROR);
    // Geometry went up before the shaders; the steps after them did not run.
    EXPECT_NE(geometry->vertexPoolEntry, 0u);
    EXPECT_EQ(scene.quadVertexEntry, 0u);
    EXPECT_EQ(scene.quadInputLayout, nullptr);
    EXPECT_EQ(scene.perDrawConstants, nullptr);
}

TEST_F(ProcessGlTest, ACancelEndsTheLoadingAtTheNextCheck) {
    // Builds a new scene for each round, since an interrupted one is left partly loaded. The
    // pointer returned is good until the next call, which replaces the scene.
    const auto build = [this] {
        GlTestScene& scene = Scene(2);
        scene.motionBlur = true;
        AddMaterial("first");
        AddMaterial("second");
        AddGeometry("rock");
        return &scene;
    };
    build();
    // Reset after building, so that the count covers the polls of Process and nothing from the
    // setup.
    os_->ResetPolls();
    ASSERT_EQ(Process(), QXC::QXC_OK);
    // After the instance groups, the actors and either side of the upload, before the
    // textures, after each of the two materials and after the environment maps.
    const int polls = os_->PollCount();
    ASSERT_EQ(polls, 7);

    // Cancels at each check in turn. Poll 3 is the first after the upload, so the geometry is in
    // its pool from there on; from poll 4 the debug shader is loaded too. The targets and
    // constants are missing even at poll 7, as they are made after the last check.
    for (int poll = 1; poll <= polls; ++poll) {
        GlTestScene* scene = build();
        auto* geometry = static_cast<UVQ::Mesh3*>(scene->geometries.back());
        os_->ResetPolls();
        os_->InterruptFromPoll(poll);
        EXPECT_EQ(Process(), QXC::QXC_INTERRUPTED) << poll;
        // Loading must stop at the first check that reports a cancel and ask no further, so the
        // count equals the poll that was chosen.
        EXPECT_EQ(os_->PollCount(), poll);
        EXPECT_EQ(geometry->vertexPoolEntry != 0, poll >= 3) << poll;
        EXPECT_EQ(scene->shaders.debug != nullptr, poll >= 4) << poll;
        EXPECT_EQ(scene->motionBlurColorTarget, nullptr) << poll;
        EXPECT_EQ(scene->perDrawConstants, nullptr) << poll;
    }
    os_->InterruptFromPoll(0);
}

TEST_F(ProcessGlTest, ARefusedQuadLayoutThrows) {
    // A debug vertex shader that reads an input the quad layout does not have.
    WriteShader("shaders.20/debug.vs", "float4 main(float4 c : COLOR) : SV_Position { return c; }\n");
    WriteShader("shaders.20/debug.fs");
    // Scene would overwrite the special debug shader with the standard one, so the files are
    // written by hand and NewScene is used. Direct3D refuses an input layout that lacks an element
    // the vertex shader reads, here COLOR.
    GlTestScene& scene = NewScene(2);
    try {
        Process();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // The whole text is compared, so the message has to stay the same word for word, including
        // the function signature spelled out in it.
        EXPECT_STREQ(error.what(), "Unexpected error code at: enum QXC::QXC_Status __cdecl UVQ_Scene::Process_GL(enum "
                                   "ORQ::FBO_COLORMODE,enum ORQ::FBO_DEPTHMODE,int)");
    }
    EXPECT_EQ(scene.quadInputLayout, nullptr);
}

// A constant-buffer factory whose buffers the device never gets: each commit answers the
// chosen code.
class RefusingConstantFactory : public QXC::ConstantBuffer::Factory {
public:
    explicit RefusingConstantFactory(std::int32_t answer) : answer_(answer) {}
    // Creating a buffer succeeds whatever the answer is; a refusal shows up when the buffer is
    // committed. The test thus reaches the check on the commit's result and not one for a null
    // buffer.
    QXC::ConstantBuffer* create(std::uint64_t sizeBytes) override { return new Refused(sizeBytes, answer_); }

private:
    struct Refused : QXC::ConstantBuffer {
        Refused(std::uint64_t sizeBytes, std::int32_t answer) : ConstantBuffer(sizeBytes), answer(answer) {}
        std::int32_t commit() override { return answer; }
        std::int32_t bind(std::uint32_t) override { return 0; }
        // With no memory to hand out, a loading run that succeeds with these buffers cannot depend
        // on writing through the mapped pointer.
        void* map() override { return nullptr; }
        void unmap() override {}
        std::int32_t answer;
    };
    std::int32_t answer_;
};

TEST_F(ProcessGlTest, ConstantBuffersThatCannotBeMadeThrow) {
    struct Case {
        const char* name;
        std::unique_ptr<QXC::ConstantBuffer::Factory> factory;
    };
    // The two rows fail at different points: with no factory there is nothing to create a buffer
    // with, while the other creates one whose commit reports lack of memory. Both have to end in
    // the same kind of exception.
    Case cases[] = {
        {"no factory", nullptr},
        {"refused commit", std::make_unique<RefusingConstantFactory>(E_OUTOFMEMORY)},
    };
    for (Case& c : cases) {
        GlTestScene& scene = Scene(2);
        // The factory is moved out of its row, so a row serves once. The registration is not tied
        // to the scene and stays after the round; SetUp installs the Direct3D factories again for
        // the next test.
        QXC::RegisterBufferFactories(nullptr, nullptr, std::move(c.factory));
        EXPECT_THROW(Process(), std::runtime_error) << c.name;
        EXPECT_EQ(scene.perDrawConstants, nullptr) << c.name;
    }
    // A commit that succeeds is enough.
    GlTestScene& scene = Scene(2);
    QXC::RegisterBufferFactories(nullptr, nullptr, std::make_unique<RefusingConstantFactory>(QXC::BufferOk));
    EXPECT_EQ(Process(), QXC::QXC_OK);
    EXPECT_NE(scene.velocityConstants, nullptr);
}

} // namespace
