// Jobs, renderers, draws and dispatches over the reference device: clears at Begin read back,
// subpass transitions, custom clears, the pipeline description and its change detection,
// renderer and pipeline caches, resolved tables and root constants in the executed draw records,
// and a scripted frame repeated without growth.
#include <algorithm>
#include <cstring>
#include <map>

#include "d3d12_fixture.h"
#include "d3d12_jobs.h"
#include "d3d12_renderers.h"
#include "d3d12_shader_source.h"
#include "state_request_edges.h"
#include "unknown_job_ids.h"

using namespace D3D12_backend;

namespace {

// What LoadShader hands over for one shader code. The order of the uniforms matters: the value
// array given to Draw or Dispatch follows it entry by entry.
struct ShaderSpec
{
    const char* file;
    std::vector<std::pair<NGL_shader_type, std::pair<const char*, const char*>>> stages;  // entry, profile
    std::vector<NGL_shader_uniform> uniforms;
};

// Groups count from 1 here, while the root signature counts from 0: the uniforms of group 2 show
// up as group 1 in the recorded draws.
NGL_shader_uniform Uniform(const char* name, NGL_uniform_type type, int32_t group = 1)
{
    NGL_shader_uniform uniform;
    uniform.m_name = name;
    uniform.m_format = type;
    uniform.m_group = group;
    return uniform;
}

// The codes passed to Draw and Dispatch, which come back to LoadShader as its code argument. They
// run from 1 to 6 and are the keys of Shaders().
enum ShaderCode : uint32_t { kTriangle = 1, kTexturedQuad, kBroken, kDisplacement, kCompute, kDepthOnly };

// Built on the first call and kept for the whole run, so the returned reference and iterators into
// the map stay valid.
const std::map<uint32_t, ShaderSpec>& Shaders()
{
    static const std::map<uint32_t, ShaderSpec> shaders = {
        {kTriangle,
         {"coloured_triangle.hlsl",
          {{NGL_VERTEX_SHADER, {"vertex_main", "vs_5_0"}}, {NGL_FRAGMENT_SHADER, {"fragment_main", "ps_5_0"}}},
          {Uniform("mvp", NGL_FLOAT4X4, 1), Uniform("offset", NGL_FLOAT2, 2), Uniform("scale", NGL_FLOAT, 2),
           Uniform("colour", NGL_FLOAT4, 2)}}},
        {kTexturedQuad,
         {"textured_quad.hlsl",
          {{NGL_VERTEX_SHADER, {"vertex_main", "vs_5_0"}}, {NGL_FRAGMENT_SHADER, {"fragment_main", "ps_5_0"}}},
          {Uniform("albedo", NGL_TEXTURE), Uniform("detail", NGL_TEXTURE)}}},
        {kBroken, {"broken.hlsl", {{NGL_VERTEX_SHADER, {"vertex_main", "vs_5_0"}}, {NGL_FRAGMENT_SHADER, {"fragment_main", "ps_5_0"}}}, {}}},
        {kDisplacement,
         {"displacement.hlsl",
          {{NGL_VERTEX_SHADER, {"vertex_main", "vs_5_0"}},
           {NGL_TESS_CONTROL_SHADER, {"hull_main", "hs_5_0"}},
           {NGL_TESS_EVALUATION_SHADER, {"domain_main", "ds_5_0"}},
           {NGL_FRAGMENT_SHADER, {"fragment_main", "ps_5_0"}}},
          {Uniform("displacement_map", NGL_TEXTURE)}}},
        {kCompute,
         {"compute.hlsl",
          {{NGL_COMPUTE_SHADER, {"compute_main", "cs_5_0"}}},
          {Uniform("weights", NGL_FLOAT4), Uniform("values_in", NGL_BUFFER), Uniform("values_out", NGL_BUFFER_SUBRESOURCE),
           Uniform("image", NGL_TEXTURE)}}},
        {kDepthOnly,
         {"depth_only.hlsl",
          {{NGL_VERTEX_SHADER, {"vertex_main", "vs_5_0"}}, {NGL_FRAGMENT_SHADER, {"fragment_main", "ps_5_0"}}},
          {Uniform("light_mvp", NGL_FLOAT4X4), Uniform("shadow_map", NGL_TEXTURE)}}},
    };
    return shaders;
}

// The callback each test job carries. It looks the code up and fills one source entry per stage,
// leaving the entries of absent stages untouched; that is how a job can tell that kTriangle has no
// compute stage. An unknown code leaves everything as it was.
void LoadShader(const NGL_job_descriptor&, uint32_t, uint32_t code, NGL_shader_source* sources,
                std::vector<NGL_shader_uniform>& uniforms)
{
    const auto found = Shaders().find(code);
    if (found == Shaders().end())
        return;
    // The comparison goes through std::string because comparing two const char pointers would
    // compare addresses. The broken shader gets an additional vertex_main appended to its text,
    // and the test that uses it expects the compile to fail.
    const std::string text = found->second.file == std::string("broken.hlsl")
                                 ? HlslSource("broken.hlsl") + "\nfloat4 vertex_main() : SV_Position { return 0; }\n"
                                 : HlslSource(found->second.file);
    // Every stage receives the full file text; the entry point and profile select what is compiled
    // from it. The sources array is indexed by the stage value itself.
    for (const auto& [stage, entry] : found->second.stages) {
        sources[stage].m_source_data = text;
        sources[stage].m_entry_point = entry.first;
        sources[stage].m_profile = entry.second;
    }
    uniforms = found->second.uniforms;
}

// Builds a job with one subpass per usage list, named pass0, pass1 and so on. Within a list the
// usages follow the order of the attachments. Kind 0 is a graphics job; the tests pass 1 for a
// compute job, with no attachments and a single empty usage list.
NGL_job_descriptor JobDescriptor(std::vector<NGL_attachment> attachments, std::vector<std::vector<int32_t>> usages,
                                 int32_t kind = 0)
{
    NGL_job_descriptor job;
    job.m_kind = kind;
    job.m_attachments = std::move(attachments);
    for (size_t i = 0; i < usages.size(); ++i)
        job.m_subpasses.push_back({"pass" + std::to_string(i), usages[i]});
    job.m_load_shader_callback = LoadShader;
    return job;
}

// Texture 0 stands for the system buffers: with a colour usage it is the current back buffer, with
// a depth usage the system depth buffer. The default load action keeps the contents, so a test
// that needs a known start value asks for a clear.
NGL_attachment Attachment(int32_t texture, int32_t load = NGL_LOAD_KEEP)
{
    NGL_attachment attachment;
    attachment.m_texture = texture;
    attachment.m_load_action = load;
    return attachment;
}

// Matches whole messages, so the text has to include a trailing line break where the logged
// message has one.
size_t CountLogged(const std::string& text)
{
    return static_cast<size_t>(std::count(LoggedLines().begin(), LoggedLines().end(), text));
}

// Adds a triangle to the resource fixture, with index data and two vertex buffers. Both buffers
// have the same attributes but strides of 20 and 32 bytes, which lets a test force a second
// renderer with an unchanged shader.
class D3D12JobTest : public D3D12ResourceTest
{
protected:
    void SetUp() override
    {
        D3D12ResourceTest::SetUp();
        NGL_vertex_descriptor layout;
        layout.m_attribs = {{"in_position", NGL_R32_G32_B32_FLOAT, 0}, {"in_uv", NGL_R32_G32_FLOAT, 12}};
        layout.m_stride = 20;
        // Five floats per vertex, three for the position and two for the uv, give the stride of 5
        // * 4 = 20 bytes and put in_uv at offset 12. The corners (-1, -1), (3, -1) and (-1, 3)
        // enclose the whole square from -1 to 1.
        const float vertices[] = {-1, -1, 0, 0, 0, 3, -1, 0, 2, 0, -1, 3, 0, 0, 2};
        ASSERT_TRUE(GenVertexBuffer(m_vertices, layout, 3, vertices));
        NGL_vertex_descriptor wide = layout;
        wide.m_stride = 32;
        ASSERT_TRUE(GenVertexBuffer(m_wide_vertices, wide, 3, nullptr));
        const uint16_t indices[] = {0, 1, 2};
        ASSERT_TRUE(GenIndexBuffer(m_indices, NGL_R16_UINT, 3, indices));
    }

