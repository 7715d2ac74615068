// Every draw and dispatch leaves a record of the bound state; problems at a draw become messages.

#include "fixture.h"

#include <algorithm>
#include <cstring>

using namespace d3dtest;

namespace {

// Checks what the device records and reports at draws and dispatches, with shaders compiled during
// the test. SetUp binds a small complete pipeline, so a test can change one piece of state, issue
// a call and read the outcome through inspect, either as a draw record or as a message. Records
// name objects by id rather than by pointer, which is why expectations go through id(). Records
// and messages accumulate within a test, so later checks use running totals or a count taken
// beforehand. DebugDraws reuses the pipeline on a device with the debug flag and reads messages
// through the info queue instead.
class Draws : public RefDevice {
protected:
    // The base runs first because everything below uses its device, context and host. The input
    // layout is validated against the vertex shader's bytecode, so vsCode has to live until
    // CreateInputLayout returns. No viewport is set here; a test that cares about one binds it
    // itself.
    void SetUp() override {
        RefDevice::SetUp();
        const std::vector<BYTE> vsCode = compileShader(kPositionVertexShader, "vertex_main", "vs_5_0");
        const std::vector<BYTE> psCode = compileShader(kPixelShader, "fragment_main", "ps_5_0");
        ASSERT_EQ(device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, vs.put()), S_OK);
        ASSERT_EQ(device->CreatePixelShader(psCode.data(), psCode.size(), nullptr, ps.put()), S_OK);
        const D3D11_INPUT_ELEMENT_DESC position{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        ASSERT_EQ(device->CreateInputLayout(&position, 1, vsCode.data(), vsCode.size(), layout.put()), S_OK);
        vertices = buffer(36, D3D11_BIND_VERTEX_BUFFER);  // three float3 positions
        context->VSSetShader(vs.get(), nullptr, 0);
        context->PSSetShader(ps.get(), nullptr, 0);
        context->IASetInputLayout(layout.get());
        ID3D11Buffer* vbs[] = {vertices.get()};
        // One vertex is a float3 of 12 bytes, so the 36-byte buffer holds vertices 0 to 2 and
        // vertex 3 would start exactly at its end. The range tests rely on these numbers.
        const UINT stride = 12, offset = 0;
        context->IASetVertexBuffers(0, 1, vbs, &stride, &offset);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        ID3D11RenderTargetView* targets[] = {host->backBufferView()};
        context->OMSetRenderTargets(1, targets, nullptr);
    }

    UINT64 id(ID3D11DeviceChild* object) { return inspect->ObjectId(object); }

