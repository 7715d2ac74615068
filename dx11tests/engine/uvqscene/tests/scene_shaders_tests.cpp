// The scene shader set on the reference device: the scene pairs from compiled files the tests
// write, what every material is handed, and the statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dx11tests/qxr_material.h"
#include "dx11tests/uvq_material.h"
#include "dx11tests/uvq_scene_pairs.h"
#include "scene_gl_fixture.h"

namespace {

// A scene material that records what the scene gives it and answers a chosen status.
class OptionsMaterial : public QXR::Material {
public:
    explicit OptionsMaterial(const std::string& name, int answer = 0) : Material(name), answer_(answer) {}

    int BuildShaders(std::string_view sceneOptions, std::string_view boneText) override {
        options.emplace_back(sceneOptions);
        bones.emplace_back(boneText);
        return answer_;
    }
    Shader* CreateShader(const std::string&, const std::string&, const QXR::DefineSet&, int& status) override {
        status = 2;
        return nullptr;
    }

    std::vector<std::string> options;
    std::vector<std::string> bones;

private:
    int answer_;
};

class SceneShadersTest : public SceneGlFixture {
protected:
    void SetUp() override {
        SceneGlFixture::SetUp();
        Shader::SetShaderDirectory("es3");
    }

    // Each 3.0 pair's files compiled under the name of its own define set, so a pair found
    // under another set's name shows a wrong set.
    void WriteVersion3Pairs() {
        for (const UVQ_ScenePair& pair : UVQ_Version3ScenePairs()) {
            const std::string suffix = Shader::GetDefinesSuffix(&pair.defines);
            WriteShader(std::string("shaders.30/") + pair.vertex + suffix);
            WriteShader(std::string("shaders.30/") + pair.pixel + suffix);
        }
    }