    uint32_t Texture(NGL_texture_descriptor descriptor)
    {
        uint32_t id = 0;
        // EXPECT is used in the helpers that return a value, because a fatal ASSERT works only in
        // functions returning void.
        EXPECT_TRUE(GenTexture(id, descriptor, nullptr));
        return id;
    }
    // Describes a 16 x 8 renderable texture. The clear value is copied as four raw floats; for a
    // depth format the first one is the depth, so a depth target passes it as r.
    NGL_texture_descriptor Target(NGL_format format, float r, float g, float b, float a)
    {
        NGL_texture_descriptor target;
        target.m_format = format;
        target.m_width = 16;
        target.m_height = 8;
        target.m_is_renderable = true;
        const float clear[4] = {r, g, b, a};
        std::memcpy(target.m_clear_value, clear, sizeof clear);
        return target;
    }

    // Draws the triangle with the values of its four uniforms.
    void DrawTriangle(uint32_t job, uint32_t code = kTriangle, uint32_t vertices = 0)
    {
        // A vertex buffer id of 0 selects the 20-byte buffer from SetUp. The values are passed
        // whatever the code is, so this fits shaders whose uniforms are those of kTriangle, or
        // which never get as far as drawing.
        const uint32_t buffers[] = {vertices ? vertices : m_vertices};
        Draw(job, NGL_TRIANGLES, code, 1, buffers, m_indices, NGL_CULL_NONE, m_values);
    }

    // Ends and submits the command buffer, then waits. Without the wait the device would keep the
    // work pending, and the draw records, barriers and pixels examined afterwards would not be
    // there yet.
    void Submit(uint32_t command_buffer = 0)
    {
        EndCommandBuffer(command_buffer);
        SubmitCommandBuffer(command_buffer);
        Finish();
    }

    // Reads level 0 as four bytes per pixel. The state argument has to name the state the texture
    // was left in, which is why tests that sample a target put it back to the colour attachment
    // state first.
    std::vector<uint8_t> ReadBack(uint32_t texture, NGL_resource_state state)
    {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, state, &width, &height, &pixels));
        return pixels;
    }

    static bool AllPixels(const std::vector<uint8_t>& pixels, std::vector<uint8_t> rgba)
    {
        // An empty readback counts as a mismatch; otherwise the loop would not run and a failed
        // read would pass.
        if (pixels.empty())
            return false;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (!std::equal(rgba.begin(), rgba.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i)))
                return false;
        return true;
    }

    // The id must name an existing graphics job, since the result of Find is dereferenced and cast
    // without a check.
    D3D12_graphics_job& Graphics(uint32_t job) { return static_cast<D3D12_graphics_job&>(*m_backend->m_jobs.Find(job)); }

    uint32_t m_vertices = 0, m_wide_vertices = 0, m_indices = 0;
    const float m_mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float m_offset[2] = {0.25f, 0.5f};
    const float m_scale = 2.0f;
    const float m_colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    // Pointers in the order of kTriangle's uniforms: mvp, offset, scale, colour. The scalar is
    // passed by address like the arrays. They point into the fixture itself, so they are valid for
    // the length of a test.
    const void* m_values[4] = {m_mvp, m_offset, &m_scale, m_colour};
};

}  // namespace

