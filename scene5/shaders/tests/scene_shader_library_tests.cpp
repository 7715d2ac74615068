// The scene's shader library (data/shaders/scene5) compiled through the shader factory for
// every shader the newest scene registers, under the switch sets the scene runs with, and each
// generated stage handed to an outside judge: the OpenGL driver (software rasteriser) compiles
// and links the GLSL, glslang with spirv-val takes the Vulkan text, and glslang's HLSL front end
// the Direct3D text. On lavapipe the Vulkan back end builds every shader's renderer (pipeline and
// layouts) under the validation layer. Compiler warnings are printed, one line each.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gl_driver_judge.h"
#include "glslang_judge.h"
#include "hlsl_judge.h"
#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/driver_context.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/recording_os.h"
#include "scene5/render_switches.h"
#include "scene5/scene_shader_list.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

// The render switches that select shader defines (bit n = switch n).
constexpr uint32_t Bit(int n) { return 1u << n; }

// The scene's switch word after construction.
constexpr uint32_t kDefaultSwitches = RenderSwitches::kDefaults;
// The "normal" tier: particles, half-resolution transparency and mid-range SSAO off, mobile
// bloom and the depth-of-field variant on.
constexpr uint32_t kNormalTierSwitches = (kDefaultSwitches & ~(Bit(19) | Bit(11) | Bit(7))) | Bit(15) | Bit(18);

struct Configuration
{
    const char* name;
    uint32_t switches;
    bool force_highp;
    int32_t d24_linear_filter;  // what the back end answers for NGL_D24_LINEAR_FILTER
    int32_t probe_limit;        // the tier's GI probe limit
    bool debug_views = false;   // also every debug view that shows a target of its own
};

const Configuration kConfigurations[] = {
    {"default switches", kDefaultSwitches, false, 1, 64},
    {"normal tier", kNormalTierSwitches, false, 1, 32},
    {"force highp", kDefaultSwitches, true, 1, 64},
    {"point-sampled shadow depth", kDefaultSwitches, false, 0, 64},
    {"SH buffer instead of atlas (switch 29 off)", kDefaultSwitches & ~Bit(29), false, 1, 64},
    {"IBL on, shadows off", (kDefaultSwitches | Bit(12)) & ~Bit(5), false, 1, 64},
    {"debug colouring and debug views, no normal mapping",
     (kDefaultSwitches | Bit(24) | Bit(26) | Bit(27)) & ~Bit(1), false, 1, 64, true},
};

// The debug-view modes whose defines select a view of their own.
const int kDebugViewModes[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 12};

constexpr int kShadowMapSize = 2048;
constexpr uint32_t kIblCubeMapSize = 256;

// Where a shader is drawn: a job of one subpass, or one subpass of the deferred main job.
enum class Pass
{
    Single,
    GBuffer,
    IndirectLighting,
    DirectLighting,
};

struct Row
{
    std::string label;
    ShaderDescriptor descriptor;
    Pass pass;
};

// The API's properties as its back end reports them.
struct ApiProperties
{
    int32_t api;
    int32_t origin;
    int32_t depth_range;
    int32_t subpass_support;
};

constexpr ApiProperties kOpenGL{NGL_OPENGL, 0, 1, 0};
constexpr ApiProperties kVulkan{NGL_VULKAN, 1, 0, 1};
constexpr ApiProperties kDirect3D11{NGL_DIRECT3D_11, 2, 0, 0};

// The deferred main job: seven attachments and three subpasses, as the pipeline builds it.
NGL_job_descriptor MainJob()
{
    NGL_job_descriptor job;
    job.m_attachments.resize(7);
    job.m_subpasses = {
        {"main", {0, 0, 0, 0, 3, 2, 2}},
        {"indirect lighting", {1, 1, 1, 2, 5, 0, 0}},
        {"direct lighting", {1, 1, 1, 2, 5, 0, 1}},
    };
    return job;
}

ShaderDescriptor Pair(const std::string& vertex, const std::string& fragment)
{
    return ShaderDescriptor(vertex, fragment);
}

