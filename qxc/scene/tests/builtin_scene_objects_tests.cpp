/*
 * Checks which materials, textures, geometries and nodes a scene builds for itself at different
 * versions, and how glow quads and torches are added on top. A test picks a version, sets the
 * scene's switches, runs CreateSpecialObjects and compares the scene's lists with expected names
 * in creation order. AddGlowMeshes and ReadTorches hang the materials from that call on the meshes
 * they make, so it comes first. The switches have to be set after UseVersion, because that call
 * starts an empty scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/animation_track.h"
#include "qxc/light.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/texture.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;

// Files written here stay in the fixture's data folder when UseVersion swaps the scene, so one
// call to WriteCommonImages serves a whole loop over versions.
class QxcBuiltinSceneObjects : public QXC::Testing::SceneFileFixture {
protected:
    void WriteCommonImages() const {
        for (const char* name : {"glow", "torch", "noise2d", "steam_sprite", "smoke_mask", "smoke_normal", "lensflaref",
                                 "spark_sprite"}) {
            WritePng(std::string("common/") + name + ".png");
        }
    }
    void WritePng(const std::string& path) const {
        QXC::Testing::PngFixture png;
        png.width = 2;
        png.height = 2;
        png.rows.assign(2u * 2u * 3u, 0x40);
        Write(path, QXC::Testing::MakePng(png));
    }
    std::vector<std::string> MaterialNames() const {
        std::vector<std::string> names;
        for (const Material* material : scene_->materials) {
            names.push_back(material->GetName());
        }
        return names;
    }
    std::vector<std::string> TextureNames() const {
        std::vector<std::string> names;
        for (const Texture* texture : scene_->textures) {
            // A missing image can leave a null entry in the list. Showing it as (none) keeps its
            // position and the count visible in comparisons.
            names.push_back(texture ? texture->name : "(none)");
        }
        return names;
    }
};

// Names are compared in order, so moving a creation step fails here even when the same objects
// come out. The texture counts also follow from the switches: version 1 with torches lists five
// glow textures and two more, 7 in all, and without torches the glow material is gone and 2
// remain.
TEST_F(QxcBuiltinSceneObjects, CreationOrderByVersionAndSettings) {
    struct Case {
        const char* name;
        std::int32_t version;
        const char* shadowMethod;
        bool torches;
        bool motionBlur;
        std::vector<std::string> materials;
        std::vector<std::string> geometries;
        std::size_t textures;
    };
    const std::vector<Case> cases{
        {"version 1, simple projective, torches", 1, "simple projective", true, false,
         {"glow", "shadow_caster_projective", "torch", "shadow_receiver_projective", "planar_reflection"}, {}, 7},
        {"version 1 without a shadow method", 1, "", false, false, {"torch", "planar_reflection"}, {}, 2},
        {"version 2, depth map(depth), motion blur", 2, "depth map(depth)", false, true,
         {"shadow_caster_depth_depth", "mblur", "shadow_receiver_depth_depth", "planar_reflection", "smoke", "steam"},
         {"common/particle"}, 4},
        {"version 3, depth map(color)", 3, "depth map(color)", false, true,
         {"shadow_caster_depth_color", "lens_flare", "env_map_gen", "instanced_fire", "instanced_smoke",
          "instanced_spark"},
         {"common/lens_flare", "common/spark_geom", "common/billboard"}, 2},
        {"version 6 with an unknown method", 6, "stencil", false, false, {"smoke"}, {}, 3},
        {"version 7", 7, "", false, false, {"smoke"}, {}, 3},
        {"version 8 placeholder texture", 8, "", false, false, {}, {}, 1},
        {"version 0", 0, "", false, false, {}, {}, 0},
    };
    WriteCommonImages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(c.version);
        scene_->shadowMethod = c.shadowMethod;
        scene_->torches = c.torches;
        scene_->motionBlur = c.motionBlur;
        scene_->CreateSpecialObjects();
        EXPECT_EQ(MaterialNames(), c.materials);
        // The scene's list shows what was kept and the factory's record what was requested, so a
        // material that is made and then dropped is caught too.
        EXPECT_EQ(scene_->materialFactory.names, c.materials) << "no material made that is not listed";
        EXPECT_EQ(scene_->geometryFactory.names, c.geometries);
        EXPECT_EQ(scene_->textures.size(), c.textures) << ::testing::PrintToString(TextureNames());
        const bool casterListed = std::any_of(c.materials.begin(), c.materials.end(), [](const std::string& name) {
            // With start position 0, rfind can match at index 0 alone, which makes this a
            // starts-with test.
            return name.rfind("shadow_caster_", 0) == 0;
        });
        EXPECT_EQ(scene_->shadowCasterMaterial != nullptr, casterListed);
    }
}

TEST_F(QxcBuiltinSceneObjects, MaterialsHoldTheirTextures) {
    WriteCommonImages();
    UseVersion(1);
    scene_->torches = true;
    scene_->shadowMethod = "simple projective";
    scene_->CreateSpecialObjects();
    Material* glow = scene_->glowMaterial;
    ASSERT_NE(glow, nullptr);
    // Glow is created first, so its slots 0 to 4 must be the same objects as entries 0 to 4 of the
    // scene's list. All five carry one image name, so requests for the same file must not be
    // merged here.
    for (int slot = 0; slot < 5; ++slot) {
        ASSERT_NE(glow->textures[slot], nullptr) << slot;
        EXPECT_EQ(glow->textures[slot]->name, "common/glow.png");
        EXPECT_EQ(scene_->textures[static_cast<std::size_t>(slot)], glow->textures[slot]);
    }
    EXPECT_NE(glow->textures[0], glow->textures[1]) << "five separate textures";
    EXPECT_EQ(glow->textures[5], nullptr);
    EXPECT_EQ(scene_->torchMaterial->textures[1]->name, "common/noise2d.png");
    EXPECT_EQ(scene_->shadowCasterMaterial->GetName(), "shadow_caster_projective");
    EXPECT_EQ(scene_->shadowReceiverMaterial->GetName(), "shadow_receiver_projective");
    EXPECT_EQ(scene_->planarReflectionMaterial->GetName(), "planar_reflection");
}

// Two kinds of absence are told apart. A missing world image in version 2 gets no entry at all,
// which gives 4 names instead of 5. The placeholder of version 8 and the common images of version
// 1 keep a null entry, so the count does not change.
TEST_F(QxcBuiltinSceneObjects, MissingImagesLeaveEmptyEntries) {
    struct Case {
        const char* name;
        std::int32_t version;
        bool writeImage;
        std::vector<std::string> textures;
    };
    const Case cases[] = {
        {"smoke without the world image", 2, false,
         {"common/steam_sprite.png", "common/smoke_mask.png", "common/smoke_normal.png", "common/steam_sprite.png"}},
        {"smoke with the world image", 2, true,
         {"common/steam_sprite.png", "images_/world.png", "common/smoke_mask.png", "common/smoke_normal.png",
          "common/steam_sprite.png"}},
        {"no placeholder image", 8, false, {"(none)"}},
        {"placeholder image", 8, true, {"images_/no_texture.tga"}},
    };
    WriteCommonImages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(c.version);
        // Clears what the previous row wrote. Otherwise the no_texture.tga of the second row would
        // still be there for the third, which expects no placeholder.
        std::filesystem::remove_all(folder_.Path() / "images_");
        if (c.writeImage) {
            WritePng("images_/world.png");
            QXC::Testing::TgaFixture tga;
            tga.pixels.assign(3, 0x20);
            Write("images_/no_texture.tga", QXC::Testing::MakeTga(tga));
        }
        scene_->CreateSpecialObjects();
        EXPECT_EQ(TextureNames(), c.textures);
        if (c.version == 2) {
            // Slot 1 is reserved for the world image: without the file the slot stays null instead
            // of being filled by the next texture.
            EXPECT_EQ(scene_->smokeMaterial->textures[1] != nullptr, c.writeImage);
        }
    }
    // Without any image the glow material still lists five (empty) entries.
    std::filesystem::remove_all(folder_.Path() / "common");
    UseVersion(1);
    scene_->torches = true;
    scene_->CreateSpecialObjects();
    EXPECT_EQ(std::count(scene_->textures.begin(), scene_->textures.end(), nullptr), 7);
    EXPECT_EQ(scene_->glowMaterial->textures[4], nullptr);
}

// Version 4 builds its geometries in the order lens flare, spark, billboard, so list indices 0, 1
// and 2 can be compared with the named pointers. Version 2 has the particle geometry to check
// instead.
TEST_F(QxcBuiltinSceneObjects, LensFlareNodeAndBuiltInGeometry) {
    UseVersion(4);
    scene_->CreateSpecialObjects();
    ASSERT_NE(scene_->lensFlare, nullptr);
    EXPECT_EQ(scene_->lensFlare->GetName(), "lens_flare_mesh");
    EXPECT_EQ(scene_->lensFlare->parent, nullptr);
    EXPECT_EQ(scene_->lensFlare->currentMaterial, scene_->lensFlareMaterial);
    EXPECT_EQ(scene_->lensFlare->materials[1], scene_->lensFlareMaterial);
    ASSERT_EQ(scene_->geometries.size(), 3u);
    EXPECT_EQ(scene_->lensFlare->geometry, scene_->geometries[0]);
    EXPECT_EQ(scene_->lensFlare->geometryLevels[0], scene_->geometries[0]);
    EXPECT_EQ(scene_->sparkGeometry, scene_->geometries[1]);
    EXPECT_EQ(scene_->billboardGeometry, scene_->geometries[2]);
    EXPECT_EQ(scene_->billboardGeometry->positions.size(), 4u);
    for (const Mesh3* geometry : scene_->geometries) {
        EXPECT_FALSE(geometry->indexBuffers[1].empty()) << geometry->name;
    }
    EXPECT_EQ(scene_->meshFactory.names, std::vector<std::string>{"lens_flare_mesh"});

    UseVersion(2);
    scene_->CreateSpecialObjects();
    ASSERT_NE(scene_->particleGeometry, nullptr);
    EXPECT_EQ(scene_->particleGeometry->positions.size(), 400u);
}

// AddGlowMeshes hangs a quad under a light whose glow switch is set, and adds nothing in version
// 8. The second light leaves the switch alone, so the single geometry in the list also shows that
// it was passed over.
TEST_F(QxcBuiltinSceneObjects, GlowQuadsOfGlowingLights) {
    for (std::int32_t version : {1, 8}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        // Torches disabled: no glow material.
        scene_->CreateSpecialObjects();
        auto* actor = new Actor("xActor_a", true);
        scene_->actors.push_back(actor);
        actor->root = new Node("root", OBJECT_ACTOR, nullptr, actor);
        auto* glowing = new Light("bright", actor->root, actor);
        glowing->glow = true;
        glowing->color = Vector3(1.0f, 0.5f, 0.25f);
        new Light("dim", actor->root, actor);
        scene_->AddGlowMeshes(*actor);
        if (version == 8) {
            EXPECT_TRUE(glowing->children.empty());
            EXPECT_TRUE(scene_->geometries.empty());
            continue;
        }
        ASSERT_EQ(glowing->children.size(), 1u);
        auto* quad = dynamic_cast<Mesh*>(glowing->children[0]);
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->GetName(), "glow_mesh");
        EXPECT_EQ(quad->materials[0], nullptr);
        EXPECT_EQ(quad->currentMaterial, nullptr);
        // Half the light's colour: red 1.0 becomes 0.5 and blue 0.25 becomes 0.125.
        EXPECT_EQ(quad->engineColor.x, 0.5f);
        EXPECT_EQ(quad->engineColor.z, 0.125f);
        ASSERT_NE(quad->flickerTrack, nullptr);
        EXPECT_EQ(quad->flickerTrack->sequence->GetKeyCount(), 22600);
        EXPECT_EQ(quad->flickerTrack->sequence->KeyValues(7)[0], 1.0f);
        ASSERT_EQ(scene_->geometries.size(), 1u);
        EXPECT_EQ(quad->geometry, scene_->geometries[0]);
        EXPECT_EQ(quad->geometry->name, "common/glow");
        EXPECT_EQ(quad->geometry->positions[0].x, -1.5f);
        EXPECT_EQ(actor->meshes, std::vector<Node*>{quad});
    }
}

// Four light lines go in and one torch comes out. The first two are both omni, so the zero colour
// is what drops black; sun and moon are white and drop out because of their kind.
TEST_F(QxcBuiltinSceneObjects, TorchesFromTheLightFile) {
    WriteCommonImages();
    UseVersion(1);
    scene_->torches = true;
    scene_->CreateSpecialObjects();
    // A line holds a name, 16 matrix numbers and a colour. The last matrix row carries the
    // position (1, 2, 3), which is why elements 12 to 14 of the root's transform are checked
    // below.
    const std::string at123 = " 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1";
    Write("lights.txt", "lamp" + at123 + " 1 0.5 0\nblack" + at123 + " 0 0 0\nsun" + at123 + " 1 1 1\nmoon" +
                            at123 + " 1 1 1\n");
    // These kinds are handed out in file order, one per light, so this list must stay in step with
    // the lines written above.
    scene_->lightFactory.nextKinds = {Light::kOmni, Light::kOmni, Light::kParallel, 128};
    EXPECT_EQ(scene_->ReadTorches(), QXC_OK);
    // A light is requested for each of the four lines, even those that yield no torch, and the
    // name in the file is not passed on.
    EXPECT_EQ(scene_->lightFactory.names, (std::vector<std::string>{"", "", "", ""}));
    ASSERT_EQ(scene_->actors.size(), 1u);
    Actor* torch = scene_->actors[0];
    EXPECT_EQ(torch->GetName(), "torch");
    EXPECT_FALSE(torch->flag);
    EXPECT_EQ(torch->boxMargin.y, 0.45f);
    ASSERT_NE(torch->root, nullptr);
    EXPECT_EQ(torch->root->GetName(), "torch");
    EXPECT_EQ(int(torch->root->GetType()), 4);
    EXPECT_EQ(torch->root->localTransform.m[12], 1.0f);
    EXPECT_EQ(torch->root->localTransform.m[13], 2.0f);
    EXPECT_EQ(torch->root->localTransform.m[14], 3.0f);

    ASSERT_EQ(torch->root->children.size(), 1u);
    auto* flame = dynamic_cast<Mesh*>(torch->root->children[0]);
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->GetName(), "flame_mesh");
    EXPECT_EQ(flame->currentMaterial, scene_->torchMaterial);
    EXPECT_EQ(flame->engineColor.y, 0.5f);
    ASSERT_NE(flame->geometry, nullptr);
    // Both start far outside the flame, so the first vertex replaces them. The flame has to stand
    // on its node, from y 0 up to 0.9.
    float low = 1e9f;
    float high = -1e9f;
    for (const Vector3& p : flame->geometry->positions) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(high, 0.9f);

    // The glow hangs under the flame rather than the root, yet the actor's mesh list holds both,
    // hence the size of 2 below.
    ASSERT_EQ(flame->children.size(), 1u);
    auto* glow = dynamic_cast<Mesh*>(flame->children[0]);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetName(), "glow_mesh");
    EXPECT_EQ(glow->currentMaterial, scene_->glowMaterial);
    EXPECT_EQ(glow->engineColor.x, 4.0f);
    for (const Vector3& p : glow->geometry->positions) {
        EXPECT_FLOAT_EQ(p.z, -0.4f);
    }
    ASSERT_NE(glow->flickerTrack, nullptr);
    EXPECT_EQ(scene_->geometries, (std::vector<Mesh3*>{flame->geometry, glow->geometry}));
    EXPECT_EQ(scene_->geometryFactory.names, (std::vector<std::string>{"common/flame", "common/glow"}));
    EXPECT_EQ(torch->meshes.size(), 2u);

    // Other versions or disabled torches read nothing.
    UseVersion(2);
    // Torches are on and lights.txt is still in the folder, so the version alone must stop the
    // read. It stops before a light is made and still reports success.
    scene_->torches = true;
    EXPECT_EQ(scene_->ReadTorches(), QXC_OK);
    EXPECT_TRUE(scene_->actors.empty());
    EXPECT_TRUE(scene_->lightFactory.names.empty());
}

} // namespace