TEST_F(D3D12JobTest, ClearsAtBeginFillTheAttachments)
{
    const uint32_t colour = Texture(Target(NGL_R8_G8_B8_A8_UNORM, 0.25f, 0.5f, 1.0f, 1.0f));
    const uint32_t depth = Texture(Target(NGL_D24_UNORM, 0.75f, 0, 0, 0));
    const uint32_t job = GenJob(JobDescriptor({Attachment(colour, NGL_LOAD_CLEAR), Attachment(depth, NGL_LOAD_CLEAR)},
                                              {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}));
    BeginCommandBuffer(0);
    Begin(job, 0);
    End(job);
    Submit();
    // The clear colour is rounded to bytes: 0.25 * 255 = 63.75 gives 64, and 0.5 * 255 = 127.5
    // gives 128.
    EXPECT_TRUE(AllPixels(ReadBack(colour, NGL_COLOR_ATTACHMENT), {64, 128, 255, 255}));
    const std::vector<BYTE> depth_bytes = m_inspect->ResourceBytes(m_resources->Texture(depth)->m_resource.Get(), 0);
    // The depth texture is asked for as NGL_D24_UNORM but is stored as 32-bit floats, 16 * 8
    // pixels of 4 bytes. 0.75 has an exact float representation, so the comparison needs no
    // tolerance.
    ASSERT_EQ(depth_bytes.size(), 16u * 8 * 4);
    float first = 0;
    std::memcpy(&first, depth_bytes.data(), 4);
    EXPECT_EQ(first, 0.75f);
    // The default viewport and scissor cover the attachment.
    EXPECT_EQ(Graphics(job).m_requested_state.m_viewport[2], 16);
    EXPECT_EQ(Graphics(job).m_requested_state.m_scissor[3], 8);
}

// The same check every back end runs: each job slot ignores an id that names no job, and a job
// that exists still clears its target afterwards.
TEST_F(D3D12JobTest, JobSlotsIgnoreIdsThatNameNoJob)
{
    const uint32_t colour = Texture(Target(NGL_R8_G8_B8_A8_UNORM, 0.0f, 0.0f, 1.0f, 1.0f));
    const uint32_t job = GenJob(JobDescriptor({Attachment(colour, NGL_LOAD_CLEAR)}, {{NGL_COLOR_ATTACHMENT}}));
    BeginCommandBuffer(0);
    // Besides the refused id, the list has the one right after the newest job and one far past the
    // end of the job store. The calls are made while command buffer 0 is open, so anything they
    // recorded by mistake would run with the real job below.
    CallJobSlotsWithUnknownIds({NGL_REFUSED_ID, job + 1, m_backend->m_jobs.Size() + 100}, 0);
    Begin(job, 0);
    End(job);
    Submit();
    EXPECT_TRUE(AllPixels(ReadBack(colour, NGL_COLOR_ATTACHMENT), {0, 0, 255, 255}));
}

TEST_F(D3D12JobTest, StateRequestsIgnoreUnknownJobsAndAttachmentsPastTheLast)
{
    const uint32_t colour = Texture(Target(NGL_R8_G8_B8_A8_UNORM, 0.0f, 0.0f, 1.0f, 1.0f));
    const uint32_t job = GenJob(JobDescriptor({Attachment(colour, NGL_LOAD_CLEAR)}, {{NGL_COLOR_ATTACHMENT}}));
    // The job created here is the newest, so job + 1 names none.
    CheckStateRequestEdges<::D3D12_backend::D3D12_backend>(job, {NGL_REFUSED_ID, job + 1});
}

TEST_F(D3D12JobTest, BackBufferClearsAndCustomClears)
{
    const uint32_t job = GenJob(JobDescriptor({Attachment(0, NGL_LOAD_CLEAR)}, {{NGL_COLOR_ATTACHMENT}}));
    // Begun alongside the graphics job to show that a custom clear aimed at a compute job leaves
    // the back buffer alone. In the case of code 203, for example, the pixels have to stay red
    // although 204 is sent to the compute job afterwards.
    const uint32_t compute = GenJob(JobDescriptor({}, {{}}, 1));
    struct Case
    {
        int32_t code;
        std::vector<uint8_t> rgba;
    };
    // Texture 0's clear colour is black; 203 to 205 clear red, green, blue; other codes nothing.
    const Case cases[] = {{0, {0, 0, 0, 255}}, {203, {255, 0, 0, 255}}, {204, {0, 255, 0, 255}},
                          {205, {0, 0, 255, 255}}, {206, {0, 0, 0, 255}}};
    // Each pass begins with a clear to black, so a colour left by the previous case cannot make
    // the next one pass.
    for (const Case& c : cases) {
        BeginCommandBuffer(0);
        Begin(job, 0);
        Begin(compute, 0);
        CustomAction(job, c.code);
        CustomAction(compute, 204);  // nothing on a compute job
        End(compute);
        End(job);
        Submit();
        EXPECT_TRUE(AllPixels(ReadBack(0, NGL_COLOR_ATTACHMENT), c.rgba)) << c.code;
        // Although the job drew into it, the back buffer has to be in the present state again once
        // the command buffer has run.
        EXPECT_EQ(m_inspect->TrackedState(m_backend->m_system_buffers->CurrentBackBuffer().m_resource.Get(), 0),
                  D3D12_RESOURCE_STATE_PRESENT);
    }
    // The back buffer moved to the render-target state once per command buffer.
    const auto barriers = m_inspect->Barriers();
    const UINT64 back_buffer = IdOf(m_backend->m_system_buffers->CurrentBackBuffer().m_resource.Get());
    // The records were not cleared in the loop, so they cover all five command buffers. The count
    // works because the same back buffer stays current throughout; one transition per case makes
    // five.
    EXPECT_EQ(std::count_if(barriers.begin(), barriers.end(),
                            [&](const d3dref::BarrierRecord& b) {
                                return b.resource == back_buffer && b.after == D3D12_RESOURCE_STATE_RENDER_TARGET;
                            }),
              static_cast<std::ptrdiff_t>(std::size(cases)));
}

