/*
 * Checks the two ways a material gets its state: a JSON parameter file, which the material loads
 * and saves itself, and a line-based file under materials/, which the scene reads. The first tests
 * use bare Material objects. The fixture tests write input files into the fixture's folder, run
 * the reader and compare the material, the scene's texture list and the recorded log. Many reader
 * cases are rows of one table, each with a version, a file text and a check. Version and images
 * must be in place before the read, because both decide what a texture line produces.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "material_fixture.h"
#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/material.h"
#include "qxc/serializer.h"
#include "qxc/testing/track_writer.h"

namespace {

using namespace QXC;
using namespace QXC::Testing;

// Records the video hook.
class VideoMaterial : public Material {
public:
    using Material::Material;
    void SetVideo(const std::string& path) override { videoPaths.push_back(path); }
    // Paths are kept in call order, so a check sees both the path and how often the hook ran.
    std::vector<std::string> videoPaths;
};

TEST(QxcMaterial, DefaultsAndTypeWords) {
    Material material("stone");
    EXPECT_EQ(material.GetType(), OBJECT_MATERIAL);
    EXPECT_EQ(material.GetParameterFilename(), "materials/stone.json");
    EXPECT_EQ(material.materialType, MATERIAL_DEFAULT);
    EXPECT_FLOAT_EQ(material.diffuseIntensity, 1.0f);
    EXPECT_FLOAT_EQ(material.specularExponent, 1.0f);
    EXPECT_FLOAT_EQ(material.alphaTestThreshold, 0.5f);
    EXPECT_FLOAT_EQ(material.gloss, 0.001f);
    EXPECT_FLOAT_EQ(material.ditherStartDistance, 10.0f);
    EXPECT_FLOAT_EQ(material.ditherInterval, 1.5f);
    EXPECT_FLOAT_EQ(material.tessellationReserved, 1.0f);
    EXPECT_FLOAT_EQ(material.tessellationScale, 1.0f);
    EXPECT_FLOAT_EQ(material.tessellationBias, 0.0f);
    EXPECT_FLOAT_EQ(material.tessellationMaxDistance, 100000.0f);

    EXPECT_STREQ(MaterialTypeWord(0), "default");
    EXPECT_STREQ(MaterialTypeWord(14), "decal");
    EXPECT_STREQ(MaterialTypeWord(17), "xray");
    // Indexes on either side of the table give null, so a caller has to test the pointer before
    // using it as text.
    EXPECT_EQ(MaterialTypeWord(18), nullptr);
    EXPECT_EQ(MaterialTypeWord(-1), nullptr);
    for (int i = 0; i < kMaterialTypeCount; ++i) {
        // Reset in every round, so a lookup that reported success without writing its result would
        // be noticed at the other indexes.
        MaterialType type = MATERIAL_DEFAULT;
        ASSERT_TRUE(MaterialTypeFromWord(MaterialTypeWord(i), type));
        EXPECT_EQ(type, i);
    }
    // A failed lookup leaves the out parameter alone: the value set here is still there
    // afterwards, so a caller can preset a fallback.
    MaterialType type = MATERIAL_SKY;
    EXPECT_FALSE(MaterialTypeFromWord("Glass", type));
    EXPECT_EQ(type, MATERIAL_SKY);
}

// Each field checked below is first moved away from its expected value, so a check passes only if
// SetDefaults wrote the field or, for the slot parameters, left it alone.
TEST(QxcMaterial, SetDefaultsReleasesOwnedDataAndKeepsSlotParameters) {
    Material material("stone");
    // Scale and repeat flags outlive the reset. Slot 3 still reads 2.0 and true afterwards, so
    // code that reuses a material cannot expect them to be back at their initial values.
    material.textureParameters[3][0] = 2.0f;
    material.textureRepeat[3][1] = true;
    // The slot just needs some non-null address. It also shows that SetDefaults drops texture
    // pointers without deleting them, since a delete here would hit the material on the stack.
    Texture* shared = reinterpret_cast<Texture*>(&material);  // never dereferenced
    material.textures[5] = shared;
    // The trees pass into the material's ownership: nothing in this test deletes them, and the
    // reset has to release both and null the pointers.
    material.uAnimation = new KeyframeNode;
    material.emissiveAnimation = new KeyframeNode;
    material.shaderNames[2] = "x";
    material.defineLists[1].insert("FOG");
    material.defines.insert("XRAY");
    material.opacityMode = 2;
    material.displacementMode = 1;
    material.isOccluder = true;
    material.specularIntensity = 3.0f;

    material.SetDefaults();
    EXPECT_EQ(material.textures[5], nullptr);
    EXPECT_EQ(material.uAnimation, nullptr);
    EXPECT_EQ(material.emissiveAnimation, nullptr);
    EXPECT_TRUE(material.shaderNames[2].empty());
    EXPECT_TRUE(material.defineLists[1].empty());
    EXPECT_TRUE(material.defines.empty());
    EXPECT_EQ(material.opacityMode, 0);
    EXPECT_EQ(material.displacementMode, 0);
    EXPECT_FALSE(material.isOccluder);
    EXPECT_FLOAT_EQ(material.specularIntensity, 0.0f);
    EXPECT_FLOAT_EQ(material.textureParameters[3][0], 2.0f);
    EXPECT_TRUE(material.textureRepeat[3][1]);
}

TEST(QxcMaterial, SerializeWritesTheMaterialKeysInOrder) {
    Material material("stone");
    material.materialType = MATERIAL_GLASS;
    material.shaderNames[0] = "lit";
    material.opacityMode = 1;
    material.hasEmissive = true;
    JsonSerializer writer(true);
    material.Serialize(writer);
    std::string text;
    writer.value.toString(text, false);
    // The quotes are part of each search string. Without them, type would also match inside
    // material_type and the order check would prove less.
    const char* keys[] = {"\"name\"", "\"type\"", "\"material_type\"", "\"material_shader0\"",
                          "\"material_opacity_mode\"", "\"material_emissive_intensity\"",
                          "\"material_has_emissive_channel\"", "\"material_alpha_test_threshold\"",
                          "\"material_gloss\"", "\"material_softness\"", "\"material_two_sided\"",
                          "\"material_dithered\"", "\"material_dither_start_distance\"",
                          "\"material_dither_interval\""};
    std::size_t at = 0;
    for (const char* key : keys) {
        // Searching from the previous hit makes a key that was written too early count as missing.
        // Other keys may stand between the listed ones, because only the relative order is
        // checked.
        const std::size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in " << text;
        at = found;
    }
}

class QxcMaterialJson : public MaterialFixture {};

TEST_F(QxcMaterialJson, RoundTripKeepsEveryKey) {
    // The write path is set through a static call and not on the material, so it must point at the
    // fixture's folder before SaveParameters runs.
    File::SetWritePath(folder_.Path().string());
    Material saved("stone");
    saved.materialType = MATERIAL_XRAY;
    saved.shaderNames[0] = "lit";
    saved.opacityMode = 2;
    saved.emissiveIntensity = 2.5f;
    saved.hasEmissive = true;
    saved.alphaTestThreshold = 0.25f;
    saved.gloss = 0.75f;
    saved.softness = 0.125f;
    saved.twoSided = true;
    saved.dithered = true;
    saved.ditherStartDistance = 20.0f;
    saved.ditherInterval = 3.0f;
    ASSERT_TRUE(saved.SaveParameters(""));

    Material loaded("stone");
    ASSERT_TRUE(loaded.LoadParameters(""));
    EXPECT_EQ(loaded.materialType, MATERIAL_XRAY);
    EXPECT_EQ(loaded.shaderNames[0], "lit");
    EXPECT_EQ(loaded.opacityMode, 2);
    EXPECT_FLOAT_EQ(loaded.emissiveIntensity, 2.5f);
    EXPECT_TRUE(loaded.hasEmissive);
    EXPECT_FLOAT_EQ(loaded.alphaTestThreshold, 0.25f);
    EXPECT_FLOAT_EQ(loaded.gloss, 0.75f);
    EXPECT_FLOAT_EQ(loaded.softness, 0.125f);
    EXPECT_TRUE(loaded.twoSided);
    EXPECT_TRUE(loaded.dithered);
    EXPECT_FLOAT_EQ(loaded.ditherStartDistance, 20.0f);
    EXPECT_FLOAT_EQ(loaded.ditherInterval, 3.0f);
    // This flag was not set on the saved material. It is derived during loading, from opacity mode
    // 2.
    EXPECT_TRUE(loaded.isTransparent);
}

TEST_F(QxcMaterialJson, OpacityModeDecidesTransparency) {
    Write("materials/blend.json", R"({"material_opacity_mode": 2})");
    Write("materials/test.json", R"({"material_opacity_mode": 1})");
    Material blend("blend");
    ASSERT_TRUE(blend.LoadParameters(""));
    EXPECT_TRUE(blend.isTransparent);
    Material test("test");
    // Preset to true, so the check proves that loading mode 1 clears the flag and does not merely
    // leave it untouched.
    test.isTransparent = true;
    ASSERT_TRUE(test.LoadParameters(""));
    EXPECT_FALSE(test.isTransparent);
}

class QxcResolveImagePath : public MaterialFixture {};

TEST_F(QxcResolveImagePath, PvrCandidateFirstThenTheName) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* lookup;
        bool found;
        const char* result;
    };
    // In the first row rock.png is tried as a/rock.pvr before a/rock.png, so the pvr file wins
    // although both exist. In the second row b/rock.pvr is missing and the name itself is taken.
    // The last two rows use a name of three characters, which still has to resolve as itself or
    // fail with an empty result.
    const Case cases[] = {
        {"pvr preferred", {"a/rock.pvr", "a/rock.png"}, "rock.png", true, "a/rock.pvr"},
        {"only the name", {"b/rock.png"}, "rock.png", true, "b/rock.png"},
        {"neither", {}, "rock.png", false, ""},
        {"three characters tried once", {"d/abc"}, "abc", true, "d/abc"},
        {"three characters missing", {}, "xyz", false, ""},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row n works in its own folder, 'a' + n, so row 0 uses a/ and row 3 uses d/. Files of an
        // earlier row therefore cannot satisfy a later one. The file names in the table must agree
        // with this count, so inserting a row shifts the folders of those after it.
        const std::string prefix = std::string(1, static_cast<char>('a' + folder++)) + "/";
        for (const std::string& file : c.files) {
            Write(file, "x");
        }
        // Starts non-empty so that the failing rows prove the result is cleared and not just left
        // as it was.
        std::string result = "stale";
        EXPECT_EQ(SceneHandler::ResolveImagePath(c.lookup, prefix, result), c.found);
        EXPECT_EQ(result, c.result);
    }
}

// One material file read per case; the check looks at the material, the scene and the log.
class QxcReadMaterial : public MaterialFixture {
protected:
    // Holds references to objects of the table loop. The material lives for one row, so a check
    // may inspect it but must not keep it.
    struct Result {
        bool read;
        VideoMaterial& material;
        TestScene& scene;
        RecordingOS& os;
    };
    struct Case {
        const char* name;
        std::int32_t version;
        const char* file;
        // An ASSERT_ macro returns from the lambda it stands in. A failed one therefore ends that
        // row's check, and the loop goes on with the next row.
        std::function<void(const Result&)> check;
    };
};

TEST_F(QxcReadMaterial, MaterialFileCases) {
    // A texture line is a slot word, an image name, two scale numbers, two repeat flags and then
    // optional words. The slot words used in these tests are color or texture0 for 0, texture1 for
    // 1, mask for 2, normal for 3 and emission for 4.
    const Case cases[] = {
        {"texture line with repeat both ways", 8, "color rock.png 1 1 1 1\n",
         [](const Result& r) {
             ASSERT_NE(r.material.textures[0], nullptr);
             // The texture is named by its path with the image folder in front, not by the word in
             // the line.
             EXPECT_EQ(r.material.textures[0]->name, "images_/rock.png");
             EXPECT_TRUE(r.material.textureRepeat[0][0]);
             EXPECT_TRUE(r.material.textureRepeat[0][1]);
             EXPECT_FLOAT_EQ(r.material.textureParameters[0][0], 1.0f);
             EXPECT_FLOAT_EQ(r.material.textureParameters[0][1], 1.0f);
             EXPECT_EQ(r.material.textures[0]->wrapS, Texture::kWrapClamp);
             EXPECT_EQ(r.scene.textures.size(), 1u);
         }},
        {"repeat u off wraps", 8, "color rock.png 0.5 2 0 1\n",
         [](const Result& r) {
             ASSERT_NE(r.material.textures[0], nullptr);
             // The 0 for u selects wrapping, while two flags of 1 gave clamping in the row above.
             // The flags themselves are stored as read, so textureRepeat[0][0] is false although
             // the texture repeats.
             EXPECT_EQ(r.material.textures[0]->wrapS, Texture::kWrapRepeat);
             EXPECT_FALSE(r.material.textureRepeat[0][0]);
             EXPECT_TRUE(r.material.textureRepeat[0][1]);
             EXPECT_FLOAT_EQ(r.material.textureParameters[0][0], 0.5f);
             EXPECT_FLOAT_EQ(r.material.textureParameters[0][1], 2.0f);
         }},
        {"second line for an occupied slot ignored silently", 8,
         "texture0 rock.png 1 1 1 1\ncolor sand.png 3 3 0 0\n",
         [](const Result& r) {
             ASSERT_NE(r.material.textures[0], nullptr);
             EXPECT_EQ(r.material.textures[0]->name, "images_/rock.png");
             EXPECT_FLOAT_EQ(r.material.textureParameters[0][0], 1.0f);
             // texture0 and color both mean slot 0, and the first line wins as a whole: the scale
             // 3 3 is not taken over, and sand.png does not even enter the scene's list.
             EXPECT_EQ(r.scene.textures.size(), 1u);
             EXPECT_TRUE(r.os.Lines().empty());
         }},
        {"options compared in lower case", 2, "normal rock.png 1 1 1 1 SRGB NoMips\n",
         [](const Result& r) {
             ASSERT_NE(r.material.textures[3], nullptr);
             // The normal slot stays linear without an option in the version 5 test further down,
             // so this value comes from the word SRGB, matched after lowering its case.
             EXPECT_TRUE(r.material.textures[3]->srgb);
             EXPECT_EQ(r.material.textures[3]->mipmapMode, Texture::kMipmapOff);
         }},
        {"slot names are case-sensitive", 8, "Color rock.png 1 1 1 1\n",
         [](const Result& r) {
             EXPECT_EQ(r.material.textures[0], nullptr);
             // The message carries the material path, the line as written and, after a line break,
             // the reason. Only option words ignore case; the slot word has to match exactly.
             EXPECT_TRUE(r.os.Logged("Error in material materials/mat in line: Color rock.png 1 1 1 1\nParse error"));
         }},
        {"theora calls the video hook", 8, "theora clip\n",
         [](const Result& r) {
             EXPECT_EQ(r.material.videoPaths, std::vector<std::string>{"videos/clip"});
             // The material is also registered with the scene, in a container keyed by its
             // address.
             EXPECT_EQ(r.scene.videoMaterials.count(&r.material), 1u);
         }},
        {"five words name the missing word", 8, "color rock.png 1 1 1\n",
         [](const Result& r) {
             EXPECT_EQ(r.material.textures[0], nullptr);
             // The line has words 0 to 4, and the second repeat flag would be word 5. That
             // out-of-range access is what the message reports, and the line is dropped before a
             // texture is made.
             EXPECT_TRUE(r.os.Logged("Error in material materials/mat in line: color rock.png 1 1 1\ninvalid vector subscript"));
             EXPECT_TRUE(r.scene.textures.empty());
         }},
        {"version 8 filters anisotropically", 8, "color rock.png 1 1 1 1\n",
         [](const Result& r) { EXPECT_TRUE(r.material.textures[0]->anisotropic); }},
        {"noaniso applies after the version rule", 8, "color rock.png 1 1 1 1 noaniso\n",
         [](const Result& r) { EXPECT_FALSE(r.material.textures[0]->anisotropic); }},
        {"version 8 makes slot 4 sRGB and slot 0 linear", 8,
         "color rock.png 1 1 1 1\nemission sand.png 1 1 1 1\n",
         [](const Result& r) {
             // Neither line has an option word, so the difference comes from the slot alone.
             EXPECT_FALSE(r.material.textures[0]->srgb);
             EXPECT_TRUE(r.material.textures[4]->srgb);
         }},
        {"versions 6 and 7 never filter anisotropically", 6, "color rock.png 1 1 1 1 aniso\n",
         [](const Result& r) { EXPECT_FALSE(r.material.textures[0]->anisotropic); }},
        {"missing image leaves the slot empty", 8, "color nothing.png 1 1 1 1\n",
         [](const Result& r) {
             EXPECT_EQ(r.material.textures[0], nullptr);
             // The warning shows the name from the line, not the path that was tried.
             EXPECT_TRUE(r.os.Logged("Warning!: Can not read texture: nothing.png"));
         }},
        {"texture name outside the data folder refused", 8, "color ../rock.png 1 1 1 1\n",
         [](const Result& r) {
             EXPECT_EQ(r.material.textures[0], nullptr);
             // A refused name is logged as an error and then handled like an image that could not
             // be read, hence two messages for one line.
             EXPECT_TRUE(r.os.Logged("!!!error"));
             EXPECT_TRUE(r.os.Logged("Warning!: Can not read texture: ../rock.png"));
         }},
        {"video name outside the data folder refused", 8, "theora /clip\n",
         [](const Result& r) {
             // A leading slash is refused too. The hook is not called and the scene does not
             // register the material, so no half-made video entry stays behind.
             EXPECT_TRUE(r.material.videoPaths.empty());
             EXPECT_TRUE(r.scene.videoMaterials.empty());
             EXPECT_TRUE(r.os.Logged("!!!error"));
         }},
        {"unknown directive", 8, "shine 4\n\n",
         [](const Result& r) {
             // A line that cannot be parsed costs just that line: it is logged, and the read still
             // reports success.
             EXPECT_TRUE(r.read);
             EXPECT_TRUE(r.os.Logged("Error in material materials/mat in line: shine 4\nParse error"));
         }},
        {"array without layers is left unset", 8, "array clouds\n",
         [](const Result& r) {
             EXPECT_EQ(r.material.textureArray, nullptr);
             EXPECT_TRUE(r.os.Logged("Warning!: Can not read texture: clouds"));
         }},
        {"array from its first layer", 8, "array layers\n",
         [](const Result& r) {
             ASSERT_NE(r.material.textureArray, nullptr);
             // The array is found through layers_0001.png but is named without the number. It
             // belongs to the material's array slot and stays out of the scene's list of shared
             // textures.
             EXPECT_EQ(r.material.textureArray->name, "images_/layers");
             EXPECT_TRUE(r.scene.textures.empty());
         }},
        {"animations are read into their trees", 8, "u_animation scroll\nemissive scroll\nv_animation none\n",
         [](const Result& r) {
             EXPECT_NE(r.material.uAnimation, nullptr);
             EXPECT_NE(r.material.emissiveAnimation, nullptr);
             // Two lines may name the same track file, here scroll, and both get a tree. No track
             // file called none is written, and this pointer stays null.
             EXPECT_EQ(r.material.vAnimation, nullptr);
         }},
        {"name defaults without a configuration", 6, "",
         [](const Result& r) {
             EXPECT_TRUE(r.os.Logged("Warning! Can not find config file for material: materials/mat"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows check an exact texture count, so this call has to leave an empty scene
        // behind and must come before the read.
        UseVersion(c.version);
        WriteImage("rock.png");
        WriteImage("sand.png");
        WriteImage("layers_0001.png");
        WriteImage("layers_0002.png");
        WriteTrackFile(folder_.Path() / "animations/scroll",
                       TrackTree::Leaf({.type = 0, .start = 0.0f, .first = {1, 2, 3, 1}}));
        Write("materials/mat", c.file);
        // Drops whatever the setup logged, so the row that expects an empty log judges the read
        // alone.
        os_->ClearLines();
        VideoMaterial material("mat");
        const bool read = scene_->ReadMaterial(&material, "mat");
        c.check(Result{read, material, *scene_, *os_});
    }
}

// The lookup goes from materials/ to engine_materials/ and then to missing_mat. The two files fill
// different slots, 0 and 1, so the filled slot tells which file was read.
TEST_F(QxcReadMaterial, LookupFallsBackToEngineMaterialsThenMissingMat) {
    Write("engine_materials/engine_glow", "color rock.png 1 1 1 1\n");
    Write("materials/missing_mat", "texture1 sand.png 1 1 1 1\n");
    WriteImage("rock.png");
    WriteImage("sand.png");

    Material engine("engine_glow");
    EXPECT_TRUE(scene_->ReadMaterial(&engine, "engine_glow"));
    EXPECT_NE(engine.textures[0], nullptr);

    // The second name leads back to a file that exists, yet it is refused for leaving the folder.
    // It ends at the same fallback as the absent one, and the log tells the two apart.
    for (const char* name : {"absent", "../materials/missing_mat"}) {
        SCOPED_TRACE(name);
        os_->ClearLines();
        Material missing(name);
        EXPECT_TRUE(scene_->ReadMaterial(&missing, name));
        EXPECT_NE(missing.textures[1], nullptr);
        EXPECT_TRUE(os_->Logged(std::string("Material ") + name + " not found, replacing with missing_mat!\n"));
    }
    // The log was cleared at the start of the last round, so this error belongs to the refused
    // path.
    EXPECT_TRUE(os_->Logged("!!!error"));
}

// No file is written here, so the fallback is missing as well, and ReadMaterial has nothing left
// to try.
TEST_F(QxcReadMaterial, MissingMissingMatFails) {
    Material material("absent");
    EXPECT_FALSE(scene_->ReadMaterial(&material, "absent"));
}

TEST_F(QxcReadMaterial, LoadTexturesOffCreatesNone) {
    scene_->loadTextures = false;
    WriteImage("rock.png");
    Write("materials/mat", "color rock.png 1 1 1 1\n");
    Material material("mat");
    EXPECT_TRUE(scene_->ReadMaterial(&material, "mat"));
    EXPECT_EQ(material.textures[0], nullptr);
    EXPECT_TRUE(scene_->textures.empty());
    // The switch acts before the factory is asked. The image and the line are both usable, so
    // nothing else could keep the slot empty.
    EXPECT_EQ(scene_->textureFactory.createCount, 0);
}

TEST_F(QxcReadMaterial, MaterialsShareATextureThroughTheList) {
    WriteImage("rock.png");
    Write("materials/first", "color rock.png 1 1 1 1\n");
    Write("materials/second", "normal rock.png 2 2 0 0\n");
    Material first("first");
    Material second("second");
    ASSERT_TRUE(scene_->ReadMaterial(&first, "first"));
    ASSERT_TRUE(scene_->ReadMaterial(&second, "second"));
    ASSERT_NE(first.textures[0], nullptr);
    // Sharing goes by image, not by slot: slot 0 of one material and slot 3 of the other hold the
    // same pointer, and the factory ran once. The scale stays with the material, so second keeps
    // its own 2.0.
    EXPECT_EQ(first.textures[0], second.textures[3]);
    EXPECT_EQ(scene_->textures.size(), 1u);
    EXPECT_EQ(scene_->textureFactory.createCount, 1);
    EXPECT_FLOAT_EQ(second.textureParameters[3][0], 2.0f);
}

TEST_F(QxcReadMaterial, ColourTexturesFollowTheSrgbSettingBelowVersion8) {
    UseVersion(5);
    scene_->colorTexturesAreSrgb = true;
    WriteImage("rock.png");
    WriteImage("sand.png");
    Write("materials/mat", "mask rock.png 1 1 1 1\nnormal sand.png 1 1 1 1\n");
    Material material("mat");
    ASSERT_TRUE(scene_->ReadMaterial(&material, "mat"));
    // The mask slot counts as a colour texture and the normal slot does not, so the setting
    // changes the first line and leaves the second linear.
    EXPECT_TRUE(material.textures[2]->srgb);
    EXPECT_FALSE(material.textures[3]->srgb);
}

// A version-8 scene whose image folder lacks the placeholder keeps an empty entry in its texture
// list; texture lines after it still find, share or miss their images without touching it.
TEST_F(QxcReadMaterial, TextureLinesSkipTheEmptyPlaceholderEntry) {
    scene_->SetTextureType("888");
    WriteImage("rock.png");
    // The placeholder image is not written, so this call leaves a null at index 0. Code that walks
    // the list has to check an entry before reading its name.
    scene_->CreateSpecialObjects();
    ASSERT_EQ(scene_->textures.size(), 1u);
    ASSERT_EQ(scene_->textures[0], nullptr) << "no " << ImagePath("no_texture.tga");

    Write("materials/first", "color rock.png 1 1 1 1\nnormal sand.png 1 1 1 1\n");
    Write("materials/second", "mask rock.png 1 1 1 1\n");
    Material first("first");
    Material second("second");
    ASSERT_TRUE(scene_->ReadMaterial(&first, "first"));
    ASSERT_TRUE(scene_->ReadMaterial(&second, "second"));
    ASSERT_NE(first.textures[0], nullptr);
    EXPECT_EQ(first.textures[0]->name, ImagePath("rock.png"));
    EXPECT_EQ(second.textures[2], first.textures[0]) << "shared through the list";
    EXPECT_EQ(first.textures[3], nullptr);
    EXPECT_TRUE(os_->Logged("Warning!: Can not read texture: sand.png"));
    // The null entry and rock.png. The missing sand.png adds nothing, and the second material
    // reuses the existing entry.
    EXPECT_EQ(scene_->textures.size(), 2u);
}

} // namespace