// Where each row of the scene's shader list is drawn, with its label.
const std::pair<const char*, Pass> kSceneRowPasses[] = {
    {"main", Pass::GBuffer},
    {"sky", Pass::Single},
    {"fire", Pass::Single},
    {"glow", Pass::Single},
    {"light_omni", Pass::DirectLighting},
    {"light_omni_shadow", Pass::DirectLighting},
    {"light_directional", Pass::DirectLighting},
    {"light_directional_shadow", Pass::DirectLighting},
    {"light_directional_cube", Pass::DirectLighting},
    {"light_directional_cube_shadow", Pass::DirectLighting},
    {"light_spot", Pass::DirectLighting},
    {"light_spot_shadow", Pass::DirectLighting},
    {"light_emissive", Pass::Single},
    {"glow (kept)", Pass::Single},
    {"ibl", Pass::DirectLighting},
    {"light_irradiance", Pass::IndirectLighting},
    {"normalize_indirect", Pass::DirectLighting},
    {"sao", Pass::Single},
    {"apply_ssao", Pass::Single},
    {"final (manual exposure)", Pass::Single},
    {"final", Pass::Single},
    {"forward", Pass::Single},
    {"debug_view", Pass::Single},
    {"bilateral_upsample", Pass::Single},
    {"depth_downsample", Pass::Single},
    {"depth_downsample_linearize", Pass::Single},
};
static_assert(std::size(kSceneRowPasses) == kSceneShaderRowCount);
constexpr size_t kDebugViewRow = 22;

// What the scene's shader list reads besides the back end's D24 filter, under the configuration.
SceneShaderSettings ListSettings(const Configuration& config, int32_t debug_view_mode)
{
    SceneShaderSettings settings;
    settings.switches = RenderSwitches(config.switches);
    settings.shadow_map_size = kShadowMapSize;
    settings.ibl_cube_map_size = kIblCubeMapSize;
    settings.gi_probe_limit = config.probe_limit;
    settings.debug_view_mode = debug_view_mode;
    return settings;
}

// The scene's shader list under the configuration (the debug-view row once per mode the
// configuration looks at), the light-shaft shaders and a material variant of "main". The list
// reads the D24 filter from the current back end.
std::vector<Row> SceneRows(const Configuration& config)
{
    std::vector<int> debug_modes = {0};
    if (config.debug_views)
        debug_modes.insert(debug_modes.end(), std::begin(kDebugViewModes), std::end(kDebugViewModes));

    const std::vector<ShaderDescriptor> list = SceneShaderRows(ListSettings(config, 0));
    EXPECT_EQ(list.size(), std::size(kSceneRowPasses));
    std::vector<Row> rows;
    for (size_t i = 0; i < list.size() && i < std::size(kSceneRowPasses); ++i) {
        const auto& [label, pass] = kSceneRowPasses[i];
        if (i != kDebugViewRow) {
            rows.push_back({label, list[i], pass});
            continue;
        }
        for (int mode : debug_modes) {
            rows.push_back({std::string(label) + " " + std::to_string(mode),
                            SceneShaderRows(ListSettings(config, mode))[kDebugViewRow], pass});
        }
    }

    // The light shafts, with the dither matrix as the light-shaft object writes it.
    const std::string bayer =
        "0.0000000000, 0.5000000000, 0.1250000000, 0.6250000000, 0.7500000000, 0.2500000000, 0.8750000000, "
        "0.3750000000, 0.1875000000, 0.6875000000, 0.0625000000, 0.5625000000, 0.9375000000, 0.4375000000, "
        "0.8125000000, 0.3125000000";
    const auto shaft = [&](const char* vertex) {
        return Pair(vertex, "lightshaft.frag").AddDefine("BAYER_ARRAY", bayer);
    };
    rows.push_back({"lightshaft slice", shaft("slice.vert").AddDefine("LIGHTSHAFT_MAX_VERTICES", 240), Pass::Single});
    rows.push_back({"lightshaft slice with box",
                    shaft("slice.vert").AddDefine("LIGHTSHAFT_MAX_VERTICES", 240).AddDefine("IS_BOX"), Pass::Single});
    rows.push_back({"lightshaft cone", shaft("cone.vert"), Pass::Single});
    rows.push_back({"lightshaft box", shaft("box.vert").AddDefine("IS_BOX"), Pass::Single});

    // The material variants of the "main" descriptor.
    ShaderDescriptor skeletal = rows[0].descriptor;
    skeletal.SetName(nullptr).AddDefine("ALPHA_TEST").AddDefine("IS_TWO_SIDED").AddDefine("SKELETAL").AddDefine("MAX_BONES", 96);
    rows.push_back({"main (alpha-tested, two-sided, skeletal)", skeletal, Pass::GBuffer});
    return rows;
}

