// Jobs, renderers, the shader cache, reflection and input layouts.
#include <cstring>

#include "d3d11_fixture.h"
#include "d3d11_renderers.h"
#include "d3d11_shaders.h"

namespace {

// Uses no constant buffer, so a program without uniforms can be drawn with a null value array.
const char* const kPlainVertexShader =
    "float4 vertex_main(float3 position : POSITION) : SV_Position { return float4(position, 1.0); }";

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};

// Adds a default context, one triangle and its indices to the fixture. Tests of this class
// therefore cannot choose their own host.
class D3D11RendererTest : public D3D11Test
{
protected:
    void SetUp() override
    {
        // The base must run first: it registers the back end that Create needs.
        D3D11Test::SetUp();
        Create();
        m_vertices = Triangle();
        m_indices = TriangleIndices();
    }

    // Makes one complete pass with a single draw. Without explicit buffers it draws the fixture's
    // triangle, and count must then stay 1, since the fallback points at a single id.
    void DrawOnce(uint32_t job, uint32_t code, const void** values, uint32_t count = 1, const uint32_t* buffers = nullptr)
    {
        Begin(job, 0);
        Draw(job, NGL_TRIANGLES, code, count, buffers ? buffers : &m_vertices, m_indices, NGL_CULL_NONE, values);
        End(job);
    }

    // A sampled texture of 2 x 2 pixels.
    uint32_t Picture()
    {
        // Two by two pixels of 4 bytes are 16 bytes. Having data, the texture is also a
        // non-renderable one, which the render area test relies on.
        std::vector<std::vector<uint8_t>> data = {std::vector<uint8_t>(16, 128)};
        NGL_texture_descriptor desc;
        desc.m_name = "picture";
        desc.m_format = NGL_R8_G8_B8_A8_UNORM;
        desc.m_width = desc.m_height = 2;
        uint32_t id = 0;
        EXPECT_TRUE(GenTexture(id, desc, &data));
        return id;
    }

    uint32_t m_vertices = 0;
    uint32_t m_indices = 0;
};

// The cache belongs to the instance and is keyed by shader text, so codes and jobs share compiled
// shaders, while every renderer build still asks the callback for its sources.
TEST_F(D3D11RendererTest, EqualSourcesCompileOnceAndAChangedCharacterCompilesAgain)
{
    AddTransformProgram(1);
    AddTransformProgram(2);
    const void* values[] = {kIdentity, kWhite};
    const uint32_t first = ScreenJob();
    const uint32_t second = ScreenJob();
    DrawOnce(first, 1, values);
    // One entry for the vertex shader and one for the pixel shader.
    EXPECT_EQ(Instance().m_shader_cache.size(), 2u);
    DrawOnce(second, 2, values);
    // Removes the job's renderers but not the cached shaders, so the next draw builds a renderer
    // from existing entries.
    DeleteRenderers(first);
    DrawOnce(first, 1, values);
    EXPECT_EQ(Instance().m_shader_cache.size(), 2u);
    // One call each for the first job, the second job and the rebuild after DeleteRenderers.
    EXPECT_EQ(m_shaders.calls, 3);

    m_shaders.programs[3] = m_shaders.programs[1];
    // A trailing space does not change the shader's meaning but does change its key. The vertex
    // text is still equal, so the cache grows by one, from 2 to 3, and not by two.
    m_shaders.programs[3].pixel += " ";
    DrawOnce(second, 3, values);
    EXPECT_EQ(Instance().m_shader_cache.size(), 3u);
    EXPECT_EQ(Records().size(), 4u);
    NGL_shader_source source;
    source.m_source_data = kColorPixelShader;
    source.m_entry_point = "fragment_main";
    source.m_profile = "ps_5_0";
    // Source, entry point and profile are joined with a separator. The info text is not part of
    // the key; otherwise programs 1 and 2, whose infos differ, could not share their entries.
    EXPECT_EQ(D3D11::ShaderKey(source), std::string(kColorPixelShader) + "#_|_#fragment_main#_|_#ps_5_0");
    EXPECT_EQ(Instance().m_shader_cache.count(D3D11::ShaderKey(source)), 1u);
}