TEST_F(D3D12JobTest, SubpassTransitionsAndTheReadOnlyDepthView)
{
    const uint32_t colour = Texture(Target(NGL_R8_G8_B8_A8_UNORM, 0, 0, 0, 1));
    const uint32_t depth = Texture(Target(NGL_D24_UNORM, 1, 0, 0, 0));
    // The colour usage is the same in both subpasses, while the depth attachment goes from
    // writable to read-only. NextSubpass therefore has one state to change.
    const uint32_t job = GenJob(JobDescriptor({Attachment(colour), Attachment(depth, NGL_LOAD_CLEAR)},
                                              {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT},
                                               {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT}}));
    BeginCommandBuffer(0);
    Begin(job, 0);
    // Depth writing stays on for both draws. In the second subpass it is the attachment's usage
    // that brings in the read-only view.
    DepthState(job, NGL_DEPTH_LESS, 1);
    DrawTriangle(job);
    NextSubpass(job);
    DrawTriangle(job);
    End(job);
    // Back to the depth attachment state for the next pass.
    std::vector<NGL_texture_barrier> back = {{static_cast<int32_t>(depth), 0, 0, 0, NGL_READ_ONLY_DEPTH_ATTACHMENT, NGL_DEPTH_ATTACHMENT}};
    std::vector<NGL_buffer_barrier> none;
    Barrier(0, back, none);
    Submit();

    // One transition at NextSubpass (the colour attachment keeps its state), then the caller's.
    std::vector<d3dref::BarrierRecord> barriers = m_inspect->Barriers();
    const UINT64 colour_id = IdOf(m_resources->Texture(colour)->m_resource.Get());
    const UINT64 depth_id = IdOf(m_resources->Texture(depth)->m_resource.Get());
    EXPECT_TRUE(std::none_of(barriers.begin(), barriers.end(), [&](const auto& b) { return b.resource == colour_id; }));
    // Leaves the depth texture's transitions, in recorded order. The first comes from NextSubpass
    // and the second from the explicit Barrier after End.
    std::erase_if(barriers, [&](const auto& b) { return b.resource != depth_id; });
    ASSERT_EQ(barriers.size(), 2u);
    EXPECT_EQ(barriers[0].before, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    EXPECT_EQ(barriers[0].after, D3D12_RESOURCE_STATE_DEPTH_READ);
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& draw : draws) {
        EXPECT_EQ(draw.depthStencil.type, d3dref::DescriptorRecord::Type::DepthStencil);
        EXPECT_EQ(draw.renderTargets.size(), 1u);
    }
    EXPECT_EQ(draws[0].depthStencil.dsv.Flags & D3D12_DSV_FLAG_READ_ONLY_DEPTH, 0);
    EXPECT_NE(draws[1].depthStencil.dsv.Flags & D3D12_DSV_FLAG_READ_ONLY_DEPTH, 0);
    EXPECT_EQ(draws[1].pipeline->graphics.DSVFormat, DXGI_FORMAT_D32_FLOAT);
}

TEST_F(D3D12JobTest, DepthWriteOffBindsTheReadOnlyView)
{
    const uint32_t depth = Texture(Target(NGL_D24_UNORM, 1, 0, 0, 0));
    const uint32_t job = GenJob(JobDescriptor({Attachment(0), Attachment(depth)}, {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}));
    BeginCommandBuffer(0);
    Begin(job, 0);
    // Here the subpass declares a writable depth attachment and the depth state alone chooses the
    // view: write off binds the read-only one, and turning it on again before the second draw
    // switches back.
    DepthState(job, NGL_DEPTH_LESS, 0);
    DrawTriangle(job);
    DepthState(job, NGL_DEPTH_LESS, 1);
    DrawTriangle(job);
    End(job);
    Submit();
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].depthStencil.dsv.Flags & D3D12_DSV_FLAG_READ_ONLY_DEPTH, 0);
    EXPECT_EQ(draws[0].pipeline->graphics.DepthStencilState.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(draws[1].depthStencil.dsv.Flags & D3D12_DSV_FLAG_READ_ONLY_DEPTH, 0);
    // The write mask is part of the pipeline description, so the two draws cannot share a pipeline
    // state.
    EXPECT_NE(draws[0].pipelineState, draws[1].pipelineState);
}