    Com<ID3D11VertexShader> vs;
    Com<ID3D11PixelShader> ps;
    Com<ID3D11InputLayout> layout;
    Com<ID3D11Buffer> vertices;
};

// Changes nothing but the viewport after SetUp, so each expected value can be traced to one
// binding call there. The closing message count shows that the pipeline from SetUp draws without
// complaint, which the problem tests need as their baseline.
TEST_F(Draws, RecordHoldsTheBoundState) {
    const D3D11_VIEWPORT viewport{0, 0, 64, 32, 0, 1};
    context->RSSetViewports(1, &viewport);
    context->DrawInstanced(3, 2, 0, 0);
    ASSERT_EQ(inspect->DrawRecords().size(), 1u);
    const d3dref::DrawRecord& r = inspect->DrawRecords()[0];
    EXPECT_EQ(r.kind, d3dref::DrawKind::DrawInstanced);
    EXPECT_EQ(r.vertexCount, 3u);
    EXPECT_EQ(r.instanceCount, 2u);
    EXPECT_EQ(r.stages[d3dref::StageVertex].shader, id(vs.get()));
    EXPECT_EQ(r.stages[d3dref::StagePixel].shader, id(ps.get()));
    // No compute shader was bound, and an empty stage is recorded with id 0.
    EXPECT_EQ(r.stages[d3dref::StageCompute].shader, 0u);
    EXPECT_EQ(r.inputLayout, id(layout.get()));
    ASSERT_EQ(r.vertexBuffers.size(), 1u);
    EXPECT_EQ(r.vertexBuffers[0].buffer, id(vertices.get()));
    EXPECT_EQ(r.vertexBuffers[0].stride, 12u);
    EXPECT_EQ(r.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ASSERT_EQ(r.renderTargets.size(), 1u);
    EXPECT_EQ(r.renderTargets[0], id(host->backBufferView()));
    ASSERT_EQ(r.viewports.size(), 1u);
    EXPECT_EQ(r.viewports[0].Width, 64.0f);
    // Neither a rasterizer nor a depth-stencil state was set, so the record has to carry the D3D11
    // defaults in full, not just note that nothing was bound.
    EXPECT_EQ(r.rasterizer.CullMode, D3D11_CULL_BACK) << "the default state when none is bound";
    EXPECT_EQ(r.depthStencil.DepthFunc, D3D11_COMPARISON_LESS);
    EXPECT_EQ(messageCount(), 0u);
}

// Draws twice from one buffer, rewriting it in between. The buffer id is the same in both records,
// so only a copy of the bytes taken at each draw can tell them apart; a record that read the
// buffer later would show 2 in both.
TEST_F(Draws, ConstantBufferBytesAreThoseOfTheDraw) {
    Com<ID3D11Buffer> constants = buffer(16, D3D11_BIND_CONSTANT_BUFFER, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
    ID3D11Buffer* bound[] = {constants.get()};
    // Binds slot 1 and leaves slot 0 empty, to show that records keep slot positions.
    context->VSSetConstantBuffers(1, 1, bound);
    for (BYTE value : {BYTE{1}, BYTE{2}}) {
        D3D11_MAPPED_SUBRESOURCE mapped;
        ASSERT_EQ(context->Map(constants.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        std::memset(mapped.pData, value, 16);
        context->Unmap(constants.get(), 0);
        context->Draw(3, 0);
    }
    const auto& records = inspect->DrawRecords();
    ASSERT_EQ(records.size(), 2u);
    for (BYTE i = 0; i < 2; ++i) {
        const d3dref::StageRecord& vertex = records[i].stages[d3dref::StageVertex];
        // The list reaches up to the highest bound slot: binding slot 1 gives two entries, with id
        // 0 standing for the empty slot 0.
        ASSERT_EQ(vertex.constantBuffers.size(), 2u);
        EXPECT_EQ(vertex.constantBuffers[0], 0u);
        EXPECT_EQ(vertex.constantBuffers[1], id(constants.get()));
        // Record 0 must hold sixteen bytes of 1 and record 1 sixteen bytes of 2, matching the
        // order of the values written above.
        EXPECT_EQ(vertex.constantBufferBytes[1], std::vector<BYTE>(16, i + 1)) << "draw " << int(i);
    }
}

// Each case breaks the working pipeline in one way and expects exactly one message, so a check
// that also fires for a neighbouring problem fails here too. The lambdas capture nothing because
// the table stores them as plain function pointers; they get the context as an argument.
TEST_F(Draws, ProblemsAtTheDrawAreMessages) {
    // The first function changes state, the second issues the call. The range cases leave the
    // state alone and go wrong through their arguments: Draw(4, 0) needs 48 of 36 bytes, while
    // Draw(1, 3) asks for a single vertex but starts at byte 36, so checking the count without the
    // start would miss it.
    struct Case {
        const char* name;
        void (*setUp)(ID3D11DeviceContext1*);
        void (*draw)(ID3D11DeviceContext1*);
        D3D11_MESSAGE_ID expected;
    } cases[] = {
        {"no vertex shader", [](ID3D11DeviceContext1* c) { c->VSSetShader(nullptr, nullptr, 0); },
         [](ID3D11DeviceContext1* c) { c->Draw(3, 0); }, D3D11_MESSAGE_ID_REF_DRAW_SHADER_MISSING},
        {"no topology", [](ID3D11DeviceContext1* c) { c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED); },
         [](ID3D11DeviceContext1* c) { c->Draw(3, 0); }, D3D11_MESSAGE_ID_REF_DRAW_TOPOLOGY_UNDEFINED},
        {"past the vertex buffer", [](ID3D11DeviceContext1*) {}, [](ID3D11DeviceContext1* c) { c->Draw(4, 0); },
         D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE},
        {"start past the vertex buffer", [](ID3D11DeviceContext1*) {}, [](ID3D11DeviceContext1* c) { c->Draw(1, 3); },
         D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE},
        {"indexed without an index buffer", [](ID3D11DeviceContext1*) {}, [](ID3D11DeviceContext1* c) { c->DrawIndexed(3, 0, 0); },
         D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE},
        {"empty vertex slot the layout reads",
         [](ID3D11DeviceContext1* c) {
             // The layout from SetUp still reads its position from slot 0, so emptying that slot
             // leaves the draw without a source for it.
             ID3D11Buffer* none[] = {nullptr};
             const UINT zero = 0;
             c->IASetVertexBuffers(0, 1, none, &zero, &zero);
         },
         [](ID3D11DeviceContext1* c) { c->Draw(3, 0); }, D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE},
        {"dispatch without a compute shader", [](ID3D11DeviceContext1*) {}, [](ID3D11DeviceContext1* c) { c->Dispatch(1, 1, 1); },
         D3D11_MESSAGE_ID_REF_DRAW_SHADER_MISSING},
    };
    for (const Case& c : cases) {
        // Rebuilds the fixture for each case, so the message and record counts start again and no
        // broken state reaches the next case. The test framework has already run SetUp once before
        // the first case and runs TearDown once more after the last, so both must tolerate being
        // repeated.
        SetUp();
        c.setUp(context);
        c.draw(context);
        const auto messages = inspect->Messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].id, c.expected) << c.name;
        EXPECT_EQ(inspect->DrawRecords().size(), 1u) << c.name << ": the draw is recorded anyway";
        TearDown();
    }
}

// Shows that the range check follows the index values, not just the index count. Message counts
// are running totals, so each faulty draw has to raise the total by exactly one.
TEST_F(Draws, IndicesDecideWhichVerticesAreRead) {
    // Both arrays have three 16-bit indices, 6 bytes in all. Index 5 would need vertex bytes 60 to
    // 71 of a 36-byte buffer.
    const uint16_t inRange[] = {0, 1, 2}, outOfRange[] = {0, 1, 5};
    Com<ID3D11Buffer> good = buffer(sizeof inRange, D3D11_BIND_INDEX_BUFFER, D3D11_USAGE_DEFAULT, 0, inRange);
    Com<ID3D11Buffer> bad = buffer(sizeof outOfRange, D3D11_BIND_INDEX_BUFFER, D3D11_USAGE_DEFAULT, 0, outOfRange);
    context->IASetIndexBuffer(good.get(), DXGI_FORMAT_R16_UINT, 0);
    context->DrawIndexed(3, 0, 0);
    EXPECT_EQ(messageCount(), 0u);
    // The base vertex is added to each index, so 0, 1, 2 become 1, 2, 3. The same index buffer
    // passed a moment ago with base 0.
    context->DrawIndexed(3, 0, 1);
    EXPECT_EQ(messageCount(), 1u) << "base vertex 1 reads vertex 3";
    context->IASetIndexBuffer(bad.get(), DXGI_FORMAT_R16_UINT, 0);
    context->DrawIndexed(3, 0, 0);
    EXPECT_EQ(messageCount(), 2u);
    // Four 16-bit indices need 8 bytes and the buffer has 6. Index 5 is still among them, yet the
    // draw adds only one message.
    context->DrawIndexed(4, 0, 0);
    EXPECT_EQ(messageCount(), 3u) << "past the index buffer";
    // The last draw was faulty, and its record still has the arguments as they were passed,
    // including the count of 4 that the buffer cannot satisfy.
    const d3dref::DrawRecord& last = inspect->DrawRecords().back();
    EXPECT_EQ(last.indexBuffer, id(bad.get()));
    EXPECT_EQ(last.indexFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(last.indexCount, 4u);
}

// SetUp has the back buffer bound as render target, and here the same texture is also bound for
// reading by the pixel shader. The binding call leaves both in place, so the conflict is found at
// the draw.
TEST_F(Draws, AResourceReadAndWrittenAtOnceIsReported) {
    Com<ID3D11ShaderResourceView> backBufferSrv;
    ASSERT_EQ(device->CreateShaderResourceView(host->backBuffer(), nullptr, backBufferSrv.put()), S_OK);
    ID3D11ShaderResourceView* views[] = {backBufferSrv.get()};
    context->PSSetShaderResources(2, 1, views);  // after the target was bound: it stays
    context->Draw(3, 0);
    EXPECT_TRUE(hasMessage(D3D11_MESSAGE_ID_REF_DRAW_INPUT_OUTPUT_HAZARD));
    // Slot 2 is the highest one bound, so the list has three entries, the first two for empty
    // slots.
    EXPECT_EQ(inspect->DrawRecords()[0].stages[d3dref::StagePixel].shaderResources.size(), 3u);
}

// Covers dispatches with counts given directly and with counts read from a buffer. An indirect
// record must hold the counts actually read as well as the buffer they came from.
TEST_F(Draws, DispatchesAndIndirectArguments) {
    Com<ID3D11ComputeShader> cs;
    const std::vector<BYTE> csCode = compileShader(kComputeShader, "compute_main", "cs_5_0");
    ASSERT_EQ(device->CreateComputeShader(csCode.data(), csCode.size(), nullptr, cs.put()), S_OK);
    context->CSSetShader(cs.get(), nullptr, 0);
    // The two leading zeros are padding that makes the byte offset matter: offset 8 skips them and
    // reads 4, 5, 6, while a reader that ignored the offset would get 0, 0, 4.
    const UINT args[] = {0, 0, 4, 5, 6};
    Com<ID3D11Buffer> arguments = buffer(sizeof args, D3D11_BIND_UNORDERED_ACCESS, D3D11_USAGE_DEFAULT, 0, args,
                                         D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS);
    context->Dispatch(2, 3, 1);
    context->DispatchIndirect(arguments.get(), 8);
    ASSERT_EQ(inspect->DrawRecords().size(), 2u);
    const d3dref::DrawRecord& direct = inspect->DrawRecords()[0];
    EXPECT_EQ(direct.groupCountX, 2u);
    EXPECT_EQ(direct.groupCountY, 3u);
    const d3dref::DrawRecord& indirect = inspect->DrawRecords()[1];
    EXPECT_EQ(indirect.kind, d3dref::DrawKind::DispatchIndirect);
    EXPECT_EQ(indirect.groupCountX, 4u);
    EXPECT_EQ(indirect.groupCountZ, 6u);
    EXPECT_EQ(indirect.argumentBuffer, id(arguments.get()));
    EXPECT_EQ(indirect.stages[d3dref::StageCompute].shader, id(cs.get()));
    EXPECT_EQ(messageCount(), 0u);
    // Three counts take 12 bytes, so offset 12 would read up to byte 24 of a 20-byte buffer.
    // Offset 8 above ended exactly at byte 20 and raised nothing.
    context->DispatchIndirect(arguments.get(), 12);
    EXPECT_TRUE(hasMessage(D3D11_MESSAGE_ID_REF_DRAW_BUFFER_OUT_OF_RANGE)) << "arguments past the end";
}

class DebugDraws : public Draws {
protected:
    // Starts from the settings Draws uses and replaces the creation flags as a whole, so any flag
    // set there would have to be repeated here.
    d3dref::HostDesc desc() const override {
        d3dref::HostDesc d = Draws::desc();
        d.creationFlags = D3D11_CREATE_DEVICE_DEBUG;
        return d;
    }
};

// Runs one draw whose message is on the deny list and one whose message is not, then reads the
// stored message back through the public D3D11 interfaces.
TEST_F(DebugDraws, InfoQueueHonoursDenyListAndBreakSeverities) {
    Com<ID3D11Debug> debug;
    ASSERT_EQ(device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(debug.put())), S_OK);
    Com<ID3D11InfoQueue> queue;
    ASSERT_EQ(debug->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(queue.put())), S_OK);

    D3D11_MESSAGE_ID denied[] = {D3D11_MESSAGE_ID_SETPRIVATEDATA_CHANGINGPARAMS, D3D11_MESSAGE_ID_REF_DRAW_TOPOLOGY_UNDEFINED};
    // Zero-initialised, so the allow list is empty and restricts nothing; only the two denied ids
    // are held back.
    D3D11_INFO_QUEUE_FILTER filter{};
    filter.DenyList.NumIDs = 2;
    filter.DenyList.pIDList = denied;
    ASSERT_EQ(queue->AddStorageFilterEntries(&filter), S_OK);
    ASSERT_EQ(queue->SetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_ERROR, TRUE), S_OK);
    EXPECT_TRUE(queue->GetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_ERROR));

    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED);
    context->Draw(3, 0);  // denied
    EXPECT_EQ(queue->GetNumStoredMessages(), 0u);
    context->VSSetShader(nullptr, nullptr, 0);
    // A valid topology again, so the missing vertex shader is the only problem left and exactly
    // one message is expected.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    context->Draw(3, 0);  // stored and a break
    ASSERT_EQ(queue->GetNumStoredMessages(), 1u);
    // The count covers both draws, so it also shows that the denied message caused no break.
    EXPECT_EQ(inspect->BreakCount(), 1u);

    // The size of a message depends on its text, so it is read in two calls: the first passes no
    // destination and gets only the length, answered with S_FALSE, and the second fills the
    // storage. The message lies inside that storage, which must outlive every use of the pointer.
    SIZE_T length = 0;
    ASSERT_EQ(queue->GetMessage(0, nullptr, &length), S_FALSE);
    std::vector<BYTE> storage(length);
    auto* message = reinterpret_cast<D3D11_MESSAGE*>(storage.data());
    ASSERT_EQ(queue->GetMessage(0, message, &length), S_OK);
    EXPECT_EQ(message->ID, D3D11_MESSAGE_ID_REF_DRAW_SHADER_MISSING);
    EXPECT_EQ(message->Severity, D3D11_MESSAGE_SEVERITY_ERROR);
    EXPECT_STREQ(message->pDescription, "draw without a vertex shader");
}