TEST_F(D3D11RendererTest, CompilerErrorsAreLoggedWithoutTheHarmlessWarnings)
{
    // Emptied because the whole log is compared below, including the order of its lines.
    LoggedLines().clear();
    const std::string text = "source(1,1): error: first\nsource(2,1): warning: loop only executes for 1 iteration\n"
                             "source(3,1): error: third\n";
    D3D11::LogCompilerErrors(text, "the info");
    // Numbers count the lines that are kept, not those of the input: the second line is dropped,
    // so the third is logged as "2:". The complete text follows, with the harmless warning still
    // in it.
    const std::vector<std::string> expected = {"1: source(1,1): error: first", "2: source(3,1): error: third",
                                               "Shader log:: " + text, "Info: the info"};
    EXPECT_EQ(LoggedLines(), expected);

    LoggedLines().clear();
    // Both lines are harmless here, so neither the full text nor the info line may appear.
    D3D11::LogCompilerErrors("a: loop only executes for 1 iteration\nb: pow(f, e) will not work for negative f\n", "x");
    EXPECT_TRUE(LoggedLines().empty());
}

TEST_F(D3D11RendererTest, AFailedCompileIsBuiltOnceAndAgainOnlyAfterDeleteRenderers)
{
    // The vertex shader is fine and the pixel shader names an undeclared value, so one bad stage
    // is enough to prevent the renderer.
    m_shaders.programs[5] = {kPlainVertexShader, "float4 fragment_main() : SV_Target { return undefined_value; }", "", {}};
    const uint32_t job = ScreenJob();
    DrawOnce(job, 5, nullptr);
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(LoggedContaining("Shader log:: "));
    EXPECT_TRUE(Logged("Info: program 5"));
    // The failure is not stored as an empty renderer. It must be remembered elsewhere, since the
    // later draws do not try again.
    EXPECT_TRUE(Instance().m_jobs.Find(job)->m_renderers.empty());

    // Later draws of the key, in this job start and the next, build nothing and draw nothing.
    m_shaders.programs[5].pixel = "float4 fragment_main() : SV_Target { return float4(0, 0, 0, 1); }";
    Begin(job, 0);
    for (int draw = 0; draw < 3; ++draw)
        Draw(job, NGL_TRIANGLES, 5, 1, &m_vertices, m_indices, NGL_CULL_NONE, nullptr);
    End(job);
    DrawOnce(job, 5, nullptr);
    // Still the one call from the first draw, although four more draws have asked for the same
    // code.
    EXPECT_EQ(m_shaders.calls, 1);
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(LoggedContaining("Error: no renderer for shader code 5 in main"));

    // Deleting the renderers (a shader reload) forgets the failure.
    DeleteRenderers(job);
    DrawOnce(job, 5, nullptr);
    EXPECT_EQ(m_shaders.calls, 2);
    EXPECT_EQ(Records().size(), 1u);
    // An empty uniform list is only worth a warning; the draw itself was recorded.
    EXPECT_TRUE(Logged("Warning: no uniforms in renderer of job (main)\n"));
}

TEST_F(D3D11RendererTest, AJobWithoutCallbackGetsAnIdAndDrawsNothing)
{
    const uint32_t job = ScreenJob(0, nullptr);
    // Job ids start at 0, unlike textures, where 0 is already the screen. The number alone
    // therefore does not tell whether a job is usable.
    EXPECT_EQ(job, 0u);
    EXPECT_TRUE(LoggedContaining("m_load_shader_callback is not set for main"));
    DrawOnce(job, 1, nullptr);
    EXPECT_TRUE(Records().empty());
}

