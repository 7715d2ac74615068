// Jobs, draws, dispatches, uniform upload and the state caches, checked on the device's records.
#include <d3dcompiler.h>

#include <cstring>

#include "d3d11_fixture.h"
#include "d3d11_renderers.h"
#include "state_request_edges.h"
#include "unknown_job_ids.h"

namespace {

// Symmetric, so its 64 bytes look the same in a constant buffer whether the matrix is laid out by
// rows or by columns.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};

// Each test starts with an instance, program 1, one indexed triangle and a job that draws to the
// screen. Tests issue calls between Begin and End, then read the result from three places:
// Records(), with one entry per draw or dispatch, the logged lines, and the instance's own tables
// and caches.
class D3D11CommandTest : public D3D11Test
{
protected:
    // The buffers and the job live in the instance's tables, so they are made after Create. Tests
    // that need other programs add them to m_shaders before the draw or dispatch that names them.
    void SetUp() override
    {
        D3D11Test::SetUp();
        Create();
        AddTransformProgram(1);
        m_vertices = Triangle();
        m_indices = TriangleIndices();
        m_job = ScreenJob();
    }

    // An array passed as values replaces both defaults, so it needs an entry for each uniform of
    // the program that code selects: matrix then color for program 1, one texture for program 2.
    void DrawTriangle(uint32_t code = 1, const void** values = nullptr)
    {
        const void* defaults[] = {kIdentity, kWhite};
        Draw(m_job, NGL_TRIANGLES, code, 1, &m_vertices, m_indices, NGL_CULL_NONE, values ? values : defaults);
    }

    // Neither the job lookup nor the index is checked, so call it once a draw in m_job has built
    // the renderer.
    const D3D11::D3D11_renderer& Renderer(size_t index = 0) const
    {
        return static_cast<const D3D11::D3D11_renderer&>(*Instance().m_jobs.Find(m_job)->m_renderers[index]);
    }

    // Reads level 0 of texture 0, which stands for the screen, as four bytes per pixel. A failed
    // read marks the test as failed but still returns, so a caller that indexes the result relies
    // on the read having worked.
    std::vector<uint8_t> Screen()
    {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
        return pixels;
    }

    // State objects and a pixel shader of the test's own, to see which parts a draw sets again.
    struct Foreign
    {
        ID3D11RasterizerState* rasterizer = nullptr;
        ID3D11BlendState* blend = nullptr;
        ID3D11DepthStencilState* depth = nullptr;
        ID3D11PixelShader* pixel = nullptr;
        // Tamper stops at the first object it can't create, so the later pointers may still be
        // null here. Tests keep the Foreign alive until their last IdOf comparison, which needs
        // the objects to exist.
        ~Foreign()
        {
            for (IUnknown* object : {static_cast<IUnknown*>(rasterizer), static_cast<IUnknown*>(blend),
                                     static_cast<IUnknown*>(depth), static_cast<IUnknown*>(pixel)})
                if (object)
                    object->Release();
        }
    };

