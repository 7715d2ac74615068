/*
 * Exercises the shader factory from registration to compiled stages, with an OS and a graphics
 * back end that record what reaches them. A registered descriptor gets a code; LoadShader takes
 * the code, assembles the text of the stages, compiles it for the API of the current context and
 * fills the records and the uniform table. Tests that stop at AssembleStages need no context,
 * while those that load call UseApi first. Log lines and their counts are part of what is checked:
 * they show which files were searched and whether a stage was compiled or came from the cache.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxs/compiler.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

using Texts = std::vector<std::string>;

// LoadShaderFile ends the text with a newline of its own, so a file written from this constant
// comes back with one newline more. That is why the expected texts below add a newline after it.
constexpr const char* kVertex =
    "in float3 position;\n"
    "uniform float4x4 mvp;\n"
    "void main()\n{\n    gl_Position = mvp * float4(position, 1.0);\n}\n";
constexpr const char* kFragment =
    "out float4 result { color(0) };\n"
    "uniform float4 color;\n"
    "void main()\n{\n    result = color;\n}\n";
constexpr const char* kCompute =
    "buffer float4 particles[] { ssbo };\n"
    "numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);\n"
    "void main()\n{\n    particles[gl_GlobalInvocationID.x] = particles[gl_GlobalInvocationID.x] * 2.0;\n}\n";
// The assignment has no right-hand side: the text assembles without trouble and fails in the
// compiler, and its third line can be looked for in the report.
constexpr const char* kBroken = "void main()\n{\n    result = ;\n}\n";

// A job with one attachment and the given number of subpasses, named pass0, pass1 and so on. The
// number matters to assembly, which writes attachment defines for a two-subpass job but not for a
// single one. The callback lets a back end draw reach the factory without the test calling
// LoadShader.
NGL_job_descriptor Job(size_t subpasses = 1)
{
    NGL_job_descriptor job;
    job.m_attachments = {{1, 0, 0, 0, NGL_LOAD_CLEAR, NGL_STORE_KEEP}};
    for (size_t i = 0; i < subpasses; ++i)
        job.m_subpasses.push_back({"pass" + std::to_string(i), {NGL_COLOR_ATTACHMENT}});
    job.m_load_shader_callback = &ShaderFactory::LoadShaderCallback;
    return job;
}

// Sets up a factory with four shader files and no graphics context; a test that compiles adds one
// with UseApi. The factory is a single shared instance, so the member pointer must be replaced
// when a test destroys it and goes on with a new one.
class ShaderFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        factory = ShaderFactory::CreateInstance();
        factory->AddShaderDirectory("shaders");
        folder.Write("shaders/main.vert", kVertex);
        folder.Write("shaders/main.frag", kFragment);
        folder.Write("shaders/particles.comp", kCompute);
        folder.Write("shaders/broken.frag", kBroken);
    }

    void TearDown() override
    {
        // A test may have destroyed the factory already; a second DestroyInstance does no harm, as
        // the lifecycle test shows. The OS is released last since the factory logs to it.
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    // A recording context whose GetInteger(NGL_API) answers the id.
    void UseApi(int32_t api, int32_t push_constant_bytes = 0)
    {
        ngl::testing::RecordingSettings settings;
        settings.api = api;
        settings.integers[NGL_MAX_PUSH_CONSTANT_SIZE] = push_constant_bytes;
        backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
        NGL_context_descriptor context;
        context.m_api = api == NGL_VULKAN ? NGL_VULKAN : NGL_OPENGL;
        context.m_system_width = 16;
        context.m_system_height = 16;
        ASSERT_TRUE(CreateContext(context));
        ASSERT_EQ(GetInteger(NGL_API), api);
    }

    struct Loaded
    {
        NGL_shader_source records[NGL_NUM_SHADER_TYPES];
        std::vector<NGL_shader_uniform> uniforms;
    };
    // Loads for subpass 0 and returns what the factory filled in. There is no error value: a
    // failed load shows as empty sources and log lines.
    Loaded Load(uint32_t code, const NGL_job_descriptor& job = Job())
    {
        Loaded loaded;
        factory->LoadShader(job, 0, code, loaded.records, loaded.uniforms);
        return loaded;
    }

    int Count(const std::string& line) const { return os->CountOf(line); }
    bool Logged(const std::string& part) const
    {
        const Texts& lines = os->Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
    ShaderFactory* factory = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
};

// Can be called repeatedly on one factory: after the first call an equal descriptor is registered,
// so the same code comes back.
uint32_t MainShader(ShaderFactory& factory)
{
    return factory.AddDescriptor(ShaderDescriptor("main.vert", "main.frag").SetName("main"));
}

TEST_F(ShaderFactoryTest, InstanceLifecycle)
{
    EXPECT_EQ(ShaderFactory::CreateInstance(), factory);
    EXPECT_EQ(Count("Shader factory already exists."), 1);
    EXPECT_EQ(ShaderFactory::GetInstance(), factory);
    ShaderFactory::DestroyInstance();
    ShaderFactory::DestroyInstance();
    EXPECT_EQ(ShaderFactory::GetInstance(), nullptr);
    // One warning in total for the two destroys and the lookup without a factory.
    EXPECT_EQ(Count("WARNING! Shader factory not exists error or shaders shouldn't be compiled here."), 1);

    factory = ShaderFactory::CreateInstance();
    EXPECT_EQ(MainShader(*factory), 1u);  // a new factory starts at code 1
}

TEST_F(ShaderFactoryTest, RegistrationCollapsesEqualDescriptors)
{
    ShaderDescriptor main("main.vert", "main.frag");
    main.SetName("main");
    EXPECT_EQ(factory->AddDescriptor(main), 1u);
    ShaderDescriptor renamed = main;
    // The name takes no part in equality, so the renamed copy gets code 1 back, its name is
    // dropped and main stays the registered name.
    renamed.SetName("other");
    EXPECT_EQ(factory->AddDescriptor(renamed), 1u);
    EXPECT_EQ(factory->Descriptors().at(1).Name(), "main");
    EXPECT_EQ(factory->FindDescriptor("other"), nullptr);

    ShaderDescriptor variant = main;
    variant.AddDefine("ALPHA_TEST");
    EXPECT_EQ(factory->AddDescriptor(variant), 2u);
    main.AddDefine("LATER");  // the caller's copy changes; the registered one does not
    EXPECT_EQ(factory->Descriptors().at(1).GetDefinesText(), "");
    EXPECT_EQ(factory->FindDescriptor("main"), &factory->Descriptors().at(1));
    EXPECT_EQ(factory->FindDescriptor("MAIN"), nullptr);
    // Codes run on without gaps: the collapsed copy used none up, so after 1 and 2 this one is 3.
    EXPECT_EQ(factory->AddDescriptor(ShaderDescriptor("x.comp")), 3u);
}

TEST_F(ShaderFactoryTest, ShaderDirectoriesAndMissingFiles)
{
    factory->ResetEnvironment();
    // Null and empty directories are skipped, and a missing final slash is added: first becomes
    // first/ while second/ stays as it is.
    factory->AddShaderDirectory(nullptr).AddShaderDirectory("").AddShaderDirectory("first").AddShaderDirectory("second/");
    std::ostringstream stream;
    EXPECT_FALSE(factory->LoadShaderFile("none.h", stream));
    EXPECT_EQ(os->Lines(), (Texts{"Unable to load shaderfile: none.h", "Searched in directories:", "first/", "second/"}));
    EXPECT_EQ(stream.str(), "");

    folder.Write("second/found.h", "x");
    EXPECT_TRUE(factory->LoadShaderFile("found.h", stream));
    EXPECT_EQ(stream.str(), "x\n");

    os->ClearLines();
    factory->ResetEnvironment();
    EXPECT_FALSE(factory->LoadShaderFile("found.h", stream));
    EXPECT_EQ(os->Lines(), (Texts{"Unable to load shaderfile: found.h", "Searched in directories:"}));
}

TEST_F(ShaderFactoryTest, ResetEnvironmentKeepsFlagsAndDescriptors)
{
    factory->SetForceHighp(true).SetVersionHeader("#version 450\n").AddHeaderFile("common.h").AddDefine("B", 2).AddDefine("A");
    EXPECT_EQ(factory->GetDefinesText(), "#define A 1\n#define B 2\n");
    const uint32_t code = MainShader(*factory);
    // The reset also emptied the directory list, so shaders must come back before the stage files
    // can be found.
    factory->ResetEnvironment().AddShaderDirectory("shaders");
    EXPECT_EQ(factory->GetDefinesText(), "");
    NGL_shader_source records[NGL_NUM_SHADER_TYPES];
    factory->AssembleStages(Job(), 0, factory->Descriptors().at(code), records);
    // force_highp survives the reset and the descriptor is still found under its code, while the
    // factory's defines are gone from the text.
    EXPECT_EQ(records[0].m_source_data, std::string("force_highp;\n#define TYPE_vertex 1\n") + kVertex + "\n");
}

TEST_F(ShaderFactoryTest, AssemblyOrder)
{
    folder.Write("shaders/common.h", "// common");
    folder.Write("shaders/light.h", "// light");
    folder.Write("shaders/mat.h", "// mat");
    folder.Write("shaders/tess.tcs", "// tcs");
    factory->AddHeaderFile("common.h").AddHeaderFile("missing.h").AddHeaderFile("light.h");
    factory->AddDefine("ZED").AddDefine("ALPHA", 3).SetVersionHeader("#version 450\n");

    ShaderDescriptor descriptor("main.vert", "main.frag");
    descriptor.AddHeaderFile("mat.h").AddHeaderFile("gone.h").AddDefine("SKELETAL").AddDefine("MAX_BONES", 96);
    // shader_tcs is set through a JSON read. That JSON has no header_files, which empties the
    // list, so mat.h is added again afterwards; the defines are kept.
    QXC::JsonSerializer json(false);
    json.value = hexrt::JsonValue::object();
    json.value["shader_tcs"] = "tess.tcs";
    descriptor.Serialize(json);
    descriptor.AddHeaderFile("mat.h");

    NGL_shader_source records[NGL_NUM_SHADER_TYPES];
    factory->AssembleStages(Job(), 0, descriptor, records);
    // The text runs: factory defines, stage type, descriptor defines, factory headers, descriptor
    // headers, stage file. Each block of defines is sorted by name. The version header is not part
    // of the assembled text; loading puts it in front.
    const std::string globals = "#define ALPHA 3\n#define ZED 1\n";
    const std::string locals = "#define MAX_BONES 96\n#define SKELETAL 1\n";
    EXPECT_EQ(records[0].m_source_data,
              globals + "#define TYPE_vertex 1\n" + locals + "// common\n// light\n// mat\n" + kVertex + "\n");
    EXPECT_EQ(records[1].m_source_data,
              globals + "#define TYPE_fragment 1\n" + locals + "// common\n// light\n// mat\n" + kFragment + "\n");
    // The tessellation stage gets the descriptor's headers but not the factory's, so common.h and
    // light.h are absent.
    EXPECT_EQ(records[3].m_source_data, globals + "#define TYPE_tessellation_control 1\n" + locals + "// mat\n// tcs\n");
    EXPECT_EQ(records[0].m_info, "File(s): mat.h, main.vert");  // the JSON read emptied the headers
    for (int stage : {2, 4, 5})
        EXPECT_EQ(records[stage].m_source_data, "");
    EXPECT_EQ(Count("Unable to load shaderfile: missing.h"), 2);  // not for the tessellation stage
    EXPECT_EQ(Count("Unable to load shaderfile: gone.h"), 0);
}

TEST_F(ShaderFactoryTest, FileListNamesMissingHeadersAndAMissingStageStaysEmpty)
{
    ShaderDescriptor descriptor("main.vert", "nothere.frag");
    descriptor.AddHeaderFile("gone.h");
    NGL_shader_source records[NGL_NUM_SHADER_TYPES];
    factory->AssembleStages(Job(), 0, descriptor, records);
    // A header is listed even when it was not found. A missing stage file leaves its place in the
    // list blank and takes the whole source with it, defines included.
    EXPECT_EQ(records[0].m_info, "File(s): gone.h, main.vert");
    EXPECT_EQ(records[1].m_info, "File(s): gone.h, ");
    EXPECT_EQ(records[1].m_source_data, "");
    EXPECT_EQ(Count("Unable to load shaderfile: gone.h"), 2);
    EXPECT_EQ(Count("Unable to load shaderfile: nothere.frag"), 1);
}

TEST_F(ShaderFactoryTest, ComputeWorkgroupDefines)
{
    ShaderDescriptor compute("particles.comp");
    compute.SetWorkgroupSize(8, 8, 1).AddDefine("K", 2u);
    NGL_shader_source records[NGL_NUM_SHADER_TYPES];
    factory->AssembleStages(Job(), 0, compute, records);
    // The size defines follow the stage type and come before the descriptor's own, written as
    // unsigned: 8, 8, 1 gives 8u, 8u, 1u.
    EXPECT_EQ(records[5].m_source_data, std::string("#define TYPE_compute 1\n#define WORKGROUP_SIZE_X 8u\n"
                                                    "#define WORKGROUP_SIZE_Y 8u\n#define WORKGROUP_SIZE_Z 1u\n#define K 2u\n") +
                                            kCompute + "\n");
    EXPECT_EQ(records[5].m_workgroup_size[0], 8u);
    EXPECT_EQ(records[5].m_workgroup_size[2], 1u);

    NGL_shader_source refused[NGL_NUM_SHADER_TYPES];
    // One zero is enough to refuse the stage: 8 0 1 leaves the record without a source.
    factory->AssembleStages(Job(), 0, compute.SetWorkgroupSize(8, 0, 1), refused);
    EXPECT_EQ(refused[5].m_source_data, "");
    EXPECT_EQ(Count("ShaderFactory - Error! Incorrectly defined workgroup size: 8 0 1"), 1);
}

TEST_F(ShaderFactoryTest, SubpassInputAttachmentDefines)
{
    ShaderDescriptor descriptor("main.vert", "main.frag");
    NGL_job_descriptor one = Job(1);
    one.m_attachments.resize(3);
    one.m_subpasses[0].m_usages = {0, 1, 4};
    NGL_shader_source single[NGL_NUM_SHADER_TYPES];
    factory->AssembleStages(one, 0, descriptor, single);
    EXPECT_EQ(single[1].m_source_data, std::string("#define TYPE_fragment 1\n") + kFragment + "\n");

    NGL_job_descriptor two = Job(2);
    two.m_attachments.resize(3);
    two.m_subpasses[1].m_usages = {0, 1, 4};
    NGL_shader_source second[NGL_NUM_SHADER_TYPES];
    // With subpass 1 of two, the usage at index 0 gives no define, and those at 1 and 2 are
    // numbered from 0 in order: JOB_ATTACHMENT1 is 0 and JOB_ATTACHMENT2 is 1. The same usages
    // gave nothing in the single-subpass job, and the vertex stage gets none here either.
    factory->AssembleStages(two, 1, descriptor, second);
    EXPECT_EQ(second[1].m_source_data,
              std::string("#define JOB_ATTACHMENT1 0\n#define JOB_ATTACHMENT2 1\n#define TYPE_fragment 1\n") + kFragment + "\n");
    EXPECT_EQ(second[0].m_source_data.find("JOB_ATTACHMENT"), std::string::npos);
}

TEST_F(ShaderFactoryTest, OpenGLReflectsAndCachesStages)
{
    UseApi(NGL_OPENGL);
    factory->SetVersionHeader("#version 450 core\n");
    const uint32_t code = MainShader(*factory);
    Loaded first = Load(code);
    ASSERT_EQ(first.uniforms.size(), 170u);
    EXPECT_EQ(first.records[0].m_source_data.rfind("#version 450 core\n", 0), 0u);
    EXPECT_NE(first.records[0].m_source_data.find("void main"), std::string::npos);
    EXPECT_NE(first.records[1].m_source_data, "");
    for (int stage : {2, 3, 4, 5})
        EXPECT_EQ(first.records[stage].m_source_data, "");
    ASSERT_EQ(first.records[0].m_uniforms.size(), 1u);
    EXPECT_EQ(first.records[0].m_uniforms[0].m_name, "mvp");
    EXPECT_EQ(first.records[0].m_entry_point, "");
    EXPECT_EQ(Count("compile main.vert..."), 1);
    EXPECT_EQ(Count("done\n"), 2);

    os->ClearLines();
    // An empty log means that nothing was compiled: both stages come from the cache, and the
    // reflected uniforms are cached with the text.
    Loaded second = Load(code);
    EXPECT_TRUE(os->Lines().empty());
    EXPECT_EQ(second.records[0].m_source_data, first.records[0].m_source_data);
    EXPECT_EQ(second.records[0].m_uniforms.size(), 1u);
}

TEST_F(ShaderFactoryTest, UnknownCodeLeavesRecordsAlone)
{
    UseApi(NGL_OPENGL);
    Loaded loaded;
    loaded.records[0].m_source_data = "kept";
    loaded.uniforms = {{"x", 1, 0, 1}};
    factory->LoadShader(Job(), 0, 42, loaded.records, loaded.uniforms);
    EXPECT_EQ(Count("Shader descriptor not found for shader code: 42!"), 1);
    EXPECT_EQ(loaded.records[0].m_source_data, "kept");
    EXPECT_EQ(loaded.uniforms.size(), 1u);
}

TEST_F(ShaderFactoryTest, UniformTableComesBackBuiltInOrAsTheDescriptorsOwn)
{
    UseApi(NGL_OPENGL);
    Loaded loaded;
    // The junk is longer than the built-in table, so exactly 170 entries afterwards prove that the
    // old content is replaced, not appended to or partly overwritten.
    loaded.uniforms.assign(300, NGL_shader_uniform{"junk", 5, 1, 4});
    factory->LoadShader(Job(), 0, MainShader(*factory), loaded.records, loaded.uniforms);
    ASSERT_EQ(loaded.uniforms.size(), 170u);
    EXPECT_EQ(loaded.uniforms[169].m_name, "FreiChenK");

    ShaderDescriptor own("main.vert", "main.frag");
    // A descriptor's own table replaces the built-in one as a whole: 2 entries come back, not 172.
    own.UniformTable() = {{"mvp", 0, 0, 1}, {"color", 1, 0, 2}};
    Loaded custom = Load(factory->AddDescriptor(own));
    ASSERT_EQ(custom.uniforms.size(), 2u);
    EXPECT_EQ(custom.uniforms[1].m_name, "color");
}

TEST_F(ShaderFactoryTest, OpenGLESTessellationIsPassedUncompiled)
{
    UseApi(NGL_OPENGL_ES);
    folder.Write("shaders/patch.tcs", "// tcs");
    factory->SetVersionHeader("#version 320 es\nprecision highp float;\n");
    ShaderDescriptor descriptor("main.vert", "main.frag");
    QXC::JsonSerializer json(false);
    json.value = hexrt::JsonValue::object();
    json.value["shader_tcs"] = "patch.tcs";
    descriptor.Serialize(json);
    Loaded loaded = Load(factory->AddDescriptor(descriptor));
    // GLSL wants the version line first and extensions ahead of other code, so the two extension
    // lines go in after the header's first line. The line break that ended the version line then
    // shows up as a blank line.
    EXPECT_EQ(loaded.records[3].m_source_data,
              "#version 320 es\n#extension GL_EXT_tessellation_shader : enable\n#extension GL_OES_tessellation_shader : enable\n"
              "\nprecision highp float;\n#define TYPE_tessellation_control 1\n// tcs\n");
    EXPECT_EQ(Count("skipped QXS compilation of patch.tcs \n"), 1);
    EXPECT_NE(loaded.records[0].m_source_data, "");
}

TEST_F(ShaderFactoryTest, VulkanLinksCachesWholeShadersAndClampsPushConstants)
{
    // The device reports 256 bytes but the compiler is given the smaller of that and 128; the 64
    // used further down stays 64.
    UseApi(NGL_VULKAN, 256);
    factory->SetVersionHeader("#version 450\n");
    const uint32_t code = MainShader(*factory);
    Loaded first = Load(code);
    EXPECT_EQ(QXSCompiler::MaxPushConstantSize(), 128);
    EXPECT_EQ(first.records[0].m_source_data.rfind("#version 450\n", 0), 0u);
    EXPECT_NE(first.records[1].m_source_data, "");
    EXPECT_TRUE(first.records[0].m_uniforms.empty());  // no reflection for this target
    EXPECT_EQ(Count("compile main.frag..."), 1);

    os->ClearLines();
    Loaded second = Load(code);
    EXPECT_TRUE(os->Lines().empty());
    EXPECT_EQ(second.records[1].m_source_data, first.records[1].m_source_data);

    // A device budget under 128 bytes is kept.
    ShaderFactory::DestroyInstance();
    backend.reset();
    UseApi(NGL_VULKAN, 64);
    factory = ShaderFactory::CreateInstance();
    factory->AddShaderDirectory("shaders");
    Load(MainShader(*factory));
    EXPECT_EQ(QXSCompiler::MaxPushConstantSize(), 64);
    // The limit is static in the compiler and outlives this test, so it goes back to 128 for the
    // tests that follow.
    QXSCompiler::SetMaxPushConstantSize(128);
}

TEST_F(ShaderFactoryTest, Direct3DEntryPointsAndProfiles)
{
    for (int32_t api : {NGL_DIRECT3D_11, NGL_DIRECT3D_12}) {
        UseApi(api);
        Loaded graphics = Load(MainShader(*factory));
        EXPECT_EQ(graphics.records[0].m_entry_point, "vertex_main") << api;
        EXPECT_EQ(graphics.records[0].m_profile, "vs_5_0");
        EXPECT_EQ(graphics.records[1].m_entry_point, "fragment_main");
        EXPECT_EQ(graphics.records[1].m_profile, "ps_5_0");
        EXPECT_TRUE(graphics.records[0].m_uniforms.empty());
        EXPECT_EQ(graphics.records[2].m_entry_point, "");

        ShaderDescriptor compute("particles.comp");
        Loaded dispatch = Load(factory->AddDescriptor(compute.SetWorkgroupSize(64, 1, 1)));
        EXPECT_EQ(dispatch.records[5].m_entry_point, "compute_main");
        EXPECT_EQ(dispatch.records[5].m_profile, "cs_5_0");
        EXPECT_EQ(dispatch.records[5].m_workgroup_size[0], 64u);
        EXPECT_NE(dispatch.records[5].m_source_data, "");
        // Without this reset, the assignment in UseApi would construct the next backend while the
        // old one is still alive.
        backend.reset();
    }
}

TEST_F(ShaderFactoryTest, MetalIsUnsupported)
{
    for (int32_t api : {4, 5}) {
        UseApi(api);
        // Clearing for each id lets the count below show one report per load, although the shader
        // has two stages.
        os->ClearLines();
        Loaded loaded = Load(MainShader(*factory));
        for (const NGL_shader_source& record : loaded.records)
            EXPECT_EQ(record.m_source_data, "") << api;
        EXPECT_TRUE(Logged("Unsupported target api")) << api;
        EXPECT_EQ(Count("compile fail: "), 1);
        backend.reset();
    }
}

TEST_F(ShaderFactoryTest, OneFailingStageEmptiesEveryRecord)
{
    for (int32_t api : {NGL_OPENGL, NGL_VULKAN}) {
        UseApi(api);
        // With the vertex stage cached, a good text is at hand when broken.frag fails; its record
        // must still come out empty, so that no half shader is passed on.
        Load(MainShader(*factory));  // the vertex stage is now cached
        os->ClearLines();
        Loaded loaded = Load(factory->AddDescriptor(ShaderDescriptor("main.vert", "broken.frag")));
        for (const NGL_shader_source& record : loaded.records)
            EXPECT_EQ(record.m_source_data, "") << api;
        EXPECT_EQ(Count("compile fail: "), 1) << api;
        EXPECT_EQ(Count("broken.frag\n\n"), 1) << api;
        // The report carries the numbered assembled source.
        EXPECT_TRUE(Logged("result = ;")) << api;
        backend.reset();
    }
}

TEST_F(ShaderFactoryTest, RepeatedFailuresLeaveNoCompilerBehind)
{
    UseApi(NGL_OPENGL);
    for (int i = 0; i < 20; ++i) {
        ShaderDescriptor broken("main.vert", "broken.frag");
        broken.AddDefine("VARIANT", i);  // a new source each time, so nothing comes from the cache
        Loaded loaded = Load(factory->AddDescriptor(broken));
        EXPECT_EQ(loaded.records[1].m_source_data, "");
    }
    EXPECT_EQ(Count("compile fail: "), 20);
}

TEST_F(ShaderFactoryTest, BackEndDrawLoadsThroughTheCallback)
{
    UseApi(NGL_OPENGL);
    const uint32_t code = MainShader(*factory);
    const uint32_t job = GenJob(Job());
    Begin(job, 0);
    const void* values[170] = {};
    Draw(job, NGL_TRIANGLES, code, 0, nullptr, 0, NGL_CULL_BACK, values);
    // A second draw with the same shader causes no further load; the back end keeps what the
    // callback gave it.
    Draw(job, NGL_TRIANGLES, code, 0, nullptr, 0, NGL_CULL_BACK, values);
    End(job);
    ASSERT_EQ(backend->ShaderLoads().size(), 1u);
    EXPECT_NE(backend->ShaderLoads()[0].sources[0].m_source_data, "");
    EXPECT_EQ(backend->ShaderLoads()[0].uniforms.size(), 170u);

    ShaderFactory::DestroyInstance();
    os->ClearLines();
    // Makes the back end drop what it had loaded, so the next Draw goes through the callback
    // again. With no factory left, the callback warns and the sources stay empty.
    DeleteRenderers(job);
    Begin(job, 0);
    Draw(job, NGL_TRIANGLES, code, 0, nullptr, 0, NGL_CULL_BACK, values);
    End(job);
    ASSERT_EQ(backend->ShaderLoads().size(), 2u);
    for (const NGL_shader_source& record : backend->ShaderLoads()[1].sources)
        EXPECT_EQ(record.m_source_data, "");
    EXPECT_EQ(Count("WARNING! Shader factory not exists error or shaders shouldn't be compiled here."), 1);
}

TEST_F(ShaderFactoryTest, JsonFormListsNamedDescriptorsAndCollapsesOnRead)
{
    MainShader(*factory);
    // Has no name, so the written array holds two of the three registered descriptors.
    factory->AddDescriptor(ShaderDescriptor("main.vert", "main.frag").AddDefine("UNNAMED"));
    factory->AddDescriptor(ShaderDescriptor("particles.comp").SetName("particles").SetWorkgroupSize(8, 8, 1));
    EXPECT_EQ(factory->GetParameterFilename(), "shader_descriptors.json");

    QXC::JsonSerializer writer(true);
    factory->Serialize(writer);
    ASSERT_TRUE(writer.value.isArray());
    ASSERT_EQ(writer.value.size(), 2u);
    EXPECT_EQ(writer.value[0]["name"].text(), "main");
    EXPECT_EQ(writer.value[1]["name"].text(), "particles");

    hexrt::JsonValue doubled = writer.value;
    // The array becomes main, particles, main; on reading, the repeat collapses into the first and
    // two descriptors remain.
    doubled.push_back(writer.value[0]);
    ShaderFactory::DestroyInstance();
    factory = ShaderFactory::CreateInstance();
    QXC::JsonSerializer reader(doubled, false);
    factory->Serialize(reader);
    ASSERT_EQ(factory->Descriptors().size(), 2u);
    EXPECT_EQ(factory->FindDescriptor("particles")->WorkgroupSizeX(), 8u);
}

// The stage cache is keyed by the assembled source alone: two shaders with the same stage text
// share one compiled record even if their uniform tables differ. That holds only while no
// registered descriptor carries its own table.
const ShaderFactory* g_probe = nullptr;

// Raises one non-fatal failure for each registered descriptor that has its own uniform table, with
// its code and name in the message.
void ExpectNoOwnUniformTables(const ShaderFactory& factory)
{
    for (const auto& [code, descriptor] : factory.Descriptors())
        EXPECT_TRUE(descriptor.UniformTable().empty()) << "shader code " << code << " (" << descriptor.Name() << ")";
}

TEST_F(ShaderFactoryTest, StageCacheAssumesNoDescriptorHasItsOwnTable)
{
    MainShader(*factory);
    factory->AddDescriptor(ShaderDescriptor("particles.comp").SetName("particles").SetWorkgroupSize(8, 8, 1));
    ExpectNoOwnUniformTables(*factory);

    ShaderDescriptor own("main.vert", "main.frag");
    // The table makes this unequal to main, so it gets code 3 instead of collapsing into 1.
    own.UniformTable() = {{"mvp", 0, 0, 1}};
    factory->AddDescriptor(own);
    g_probe = factory;
    // The macro passes only if the call raises exactly one non-fatal failure containing the text,
    // so codes 1 and 2 must still pass while 3 is reported.
    EXPECT_NONFATAL_FAILURE(ExpectNoOwnUniformTables(*g_probe), "shader code 3");
}

}  // namespace
}  // namespace VTRL