// A sampler belongs to a texture when its name is the texture's name followed by __qxs_sampler__.
// How the shader declares it then decides which sampler object the draw binds.
TEST_F(D3D11RendererTest, TexturesPairWithTheirSamplersByName)
{
    struct Case
    {
        const char* name;
        const char* pixel;
        // Expected m_binding: 0 for a texture without sampler, 1 for the texture's own sampler, 2
        // for the instance's shared comparison sampler.
        int32_t binding;
    };
    const Case cases[] = {
        {"own sampler",
         "Texture2D picture : register(t0); SamplerState picture__qxs_sampler__ : register(s0);\n"
         "float4 fragment_main() : SV_Target { return picture.Sample(picture__qxs_sampler__, float2(0.5, 0.5)); }",
         1},
        {"comparison sampler",
         "Texture2D picture : register(t0); SamplerComparisonState picture__qxs_sampler__ : register(s0);\n"
         "float4 fragment_main() : SV_Target { return picture.SampleCmpLevelZero(picture__qxs_sampler__, float2(0.5, 0.5), 0.5).xxxx; }",
         2},
        {"no sampler",
         "Texture2D picture : register(t0);\n"
         "float4 fragment_main() : SV_Target { return picture.Load(int3(0, 0, 0)); }",
         0},
    };
    const uint32_t picture = Picture();
    const D3D11::D3D11_texture& texture = *Instance().m_textures.Find(picture);
    // A texture uniform's value is an integer array whose first element is the texture id.
    const int32_t value[4] = {static_cast<int32_t>(picture), 0, 0, 0};
    const void* values[] = {value};
    // Each case takes a new code, so a renderer or program of the case before cannot be picked up.
    uint32_t code = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the record at index 0 would still be the one of the first case.
        m_inspection->ClearDrawRecords();
        m_shaders.programs[code] = {kPlainVertexShader, c.pixel, "", {Uniform("picture", NGL_TEXTURE)}};
        // With a fresh job per case, the renderer under test is the first in its list.
        const uint32_t job = ScreenJob();
        DrawOnce(job, code, values);
        ASSERT_EQ(Records().size(), 1u);
        const auto* renderer = static_cast<const D3D11::D3D11_renderer*>(Instance().m_jobs.Find(job)->m_renderers[0].get());
        ASSERT_EQ(renderer->m_uniforms[0].size(), 1u);
        EXPECT_EQ(renderer->m_uniforms[0][0].m_binding, c.binding);
        // For a texture the stage entry holds its register, t0 here. For a constant it holds a
        // byte offset instead, as the test with two stages shows.
        EXPECT_EQ(renderer->m_uniforms[0][0].m_stages[NGL_FRAGMENT_SHADER], 0);
        const d3dref::StageRecord& pixel = Records()[0].stages[d3dref::StagePixel];
        ASSERT_EQ(pixel.shaderResources.size(), 1u);
        EXPECT_EQ(pixel.shaderResources[0], IdOf(texture.m_srv));
        if (c.binding == 0) {
            EXPECT_TRUE(pixel.samplers.empty());
        } else {
            ASSERT_EQ(pixel.samplers.size(), 1u);
            // Case 1 must bind the sampler made for the picture, case 2 the one owned by the
            // instance.
            EXPECT_EQ(pixel.samplers[0], IdOf(c.binding == 1 ? texture.m_sampler : Instance().m_comparison_sampler));
        }
        ++code;
    }
    EXPECT_FALSE(LoggedContaining("Reflection error"));
}

TEST_F(D3D11RendererTest, ASamplerOnAnotherSlotThanItsTextureIsReported)
{
    // Texture at t1 and sampler at s0: the pair matches by name, but one slot number cannot
    // describe both.
    m_shaders.programs[1] = {kPlainVertexShader,
                             "Texture2D picture : register(t1); SamplerState picture__qxs_sampler__ : register(s0);\n"
                             "float4 fragment_main() : SV_Target { return picture.Sample(picture__qxs_sampler__, float2(0.5, 0.5)); }",
                             "",
                             {Uniform("picture", NGL_TEXTURE)}};
    const int32_t value[1] = {static_cast<int32_t>(Picture())};
    const void* values[] = {value};
    DrawOnce(ScreenJob(), 1, values);
    EXPECT_TRUE(Logged("Reflection error: picture texture and its sampler have different binding points"));
}