// The shader environment the scene sets up for the API and the configuration.
void SetupEnvironment(ShaderFactory& factory, const ApiProperties& api, const Configuration& config)
{
    const auto on = [&](int n) { return (config.switches & Bit(n)) != 0 ? 1 : 0; };
    factory.ResetEnvironment().AddShaderDirectory("shaders/scene5");
    factory.SetForceHighp(config.force_highp);
    factory.AddHeaderFile("common.h");
    switch (api.api) {
    case NGL_OPENGL:
        factory.SetVersionHeader("#version 430 core\n").AddDefine("SHADER_GLSL");
        break;
    case NGL_VULKAN:
        factory.SetVersionHeader("#version 310 es\n#extension GL_OES_shader_io_blocks : require\n").AddDefine("SHADER_VULKAN");
        break;
    default:
        factory.AddDefine("SHADER_HLSL");
        break;
    }
    static const char* const kOrigins[] = {"NGL_ORIGIN_LOWER_LEFT", "NGL_ORIGIN_UPPER_LEFT", "NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP"};
    factory.AddDefine(kOrigins[api.origin]);
    factory.AddDefine(api.depth_range == 0 ? "NGL_ZERO_TO_ONE" : "NGL_NEGATIVE_ONE_TO_ONE");
    factory.AddDefine("SKY_FORMAT_RGBM");
    const std::pair<const char*, int> features[] = {
        {"NORMAL_MAPPING_ENABLED", on(1)}, {"TONEMAPPER_FILMIC", on(13)},      {"BLOOM_ENABLED", on(14)},
        {"BLOOM_MOBILE", on(15)},          {"GAMMA_ENABLED", on(22)},          {"GAMMA_CORRECTION_FAST", on(23)},
        {"SHARPEN_FILTER", on(21)},        {"IBL_ENABLED", on(12)},            {"GI_ENABLED", on(10)},
        {"SSAO_ENABLED", on(6)},           {"MID_RANGE_SSAO_ENABLED", on(7)},  {"RENDER_PROBES_SH", on(3)},
        {"MOTION_BLUR_ENABLED", on(16)},   {"PARTCILE_SYSTEMS_ENABLED", on(19)}, {"COLORIZE_SHADOW_CASTERS", on(26)},
        {"COLORIZE_LOD_LEVELS", on(27)},   {"WIREFRAME", on(24) | on(25)},
    };
    for (const auto& [name, value] : features)
        factory.AddDefine(name, value);
    factory.AddDefine("LIGHTING_RT_INDEX", 0).AddDefine("LIGHTING_WEIGHT_RT_INDEX", 1);
}

using Stages = std::vector<std::pair<int32_t, std::string>>;

class SceneShaderLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(VANTREL_SOURCE_DIR);
        QXC::File::AddDataPath("data");
    }

    void TearDown() override
    {
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
    }

    void UseApi(const ApiProperties& api, const Configuration& config)
    {
        ShaderFactory::DestroyInstance();
        backend.reset();
        ngl::testing::RecordingSettings settings;
        settings.api = api.api;
        settings.integers[NGL_ORIGIN] = api.origin;
        settings.integers[NGL_DEPTH_RANGE] = api.depth_range;
        settings.integers[NGL_SUBPASS_SUPPORT] = api.subpass_support;
        settings.integers[NGL_D24_LINEAR_FILTER] = config.d24_linear_filter;
        settings.integers[NGL_MAX_PUSH_CONSTANT_SIZE] = 128;
        backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
        NGL_context_descriptor context;
        context.m_api = api.api == NGL_VULKAN ? NGL_VULKAN : NGL_OPENGL;
        ASSERT_TRUE(CreateContext(context));
        factory = ShaderFactory::CreateInstance();
        SetupEnvironment(*factory, api, config);
    }

    // The generated stages of the row, or none; the factory's log lines of the load (compile
    // reports with their warnings) go to the given list, and the records to the given array
    // when there is one.
    Stages Load(const Row& row, std::vector<std::string>& report, NGL_shader_source* kept = nullptr)
    {
        const uint32_t code = factory->AddDescriptor(row.descriptor);
        const NGL_job_descriptor main_job = MainJob();
        const NGL_job_descriptor single{};
        const NGL_job_descriptor& job = row.pass == Pass::Single ? single : main_job;
        const uint32_t subpass = row.pass == Pass::IndirectLighting ? 1 : row.pass == Pass::DirectLighting ? 2 : 0;
        os->ClearLines();
        NGL_shader_source records[NGL_NUM_SHADER_TYPES];
        std::vector<NGL_shader_uniform> uniforms;
        factory->LoadShader(job, subpass, code, records, uniforms);
        report = os->Lines();
        if (kept)
            std::copy(records, records + NGL_NUM_SHADER_TYPES, kept);
        Stages stages;
        for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
            if (!records[stage].m_source_data.empty())
                stages.emplace_back(stage, records[stage].m_source_data);
        }
        return stages;
    }

    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line;
        return text;
    }

    // Prints the compiler's warnings of a load (a load with messages logs a compile report);
    // counts them for the summary of the test.
    void PrintWarnings(const char* api, const Configuration& config, const Row& row, const std::vector<std::string>& report)
    {
        const std::string text = Joined(report);
        if (text.find("compile fail: ") == std::string::npos && text.find("generate fail: ") == std::string::npos)
            return;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            if (line.rfind("[WARN] ", 0) == 0 && ++warnings)
                std::cout << "[warning] " << api << " / " << config.name << " / " << row.label << ": " << line << "\n";
            start = end + 1;
        }
    }

    void PrintWarningCount(const char* api) const
    {
        std::cout << "[warnings] " << api << ": " << warnings << " compiler warnings\n";
    }

    QXC::Testing::RecordingOS* os = nullptr;
    int warnings = 0;
    ShaderFactory* factory = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
};

// The vertex attributes the scene's geometries provide.
const std::set<std::string> kVertexAttributes = {"in_position",   "in_texcoord0_", "in_texcoord1_", "in_texcoord2_",
                                                 "in_texcoord3_", "in_normal",     "in_tangent",    "in_color",
                                                 "in_bone_index", "in_bone_weight"};

// Every uniform, sampler, buffer and image of a stage must have a slot in the uniform table,
// or no pass can give it a value; every vertex input must be an attribute the meshes carry.
void ExpectKnownNames(const NGL_shader_source& record, int32_t stage)
{
    std::vector<NGL_shader_uniform> table;
    BuildUniformTable(table);
    std::set<std::string> names;
    for (const NGL_shader_uniform& entry : table)
        names.insert(entry.m_name);
    for (const auto* list : {&record.m_uniforms, &record.m_samplers, &record.m_buffers, &record.m_readonly_buffers,
                             &record.m_readonly_images}) {
        for (const NGL_shader_uniform& uniform : *list)
            EXPECT_TRUE(names.count(uniform.m_name)) << "stage " << stage << ": no slot for " << uniform.m_name;
    }
    for (const NGL_shader_vertex_input& input : record.m_vertex_inputs)
        EXPECT_TRUE(kVertexAttributes.count(input.m_name)) << "no geometry carries " << input.m_name;
}

TEST_F(SceneShaderLibraryTest, OpenGLDriverCompilesAndLinksEveryShader)
{
    GlDriverJudge driver;
    ASSERT_EQ(driver.Failure(), "");
    for (const Configuration& config : kConfigurations) {
        UseApi(kOpenGL, config);
        for (const Row& row : SceneRows(config)) {
            SCOPED_TRACE(std::string(config.name) + " / " + row.label);
            std::vector<std::string> report;
            NGL_shader_source records[NGL_NUM_SHADER_TYPES];
            const Stages stages = Load(row, report, records);
            PrintWarnings("OpenGL", config, row, report);
            if (stages.size() != 2u) {
                ADD_FAILURE() << "no stages: " << Joined(report);
                continue;
            }
            for (const auto& [stage, text] : stages) {
                EXPECT_EQ(text.rfind("#version 430 core\n", 0), 0u) << "stage " << stage;
                ExpectKnownNames(records[stage], stage);
            }
            const GlslVerdict verdict = driver.CompileAndLink(stages, "");
            EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << stages[0].second << "\n" << stages[1].second;
        }
    }
    PrintWarningCount("OpenGL");
}

