/*
 * Runs ReloadShaders against recording doubles and checks its order of steps, its error result and
 * the shaders that materials draw with afterwards. The fixture writes small shader sources into a
 * data folder, and each test fills a ShaderReloadSteps whose collect step calls the fixture's
 * Collect. The last test follows a shader code from the material through the factory's descriptor
 * to the uniforms of the sources that a draw loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/recording_scene_factories.h"
#include "scene5/material.h"
#include "scene5/scene_shader_list.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_reload.h"

namespace VTRL {
namespace {

using Texts = std::vector<std::string>;

// main.vert and fire.vert share this text, so the tests tell shaders apart by stage file name and
// fragment uniforms.
constexpr const char* kVertex =
    "in float3 position;\n"
    "uniform float4x4 mvp;\n"
    "void main()\n{\n    gl_Position = mvp * float4(position, 1.0);\n}\n";

// Each material define brings a uniform of its own into the fragment stage, so the reflection of
// the built renderer tells which defines the drawn shader had.
std::string Fragment(const char* base_uniform)
{
    std::string text = "out float4 result { color(0) };\nuniform float4 " + std::string(base_uniform) + ";\n";
    const std::pair<const char*, const char*> kDefineUniforms[] = {
        {"ALPHA_TEST", "pos0"}, {"IS_TWO_SIDED", "pos1"}, {"SKELETAL", "color0"}, {"INSTANCED", "color1"}};
    for (const auto& [define, uniform] : kDefineUniforms)
        text += "#ifdef " + std::string(define) + "\nuniform float4 " + uniform + ";\n#endif\n";
    text += "void main()\n{\n    result = " + std::string(base_uniform) + ";\n";
    // The declarations had to stand before main, so the table is walked again for the additions
    // inside it. Fragment("color") built with only ALPHA_TEST thus has the uniforms color and
    // pos0.
    for (const auto& [define, uniform] : kDefineUniforms)
        text += "#ifdef " + std::string(define) + "\n    result = result + " + uniform + ";\n#endif\n";
    return text + "}\n";
}

NGL_job_descriptor Job()
{
    NGL_job_descriptor job;
    job.m_attachments = {{1, 0, 0, 0, NGL_LOAD_CLEAR, NGL_STORE_KEEP}};
    job.m_subpasses.push_back({"pass", {NGL_COLOR_ATTACHMENT}});
    // Through this callback the shader code given to Draw is resolved by the ShaderFactory, which
    // ties the drawn sources to the factory's descriptors.
    job.m_load_shader_callback = &ShaderFactory::LoadShaderCallback;
    return job;
}

class ShaderReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        // The headers hold just a newline, so they add no uniform to the reflected lists.
        for (const char* header : {"common.h", "velocity.h", "billboard.h"})
            folder.Write(std::string("shaders/scene5/") + header, "\n");
        folder.Write("shaders/scene5/main.vert", kVertex);
        folder.Write("shaders/scene5/main.frag", Fragment("color"));
        folder.Write("shaders/scene5/fire.vert", kVertex);
        folder.Write("shaders/scene5/fire.frag", Fragment("fire_time"));
        backend = std::make_unique<ngl::testing::RecordingBackend>();
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(CreateContext(context));
        settings.shadow_map_size = 1024;
        settings.ibl_cube_map_size = 64;
        settings.gi_probe_limit = 32;
    }

    void TearDown() override
    {
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    void Collect()
    {
        SceneShaderHooks hooks;
        // Runs the real environment set-up with default settings, which points the factory at
        // shaders/scene5/, where SetUp wrote the files.
        hooks.setup_environment = [](ShaderFactory& factory) { SetupShaderEnvironment(factory, {}); };
        CollectShaders(settings, hooks, codes);
    }

    // The fragment uniforms of the renderer a draw with the code builds.
    Texts DrawnUniforms(uint32_t job, int32_t code)
    {
        Begin(job, 0);
        Draw(job, NGL_TRIANGLES, static_cast<uint32_t>(code), 0, nullptr, 0, NGL_CULL_BACK, nullptr);
        End(job);
        const auto& loads = backend->ShaderLoads();
        // Searches from the newest load backwards, because the list grows during the test and may
        // hold earlier loads of the same code.
        const auto load = std::find_if(loads.rbegin(), loads.rend(), [&](const ngl::testing::ShaderLoad& l) {
            return l.shader_code == static_cast<uint32_t>(code);
        });
        // This text matches none of the expected uniform lists, so a missing load fails the
        // comparison with a readable reason instead of dereferencing the end iterator.
        if (load == loads.rend())
            return {"(not loaded)"};
        Texts names;
        for (const NGL_shader_uniform& uniform : load->sources[NGL_FRAGMENT_SHADER].m_uniforms)
            names.push_back(uniform.m_name);
        std::sort(names.begin(), names.end());
        return names;
    }

    QXC::Testing::RecordingOS* os = nullptr;
    QXC::Testing::DataFolder folder;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    SceneShaderSettings settings;
    SceneShaderCodes codes;
};

TEST_F(ShaderReloadTest, StepsRunInOrder)
{
    Texts events;
    Material material("stone");
    QXC::Testing::RecordingMaterial foreign("foreign");
    const uint32_t first_job = GenJob(Job());
    const uint32_t second_job = GenJob(Job());
    backend->ClearCalls();

    ShaderReloadSteps steps;
    steps.collect_shaders = [&] {
        events.push_back("collect");
        Collect();
    };
    // The first entry is not a VTRL::Material. The reload still has to return QXC_OK and go on to
    // give the second one its code.
    steps.materials = {&foreign, &material};
    steps.shader_registrations.push_back([&](ShaderFactory& factory) {
        // A nonzero plain code means the material has been initialised, so the event text itself
        // records whether materials came before registrations.
        events.push_back(material.GetShaderCode(Material::kPlain) != 0 ? "register after materials" : "register");
        EXPECT_EQ(&factory, ShaderFactory::GetInstance());
    });
    // This reverses the order of creation, so the deletes prove that the list's order is followed.
    steps.jobs = {second_job, first_job};
    steps.effect_reloads.push_back([&] {
        const Texts calls = backend->CallTexts();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Counting inside the callback shows how many deletes came before it: 2, one
        // per job.
        const auto deleted = std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("DeleteRenderers", 0) == 0;
        });
        events.push_back("reload after " + std::to_string(deleted) + " deletes");
    });
    steps.effect_reloads.push_back([&] { events.push_back("second reload"); });

    EXPECT_EQ(ReloadShaders(steps), QXC::QXC_OK);
    EXPECT_EQ(events, (Texts{"collect", "register after materials", "reload after 2 deletes", "second reload"}));
    Texts deletes;
    for (const std::string& call : backend->CallTexts()) {
        if (call.rfind("DeleteRenderers", 0) == 0)
            deletes.push_back(call);
    }
    EXPECT_EQ(deletes, (Texts{"DeleteRenderers(" + std::to_string(second_job) + ")",
                              "DeleteRenderers(" + std::to_string(first_job) + ")"}));
}

TEST_F(ShaderReloadTest, MaterialFailureIsReportedAfterTheWholeReload)
{
    Material glass("glass");
    // The fixture writes no refraction files, and glass is expected to fail. Because it comes
    // before stone, stone's nonzero code proves that the reload goes on after a failure.
    glass.shaderNames[0] = "refraction";
    Material stone("stone");
    bool reloaded = false;
    ShaderReloadSteps steps;
    steps.collect_shaders = [&] { Collect(); };
    steps.materials = {&glass, &stone};
    steps.effect_reloads.push_back([&] { reloaded = true; });

    EXPECT_EQ(ReloadShaders(steps), QXC::QXC_UNKNOWNERROR);
    EXPECT_TRUE(os->Logged("Can not init material: glass"));
    EXPECT_NE(stone.GetShaderCode(Material::kPlain), 0);
    EXPECT_TRUE(reloaded);
}

// The warm-up destroys the factory; a reload creates a new one, in which the materials' old
// codes mean nothing. After the reload every material code names its own shader again.
TEST_F(ShaderReloadTest, MaterialsDrawTheirOwnShadersAfterTheFactoryWasRebuilt)
{
    Collect();
    Material leaves("leaves");
    leaves.opacityMode = QXC::Material::OPACITY_ALPHA_TEST;
    leaves.twoSided = true;
    Material stone("stone");
    Material flame("flame");
    flame.shaderNames[0] = "fire";
    std::vector<QXC::Material*> materials = {&leaves, &stone, &flame};
    // Gives the materials codes from the first factory, which turn stale when it is destroyed
    // below. The cast holds because the list was filled with VTRL materials only.
    for (QXC::Material* material : materials)
        ASSERT_EQ(static_cast<Material*>(material)->Init(), QXC::QXC_OK);

    ShaderFactory::DestroyInstance();
    // The next factory numbers its descriptors from 1 again: an effect object's descriptor now
    // comes first, so every stale code would be off by one.
    ShaderReloadSteps steps;
    steps.collect_shaders = [&] {
        ShaderFactory::CreateInstance()->AddDescriptor(ShaderDescriptor("blur.vert", "blur.frag"));
        Collect();
    };
    steps.materials = materials;
    const uint32_t job = GenJob(Job());
    steps.jobs = {job};
    ASSERT_EQ(ReloadShaders(steps), QXC::QXC_OK);

    struct Expected
    {
        Material* material;
        const char* vertex_file;
        Texts plain_defines;
        Texts drawn_uniforms;  // of the plain variant
    };
    const Expected kExpected[] = {
        {&leaves, "main.vert", {"ALPHA_TEST", "IS_TWO_SIDED"}, {"color", "pos0", "pos1"}},
        {&stone, "main.vert", {}, {"color"}},
        {&flame, "fire.vert", {}, {"fire_time"}},
    };
    const ShaderFactory& factory = *ShaderFactory::GetInstance();
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.material->GetName());
        for (int variant = 0; variant < Material::kVariantCount; ++variant) {
            const int32_t code = e.material->GetShaderCode(variant);
            const auto found = factory.Descriptors().find(static_cast<uint32_t>(code));
            // Finding a descriptor is not enough: a stale code could hit another shader's entry,
            // since numbering starts again. The file and define checks below settle whose shader
            // it is.
            ASSERT_NE(found, factory.Descriptors().end()) << "variant " << variant;
            const ShaderDescriptor& descriptor = found->second;
            EXPECT_EQ(descriptor.StageFile(0), e.vertex_file);
            Texts defines;
            for (const auto& [name, value] : descriptor.Defines())
                defines.push_back(name);
            // The variant's defines come on top of the plain ones and are then sorted, because
            // Defines() is a map and lists its names in order. For leaves, kSkeletal gives
            // ALPHA_TEST, IS_TWO_SIDED, MAX_BONES, SKELETAL.
            Texts expected = e.plain_defines;
            if (variant == Material::kSkeletal)
                expected.insert(expected.end(), {"MAX_BONES", "SKELETAL"});
            if (variant == Material::kInstanced)
                expected.push_back("INSTANCED");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(defines, expected) << "variant " << variant;
        }
        EXPECT_EQ(DrawnUniforms(job, e.material->GetShaderCode(Material::kPlain)), e.drawn_uniforms);
    }
    // SKELETAL brings color0, while MAX_BONES has no uniform in Fragment. The names are sorted, as
    // DrawnUniforms returns them.
    Texts skeletal = {"color", "color0", "pos0", "pos1"};
    EXPECT_EQ(DrawnUniforms(job, leaves.GetShaderCode(Material::kSkeletal)), skeletal);
    EXPECT_EQ(DrawnUniforms(job, stone.GetShaderCode(Material::kInstanced)), (Texts{"color", "color1"}));
    EXPECT_EQ(factory.FindDescriptor("main")->StageFile(1), "main.frag");
}

}  // namespace
}  // namespace VTRL