// Hull and domain stages for triangle patches. The hull shader passes its three control points
// through and takes its factors from b0: level.x for the edges, level.y for the inside. The domain
// shader weights the corners by uvw, so (1, 0, 0) gives the position of corner 0. Only the hull
// side reads the constant buffer.
const char* const kTessellationShaders = R"(
struct Point { float4 position : POSITION; };
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
cbuffer factors : register(b0) { float4 level; };
Patch patch_constants(InputPatch<Point, 3> patch) {
    Patch p;
    p.edges[0] = level.x; p.edges[1] = level.x; p.edges[2] = level.x; p.inside = level.y;
    return p;
}
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("patch_constants")]
Point hull_main(InputPatch<Point, 3> patch, uint id : SV_OutputControlPointID) { return patch[id]; }
[domain("tri")]
float4 domain_main(Patch p, float3 uvw : SV_DomainLocation, const OutputPatch<Point, 3> patch) : SV_Position {
    return patch[0].position * uvw.x + patch[1].position * uvw.y + patch[2].position * uvw.z;
}
)";

// Follows the two tessellation stages through creation, binding, recording, reading back and
// clearing.
TEST_F(Draws, HullAndDomainShadersAreMadeBoundAndRecorded) {
    const std::vector<BYTE> hsCode = compileShader(kTessellationShaders, "hull_main", "hs_5_0");
    const std::vector<BYTE> dsCode = compileShader(kTessellationShaders, "domain_main", "ds_5_0");
    Com<ID3D11HullShader> hs;
    Com<ID3D11DomainShader> ds;
    // Bytecode is checked against the stage it is created for, so each shader is first offered to
    // the wrong function. Cutting 4 bytes off valid code must be refused as well. With valid code
    // and no output pointer the call only validates, which D3D11 answers with S_FALSE.
    EXPECT_EQ(device->CreateHullShader(dsCode.data(), dsCode.size(), nullptr, hs.put()), E_INVALIDARG);
    EXPECT_EQ(device->CreateDomainShader(hsCode.data(), hsCode.size(), nullptr, ds.put()), E_INVALIDARG);
    EXPECT_EQ(device->CreateHullShader(hsCode.data(), hsCode.size() - 4, nullptr, hs.put()), E_INVALIDARG);
    EXPECT_EQ(device->CreateHullShader(hsCode.data(), hsCode.size(), nullptr, nullptr), S_FALSE);
    ASSERT_EQ(device->CreateHullShader(hsCode.data(), hsCode.size(), nullptr, hs.put()), S_OK);
    ASSERT_EQ(device->CreateDomainShader(dsCode.data(), dsCode.size(), nullptr, ds.put()), S_OK);

    Com<ID3D11Buffer> factors = buffer(16, D3D11_BIND_CONSTANT_BUFFER);
    ID3D11Buffer* bound[] = {factors.get()};
    context->HSSetShader(hs.get(), nullptr, 0);
    context->HSSetConstantBuffers(0, 1, bound);
    context->DSSetShader(ds.get(), nullptr, 0);
    // Hull shaders take patches, so the triangle list from SetUp has to go. Three control points
    // match InputPatch<Point, 3>, and the three vertices drawn make one patch.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST);
    // Taken after the refused creations, so that any messages they left are not charged to the
    // draw.
    const size_t refusals = messageCount();
    context->Draw(3, 0);
    EXPECT_EQ(messageCount(), refusals);
    const d3dref::DrawRecord& r = inspect->DrawRecords().at(0);
    EXPECT_EQ(r.stages[d3dref::StageHull].shader, id(hs.get()));
    ASSERT_EQ(r.stages[d3dref::StageHull].constantBuffers.size(), 1u);
    EXPECT_EQ(r.stages[d3dref::StageHull].constantBuffers[0], id(factors.get()));
    EXPECT_EQ(r.stages[d3dref::StageDomain].shader, id(ds.get()));
    // Constant buffers are bound per stage: the one set for the hull stage must not show up in the
    // domain stage.
    EXPECT_TRUE(r.stages[d3dref::StageDomain].constantBuffers.empty());

    Com<ID3D11HullShader> boundHull;
    Com<ID3D11Buffer> boundFactors;
    context->HSGetShader(boundHull.put(), nullptr, nullptr);
    context->HSGetConstantBuffers(0, 1, boundFactors.put());
    EXPECT_EQ(boundHull.get(), hs.get());
    EXPECT_EQ(boundFactors.get(), factors.get());
    // ClearState unbinds every stage; the domain shader, not read back before, stands for them
    // here.
    context->ClearState();
    Com<ID3D11DomainShader> boundDomain;
    context->DSGetShader(boundDomain.put(), nullptr, nullptr);
    EXPECT_FALSE(boundDomain);
}