// The Vulkan text carries its version header; the judge brings its own.
std::string WithoutVersionHeader(const std::string& text)
{
    const std::string header = "#version 310 es\n#extension GL_OES_shader_io_blocks : require\n";
    return text.rfind(header, 0) == 0 ? text.substr(header.size()) : text;
}

// The lighting subpasses read the G-buffer as input attachments, numbered in the order the
// subpass lists its inputs: colour 0, normal 1, specular 2, depth 3, indirect weight 4.
void ExpectGBufferInputAttachments(const VulkanProgram& program)
{
    const std::pair<const char*, int32_t> kInputs[] = {
        {"gbuffer_color_texture", 0},
        {"gbuffer_normal_texture", 1},
        {"gbuffer_specular_texture", 2},
        {"gbuffer_depth_texture", 3},
        {"indirect_weight_texture", 4},
    };
    int32_t found = 0;
    for (const VulkanResource& resource : program.resources) {
        for (const auto& [name, index] : kInputs) {
            if (resource.name != name)
                continue;
            ++found;
            EXPECT_EQ(resource.kind, VulkanResourceKind::InputAttachment) << name;
            EXPECT_EQ(resource.input_attachment, index) << name;
        }
    }
    EXPECT_GT(found, 0) << "the shader reads no G-buffer input";
}

TEST_F(SceneShaderLibraryTest, VulkanTextGivesValidSpirv)
{
    for (const Configuration& config : kConfigurations) {
        UseApi(kVulkan, config);
        for (const Row& row : SceneRows(config)) {
            SCOPED_TRACE(std::string(config.name) + " / " + row.label);
            std::vector<std::string> report;
            Stages stages = Load(row, report);
            PrintWarnings("Vulkan", config, row, report);
            if (stages.size() != 2u) {
                ADD_FAILURE() << "no stages: " << Joined(report);
                continue;
            }
            for (auto& [stage, text] : stages) {
                text = WithoutVersionHeader(text);
                const GlslVerdict verdict = JudgeVulkanGlsl(stage, text);
                EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << text;
            }
            const VulkanProgram program = CompileVulkanProgram(stages);
            EXPECT_TRUE(program.accepted) << program.log;
            if (row.pass == Pass::IndirectLighting || row.pass == Pass::DirectLighting)
                ExpectGBufferInputAttachments(program);
        }
    }
    PrintWarningCount("Vulkan");
}

// The scene's render targets as a back end gets them, in the jobs the shaders are drawn in:
// the deferred main job of three subpasses, and a job of one colour target for the other passes.
class SceneJobs
{
public:
    static constexpr int32_t kSize = 64;