    // Changes the pipeline directly on the context, without the back end knowing. A later record
    // that shows a foreign object proves the draw skipped that part; one that shows the back end's
    // object proves it was set again. Objects come back through the parameter because ASSERT_
    // macros need a void function, and a failed one leaves only this function.
    void Tamper(Foreign& foreign)
    {
        ID3D11Device* device = m_host->device();
        // Wireframe with front faces culled, unlike the solid, uncullled state the tests draw
        // with.
        const D3D11_RASTERIZER_DESC rasterizer{D3D11_FILL_WIREFRAME, D3D11_CULL_FRONT, FALSE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
        ASSERT_EQ(device->CreateRasterizerState(&rasterizer, &foreign.rasterizer), S_OK);
        // Additive blending with write mask 1, red alone, on all eight targets.
        D3D11_BLEND_DESC blend{};
        for (auto& target : blend.RenderTarget)
            target = {TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ONE,
                      D3D11_BLEND_OP_ADD, 1};
        ASSERT_EQ(device->CreateBlendState(&blend, &foreign.blend), S_OK);
        const D3D11_DEPTH_STENCILOP_DESC keep{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                              D3D11_COMPARISON_ALWAYS};
        const D3D11_DEPTH_STENCIL_DESC depth{TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_GREATER, FALSE, 0xff, 0xff, keep, keep};
        ASSERT_EQ(device->CreateDepthStencilState(&depth, &foreign.depth), S_OK);
        // A constant blue shader that reads no resources, so it can replace the back end's pixel
        // shader without any bindings.
        const std::string text = "float4 fragment_main() : SV_Target { return float4(0, 0, 1, 1); }";
        ID3DBlob* code = nullptr;
        ASSERT_EQ(D3DCompile(text.data(), text.size(), nullptr, nullptr, nullptr, "fragment_main", "ps_5_0", 0, 0, &code, nullptr), S_OK);
        ASSERT_EQ(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &foreign.pixel), S_OK);
        code->Release();

        ID3D11DeviceContext* context = m_host->context();
        context->RSSetState(foreign.rasterizer);
        context->OMSetBlendState(foreign.blend, nullptr, 0xffffffff);
        context->OMSetDepthStencilState(foreign.depth, 0);
        context->PSSetShader(foreign.pixel, nullptr, 0);
        // Two pixels wide against the screen's 64, so the width alone tells whose viewport a draw
        // used.
        const D3D11_VIEWPORT viewport{1, 1, 2, 2, 0, 1};
        context->RSSetViewports(1, &viewport);
        // The input assembler is emptied too: point topology, no index buffer and nothing in
        // vertex slot 0. A draw that trusted its earlier bindings here would show the gaps in its
        // record.
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
        context->IASetIndexBuffer(nullptr, DXGI_FORMAT_R16_UINT, 0);
        ID3D11Buffer* none = nullptr;
        const UINT zero = 0;
        context->IASetVertexBuffers(0, 1, &none, &zero, &zero);
    }