// Views, constant buffers and the input layout are checked against the shaders bound at the draw.
TEST_F(Draws, BoundStateIsCheckedAgainstTheShadersReflection) {
    // The registers are spread out on purpose, t1 for the texture and b2 for the constants, so a
    // check that assumed slot 0 would look in the wrong place. The cbuffer takes 80 bytes: 64 for
    // the matrix and 16 for tint. The cases bind no sampler to s1, and none expects a message
    // about it.
    const std::vector<BYTE> psCode = compileShader(R"(
Texture2D picture : register(t1);
SamplerState picture__qxs_sampler__ : register(s1);
cbuffer material : register(b2) { float4x4 transform; float4 tint; };
float4 fragment_main(float4 position : SV_Position) : SV_Target {
    return mul(transform, picture.Sample(picture__qxs_sampler__, position.xy)) * tint;
})", "fragment_main", "ps_5_0");
    // Needs a NORMAL input, while the layout from SetUp supplies only POSITION.
    const std::vector<BYTE> vsCode = compileShader(
        "float4 vertex_main(float3 position : POSITION, float3 normal : NORMAL) : SV_Position { return float4(position + normal, 1.0); }",
        "vertex_main", "vs_5_0");
    Com<ID3D11PixelShader> textured;
    Com<ID3D11VertexShader> withNormals;
    ASSERT_EQ(device->CreatePixelShader(psCode.data(), psCode.size(), nullptr, textured.put()), S_OK);
    ASSERT_EQ(device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, withNormals.put()), S_OK);

    Com<ID3D11Texture2D> flat, layered;
    D3D11_TEXTURE2D_DESC d = texture2D(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, flat.put()), S_OK);
    // Everything but the array size stays the same, so the view dimension is the only difference
    // the shader check can see.
    d.ArraySize = 2;
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, layered.put()), S_OK);
    Com<ID3D11ShaderResourceView> flatView, layeredView;
    ASSERT_EQ(device->CreateShaderResourceView(flat.get(), nullptr, flatView.put()), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(layered.get(), nullptr, layeredView.put()), S_OK);
    // Views made without a description report the whole resource they see.
    D3D11_SHADER_RESOURCE_VIEW_DESC described;
    flatView->GetDesc(&described);
    EXPECT_EQ(described.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(described.Texture2D.MipLevels, 1u);
    layeredView->GetDesc(&described);
    EXPECT_EQ(described.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(described.Texture2DArray.ArraySize, 2u);
    EXPECT_EQ(described.Format, DXGI_FORMAT_R8G8B8A8_UNORM);

    // Exactly the 80 bytes the shader declares, and 64, which holds the matrix but not tint.
    Com<ID3D11Buffer> whole = buffer(80, D3D11_BIND_CONSTANT_BUFFER), tooSmall = buffer(64, D3D11_BIND_CONSTANT_BUFFER);

    // The pointers are borrowed from the Com objects above. Expected ids must be listed in
    // ascending order, since they are compared with a sorted list.
    struct Case {
        const char* name;
        ID3D11ShaderResourceView* view;
        ID3D11Buffer* constants;
        ID3D11VertexShader* vertexShader;
        std::vector<D3D11_MESSAGE_ID> expected;
    } cases[] = {
        {"all fit", flatView.get(), whole.get(), vs.get(), {}},
        {"nothing bound is not checked", nullptr, nullptr, vs.get(), {}},
        {"array view for a 2D texture", layeredView.get(), whole.get(), vs.get(), {D3D11_MESSAGE_ID_REF_DRAW_SRV_DIMENSION}},
        {"constant buffer too small", flatView.get(), tooSmall.get(), vs.get(), {D3D11_MESSAGE_ID_REF_DRAW_CONSTANT_BUFFER_SIZE}},
        {"layout lacks an input of the bound vertex shader", flatView.get(), whole.get(), withNormals.get(),
         {D3D11_MESSAGE_ID_REF_DRAW_INPUT_LAYOUT_MISMATCH}},
        {"every problem once", layeredView.get(), tooSmall.get(), withNormals.get(),
         {D3D11_MESSAGE_ID_REF_DRAW_SRV_DIMENSION, D3D11_MESSAGE_ID_REF_DRAW_CONSTANT_BUFFER_SIZE, D3D11_MESSAGE_ID_REF_DRAW_INPUT_LAYOUT_MISMATCH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is not rebuilt between cases, so messages pile up and only those from this
        // index on belong to the current case. For the same reason each pass sets all four
        // bindings again, including null ones, which clear what the previous case left.
        const size_t before = messageCount();
        context->PSSetShader(textured.get(), nullptr, 0);
        context->PSSetShaderResources(1, 1, &c.view);
        context->PSSetConstantBuffers(2, 1, &c.constants);
        context->VSSetShader(c.vertexShader, nullptr, 0);
        context->Draw(3, 0);
        const auto messages = inspect->Messages();
        std::vector<D3D11_MESSAGE_ID> raised;
        for (size_t i = before; i < messages.size(); ++i) raised.push_back(messages[i].id);
        // Sorting makes the comparison independent of the order in which the checks run.
        std::sort(raised.begin(), raised.end());
        EXPECT_EQ(raised, c.expected);
    }
    // Searches the messages of all cases for the exact text, which must name the missing input by
    // semantic and index so that a reader can find it.
    const auto messages = inspect->Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const d3dref::Message& m) {
        return m.text == "vertex shader: input NORMAL0 is missing from the bound input layout";
    }));
}

// The counterpart of DebugDraws: without the flag the device denies having either interface, so
// callers can use the query itself to find out whether debugging is on.
TEST_F(Draws, DebugInterfacesNeedTheDebugFlag) {
    Com<ID3D11Debug> debug;
    EXPECT_EQ(device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(debug.put())), E_NOINTERFACE);
    Com<ID3D11InfoQueue> queue;
    EXPECT_EQ(device->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(queue.put())), E_NOINTERFACE);
}

} // namespace