TEST_F(D3D12JobTest, DrawsRecordRootSignaturePipelineAndConstants)
{
    const uint32_t job = GenJob(JobDescriptor({Attachment(0), Attachment(0)}, {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}));
    const int32_t scissor[4] = {10, 20, 100, 50};
    // Set before Begin, and still in force for the draws. The null viewport keeps the default one,
    // which covers the 64-pixel-wide window.
    ViewportScissor(job, nullptr, scissor);
    BeginCommandBuffer(0);
    Begin(job, 0);
    DrawTriangle(job);
    // The flag tells whether the last draw had to set the root signature and pipeline state. The
    // first draw of a pass does; a repeat with the same renderer and state does not.
    EXPECT_TRUE(Graphics(job).m_changed);
    DrawTriangle(job);
    EXPECT_FALSE(Graphics(job).m_changed) << "root signature and pipeline state are set once";
    DrawTriangle(job);
    // The same shader with a stride of 32 instead of 20. The renderer is chosen by the vertex
    // layout as well as by the code, so this adds a second one and a second pipeline state.
    DrawTriangle(job, kTriangle, m_wide_vertices);
    End(job);
    Submit();

    EXPECT_EQ(Graphics(job).m_renderers.size(), 2u) << "two layout sums, two renderers";
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const d3dref::DrawRecord12& draw = draws[i];
        EXPECT_EQ(draw.kind, d3dref::DrawKind12::DrawIndexedInstanced);
        EXPECT_EQ(draw.indexCountPerInstance, 3u);
        EXPECT_EQ(draw.rootSignature, draws[0].rootSignature);
        EXPECT_EQ(draw.pipelineState, draws[0].pipelineState);
        ASSERT_EQ(draw.scissors.size(), 1u);
        // The scissor is given as x, y, width and height, while the device records edges: 10 + 100
        // = 110 on the right and 20 + 50 = 70 at the bottom.
        EXPECT_EQ(draw.scissors[0].left, 10);
        EXPECT_EQ(draw.scissors[0].top, 20);
        EXPECT_EQ(draw.scissors[0].right, 110);
        EXPECT_EQ(draw.scissors[0].bottom, 70);
        EXPECT_EQ(draw.viewports.at(0).Width, 64.0f);
        EXPECT_EQ(draw.topology, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        EXPECT_EQ(draw.pipeline->graphics.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(draw.pipeline->graphics.DSVFormat, DXGI_FORMAT_D32_FLOAT);
        EXPECT_EQ(draw.pipeline->graphics.NumRenderTargets, 1u);
        // The vertex buffer also offers in_uv, but the triangle shader's input has no use for it,
        // so it is left out of the input layout.
        ASSERT_EQ(draw.pipeline->inputElements.size(), 1u);
        EXPECT_EQ(draw.pipeline->semanticNames.at(0), "in_position");
        // Root constants: mvp (group 0 vertex), colour (group 1 fragment), offset and scale
        // (group 1 vertex).
        ASSERT_EQ(draw.rootArguments.size(), 3u);
        // Constants are compared as 32-bit words. The second vertex block has four: offset takes
        // words 0 and 1, scale takes word 2, and word 3 is padding that has to be zero.
        std::vector<UINT> mvp(16), colour(4), vertex2(4, 0);
        std::memcpy(mvp.data(), m_mvp, 64);
        std::memcpy(colour.data(), m_colour, 16);
        std::memcpy(vertex2.data(), m_offset, 8);
        std::memcpy(vertex2.data() + 2, &m_scale, 4);
        EXPECT_EQ(draw.rootArguments[0].constants, mvp);
        EXPECT_EQ(draw.rootArguments[1].constants, colour);
        EXPECT_EQ(draw.rootArguments[2].constants, vertex2);
    }
    EXPECT_NE(draws[3].pipelineState, draws[0].pipelineState);
    EXPECT_EQ(draws[3].vertexBuffers.at(0).stride, 32u);
}

TEST_F(D3D12JobTest, AFailedCompileLogsOnceAndDrawsNothing)
{
    const uint32_t job = GenJob(JobDescriptor({Attachment(0)}, {{NGL_COLOR_ATTACHMENT}}));
    // Within a pass the second draw stays silent, because the job remembers the failed renderer.
    // DeleteRenderers makes it forget, so the second pass has to log the same error once more.
    for (int pass = 0; pass < 2; ++pass) {
        LoggedLines().clear();
        BeginCommandBuffer(0);
        Begin(job, 0);
        DrawTriangle(job, kBroken);
        DrawTriangle(job, kBroken);
        End(job);
        Submit();
        EXPECT_EQ(CountLogged("=====SHADER COMPILE ERROR=====\n"), 1u) << pass;
        EXPECT_EQ(CountLogged("DX12 - Shader compilation failed! (Cannot create blob)"), 1u) << pass;
        EXPECT_TRUE(m_inspect->Draws().empty());
        DeleteRenderers(job);  // the next pass compiles again: failures are not cached
    }
}

TEST_F(D3D12JobTest, OffScreenTargetSampledAfterABarrier)
{
    const uint32_t target = Texture(Target(NGL_R8_G8_B8_A8_UNORM, 1, 0.5f, 0, 1));
    const uint32_t offscreen = GenJob(JobDescriptor({Attachment(target, NGL_LOAD_CLEAR)}, {{NGL_COLOR_ATTACHMENT}}));
    const uint32_t onscreen = GenJob(JobDescriptor({Attachment(0, NGL_LOAD_CLEAR)}, {{NGL_COLOR_ATTACHMENT}}));
    // Both jobs share one command buffer. The first fills the target by its clear alone; the
    // barrier between them makes the target readable before the second job samples it.
    BeginCommandBuffer(0);
    Begin(offscreen, 0);
    End(offscreen);
    std::vector<NGL_texture_barrier> to_read = {{static_cast<int32_t>(target), 0, 0, 0, NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE}};
    std::vector<NGL_buffer_barrier> none;
    Barrier(0, to_read, none);
    Begin(onscreen, 0);
    const uint32_t missing = 1000;  // an illegal id: logged, bound to nothing
    // A texture uniform takes a pointer to its id. The first value is albedo and the second
    // detail, as in the shader's uniform list.
    const void* values[2] = {&target, &missing};
    const uint32_t buffers[] = {m_vertices};
    Draw(onscreen, NGL_TRIANGLES, kTexturedQuad, 1, buffers, m_indices, NGL_CULL_NONE, values);
    End(onscreen);
    std::vector<NGL_texture_barrier> back = {{static_cast<int32_t>(target), 0, 0, 0, NGL_SHADER_RESOURCE, NGL_COLOR_ATTACHMENT}};
    Barrier(0, back, none);
    Submit();

    EXPECT_TRUE(Logged("DX12: Illegal texture id: 1000 for uniform: detail\n"));
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const d3dref::DrawRecord12& draw = draws[0];
    ASSERT_EQ(draw.pipeline->inputElements.size(), 2u);
    // Group 0 fragment view table: albedo (the target) and detail (texture 0's null view).
    const d3dref::RootArgument& views = draw.rootArguments.at(0);
    ASSERT_EQ(views.kind, d3dref::RootArgument::Kind::Table);
    ASSERT_EQ(views.descriptors.size(), 2u);
    EXPECT_EQ(views.descriptors[0].resource, IdOf(m_resources->Texture(target)->m_resource.Get()));
    // A resource id of 0 in the record means a null view. The table keeps its slot for the illegal
    // texture, and the draw still takes place.
    EXPECT_EQ(views.descriptors[1].resource, 0u);
    const d3dref::RootArgument& samplers = draw.rootArguments.at(1);
    ASSERT_EQ(samplers.descriptors.size(), 2u);
    EXPECT_EQ(samplers.descriptors[0].type, d3dref::DescriptorRecord::Type::Sampler);
    // The drawing went to the back buffer, so the target still shows its clear colour, with 0.5
    // rounded up to 128.
    EXPECT_TRUE(AllPixels(ReadBack(target, NGL_COLOR_ATTACHMENT), {255, 128, 0, 255}));
}

TEST_F(D3D12JobTest, DomainStageTextureIsBoundInTheDomainTable)
{
    NGL_texture_descriptor map;
    map.m_format = NGL_R8_G8_B8_A8_UNORM;
    map.m_width = map.m_height = 4;
    const uint32_t texture = Texture(map);
    const uint32_t job = GenJob(JobDescriptor({Attachment(0)}, {{NGL_COLOR_ATTACHMENT}}));
    BeginCommandBuffer(0);
    Begin(job, 0);
    const void* values[1] = {&texture};
    const uint32_t buffers[] = {m_vertices};
    Draw(job, NGL_PATCH3, kDisplacement, 1, buffers, m_indices, NGL_CULL_NONE, values);
    End(job);
    Submit();
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The test searches the root layout for the table instead of assuming its position among the
    // parameters.
    const auto& layout = *draws[0].rootLayout;
    bool found = false;
    for (size_t i = 0; i < layout.parameters.size(); ++i) {
        // The visibility is tested first on purpose: ranges.at(0) throws for a parameter without
        // ranges, and the short circuit keeps other stages' root constants away from it.
        if (layout.parameters[i].visibility != D3D12_SHADER_VISIBILITY_DOMAIN ||
            layout.parameters[i].ranges.at(0).RangeType != D3D12_DESCRIPTOR_RANGE_TYPE_SRV)
            continue;
        found = true;
        ASSERT_EQ(draws[0].rootArguments[i].descriptors.size(), 1u);
        EXPECT_EQ(draws[0].rootArguments[i].descriptors[0].resource, IdOf(m_resources->Texture(texture)->m_resource.Get()));
    }
    // Without this check a layout that has no view table for the domain stage would pass the loop
    // unnoticed.
    EXPECT_TRUE(found);
    EXPECT_EQ(draws[0].topology, D3D_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST);
}

TEST_F(D3D12JobTest, DispatchBindsBuffersImageAndConstants)
{
    // Storage buffers of 8 elements with 16 bytes each, open to unordered access. The same
    // descriptor serves the input and the output buffer.
    NGL_vertex_descriptor storage;
    storage.m_stride = 16;
    storage.m_unordered_access = true;
    uint32_t in = 0, out = 0;
    ASSERT_TRUE(GenVertexBuffer(in, storage, 8, nullptr));
    ASSERT_TRUE(GenVertexBuffer(out, storage, 8, nullptr));
    NGL_texture_descriptor image;
    image.m_format = NGL_R8_G8_B8_A8_UNORM;
    image.m_width = image.m_height = 8;
    image.m_unordered_access = true;
    const uint32_t texture = Texture(image);
    const uint32_t job = GenJob(JobDescriptor({}, {{}}, 1));
    const float weights[16] = {1, 2, 3, 4};
    // A buffer subresource is given as id, byte offset and byte size. With a stride of 16, offset
    // 16 is element 1 and a size of 32 covers 2 elements, which is what the recorded view has to
    // show.
    const uint32_t out_range[3] = {out, 16, 32};  // elements 1 and 2
    const void* values[4] = {weights, &in, out_range, &texture};
    std::vector<NGL_texture_barrier> none_textures;
    // The buffer allows unordered access and is taken to be in that state at first. It has to
    // become a shader resource before the dispatch reads it as values_in.
    std::vector<NGL_buffer_barrier> buffers = {{static_cast<int32_t>(in), NGL_COMPUTE_SHADER_UNORDERED_ACCESS, NGL_COMPUTE_SHADER_RESOURCE}};
    BeginCommandBuffer(0);
    Barrier(0, none_textures, buffers);
    Begin(job, 0);
    EXPECT_TRUE(Dispatch(job, kCompute, 2, 1, 1, values));
    // Refused with a log message and a false result. Nothing is recorded for it, which is why a
    // single dispatch is found below.
    EXPECT_FALSE(Dispatch(job, kTriangle, 1, 1, 1, values)) << "no compute stage";
    End(job);
    // Swapping the two states turns the same barrier round, so the buffer goes back to unordered
    // access after the job.
    std::swap(buffers[0].m_old_state, buffers[0].m_new_state);
    Barrier(0, none_textures, buffers);
    Submit();
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const d3dref::DrawRecord12& dispatch = draws[0];
    EXPECT_EQ(dispatch.kind, d3dref::DrawKind12::Dispatch);
    EXPECT_EQ(dispatch.groupCountX, 2u);
    ASSERT_EQ(dispatch.rootArguments.size(), 2u);
    EXPECT_EQ(dispatch.rootArguments[0].kind, d3dref::RootArgument::Kind::ConstantBufferView);
    const d3dref::RootArgument& table = dispatch.rootArguments[1];
    // The table holds values_in, values_out and image in uniform order. The weights are not in it:
    // they arrive through the constant buffer view in the first root argument.
    ASSERT_EQ(table.descriptors.size(), 3u);
    EXPECT_EQ(table.descriptors[0].resource, IdOf(m_resources->VertexBuffer(in)->m_resource.Get()));
    EXPECT_EQ(table.descriptors[0].type, d3dref::DescriptorRecord::Type::ShaderResource);
    EXPECT_EQ(table.descriptors[1].resource, IdOf(m_resources->VertexBuffer(out)->m_resource.Get()));
    EXPECT_EQ(table.descriptors[1].type, d3dref::DescriptorRecord::Type::UnorderedAccess);
    EXPECT_EQ(table.descriptors[1].uav.Buffer.FirstElement, 1u);
    EXPECT_EQ(table.descriptors[1].uav.Buffer.NumElements, 2u);
    EXPECT_EQ(table.descriptors[2].resource, IdOf(m_resources->Texture(texture)->m_resource.Get()));
    EXPECT_EQ(Logged("DX12 - No compute shader attached in compute job!"), true);
}

TEST_F(D3D12JobTest, ScriptedFrameRepeatsWithoutGrowth)
{
    const uint32_t colour = Texture(Target(NGL_R8_G8_B8_A8_UNORM, 0, 0, 0, 1));
    const uint32_t depth = Texture(Target(NGL_D24_UNORM, 1, 0, 0, 0));
    const uint32_t shadow = GenJob(JobDescriptor({Attachment(depth, NGL_LOAD_CLEAR)}, {{NGL_DEPTH_ATTACHMENT}}));
    // The scene keeps the depth that the shadow job has just written, and in its second subpass it
    // reads that depth without writing.
    const uint32_t scene = GenJob(JobDescriptor({Attachment(colour, NGL_LOAD_CLEAR), Attachment(depth)},
                                                {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT},
                                                 {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT}}));
    const uint32_t present = GenJob(JobDescriptor({Attachment(0, NGL_LOAD_CLEAR), Attachment(0, NGL_LOAD_CLEAR)},
                                                  {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}));
    std::vector<NGL_buffer_barrier> none;
    // The number of live objects once the frame loop has settled, used as the upper limit at the
    // end.
    UINT live = 0;
    for (int frame = 0; frame < 100; ++frame) {
        BeginCommandBuffer(0);
        Begin(shadow, 0);
        DepthState(shadow, NGL_DEPTH_LESS_WITH_BIAS, 1);
        // The second uniform, shadow_map, gets a null pointer in place of an id.
        const void* shadow_values[2] = {m_mvp, nullptr};
        const uint32_t buffers[] = {m_vertices};
        Draw(shadow, NGL_TRIANGLES, kDepthOnly, 1, buffers, m_indices, NGL_CULL_BACK, shadow_values);
        End(shadow);
        Begin(scene, 0);
        DepthState(scene, NGL_DEPTH_LESS, 1);
        DrawTriangle(scene);
        NextSubpass(scene);
        DrawTriangle(scene);
        End(scene);
        // Prepares the colour texture for sampling by the present job and returns the depth
        // texture from the read-only state of the scene's last subpass, so that the next frame's
        // shadow job finds it writable.
        std::vector<NGL_texture_barrier> to_read = {
            {static_cast<int32_t>(colour), 0, 0, 0, NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE},
            {static_cast<int32_t>(depth), 0, 0, 0, NGL_READ_ONLY_DEPTH_ATTACHMENT, NGL_DEPTH_ATTACHMENT}};
        Barrier(0, to_read, none);
        Begin(present, 0);
        const void* values[2] = {&colour, &colour};
        Draw(present, NGL_TRIANGLES, kTexturedQuad, 1, buffers, m_indices, NGL_CULL_NONE, values);
        End(present);
        std::vector<NGL_texture_barrier> back = {{static_cast<int32_t>(colour), 0, 0, 0, NGL_SHADER_RESOURCE, NGL_COLOR_ATTACHMENT}};
        Barrier(0, back, none);
        EndCommandBuffer(0);
        SubmitCommandBuffer(0);
        CustomAction(0, -1);
        // Drops the renderers in frames 9, 19 and so on, up to 99. There is no Finish in the loop,
        // so their pipelines may still belong to pending work and must outlive it; later frames
        // then build them anew.
        if (frame % 10 == 9) {
            for (uint32_t job : {shadow, scene, present})
                DeleteRenderers(job);
        }
        // The device keeps draw and barrier records until told otherwise, and 100 frames would
        // pile them up.
        m_inspect->ClearRecords();
        // Taken one frame after the first deletion, when the renderers have been rebuilt and both
        // paths have run once.
        if (frame == 10)
            live = m_inspect->LiveObjectCount();
    }
    Finish();
    m_inspect->CompletePendingWork(UINT_MAX);
    // An upper bound instead of equality: the renderers were deleted again in frame 99 and the
    // pending work has completed, so there may be fewer objects than at frame 10.
    EXPECT_LE(m_inspect->LiveObjectCount(), live);
    EXPECT_TRUE(m_inspect->DebugLog().empty()) << m_inspect->DebugLog().front();
}