    template <typename T>
    T* AddMaterial(T* material) {
        scene_->materials.push_back(material);
        return material;
    }
};

TEST_F(SceneShadersTest, MaterialsGetTheSceneOptionTextAndBoneText) {
    struct Case {
        std::int32_t version;
        const char* technique;
        bool softShadows;
        std::uint32_t jointLimit;
        const char* options;
        const char* bones;
    };
    const Case cases[] = {
        {2, "depth map(color)", false, 32, "shadow_depth_map_color SV_27 ", " 32 "},
        {2, "depth map(depth)", true, 32, "shadow_depth_map_depth soft_shadow SV_27 ", " 32 "},
        {3, "simple projective", false, 16, "shadow_simple_projective SV_30 ", " 16 "},
        {1, "stencil", true, 32, "soft_shadow SV_25 ", " 32 "},
        {4, "", false, 16, "SV_31 ", " 16 "},
        {0, "Depth Map(Depth)", false, 32, "SV_VDB ", " 32 "},
    };
    WriteScenePairs("shaders.30/");
    // The 3.0 scene needs its own pairs as well.
    WriteVersion3Pairs();
    for (const Case& c : cases) {
        GlTestScene& scene = NewScene(c.version);
        scene.shadowMethod = c.technique;
        scene.softShadows = c.softShadows;
        scene.jointLimit = c.jointLimit;
        auto* first = AddMaterial(new OptionsMaterial("first"));
        auto* second = AddMaterial(new OptionsMaterial("second"));
        EXPECT_EQ(scene.CreateShaders(), QXC::QXC_OK) << c.options;
        for (const OptionsMaterial* material : {first, second}) {
            EXPECT_EQ(material->options, std::vector<std::string>{c.options});
            EXPECT_EQ(material->bones, std::vector<std::string>{c.bones});
        }
    }
}

TEST_F(SceneShadersTest, ASceneWithoutMaterialsGetsItsTwoPairs) {
    WriteScenePairs("shaders.30/");
    GlTestScene& scene = NewScene(2);
    ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
    ASSERT_NE(scene.shaders.debug, nullptr);
    EXPECT_EQ(scene.shaders.debug->vertex.name, "shaders.30/debug.vs.cso");
    EXPECT_EQ(scene.shaders.debug->pixel.name, "shaders.30/debug.fs.cso");
    ASSERT_NE(scene.shaders.motionBlurComposite, nullptr);
    EXPECT_EQ(scene.shaders.motionBlurComposite->pixel.name, "shaders.30/mblur_final.fs.cso");
    EXPECT_EQ(scene.shaders.directionalLight, nullptr);

    // The composite is looked up with its define first.
    const ShaderDefines depTexturing{"DEP_TEXTURING"};
    WriteShader("shaders.30/mblur_final.fs" + Shader::GetDefinesSuffix(&depTexturing));
    Shader::ClearCache();
    ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
    ASSERT_NE(scene.shaders.motionBlurComposite, nullptr);
    EXPECT_EQ(scene.shaders.motionBlurComposite->pixel.name,
              "shaders.30/mblur_final.fs" + Shader::GetDefinesSuffix(&depTexturing) + ".cso");
}

TEST_F(SceneShadersTest, AMissingDebugPairFailsBeforeAnyMaterial) {
    // Only the composite's files, then only the debug vertex file.
    WritePair("shaders.30/", "pp.vs", "mblur_final.fs");
    GlTestScene& scene = NewScene(3);
    auto* material = AddMaterial(new OptionsMaterial("m"));
    WriteVersion3Pairs();
    EXPECT_EQ(scene.CreateShaders(), QXC::QXC_SHADER_ERROR);
    WriteShader("shaders.30/debug.vs");
    EXPECT_EQ(scene.CreateShaders(), QXC::QXC_SHADER_ERROR);
    EXPECT_TRUE(material->options.empty());
    EXPECT_EQ(scene.shaders.debug, nullptr);
    EXPECT_EQ(scene.shaders.motionBlurComposite, nullptr);
    EXPECT_EQ(scene.shaders.directionalLight, nullptr);
}

TEST_F(SceneShadersTest, TheFirstFailingMaterialEndsTheRun) {
    WriteScenePairs("shaders.30/");
    WriteVersion3Pairs();
    GlTestScene& scene = NewScene(3);
    auto* first = AddMaterial(new OptionsMaterial("first"));
    // A plain asset-core material has no shaders of its own and is passed over.
    AddMaterial(new QXC::Material("plain"));
    // The engine's material without compiled shaders for its files.
    AddMaterial(new UVQ::Material("vtrl_rock"));
    auto* last = AddMaterial(new OptionsMaterial("last"));

    EXPECT_EQ(scene.CreateShaders(), QXC::QXC_SHADER_ERROR);
    EXPECT_EQ(first->options.size(), 1u);
    EXPECT_TRUE(last->options.empty());
    // The scene pairs made before the materials stay; the 3.0 pairs were not reached.
    EXPECT_NE(scene.shaders.debug, nullptr);
    EXPECT_EQ(scene.shaders.directionalLight, nullptr);

    // A status of the material's own is passed on as it is.
    for (int i = 0; i < 2; ++i) {
        delete scene.materials.back();
        scene.materials.pop_back();
    }
    AddMaterial(new OptionsMaterial("other", QXC::QXC_FILE_NOT_FOUND));
    EXPECT_EQ(scene.CreateShaders(), QXC::QXC_FILE_NOT_FOUND);
}

// The 3.0 frame binds every slot of the set but the debug pair and the composite: each needs a
// pair of its own, in the 3.0 scene's define set, and a shadowed light is its light's pair with
// the shadow map added.
TEST(Version3ScenePairs, FillEveryLightingAndPostProcessingSlotOnce) {
    const auto pairs = UVQ_Version3ScenePairs();
    constexpr std::size_t kSlotCount = sizeof(UVQ_SceneShaders) / sizeof(Shader*);
    EXPECT_EQ(pairs.size(), kSlotCount - 2);
    for (const UVQ_ScenePair& pair : pairs) {
        EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(), [&](const UVQ_ScenePair& p) { return p.slot == pair.slot; }), 1)
            << pair.pixel << " shares its slot";
        EXPECT_NE(pair.slot, &UVQ_SceneShaders::debug) << pair.pixel;
        EXPECT_NE(pair.slot, &UVQ_SceneShaders::motionBlurComposite) << pair.pixel;
        EXPECT_EQ(pair.defines.count("SV_30"), 1u) << pair.pixel;
    }

    const auto find = [&](Shader* UVQ_SceneShaders::*slot) -> const UVQ_ScenePair* {
        const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const UVQ_ScenePair& p) { return p.slot == slot; });
        return found == pairs.end() ? nullptr : &*found;
    };
    const std::pair<Shader* UVQ_SceneShaders::*, Shader* UVQ_SceneShaders::*> shadowed[] = {
        {&UVQ_SceneShaders::directionalLight, &UVQ_SceneShaders::directionalLightShadowed},
        {&UVQ_SceneShaders::pointLight, &UVQ_SceneShaders::pointLightShadowed},
        {&UVQ_SceneShaders::spotLight, &UVQ_SceneShaders::spotLightShadowed},
    };
    for (const auto& [plainSlot, shadowSlot] : shadowed) {
        const UVQ_ScenePair* plain = find(plainSlot);
        const UVQ_ScenePair* shadow = find(shadowSlot);
        ASSERT_TRUE(plain && shadow);
        EXPECT_STREQ(plain->vertex, "lighting.vs");
        EXPECT_STREQ(plain->pixel, "lighting.fs");
        EXPECT_STREQ(shadow->vertex, plain->vertex);
        EXPECT_STREQ(shadow->pixel, plain->pixel);
        EXPECT_EQ(plain->defines.count("NEED_HIGHP"), 1u);
        EXPECT_EQ(plain->defines.count("SHADOW_MAP"), 0u);
        ShaderDefines expected = plain->defines;
        expected.insert("SHADOW_MAP");
        EXPECT_EQ(shadow->defines, expected);
    }
    EXPECT_EQ(find(&UVQ_SceneShaders::directionalLight)->defines,
              (ShaderDefines{"NEED_HIGHP", "SPECIAL_DIFFUSE_CLAMP", "SV_30"}));
    EXPECT_EQ(find(&UVQ_SceneShaders::pointLight)->defines, (ShaderDefines{"NEED_HIGHP", "POINT_LIGHT", "SV_30"}));
    EXPECT_EQ(find(&UVQ_SceneShaders::spotLight)->defines, (ShaderDefines{"NEED_HIGHP", "SPOT_LIGHT", "SV_30"}));
    const UVQ_ScenePair* cameraFog = find(&UVQ_SceneShaders::cameraFog);
    ASSERT_NE(cameraFog, nullptr);
    EXPECT_STREQ(cameraFog->vertex, "fog.vs");
    EXPECT_STREQ(cameraFog->pixel, "fog_camera.fs");
    EXPECT_EQ(cameraFog->defines, ShaderDefines{"SV_30"});
}