    uint32_t m_vertices = 0;
    uint32_t m_indices = 0;
    uint32_t m_job = 0;
};

// Both draws ask for the same program and states and differ only in the color value. The second
// therefore finds its state unchanged and leaves the foreign objects bound, while the parts set at
// each draw are restored.
TEST_F(D3D11CommandTest, ASecondIdenticalDrawSetsOnlyBuffersTopologyAndListZero)
{
    Begin(m_job, 0);
    DrawTriangle();
    Foreign foreign;
    Tamper(foreign);
    // A color other than the first draw's white, so finding it in the constant buffer shows that
    // the values were uploaded again.
    const float red[4] = {1, 0, 0, 1};
    const void* values[] = {kIdentity, red};
    DrawTriangle(1, values);
    End(m_job);
    ASSERT_EQ(Records().size(), 2u);
    const d3dref::DrawRecord& first = Records()[0];
    const d3dref::DrawRecord& second = Records()[1];
    EXPECT_EQ(first.stages[d3dref::StagePixel].shader, IdOf(Renderer().m_pixel_shader));
    // Shaders, layout and states stay as the test left them ...
    EXPECT_EQ(second.stages[d3dref::StagePixel].shader, IdOf(foreign.pixel));
    EXPECT_EQ(second.rasterizerState, IdOf(foreign.rasterizer));
    EXPECT_EQ(second.blendState, IdOf(foreign.blend));
    EXPECT_EQ(second.depthStencilState, IdOf(foreign.depth));
    ASSERT_EQ(second.viewports.size(), 1u);
    EXPECT_EQ(second.viewports[0].Width, 2.0f);
    EXPECT_EQ(second.stages[d3dref::StageVertex].shader, first.stages[d3dref::StageVertex].shader);
    EXPECT_EQ(second.inputLayout, first.inputLayout);
    // ... while the vertex and index buffers, the topology and uniform list 0 are set again.
    EXPECT_EQ(second.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(second.indexBuffer, first.indexBuffer);
    ASSERT_EQ(second.vertexBuffers.size(), 1u);
    EXPECT_EQ(second.vertexBuffers[0].buffer, IdOf(Instance().m_vertex_buffers.Find(m_vertices)->m_vertex_buffer));
    // Sixteen bytes are the four floats of the color, at the start of pixel list 0.
    EXPECT_EQ(std::memcmp(second.stages[d3dref::StagePixel].constantBufferBytes[0].data(), red, 16), 0);
    EXPECT_EQ(second.kind, d3dref::DrawKind::DrawIndexed);
    EXPECT_EQ(second.indexCount, 3u);
    // One state of each kind serves both draws. The foreign states were created straight on the
    // device, so they don't count in the instance's caches.
    EXPECT_EQ(Instance().m_blend_states.size(), 1u);
    EXPECT_EQ(Instance().m_rasterizer_states.size(), 1u);
    EXPECT_EQ(Instance().m_depth_states.size(), 1u);
}

// Here the tampering falls between two runs of the job. Begin has to drop what the job remembers
// as bound, or the second draw, identical to the first, would keep the foreign states.
TEST_F(D3D11CommandTest, TheFirstDrawAfterBeginSetsEverything)
{
    Begin(m_job, 0);
    DrawTriangle();
    End(m_job);
    Foreign foreign;
    Tamper(foreign);
    Begin(m_job, 0);
    DrawTriangle();
    End(m_job);
    ASSERT_EQ(Records().size(), 2u);
    const d3dref::DrawRecord& first = Records()[0];
    const d3dref::DrawRecord& second = Records()[1];
    EXPECT_EQ(second.stages[d3dref::StagePixel].shader, IdOf(Renderer().m_pixel_shader));
    EXPECT_EQ(second.rasterizerState, first.rasterizerState);
    EXPECT_EQ(second.blendState, first.blendState);
    EXPECT_EQ(second.depthStencilState, first.depthStencilState);
    ASSERT_EQ(second.viewports.size(), 1u);
    // The full 64 x 32 screen again, not the 2 x 2 viewport that Tamper left.
    EXPECT_EQ(second.viewports[0].Width, 64.0f);
    EXPECT_EQ(second.viewports[0].Height, 32.0f);
    ASSERT_EQ(second.scissors.size(), 1u);
    EXPECT_EQ(second.scissors[0].right, 64);
    EXPECT_EQ(second.renderTargets, (std::vector<UINT64>{IdOf(m_host->backBufferView())}));
    // The descriptions are read from the first record; the equal state ids above carry them over
    // to the second.
    EXPECT_EQ(first.rasterizer.CullMode, D3D11_CULL_NONE);
    EXPECT_TRUE(first.rasterizer.FrontCounterClockwise);
    EXPECT_FALSE(first.rasterizer.ScissorEnable);
    EXPECT_EQ(Renderer().m_state.m_shader_code, 1);
}

// With IndependentBlendEnable false, Direct3D 11 applies the entry of target 0 to all targets. A
// blend asked for on attachment 1 thus leaves blending off, although its write mask still lands in
// entry 1.
TEST_F(D3D11CommandTest, BlendOfTargetZeroGovernsEveryTarget)
{
    struct Case
    {
        const char* name;
        uint32_t attachment;
        NGL_blend_func func;
        BOOL enabled;
    };
    const Case cases[] = {
        {"blend on attachment 1 only", 1, NGL_BLEND_SRC_ALPHA, FALSE},
        {"blend on attachment 0", 0, NGL_BLEND_SRC_ALPHA, TRUE},
        {"unknown blend code", 0, static_cast<NGL_blend_func>(9), FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are cleared and a new job is made for each case, so no blend request carries
        // over and the draw is always Records()[0].
        m_inspection->ClearDrawRecords();
        const uint32_t job = ScreenJob();
        // Mask 7 is 1 + 2 + 4: red, green and blue are written, alpha is not.
        BlendState(job, c.attachment, c.func, 7);
        Begin(job, 0);
        Draw(job, NGL_TRIANGLES, 1, 1, &m_vertices, m_indices, NGL_CULL_NONE, nullptr);
        End(job);
        ASSERT_EQ(Records().size(), 1u);
        const D3D11_BLEND_DESC& blend = Records()[0].blend;
        EXPECT_FALSE(blend.IndependentBlendEnable);
        EXPECT_EQ(blend.RenderTarget[0].BlendEnable, c.enabled);
        EXPECT_EQ(blend.RenderTarget[c.attachment].RenderTargetWriteMask, 7);
        if (c.enabled) {
            EXPECT_EQ(blend.RenderTarget[0].SrcBlend, D3D11_BLEND_SRC_ALPHA);
            EXPECT_EQ(blend.RenderTarget[0].DestBlend, D3D11_BLEND_INV_SRC_ALPHA);
        }
    }
    // An unknown code is reported and falls back to blending off, as the third case expects.
    EXPECT_TRUE(Logged("Unknown blend state: 9"));
}

// Two functions change more than the comparison. NGL_DEPTH_TO_FAR raises the viewport's minimum
// depth to 1, so with a maximum of 1 all fragments land on the far plane, and less-equal passes
// them where the stored depth is still 1. NGL_DEPTH_LESS_WITH_BIAS changes the rasterizer state,
// with a slope scale of 1 and a clamp of 200.
TEST_F(D3D11CommandTest, DepthFunctionsSetTheirStatesAndViewport)
{
    struct Case
    {
        NGL_depth_func func;
        BOOL enabled;
        D3D11_COMPARISON_FUNC comparison;
        float min_depth;
        float bias_clamp;
    };
    const Case cases[] = {
        {NGL_DEPTH_DISABLED, FALSE, D3D11_COMPARISON_LESS, 0, 0},
        {NGL_DEPTH_LESS, TRUE, D3D11_COMPARISON_LESS, 0, 0},
        {NGL_DEPTH_LEQUAL, TRUE, D3D11_COMPARISON_LESS_EQUAL, 0, 0},
        {NGL_DEPTH_EQUAL, TRUE, D3D11_COMPARISON_EQUAL, 0, 0},
        {NGL_DEPTH_GREATER, TRUE, D3D11_COMPARISON_GREATER, 0, 0},
        {NGL_DEPTH_TO_FAR, TRUE, D3D11_COMPARISON_LESS_EQUAL, 1, 0},
        {NGL_DEPTH_LESS_WITH_BIAS, TRUE, D3D11_COMPARISON_LESS, 0, 200},
        {NGL_DEPTH_ALWAYS, TRUE, D3D11_COMPARISON_ALWAYS, 0, 0},
    };
    // All cases share one run of the job, so each request has to reach the very next draw without
    // a new Begin.
    Begin(m_job, 0);
    for (const Case& c : cases) {
        DepthState(m_job, c.func, 0);
        DrawTriangle();
    }
    End(m_job);
    // Records and cases are paired by index below, so a missing draw must stop the test here.
    ASSERT_EQ(Records().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].func);
        const d3dref::DrawRecord& record = Records()[i];
        EXPECT_EQ(record.depthStencil.DepthEnable, cases[i].enabled);
        EXPECT_EQ(record.depthStencil.DepthFunc, cases[i].comparison);
        // The last argument of DepthState was 0, so depth writes stay off even where the depth
        // test is on.
        EXPECT_EQ(record.depthStencil.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO);
        EXPECT_EQ(record.viewports[0].MinDepth, cases[i].min_depth);
        EXPECT_EQ(record.viewports[0].MaxDepth, 1.0f);
        EXPECT_EQ(record.rasterizer.DepthBiasClamp, cases[i].bias_clamp);
        EXPECT_EQ(record.rasterizer.SlopeScaledDepthBias, cases[i].bias_clamp > 0 ? 1.0f : 0.0f);
    }
}

// The action takes effect through the clear value of texture 0, so the screen keeps its content
// until the next Begin clears it.
TEST_F(D3D11CommandTest, CustomAction201MakesTheNextClearOfTheScreenGreen)
{
    Begin(m_job, 0);
    End(m_job);
    const std::vector<uint8_t> black = Screen();
    EXPECT_EQ(std::vector<uint8_t>(black.begin(), black.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    // Another code, 100, must leave the clear color alone: green is still 0 after the next run.
    CustomAction(0, 100);
    Begin(m_job, 0);
    End(m_job);
    EXPECT_EQ(Screen()[1], 0);

    CustomAction(0, 201);
    // Read between the action and Begin, to show that the action itself draws nothing.
    const std::vector<uint8_t> before = Screen();
    EXPECT_EQ(before[1], 0);
    Begin(m_job, 0);
    End(m_job);
    const std::vector<uint8_t> pixels = Screen();
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    // Steps over four bytes per pixel and checks the whole screen, 2048 pixels, not just a corner.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Instance().m_textures.Find(0)->m_descriptor.m_clear_value[3], 1.0f);
}

TEST_F(D3D11CommandTest, CallsOnAJobThatIsNotStartedAreLoggedAndCarriedOut)
{
    ID3D11RenderTargetView* view = m_host->backBufferView();
    // A target is bound by hand first; otherwise the null found after End would prove nothing.
    m_host->context()->OMSetRenderTargets(1, &view, nullptr);
    End(m_job);
    EXPECT_TRUE(Logged("Error: job (main) hasn't started!"));
    ID3D11RenderTargetView* bound = nullptr;
    m_host->context()->OMGetRenderTargets(1, &bound, nullptr);
    EXPECT_EQ(bound, nullptr);

    Begin(m_job, 0);
    Begin(m_job, 0);
    EXPECT_TRUE(Logged("Error: job (main) has already started!"));
    // Closes the job and empties the log, because the same "hasn't started" line was already
    // logged by the first End and would satisfy the next check.
    End(m_job);
    LoggedLines().clear();
    DrawTriangle();
    EXPECT_TRUE(Logged("Error: job (main) hasn't started!"));
    EXPECT_EQ(Records().size(), 1u);
}

// The same check every back end runs: each job slot ignores an id that names no job (here with
// the back end's line "names no job"), and the screen job still clears afterwards.
TEST_F(D3D11CommandTest, JobSlotsIgnoreIdsThatNameNoJob)
{
    LoggedLines().clear();
    // Three ways to miss: the reserved id, the id right after the screen job, and one far beyond
    // the table's size.
    CallJobSlotsWithUnknownIds({NGL_REFUSED_ID, m_job + 1, Instance().m_jobs.Size() + 100}, 0);
    EXPECT_TRUE(LoggedContaining("names no job"));
    EXPECT_FALSE(Instance().m_jobs.Find(m_job)->m_is_started);
    EXPECT_TRUE(Records().empty());
    LoggedLines().clear();
    Begin(m_job, 0);
    End(m_job);
    // The whole log must be empty, so a normal run after the refused calls reports nothing at all.
    EXPECT_EQ(LoggedLines(), std::vector<std::string>{});
}

TEST_F(D3D11CommandTest, StateRequestsIgnoreUnknownJobsAndAttachmentsPastTheLast)
{
    CheckStateRequestEdges<D3D11::D3D11_instance>(m_job, {NGL_REFUSED_ID, Instance().m_jobs.Size()});
}

// The null entry is skipped and named in the log, while the matrix before it is still uploaded: 16
// floats, 64 bytes, in vertex list 0.
TEST_F(D3D11CommandTest, AMissingUniformValueIsLoggedAndTheDrawGoesOn)
{
    const void* values[] = {kIdentity, nullptr};
    Begin(m_job, 0);
    DrawTriangle(1, values);
    End(m_job);
    EXPECT_TRUE(Logged("not set uniform: color in main\n"));
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(std::memcmp(Records()[0].stages[d3dref::StageVertex].constantBufferBytes[0].data(), kIdentity, 64), 0);
}

TEST_F(D3D11CommandTest, AStorageBufferUsedAsVertexInputIsCopiedAtEachDraw)
{
    // Replaces the fixture's plain vertex buffer by a storage buffer, which keeps a separate
    // m_vertex_buffer for drawing.
    m_vertices = Triangle(true);
    D3D11::D3D11_vertex_buffer& buffer = *Instance().m_vertex_buffers.Find(m_vertices);
    Begin(m_job, 0);
    DrawTriangle();
    ASSERT_NE(buffer.m_vertex_buffer, nullptr);
    ID3D11Buffer* vertex_buffer = buffer.m_vertex_buffer;
    const float moved[9] = {5, 5, 5, 6, 6, 6, 7, 7, 7};
    // Written straight to the storage buffer, so nothing tells the back end of the change; only a
    // copy made at the second draw can bring these values into the vertex buffer.
    m_host->context()->UpdateSubresource(buffer.m_storage_buffer, 0, nullptr, moved, 0, 0);
    DrawTriangle();
    End(m_job);
    // The copy reuses the buffer made for the first draw instead of creating another. It holds
    // nine floats, 36 bytes.
    EXPECT_EQ(buffer.m_vertex_buffer, vertex_buffer);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[1].vertexBuffers[0].buffer, IdOf(vertex_buffer));
    const std::vector<BYTE> bytes = m_inspection->ResourceBytes(vertex_buffer, 0);
    ASSERT_EQ(bytes.size(), sizeof moved);
    EXPECT_EQ(std::memcmp(bytes.data(), moved, sizeof moved), 0);
}

TEST_F(D3D11CommandTest, ANewRendererUnbindsTheResourcesOfThePreviousOne)
{
    // Register 3 leaves slots 0 to 2 empty, so unbinding has to reach the highest slot used and
    // not just count the one texture.
    m_shaders.programs[2] = {
        "float4 vertex_main(float3 position : POSITION) : SV_Position { return float4(position, 1.0); }",
        "Texture2D picture : register(t3); SamplerState picture__qxs_sampler__ : register(s3);\n"
        "float4 fragment_main() : SV_Target { return picture.Sample(picture__qxs_sampler__, float2(0.5, 0.5)); }",
        "",
        {Uniform("picture", NGL_TEXTURE)}};
    // 2 x 2 pixels of four bytes each make 16 bytes for the single level.
    std::vector<std::vector<uint8_t>> data = {std::vector<uint8_t>(16, 1)};
    NGL_texture_descriptor desc;
    desc.m_format = NGL_R8_G8_B8_A8_UNORM;
    desc.m_width = desc.m_height = 2;
    uint32_t picture = 0;
    ASSERT_TRUE(GenTexture(picture, desc, &data));
    // A texture uniform's value is the texture's id as a signed integer, not a view or a pointer.
    const int32_t value[1] = {static_cast<int32_t>(picture)};
    const void* values[] = {value};
    Begin(m_job, 0);
    DrawTriangle(2, values);
    DrawTriangle(1);
    End(m_job);
    ASSERT_EQ(Records().size(), 2u);
    // Slots 0 to 3 give four entries, of which the last holds the picture. m_max_srv_slot below is
    // the index 3, not that count.
    EXPECT_EQ(Records()[0].stages[d3dref::StagePixel].shaderResources.size(), 4u);
    EXPECT_TRUE(Records()[1].stages[d3dref::StagePixel].shaderResources.empty());
    EXPECT_TRUE(Records()[1].stages[d3dref::StagePixel].samplers.empty());
    EXPECT_EQ(Renderer(0).m_max_srv_slot[NGL_FRAGMENT_SHADER], 3);
}

// GenJob sorts the load and store actions into the subpasses. The first attachment is cleared in
// the subpass that uses it first and not again, which would erase what was drawn; the second is
// discarded when its first subpass starts and once more after the job.
TEST_F(D3D11CommandTest, SubpassesClearAndDiscardTheirAttachmentsOnce)
{
    const uint32_t first = ColorTarget(4, 4);
    const uint32_t second = ColorTarget(4, 4);
    // Makes the first byte of a cleared pixel 255, which is checked right after Begin.
    Instance().m_textures.Find(first)->m_descriptor.m_clear_value[0] = 1.0f;
    NGL_job_descriptor desc;
    NGL_attachment a;
    a.m_texture = static_cast<int32_t>(first);
    a.m_load_action = NGL_LOAD_CLEAR;
    NGL_attachment b;
    b.m_texture = static_cast<int32_t>(second);
    b.m_load_action = NGL_LOAD_DISCARD;
    b.m_store_action = NGL_STORE_DISCARD;
    desc.m_attachments = {a, b};
    // The states in each subpass follow the order of m_attachments. The first subpass lists one,
    // so the second attachment has no part in it.
    desc.m_subpasses = {{"first", {NGL_COLOR_ATTACHMENT}}, {"second", {NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT}}};
    desc.m_load_shader_callback = &LoadShaders;
    desc.m_user_data = &m_shaders;
    const uint32_t job = GenJob(desc);
    const D3D11::D3D11_job& record = *Instance().m_jobs.Find(job);
    EXPECT_EQ(record.m_subpasses[0].m_color_clears.size(), 1u);
    EXPECT_TRUE(record.m_subpasses[1].m_color_clears.empty());
    EXPECT_EQ(record.m_subpasses[1].m_discard_at_start.size(), 1u);
    EXPECT_EQ(record.m_subpasses[1].m_discard_after_job.size(), 1u);
    EXPECT_TRUE(record.m_subpasses[0].m_discard_after_job.empty());

    ID3D11Texture2D* second_texture = Instance().m_textures.Find(second)->m_texture;
    const void* values[] = {kIdentity, kWhite};
    Begin(job, 0);
    // Checked before the first draw, so the value comes from the clear and not from the triangle.
    EXPECT_EQ(m_inspection->ResourceBytes(Instance().m_textures.Find(first)->m_texture, 0)[0], 255);
    Draw(job, NGL_TRIANGLES, 1, 1, &m_vertices, m_indices, NGL_CULL_NONE, values);
    NextSubpass(job);
    EXPECT_EQ(m_inspection->ResourceBytes(second_texture, 0)[0], d3dref::kDiscardMarker);
    // Overwrites the marker left by the discard at the start, so the marker found after End comes
    // from the discard after the job.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    m_host->context()->ClearRenderTargetView(Instance().m_textures.Find(second)->m_rtvs[0], grey);
    Draw(job, NGL_TRIANGLES, 1, 1, &m_vertices, m_indices, NGL_CULL_NONE, values);
    End(job);
    EXPECT_EQ(m_inspection->ResourceBytes(second_texture, 0)[0], d3dref::kDiscardMarker);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[0].renderTargets, (std::vector<UINT64>{IdOf(Instance().m_textures.Find(first)->m_rtvs[0])}));
    EXPECT_EQ(Records()[1].renderTargets.size(), 2u);
}

// The index count stays 3, the size of the index buffer, with the 5 instances kept apart; it is
// not multiplied to 15.
TEST_F(D3D11CommandTest, DrawInstancedDrawsTheWholeIndexBufferPerInstance)
{
    const void* values[] = {kIdentity, kWhite};
    Begin(m_job, 0);
    DrawInstanced(m_job, NGL_TRIANGLES, 1, 1, &m_vertices, m_indices, NGL_CULL_BACK, values, 5);
    End(m_job);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].kind, d3dref::DrawKind::DrawIndexedInstanced);
    EXPECT_EQ(Records()[0].instanceCount, 5u);
    EXPECT_EQ(Records()[0].indexCount, 3u);
    EXPECT_EQ(Records()[0].rasterizer.CullMode, D3D11_CULL_BACK);
}