TEST_F(D3D11RendererTest, InputsMatchTheFirstFittingAttributeOfTheDrawsBuffers)
{
    const uint32_t normals = Triangle(false, "NORMAL");
    // The pixel stage is empty, so only the vertex stage is compiled and reflected.
    m_shaders.programs[1] = {
        "float4 vertex_main(float3 normal : NORMAL) : SV_Position { return float4(normal, 1.0); }", "", "", {}};
    // The wanted attribute sits in the second buffer, so the search has to pass over the first
    // one, which offers only POSITION.
    const uint32_t buffers[] = {m_vertices, normals};
    const uint32_t job = ScreenJob();
    DrawOnce(job, 1, nullptr, 2, buffers);
    const auto* renderer = static_cast<const D3D11::D3D11_renderer*>(Instance().m_jobs.Find(job)->m_renderers[0].get());
    ASSERT_EQ(renderer->m_vertex_bindings.size(), 1u);
    EXPECT_EQ(renderer->m_vertex_bindings[0], (std::pair<uint32_t, uint32_t>(1, 1)));
    EXPECT_NE(renderer->m_input_layout, nullptr);
    ASSERT_EQ(Records().size(), 1u);
    const d3dref::DrawRecord& record = Records()[0];
    EXPECT_EQ(record.inputLayout, IdOf(renderer->m_input_layout));
    ASSERT_EQ(record.vertexBuffers.size(), 2u);
    // A buffer's slot is its position in the draw's list. The first buffer feeds no input, so slot
    // 0 stays empty and the normals are bound at slot 1.
    EXPECT_EQ(record.vertexBuffers[0].buffer, 0u);
    EXPECT_EQ(record.vertexBuffers[1].buffer, IdOf(Instance().m_vertex_buffers.Find(normals)->m_vertex_buffer));
    EXPECT_EQ(record.vertexBuffers[1].stride, 12u);
    EXPECT_FALSE(LoggedContaining("shader-mesh mismatch"));
}

TEST_F(D3D11RendererTest, AnInputWithoutAttributeIsAShaderMeshMismatch)
{
    // Drawing without a fitting input layout makes the device complain, which TearDown would
    // otherwise count as a failure.
    m_expect_device_messages = true;
    m_shaders.programs[1] = {
        "float4 vertex_main(float3 normal : NORMAL) : SV_Position { return float4(normal, 1.0); }", "", "", {}};
    const uint32_t job = ScreenJob();
    DrawOnce(job, 1, nullptr);
    EXPECT_TRUE(Logged("Error: shader-mesh mismatch in job (main)\n"));
    // The renderer is still stored, only with a null layout, so the mismatch does not count as a
    // failed build.
    EXPECT_EQ(static_cast<const D3D11::D3D11_renderer*>(Instance().m_jobs.Find(job)->m_renderers[0].get())->m_input_layout,
              nullptr);
}