TEST_F(SceneShadersTest, TheVersion3SceneGetsEachPairWithItsDefines) {
    WriteScenePairs("shaders.30/");
    WriteVersion3Pairs();
    GlTestScene& scene = NewScene(3);
    ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
    for (const UVQ_ScenePair& pair : UVQ_Version3ScenePairs()) {
        const Shader* shader = scene.shaders.*pair.slot;
        const std::string suffix = Shader::GetDefinesSuffix(&pair.defines);
        ASSERT_NE(shader, nullptr) << pair.pixel << suffix;
        EXPECT_EQ(shader->vertex.name, std::string("shaders.30/") + pair.vertex + suffix + ".cso");
        EXPECT_EQ(shader->pixel.name, std::string("shaders.30/") + pair.pixel + suffix + ".cso");
    }
}

TEST_F(SceneShadersTest, OtherVersionsGetOnlyTheTwoScenePairs) {
    WriteScenePairs("shaders.30/");
    WriteVersion3Pairs();
    for (std::int32_t version : {4, 2}) {
        GlTestScene& scene = NewScene(version);
        ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
        EXPECT_NE(scene.shaders.debug, nullptr);
        EXPECT_NE(scene.shaders.motionBlurComposite, nullptr);
        for (const UVQ_ScenePair& pair : UVQ_Version3ScenePairs()) {
            EXPECT_EQ(scene.shaders.*pair.slot, nullptr) << version << " " << pair.pixel;
        }
    }
}

// A missing 3.0 pair would leave its pass drawing with the shader the pass before bound; the
// set is still made whole as far as the files go, but the load ends with SHADER_ERROR.
TEST_F(SceneShadersTest, AMissing3PairEndsTheLoadWithShaderError) {
    WriteScenePairs("shaders.30/");
    WritePair("shaders.30/", "hud.vs", "hud.fs");
    GlTestScene& scene = NewScene(3);
    EXPECT_EQ(scene.CreateShaders(), QXC::QXC_SHADER_ERROR);
    EXPECT_NE(scene.shaders.hud, nullptr);
    EXPECT_EQ(scene.shaders.directionalLight, nullptr);
    EXPECT_EQ(scene.shaders.particleAdvection, nullptr);

    // All pairs but the fog's pixel file: still the error, and only that slot empty.
    Shader::ClearCache();
    const auto pairs = UVQ_Version3ScenePairs();
    const auto fogPair = std::find_if(pairs.begin(), pairs.end(), [](const UVQ_ScenePair& p) { return p.slot == &UVQ_SceneShaders::fog; });
    ASSERT_NE(fogPair, pairs.end());
    const UVQ_ScenePair& fog = *fogPair;
    ASSERT_STREQ(fog.pixel, "fog.fs");
    for (const UVQ_ScenePair& pair : UVQ_Version3ScenePairs()) {
        const std::string suffix = Shader::GetDefinesSuffix(&pair.defines);
        WriteShader(std::string("shaders.30/") + pair.vertex + suffix);
        if (pair.slot != fog.slot) WriteShader(std::string("shaders.30/") + pair.pixel + suffix);
    }
    EXPECT_EQ(scene.CreateShaders(), QXC::QXC_SHADER_ERROR);
    EXPECT_TRUE(os_->Logged("Missing 3.0 scene shader: fog.vs fog.fs"));
    for (const UVQ_ScenePair& pair : UVQ_Version3ScenePairs()) {
        EXPECT_EQ(scene.shaders.*pair.slot == nullptr, pair.slot == fog.slot) << pair.pixel;
    }
}

} // namespace