TEST_F(D3D12JobTest, PipelineDescriptionFollowsBlendDepthAndTargets)
{
    NGL_texture_descriptor big = Target(NGL_R8_G8_B8_A8_UNORM, 0, 0, 0, 1);
    big.m_width = 1024;
    big.m_height = 512;
    big.m_num_levels = 3;
    const uint32_t mipped = Texture(big);
    NGL_attachment level2 = Attachment(mipped);
    // Level 2 is a quarter of the full size in both directions: 1024 / 4 = 256 and 512 / 4 = 128.
    // The default viewport has to follow the level attached and not the texture's full size.
    level2.m_level = 2;
    const uint32_t small_job = GenJob(JobDescriptor({level2}, {{NGL_COLOR_ATTACHMENT}}));
    EXPECT_EQ(Graphics(small_job).m_requested_state.m_viewport[2], 256);
    EXPECT_EQ(Graphics(small_job).m_requested_state.m_viewport[3], 128);

    const uint32_t second = Texture(Target(NGL_R8_G8_B8_A8_UNORM, 0, 0, 0, 1));
    const uint32_t depth = Texture(Target(NGL_D24_UNORM, 1, 0, 0, 0));
    const uint32_t job = GenJob(JobDescriptor({Attachment(0), Attachment(second), Attachment(depth)},
                                              {{NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}));
    BeginCommandBuffer(0);
    Begin(job, 0);
    // Changes the blending of colour attachment 1 alone, so attachment 0 has to keep blending off
    // in the description.
    BlendState(job, 1, NGL_BLEND_SRC_ALPHA, 15);
    // The order of the three depth settings matters. The biased one comes first so that the plain
    // NGL_DEPTH_LESS after it can show whether the bias is kept.
    DepthState(job, NGL_DEPTH_LESS_WITH_BIAS, 1);
    DrawTriangle(job);
    DepthState(job, NGL_DEPTH_LESS, 1);
    DrawTriangle(job);
    DepthState(job, NGL_DEPTH_TO_FAR, 1);
    DrawTriangle(job);
    End(job);
    Submit();
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 3u);
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC& first = draws[0].pipeline->graphics;
    EXPECT_EQ(first.NumRenderTargets, 2u);
    EXPECT_EQ(first.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_FALSE(first.BlendState.IndependentBlendEnable) << "target 0's setting applies to all";
    EXPECT_FALSE(first.BlendState.RenderTarget[0].BlendEnable);
    EXPECT_TRUE(first.BlendState.RenderTarget[1].BlendEnable);
    EXPECT_EQ(first.RasterizerState.CullMode, D3D12_CULL_MODE_NONE);
    EXPECT_TRUE(first.DepthStencilState.DepthEnable);
    EXPECT_EQ(first.RasterizerState.SlopeScaledDepthBias, 1.0f);
    EXPECT_EQ(first.RasterizerState.DepthBiasClamp, 200.0f);
    // The bias stays until the next Begin; depth function 5 draws at the far plane.
    EXPECT_EQ(draws[1].pipeline->graphics.RasterizerState.SlopeScaledDepthBias, 1.0f);
    // Less with the kept bias is the description of the first draw: its cached pipeline state.
    EXPECT_EQ(draws[1].pipelineState, draws[0].pipelineState);
    // With both ends of the depth range at 1, whatever the triangle's own depth is, it lands on
    // the far plane. The draw before it still has the normal range starting at 0.
    EXPECT_EQ(draws[2].viewports.at(0).MinDepth, 1.0f);
    EXPECT_EQ(draws[2].viewports.at(0).MaxDepth, 1.0f);
    EXPECT_EQ(draws[1].viewports.at(0).MinDepth, 0.0f);
}

TEST_F(D3D12JobTest, RenderersShareTheCacheAndReportUnmatchedInputs)
{
    NGL_vertex_descriptor positions;
    // The buffer supplies positions but the textured quad also reads in_uv, so one shader input
    // has no attribute to match.
    positions.m_attribs = {{"in_position", NGL_R32_G32_B32_FLOAT, 0}};
    positions.m_stride = 12;
    uint32_t only_positions = 0;
    ASSERT_TRUE(GenVertexBuffer(only_positions, positions, 3, nullptr));
    const uint32_t first = GenJob(JobDescriptor({Attachment(0)}, {{NGL_COLOR_ATTACHMENT}}));
    const uint32_t second = GenJob(JobDescriptor({Attachment(0)}, {{NGL_COLOR_ATTACHMENT}}));
    const uint32_t texture = 0;
    const void* values[2] = {&texture, &texture};
    const uint32_t buffers[] = {only_positions};
    LoggedLines().clear();
    BeginCommandBuffer(0);
    // Each job builds its own renderer for the same shader code, while the compiled stages are
    // shared between them through the cache.
    for (uint32_t job : {first, second}) {
        Begin(job, 0);
        Draw(job, NGL_TRIANGLES, kTexturedQuad, 1, buffers, m_indices, NGL_CULL_NONE, values);
        End(job);
    }
    Submit();
    // Two stages compiled for the first job, served from the cache for the second.
    EXPECT_EQ(CountLogged("Shader loaded from cache"), 2u);
    // The input layout is worked out per renderer, so the message comes once for each job even
    // though the second compiled nothing.
    EXPECT_EQ(CountLogged("DX12 - InputLayoutReflection: Can not match vertex attrib in_uv with vertex input!\n"), 2u);
    const auto draws = m_inspect->Draws();
    ASSERT_EQ(draws.size(), 2u);
    // The unmatched input is left out and the draw goes ahead with in_position alone; with the
    // full vertex buffer the same shader has two elements.
    EXPECT_EQ(draws[0].pipeline->inputElements.size(), 1u);
}