    SceneJobs()
    {
        const NGL_format kMainTargets[] = {NGL_R8_G8_B8_A8_UNORM, NGL_R8_G8_B8_A8_UNORM, NGL_R8_G8_B8_A8_UNORM,
                                           NGL_R16_G16_FLOAT,     NGL_D24_UNORM,         NGL_R11_G11_B10_FLOAT,
                                           NGL_R16_FLOAT};
        NGL_job_descriptor main = MainJob();
        // Colour, normal, specular, depth and the indirect weight are read as input attachments.
        const bool kInputs[] = {true, true, true, false, true, false, true};
        for (size_t i = 0; i < main.m_attachments.size(); ++i)
            main.m_attachments[i].m_texture = int32_t(Target(kMainTargets[i], kInputs[i]));
        main.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        main_job = ::GenJob(main);

        NGL_job_descriptor single;
        NGL_attachment output;
        output.m_texture = int32_t(Target(NGL_R8_G8_B8_A8_UNORM));
        single.m_attachments = {output};
        single.m_subpasses = {{"single", {NGL_COLOR_ATTACHMENT}}};
        single.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        single_job = ::GenJob(single);

        // Every attribute of the scene's meshes, interleaved as the mesh upload lays them out.
        NGL_vertex_descriptor layout;
        const std::pair<const char*, NGL_format> kAttributes[] = {
            {"in_position", NGL_R32_G32_B32_FLOAT},        {"in_texcoord0_", NGL_R32_G32_FLOAT},
            {"in_texcoord1_", NGL_R32_G32_FLOAT},          {"in_texcoord2_", NGL_R32_G32_FLOAT},
            {"in_texcoord3_", NGL_R32_G32_FLOAT},          {"in_normal", NGL_R32_G32_B32_FLOAT},
            {"in_tangent", NGL_R32_G32_B32_FLOAT},         {"in_color", NGL_R32_G32_B32_FLOAT},
            {"in_bone_index", NGL_R32_G32_B32_A32_FLOAT},  {"in_bone_weight", NGL_R32_G32_B32_A32_FLOAT},
        };
        const uint32_t kComponents[] = {3, 2, 2, 2, 2, 3, 3, 3, 4, 4};
        uint32_t offset = 0;
        for (size_t i = 0; i < std::size(kAttributes); ++i) {
            layout.m_attribs.push_back({kAttributes[i].first, kAttributes[i].second, offset});
            offset += kComponents[i] * 4;
        }
        layout.m_stride = offset;
        const std::vector<float> zeros(3 * offset / 4, 0.0f);
        EXPECT_TRUE(::GenVertexBuffer(mesh_vertices, layout, 3, zeros.data()));
        // The full-screen quad of the procedural shapes.
        NGL_vertex_descriptor quad;
        quad.m_attribs = {{"in_position", NGL_R32_G32_FLOAT, 0}, {"in_texcoord0_", NGL_R32_G32_FLOAT, 12}};
        quad.m_stride = 20;
        EXPECT_TRUE(::GenVertexBuffer(quad_vertices, quad, 3, zeros.data()));
    }

    uint32_t JobOf(Pass pass) const { return pass == Pass::Single ? single_job : main_job; }
    // What the scene draws the shader with: the full-screen quad for the screen-space passes.
    uint32_t VerticesOf(const ShaderDescriptor& descriptor) const
    {
        static const std::set<std::string> kQuadPasses = {
            "apply_ssao.vert", "bilateral_upsample.vert", "depth_downsample.vert",   "final.vert", "ibl.vert",
            "light_directional.vert", "normalize_indirect.vert", "sao.vert", "debug/debug_view.vert"};
        return kQuadPasses.count(descriptor.StageFile(NGL_VERTEX_SHADER)) ? quad_vertices : mesh_vertices;
    }
    static uint32_t SubpassOf(Pass pass)
    {
        return pass == Pass::IndirectLighting ? 1 : pass == Pass::DirectLighting ? 2 : 0;
    }

    uint32_t main_job = 0;
    uint32_t single_job = 0;
    uint32_t mesh_vertices = 0;
    uint32_t quad_vertices = 0;

private:
    static uint32_t Target(NGL_format format, bool input = false)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "scene target";
        descriptor.m_format = format;
        descriptor.m_width = descriptor.m_height = kSize;
        descriptor.m_is_renderable = true;
        descriptor.m_subpass_input = input;
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr)) << format;
        return id;
    }
};

// The rows of each configuration, made on a recording back end that answers the configuration's
// D24 filter rather than the driver's.
std::vector<std::vector<Row>> RowsOfEveryConfiguration()
{
    std::vector<std::vector<Row>> rows;
    for (const Configuration& config : kConfigurations) {
        ngl::testing::RecordingSettings settings;
        settings.integers[NGL_D24_LINEAR_FILTER] = config.d24_linear_filter;
        const ngl::testing::RecordingBackend backend(settings);
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        EXPECT_TRUE(CreateContext(context));
        rows.push_back(SceneRows(config));
    }
    return rows;
}