// Tint lives at b1 offset 0 for the vertex stage and at b0 offset 16, behind fog, for the pixel
// stage. Reflection has to merge both into one record with an offset per stage.
TEST_F(D3D11RendererTest, AUniformSeenByTwoStagesIsOneRecordAndGroupTwoIsListOne)
{
    m_shaders.programs[1] = {
        "cbuffer shared_vs : register(b1) { float4 tint; };\n"
        "float4 vertex_main(float3 position : POSITION) : SV_Position { return float4(position, 1.0) * tint; }",
        "cbuffer shared_ps : register(b0) { float4 fog; float4 tint; };\n"
        "cbuffer material : register(b2) { float4 albedo; };\n"
        "float4 fragment_main() : SV_Target { return tint + fog + albedo; }",
        "",
        {Uniform("tint", NGL_FLOAT4), Uniform("albedo", NGL_FLOAT4, 2)}};
    const float tint[4] = {1, 2, 3, 4};
    const float albedo[4] = {5, 6, 7, 8};
    const void* values[] = {tint, albedo};
    const uint32_t job = ScreenJob();
    DrawOnce(job, 1, values);
    const auto* renderer = static_cast<const D3D11::D3D11_renderer*>(Instance().m_jobs.Find(job)->m_renderers[0].get());
    ASSERT_EQ(renderer->m_uniforms[0].size(), 2u);  // tint, fog
    // The vertex stage's variable comes first in the list; fog is added behind it by the pixel
    // stage.
    const D3D11::D3D11_uniform& shared = renderer->m_uniforms[0][0];
    EXPECT_EQ(shared.m_name, "tint");
    EXPECT_EQ(shared.m_type, NGL_FLOAT4);
    EXPECT_EQ(shared.m_stages[NGL_VERTEX_SHADER], 0);
    EXPECT_EQ(shared.m_stages[NGL_FRAGMENT_SHADER], 16);
    EXPECT_EQ(shared.m_value_index, 0);
    // Fog is in the shader but not in the program's uniform list, so no value of the draw belongs
    // to it and the index is -1.
    EXPECT_EQ(renderer->m_uniforms[0][1].m_value_index, -1);
    ASSERT_EQ(renderer->m_uniforms[1].size(), 1u);
    EXPECT_EQ(renderer->m_uniforms[1][0].m_name, "albedo");
    EXPECT_EQ(renderer->m_ubos[1][NGL_FRAGMENT_SHADER].m_slot, 2);
    // The highest slot in use, not the number of buffers: the pixel stage uses 0 and 2, which
    // gives 2.
    EXPECT_EQ(renderer->m_max_cb_slot[NGL_FRAGMENT_SHADER], 2);
    EXPECT_EQ(renderer->m_max_cb_slot[NGL_VERTEX_SHADER], 1);

    ASSERT_EQ(Records().size(), 1u);
    const d3dref::StageRecord& pixel = Records()[0].stages[d3dref::StagePixel];
    // The list runs from slot 0 to the highest one used, so slots 0 and 2 give three entries, with
    // index 1 belonging to no buffer of this shader.
    ASSERT_EQ(pixel.constantBufferBytes.size(), 3u);
    // Fog fills the first 16 bytes, so tint starts behind it. The same four floats are expected at
    // the start of the vertex stage's buffer in slot 1.
    EXPECT_EQ(std::memcmp(pixel.constantBufferBytes[0].data() + 16, tint, 16), 0);
    EXPECT_EQ(std::memcmp(pixel.constantBufferBytes[2].data(), albedo, 16), 0);
    const d3dref::StageRecord& vertex = Records()[0].stages[d3dref::StageVertex];
    ASSERT_EQ(vertex.constantBufferBytes.size(), 2u);
    EXPECT_EQ(std::memcmp(vertex.constantBufferBytes[1].data(), tint, 16), 0);
}

TEST_F(D3D11RendererTest, RenderAreaFollowsTheAttachmentsLevelAndRefusesNonRenderableTextures)
{
    const uint32_t target = ColorTarget(64, 32, 2);
    NGL_job_descriptor desc;
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(target);
    // Level 1 of a 64 x 32 texture is 32 x 16, and viewport and scissor must take that size and
    // not the size of level 0.
    attachment.m_level = 1;
    desc.m_attachments = {attachment};
    desc.m_subpasses = {{"half", {NGL_COLOR_ATTACHMENT}}};
    // No user data is set here, so these jobs are only inspected. Drawing with them would make
    // LoadShaders follow a pointer that was never set to a library.
    desc.m_load_shader_callback = &LoadShaders;
    const D3D11::D3D11_job& job = *Instance().m_jobs.Find(GenJob(desc));
    EXPECT_EQ(std::vector<int32_t>(job.m_requested_state.m_viewport, job.m_requested_state.m_viewport + 4),
              (std::vector<int32_t>{0, 0, 32, 16}));
    EXPECT_EQ(std::vector<int32_t>(job.m_requested_state.m_scissor, job.m_requested_state.m_scissor + 4),
              (std::vector<int32_t>{0, 0, 32, 16}));
    // The render target views are indexed by level for a plain 2D texture.
    EXPECT_EQ(job.m_subpasses[0].m_render_targets[0], Instance().m_textures.Find(target)->m_rtvs[1]);

    desc.m_attachments[0].m_texture = static_cast<int32_t>(Picture());
    desc.m_attachments[0].m_level = 0;
    const uint32_t refused = GenJob(desc);
    // The second job still uses up an id, although its attachment was refused.
    EXPECT_EQ(refused, 1u);
    EXPECT_TRUE(Logged("not renderable\n"));
}

}  // namespace