// Covers a dispatch on part of a buffer, and one whose shader doesn't compile: that call returns
// false and leaves no record, so one record remains from two calls.
TEST_F(D3D11CommandTest, DispatchBindsStorageBuffersAndRangesForUnorderedAccess)
{
    m_shaders.programs[7] = {"", "",
                             "RWStructuredBuffer<float> data : register(u1);\n"
                             "[numthreads(1, 1, 1)] void compute_main(uint3 id : SV_DispatchThreadID) { data[id.x] = 1.0; }",
                             {Uniform("data", NGL_BUFFER_SUBRESOURCE)}};
    m_shaders.programs[8] = {"", "", "[numthreads(1, 1, 1)] void compute_main() { broken }", {}};
    NGL_job_descriptor desc;
    desc.m_kind = 1;
    desc.m_subpasses = {{"compute", {}}};
    desc.m_load_shader_callback = &LoadShaders;
    desc.m_user_data = &m_shaders;
    const uint32_t job = GenJob(desc);
    const uint32_t storage = Triangle(true);
    // Buffer id, offset and size, in that order. The buffer holds 36 bytes, so 12 and 24 skip the
    // first vertex and reach exactly to the end.
    const uint32_t range[3] = {storage, 12, 24};
    const void* values[] = {range};
    Begin(job, 0);
    EXPECT_TRUE(Dispatch(job, 7, 2, 3, 4, values));
    EXPECT_FALSE(Dispatch(job, 8, 1, 1, 1, values));
    End(job);
    ASSERT_EQ(Records().size(), 1u);
    const d3dref::DrawRecord& record = Records()[0];
    EXPECT_EQ(record.kind, d3dref::DrawKind::Dispatch);
    EXPECT_EQ(record.groupCountX, 2u);
    EXPECT_EQ(record.groupCountY, 3u);
    EXPECT_EQ(record.groupCountZ, 4u);
    D3D11::D3D11_vertex_buffer& buffer = *Instance().m_vertex_buffers.Find(storage);
    // The shader uses register u1, so the record has an empty slot 0 and the view in slot 1.
    ASSERT_EQ(record.unorderedAccessViews.size(), 2u);
    // Asking for the same range again has to return the view the dispatch bound, so views are kept
    // per range.
    EXPECT_EQ(record.unorderedAccessViews[1], IdOf(buffer.RangeUAV(12, 24)));
    ID3D11UnorderedAccessView* bound = nullptr;
    // The view must not stay bound after the job, as Direct3D 11 doesn't let a resource be bound
    // for output and input at once.
    m_host->context()->CSGetUnorderedAccessViews(1, 1, &bound);
    EXPECT_EQ(bound, nullptr);
}

}  // namespace

