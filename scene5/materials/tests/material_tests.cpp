/*
 * Runs Material::Init against a real ShaderFactory and looks the resulting codes up in it, so the
 * tests compare whole descriptors and not just numbers. The fixture registers the descriptors
 * "main" and "fire" before each test, since Init can only build variants of a name the factory
 * knows. Failed lookups are checked through the log that a recording OS keeps. The MaterialFactory
 * test at the end needs no shader factory, because creating a material does not initialise it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/testing/recording_texture_factory.h"
#include "scene5/material.h"
#include "scene5/material_factory.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

// Gives each test a fresh shader factory, so the variants one test registers do not count in the
// next. The codes of the two named descriptors are kept for comparison with what Init returns.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The OS goes in before the shader factory and is released after it, so it is there for
        // the factory's whole life.
        os = QXC::Testing::RecordingOS::Install();
        factory = ShaderFactory::CreateInstance();
        main_code = factory->AddDescriptor(
            ShaderDescriptor("main.vert", "main.frag").SetName("main").AddHeaderFile("velocity.h"));
        fire_code = factory->AddDescriptor(
            ShaderDescriptor("fire.vert", "fire.frag").SetName("fire").AddHeaderFile("billboard.h"));
    }

    void TearDown() override
    {
        // One test has already destroyed the factory when this runs, so the call has to cope with
        // there being no instance.
        ShaderFactory::DestroyInstance();
        QXC::OS::Release(&QXC::g_os);
    }

    // The reference points into the current factory's container and must not be used after
    // DestroyInstance. A code the factory does not hold makes at() throw, which fails the test
    // instead of comparing the wrong descriptor.
    const ShaderDescriptor& Registered(int32_t code) const
    {
        return factory->Descriptors().at(static_cast<uint32_t>(code));
    }

    QXC::Testing::RecordingOS* os = nullptr;
    // Not owned. A test that rebuilds the factory must set this again, because Registered reads
    // through it.
    ShaderFactory* factory = nullptr;
    uint32_t main_code = 0;
    uint32_t fire_code = 0;
};

TEST_F(MaterialTest, NewMaterialDrawsWithMainAndNoCodes)
{
    Material material("stone");
    EXPECT_EQ(material.GetType(), QXC::OBJECT_MATERIAL);
    EXPECT_EQ(material.shaderNames[0], "main");
    EXPECT_EQ(material.GetParameterFilename(), "materials/stone.json");
    EXPECT_FALSE(material.IsTextureDensityDebug());
    EXPECT_FALSE(material.IsMipLevelDebug());
    for (int variant = 0; variant < Material::kVariantCount; ++variant)
        EXPECT_EQ(material.GetShaderCode(variant), 0);
    // One past the last variant: the range check answers 0 instead of reading beyond the array.
    EXPECT_EQ(material.GetShaderCode(3), 0);
    EXPECT_EQ(material.GetTexture(0), nullptr);
    // Slot 0 is valid but empty, while -1 and the slot count lie just outside the range; all three
    // give null.
    EXPECT_EQ(material.GetTexture(-1), nullptr);
    EXPECT_EQ(material.GetTexture(Material::kTextureSlotCount), nullptr);
}

// Each row sets its flags on a new material, runs Init and checks the plain variant's defines; the
// other two variants are then derived from the plain one and compared.
TEST_F(MaterialTest, VariantDefinesFollowTheFlags)
{
    struct Case
    {
        const char* name;
        int32_t opacity_mode;
        bool two_sided;
        bool texture_density;
        bool mip_level;
        const char* flag_defines;  // what the plain variant adds to the named descriptor
    };
    // Of the opacity modes 0, 1 and 2 only 1 adds a define. The last row expects the defines in
    // name order, although Init adds IS_TWO_SIDED before DEBUG_MIPMAP_LEVEL.
    const Case kCases[] = {
        {"opaque adds nothing", 0, false, false, false, ""},
        {"alpha test", 1, false, false, false, "#define ALPHA_TEST 1\n"},
        {"transparent adds nothing", 2, false, false, false, ""},
        {"two-sided", 0, true, false, false, "#define IS_TWO_SIDED 1\n"},
        {"texture density", 0, false, true, false, "#define TEXTURE_DENSITY 1\n"},
        {"mip level", 0, false, false, true, "#define DEBUG_MIPMAP_LEVEL 1\n"},
        {"every flag", 1, true, true, true,
         "#define ALPHA_TEST 1\n#define DEBUG_MIPMAP_LEVEL 1\n#define IS_TWO_SIDED 1\n#define TEXTURE_DENSITY 1\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Material material("m");
        material.opacityMode = c.opacity_mode;
        material.twoSided = c.two_sided;
        material.SetTextureDensityDebug(c.texture_density);
        material.SetMipLevelDebug(c.mip_level);
        ASSERT_EQ(material.Init(), QXC::QXC_OK);

        const ShaderDescriptor& plain = Registered(material.GetShaderCode(Material::kPlain));
        EXPECT_EQ(plain.GetDefinesText(), c.flag_defines);
        EXPECT_EQ(plain.StageFile(0), "main.vert");
        EXPECT_EQ(plain.StageFile(1), "main.frag");
        EXPECT_EQ(plain.HeaderFiles(), std::vector<std::string>{"velocity.h"});

        // Copying the registered plain descriptor means the skeletal variant must carry the row's
        // flag defines too. The value 96 is Init's 3 * g_max_joints with 32 joints. In rows
        // without defines the copy is the descriptor named "main" while the variant has no name,
        // so Equals must disregard names.
        ShaderDescriptor skeletal = plain;
        skeletal.AddDefine("SKELETAL").AddDefine("MAX_BONES", 96);
        EXPECT_TRUE(Registered(material.GetShaderCode(Material::kSkeletal)).Equals(skeletal));
        ShaderDescriptor instanced = plain;
        instanced.AddDefine("INSTANCED");
        EXPECT_TRUE(Registered(material.GetShaderCode(Material::kInstanced)).Equals(instanced));
    }
}

TEST_F(MaterialTest, SkeletalVariantOfTwoSidedAlphaTestedListsDefinesInNameOrder)
{
    Material material("leaves");
    material.opacityMode = QXC::Material::OPACITY_ALPHA_TEST;
    material.twoSided = true;
    ASSERT_EQ(material.Init(), QXC::QXC_OK);
    // Init adds SKELETAL before MAX_BONES, yet the text lists MAX_BONES first: the order of the
    // AddDefine calls does not show in it.
    EXPECT_EQ(Registered(material.GetShaderCode(Material::kSkeletal)).GetDefinesText(),
              "#define ALPHA_TEST 1\n#define IS_TWO_SIDED 1\n#define MAX_BONES 96\n#define SKELETAL 1\n");
    EXPECT_EQ(Registered(material.GetShaderCode(Material::kInstanced)).GetDefinesText(),
              "#define ALPHA_TEST 1\n#define INSTANCED 1\n#define IS_TWO_SIDED 1\n");
}

TEST_F(MaterialTest, ShaderNameSelectsTheDescriptorAndEmptyMeansMain)
{
    Material unnamed("unnamed");
    // The constructor has already set "main", so the name is cleared to reach Init's own fallback.
    unnamed.shaderNames[0].clear();
    ASSERT_EQ(unnamed.Init(), QXC::QXC_OK);
    // Without flags the unnamed copy is the named descriptor itself.
    EXPECT_EQ(unnamed.GetShaderCode(Material::kPlain), static_cast<int32_t>(main_code));

    Material flame("flame");
    flame.shaderNames[0] = "fire";
    ASSERT_EQ(flame.Init(), QXC::QXC_OK);
    EXPECT_EQ(flame.GetShaderCode(Material::kPlain), static_cast<int32_t>(fire_code));
    // The skeletal variant is a copy of the chosen descriptor, so it keeps the "fire" stage files.
    EXPECT_EQ(Registered(flame.GetShaderCode(Material::kSkeletal)).StageFile(0), "fire.vert");
    EXPECT_FALSE(os->Logged("Can not find"));
}

// Init reads the name and the flags but no texture, so two materials with equal flags ask for
// identical descriptors and get the same codes.
TEST_F(MaterialTest, MaterialsDifferingOnlyInTexturesShareCodes)
{
    QXC::Testing::RecordingTexture bricks;
    QXC::Testing::RecordingTexture moss;
    Material first("first");
    first.textures[0] = &bricks;
    first.opacityMode = QXC::Material::OPACITY_ALPHA_TEST;
    Material second("second");
    second.textures[0] = &moss;
    second.textures[1] = &bricks;
    second.opacityMode = QXC::Material::OPACITY_ALPHA_TEST;
    ASSERT_EQ(first.Init(), QXC::QXC_OK);
    // Counted between the two Init calls: the first has added its three variants, and the second
    // must find all of them there.
    const size_t registered = factory->Descriptors().size();
    ASSERT_EQ(second.Init(), QXC::QXC_OK);

    EXPECT_EQ(factory->Descriptors().size(), registered);
    for (int variant = 0; variant < Material::kVariantCount; ++variant)
        EXPECT_EQ(first.GetShaderCode(variant), second.GetShaderCode(variant));
    EXPECT_EQ(second.GetTexture(0), &moss);
    EXPECT_EQ(second.GetTexture(1), &bricks);
    // Three distinct variants.
    EXPECT_NE(first.GetShaderCode(Material::kPlain), first.GetShaderCode(Material::kSkeletal));
    EXPECT_NE(first.GetShaderCode(Material::kPlain), first.GetShaderCode(Material::kInstanced));
    EXPECT_NE(first.GetShaderCode(Material::kSkeletal), first.GetShaderCode(Material::kInstanced));
}

TEST_F(MaterialTest, MissingDescriptorIsLoggedAndReturnsFour)
{
    Material material("glass");
    material.shaderNames[0] = "refraction";
    EXPECT_EQ(material.Init(), QXC::QXC_UNKNOWNERROR);
    EXPECT_EQ(os->CountOf("Material::Init - Can not find shader descriptor: refraction for material: glass"), 1);
    // Init returned before storing any code, so the new material still has its zeros.
    for (int variant = 0; variant < Material::kVariantCount; ++variant)
        EXPECT_EQ(material.GetShaderCode(variant), 0);

    // Without any factory the lookup finds nothing either.
    ShaderFactory::DestroyInstance();
    // Init treats a null factory like an unknown name, so the status and the message are the same,
    // here with the default name.
    Material plain("plain");
    EXPECT_EQ(plain.Init(), QXC::QXC_UNKNOWNERROR);
    EXPECT_TRUE(os->Logged("Can not find shader descriptor: main for material: plain"));
}

TEST_F(MaterialTest, SetDefaultsRestoresMainAndClearsCodes)
{
    Material material("m");
    material.opacityMode = QXC::Material::OPACITY_ALPHA_TEST;
    material.SetMipLevelDebug(true);
    ASSERT_EQ(material.Init(), QXC::QXC_OK);
    // Changed after Init, so that SetDefaults meets a foreign name, set flags and stored codes all
    // at once.
    material.shaderNames[0] = "fire";

    material.SetDefaults();
    EXPECT_EQ(material.shaderNames[0], "main");
    // The opacity mode and the mip-level flag are reset by the base class, so these two checks
    // fail if SetDefaults stops calling it.
    EXPECT_EQ(material.opacityMode, QXC::Material::OPACITY_OPAQUE);
    EXPECT_FALSE(material.IsMipLevelDebug());
    for (int variant = 0; variant < Material::kVariantCount; ++variant)
        EXPECT_EQ(material.GetShaderCode(variant), 0);
}

TEST_F(MaterialTest, InitAfterTheFactoryWasRebuiltGivesCodesOfTheNewFactory)
{
    Material material("m");
    material.twoSided = true;
    ASSERT_EQ(material.Init(), QXC::QXC_OK);

    ShaderFactory::DestroyInstance();
    // The old pointer is dead after DestroyInstance; TearDown will destroy this new instance.
    factory = ShaderFactory::CreateInstance();
    // "sky" now takes the first place, which "main" had in the old factory, so the descriptor has
    // to be found by name and not by position.
    factory->AddDescriptor(ShaderDescriptor("sky.vert", "sky.frag").SetName("sky"));
    factory->AddDescriptor(ShaderDescriptor("main.vert", "main.frag").SetName("main").AddHeaderFile("velocity.h"));
    ASSERT_EQ(material.Init(), QXC::QXC_OK);
    for (int variant = 0; variant < Material::kVariantCount; ++variant) {
        // Skeletal and instanced are copies of the plain variant, so the two-sided define must
        // appear in all three.
        const ShaderDescriptor& registered = Registered(material.GetShaderCode(variant));
        EXPECT_EQ(registered.StageFile(1), "main.frag");
        EXPECT_EQ(registered.Defines().at("IS_TWO_SIDED"), "1");
    }
}

TEST(MaterialFactoryTest, CreatesEngineMaterialsOutsideEveryList)
{
    QXC::Testing::TestScene scene;
    // Taken before Create, so the later comparison shows whether the new material joined the
    // scene's list.
    const size_t materials = scene.materials.size();
    MaterialFactory factory;
    QXC::Node parent("parent", QXC::OBJECT_ACTOR, nullptr, nullptr);
    // The same node serves as parent and as user data; its child list must stay empty, as Create
    // ignores both.
    QXC::Object* created = factory.Create("marble", &parent, &parent);
    auto* material = dynamic_cast<Material*>(created);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName(), "marble");
    EXPECT_EQ(material->shaderNames[0], "main");
    EXPECT_TRUE(parent.children.empty());
    EXPECT_EQ(scene.materials.size(), materials);
    // Neither the scene nor the parent took the material, so the test still owns it.
    delete created;
}

}  // namespace
}  // namespace VTRL