// Builds the renderer of every row under every configuration through the driver's back end; the
// back end's own messages (validation layer, reference device) must stay silent.
void BuildEveryRenderer(ngl::testing::Driver driver, const ApiProperties& expected)
{
    const std::vector<std::vector<Row>> rows_by_configuration = RowsOfEveryConfiguration();
    {
        ngl::testing::DriverContext context(driver, SceneJobs::kSize, SceneJobs::kSize);
        ASSERT_TRUE(context.Created()) << context.MessagesText();
        const ApiProperties api{expected.api, ::GetInteger(NGL_ORIGIN), ::GetInteger(NGL_DEPTH_RANGE),
                                ::GetInteger(NGL_SUBPASS_SUPPORT)};
        ASSERT_EQ(::GetInteger(NGL_API), expected.api);
        ASSERT_EQ(api.origin, expected.origin);
        ASSERT_EQ(api.depth_range, expected.depth_range);
        ASSERT_EQ(api.subpass_support, expected.subpass_support);
        const SceneJobs jobs;
        ASSERT_NE(jobs.main_job, NGL_REFUSED_ID) << context.MessagesText();
        ASSERT_NE(jobs.single_job, NGL_REFUSED_ID) << context.MessagesText();
        for (size_t c = 0; c < std::size(kConfigurations); ++c) {
            const Configuration& config = kConfigurations[c];
            ShaderFactory::DestroyInstance();
            ShaderFactory* factory = ShaderFactory::CreateInstance();
            SetupEnvironment(*factory, api, config);
            ::DeleteRenderers(jobs.main_job);
            ::DeleteRenderers(jobs.single_job);
            for (const Row& row : rows_by_configuration[c]) {
                SCOPED_TRACE(std::string(config.name) + " / " + row.label);
                const size_t first = ngl::testing::DriverContext::Messages().size();
                const uint32_t code = factory->AddDescriptor(row.descriptor);
                const bool built = context.BuildRenderer(jobs.JobOf(row.pass), SceneJobs::SubpassOf(row.pass), code,
                                                         {jobs.VerticesOf(row.descriptor)});
                const std::vector<std::string>& messages = ngl::testing::DriverContext::Messages();
                std::string log;
                for (size_t i = first; i < messages.size(); ++i)
                    log += messages[i] + "\n";
                EXPECT_TRUE(built) << log;
                EXPECT_EQ(log.find("mismatch"), std::string::npos) << log;
            }
        }
        ShaderFactory::DestroyInstance();
    }
    EXPECT_EQ(ngl::testing::DriverContext::Complaints(), std::vector<std::string>{});
}

TEST_F(SceneShaderLibraryTest, LavapipeBuildsThePipelineOfEveryShader)
{
    BuildEveryRenderer(ngl::testing::Driver::Lavapipe, kVulkan);
}

TEST_F(SceneShaderLibraryTest, Direct3D11BuildsTheRendererOfEveryShaderOnTheReferenceDevice)
{
    BuildEveryRenderer(ngl::testing::Driver::ReferenceDevice, kDirect3D11);
}

TEST_F(SceneShaderLibraryTest, HlslPassesTheHlslFrontEnd)
{
    const char* profiles[NGL_NUM_SHADER_TYPES] = {"vs_5_0", "ps_5_0", "", "", "", "cs_5_0"};
    for (const Configuration& config : kConfigurations) {
        UseApi(kDirect3D11, config);
        for (const Row& row : SceneRows(config)) {
            SCOPED_TRACE(std::string(config.name) + " / " + row.label);
            std::vector<std::string> report;
            const Stages stages = Load(row, report);
            PrintWarnings("Direct3D 11", config, row, report);
            if (stages.size() != 2u) {
                ADD_FAILURE() << "no stages: " << Joined(report);
                continue;
            }
            for (const auto& [stage, text] : stages) {
                // glslang gives the SPIR-V of GatherCmp a Bias operand that spirv-val refuses
                // (the point-sampled shadow filter gathers); the HLSL itself is still parsed,
                // checked and reflected, and the reference device's compiler, which removes that
                // operand, validates the whole SPIR-V when the renderers are built.
                const HlslJudgement judgement = text.find(".GatherCmp(") == std::string::npos
                                                    ? HlslJudgement::SpirvValidated
                                                    : HlslJudgement::FrontEndOnly;
                const HlslVerdict verdict = JudgeHlsl(text, profiles[stage], {}, judgement);
                EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << text;
            }
        }
    }
    PrintWarningCount("Direct3D 11");
}

}  // namespace
}  // namespace VTRL