namespace {

// Both subpasses use one depth texture, first through its writable view and then through the
// read-only one. The clear belongs to the first subpass alone, so the second still sees the depth
// that was drawn.
TEST_F(D3D11CommandTest, DepthAttachmentsAreClearedOnceAndBoundReadOnlyWhenAsked)
{
    const uint32_t color = ColorTarget(16, 16);
    NGL_texture_descriptor depth_desc;
    depth_desc.m_name = "depth";
    depth_desc.m_format = NGL_D24_UNORM;
    depth_desc.m_width = depth_desc.m_height = 16;
    depth_desc.m_is_renderable = true;
    depth_desc.m_clear_value[0] = 0.25f;
    uint32_t depth = 0;
    ASSERT_TRUE(GenTexture(depth, depth_desc, nullptr));
    NGL_job_descriptor desc;
    NGL_attachment c;
    c.m_texture = static_cast<int32_t>(color);
    NGL_attachment d;
    d.m_texture = static_cast<int32_t>(depth);
    d.m_load_action = NGL_LOAD_CLEAR;
    desc.m_attachments = {c, d};
    desc.m_subpasses = {{"opaque", {NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}},
                        {"decals", {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT}}};
    desc.m_load_shader_callback = &LoadShaders;
    desc.m_user_data = &m_shaders;
    const uint32_t job = GenJob(desc);
    const D3D11::D3D11_texture& depth_texture = *Instance().m_textures.Find(depth);
    const D3D11::D3D11_job& record = *Instance().m_jobs.Find(job);
    EXPECT_EQ(record.m_subpasses[0].m_depth_stencil, depth_texture.m_dsvs[0]);
    EXPECT_EQ(record.m_subpasses[1].m_depth_stencil, depth_texture.m_read_only_dsvs[0]);
    ASSERT_EQ(record.m_subpasses[0].m_depth_clears.size(), 1u);
    EXPECT_TRUE(record.m_subpasses[1].m_depth_clears.empty());
    // The job's viewport takes its size from the 16 x 16 attachments, not from the 64 x 32 screen.
    EXPECT_EQ(record.m_requested_state.m_viewport[2], 16);

    const void* values[] = {kIdentity, kWhite};
    Begin(job, 0);
    const std::vector<BYTE> bytes = m_inspection->ResourceBytes(depth_texture.m_texture, 0);
    ASSERT_EQ(bytes.size(), 16u * 16u * 4u);
    // Depth fills the low 24 bits of each four-byte pixel, so the fourth byte is left out. A clear
    // to 0.25 stores about 4194304, and 4194304 / 16777215 differs from 0.25 by far less than the
    // tolerance.
    const uint32_t stored = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
    EXPECT_NEAR(stored / 16777215.0, 0.25, 1e-6);
    Draw(job, NGL_TRIANGLES, 1, 1, &m_vertices, m_indices, NGL_CULL_NONE, values);
    NextSubpass(job);
    Draw(job, NGL_TRIANGLES, 1, 1, &m_vertices, m_indices, NGL_CULL_NONE, values);
    End(job);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[0].depthStencilView, IdOf(depth_texture.m_dsvs[0]));
    EXPECT_EQ(Records()[1].depthStencilView, IdOf(depth_texture.m_read_only_dsvs[0]));
    // The subpass is part of the state; a new subpass alone builds no new renderer.
    EXPECT_EQ(Instance().m_jobs.Find(job)->m_renderers.size(), 1u);
}

}  // namespace
