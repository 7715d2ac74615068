// Descriptor heaps and views, root signatures, pipeline states, and draws and dispatches
// recorded with the bindings they resolve at execution.

#include "fixture12.h"

#include <cstring>

namespace d3d12test {
namespace {

using Type = d3dref::DescriptorRecord::Type;

// Helpers for the binding tests. Those that return objects use EXPECT, because Google Test's
// ASSERT macros return without a value and work only in void functions; a failed creation
// therefore comes back as a null pointer.
class Bindings12 : public Device12Test {
protected:
    // Only a heap created with visible set has GPU handles that a root descriptor table can use.
    ComPtr<ID3D12DescriptorHeap> heap(D3D12_DESCRIPTOR_HEAP_TYPE type, UINT count, bool visible) {
        const D3D12_DESCRIPTOR_HEAP_DESC desc{type, count, visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ComPtr<ID3D12DescriptorHeap> created;
        EXPECT_EQ(device->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&created)), S_OK);
        return created;
    }
    // Computes heap start + index * increment without a bounds check, which lets tests build
    // handles past the end on purpose.
    D3D12_CPU_DESCRIPTOR_HANDLE cpu(ID3D12DescriptorHeap* h, UINT index) {
        return CD3DX12_CPU_DESCRIPTOR_HANDLE(h->GetCPUDescriptorHandleForHeapStart(), index,
                                             device->GetDescriptorHandleIncrementSize(h->GetDesc().Type));
    }
    // The heap must be shader visible; for others the start handle is 0 and the result points
    // nowhere useful.
    D3D12_GPU_DESCRIPTOR_HANDLE gpu(ID3D12DescriptorHeap* h, UINT index) {
        return CD3DX12_GPU_DESCRIPTOR_HANDLE(h->GetGPUDescriptorHandleForHeapStart(), index,
                                             device->GetDescriptorHandleIncrementSize(h->GetDesc().Type));
    }
    // Without a resource there is nothing to derive a view from, so a null view must state its
    // format and dimension itself.
    static D3D12_SHADER_RESOURCE_VIEW_DESC nullTextureView() {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.Texture2D.MipLevels = 1;
        return view;
    }
    // Serialises and creates; null with a test failure when either step fails.
    ComPtr<ID3D12RootSignature> rootSignature(const D3D12_ROOT_SIGNATURE_DESC& desc) {
        ComPtr<ID3DBlob> blob, error;
        EXPECT_EQ(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error), S_OK);
        ComPtr<ID3D12RootSignature> root;
        // A refused description leaves no blob, and reading through it would crash the test
        // instead of failing it.
        if (blob) {
            EXPECT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&root)), S_OK);
        }
        return root;
    }
    // An error text for a description the serialiser refuses; empty when it accepts it.
    std::string serialiseError(const D3D12_ROOT_SIGNATURE_DESC& desc) {
        ComPtr<ID3DBlob> blob, error;
        const HRESULT hr = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error);
        if (SUCCEEDED(hr)) return {};
        // A refusal must leave the blob output null, whatever error text comes with it.
        EXPECT_FALSE(blob);
        // The blob is read as a C string, so this relies on the error text being null-terminated.
        return error ? static_cast<const char*>(error->GetBufferPointer()) : "no error blob";
    }
    // Builds a pipeline with one vertex attribute and one render target that goes with the given
    // root signature. The signature must allow the input-assembler layout, since the pipeline
    // declares one.
    ComPtr<ID3D12PipelineState> graphicsPipeline(ID3D12RootSignature* root) {
        static const BYTE code[] = {1, 2, 3, 4};
        // This array ends with the call, yet a later test reads the semantic name through a draw
        // record, so it also checks that the pipeline keeps its own copy.
        const D3D12_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = root;
        desc.VS = {code, sizeof code};
        // Passing 2 of the 4 bytes gives the stages different lengths, so a record that swapped VS
        // and PS would show.
        desc.PS = {code, 2};
        desc.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        desc.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT);
        // The zeroed description would mask out every sample.
        desc.SampleMask = UINT_MAX;
        desc.InputLayout = {elements, 1};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        ComPtr<ID3D12PipelineState> pipeline;
        EXPECT_EQ(device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&pipeline)), S_OK);
        return pipeline;
    }
};

TEST_F(Bindings12, HeapsHandOutHandlesAndCheckTheirBounds) {
    auto views = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, false);
    EXPECT_EQ(views->GetGPUDescriptorHandleForHeapStart().ptr, 0u) << "not shader visible";
    EXPECT_NE(heap(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 4, true)->GetGPUDescriptorHandleForHeapStart().ptr, 0u);
    // D3D12 allows the shader-visible flag only on CBV/SRV/UAV and sampler heaps, so an RTV heap
    // with it must be refused.
    const D3D12_DESCRIPTOR_HEAP_DESC visibleRtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 4, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    ComPtr<ID3D12DescriptorHeap> refused;
    EXPECT_EQ(device->CreateDescriptorHeap(&visibleRtv, IID_PPV_ARGS(&refused)), E_INVALIDARG);

    const auto view = nullTextureView();
    // Index 3 is the last slot of the 4, so this call is valid and the one below, at index 4, is
    // the first that is not.
    device->CreateShaderResourceView(nullptr, &view, cpu(views.Get(), 3));
    EXPECT_TRUE(log().empty());
    device->CreateShaderResourceView(nullptr, &view, cpu(views.Get(), 4));
    ASSERT_EQ(log().size(), 1u) << "an index past the heap's end is an entry";
    EXPECT_NE(log()[0].find("past the end"), std::string::npos) << log()[0];
    // A heap of another type is no place for a view either.
    auto samplers = heap(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 4, false);
    device->CreateShaderResourceView(nullptr, &view, cpu(samplers.Get(), 0));
    // The log was not cleared, so the total of 2 means that the wrong heap type added exactly one
    // entry.
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(Bindings12, InspectionShowsWhatACpuSlotHoldsWithoutEntries) {
    auto views = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, false);
    auto texture = committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1),
                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // With a null description the view is derived from the texture itself.
    device->CreateShaderResourceView(texture.Get(), nullptr, cpu(views.Get(), 2));
    const d3dref::DescriptorRecord slot = inspect->CpuDescriptor(cpu(views.Get(), 2), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    EXPECT_EQ(slot.type, Type::ShaderResource);
    EXPECT_EQ(slot.resource, inspect->ObjectId(texture.Get()));
    // Slot 1 was never written and must read as empty, not as a copy of its neighbour.
    EXPECT_EQ(inspect->CpuDescriptor(cpu(views.Get(), 1), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV).type, Type::Empty);
    // Three lookups that must find nothing: one slot past the end, a filled slot asked for under
    // the wrong heap type, and an address that is not a slot of this heap.
    for (const auto& [handle, type] : {std::pair{cpu(views.Get(), 4), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV},
                                       std::pair{cpu(views.Get(), 2), D3D12_DESCRIPTOR_HEAP_TYPE_RTV},
                                       std::pair{D3D12_CPU_DESCRIPTOR_HANDLE{7}, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV}})
        EXPECT_EQ(inspect->CpuDescriptor(handle, type).type, Type::Empty);
    // Looking up bad handles through the inspection interface must not log, unlike using them in a
    // device call.
    EXPECT_TRUE(log().empty());
}

TEST_F(Bindings12, CopyDescriptorsCopiesRecordsIncludingNullViews) {
    auto source = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, false);
    auto visible = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8, true);
    auto texture = committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1),
                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    const auto nullView = nullTextureView();
    // The source heap holds the null view in slot 0 and the texture's view in slot 1; the array
    // src below lists them in the opposite order.
    device->CreateShaderResourceView(nullptr, &nullView, cpu(source.Get(), 0));
    device->CreateShaderResourceView(texture.Get(), nullptr, cpu(source.Get(), 1));

    // Destination 5 gets the texture's view first, then the null view over it.
    const D3D12_CPU_DESCRIPTOR_HANDLE dst[] = {cpu(visible.Get(), 5)};
    const D3D12_CPU_DESCRIPTOR_HANDLE src[] = {cpu(source.Get(), 1), cpu(source.Get(), 0)};
    const UINT one[] = {1, 1};
    // Puts the texture's view in slot 5 first, so the next copy has something to replace. Were
    // null views skipped when copying, the texture would still be there at the end.
    device->CopyDescriptorsSimple(1, dst[0], src[0], D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    device->CopyDescriptors(1, dst, one, 1, &src[1], one, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    // Counts that differ copy nothing.
    const UINT two[] = {2};
    // The destination asks for 2 descriptors and the source offers 1. The call must leave one
    // entry and keep slot 5 as it was.
    device->CopyDescriptors(1, dst, two, 1, &src[0], one, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    ASSERT_EQ(log().size(), 1u);
    // Clears the expected entry so that the check after the draw sees only what execution adds.
    inspect->ClearDebugLog();

    // A table over the copied slot resolves to the null view at execution.
    const CD3DX12_DESCRIPTOR_RANGE range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0);
    CD3DX12_ROOT_PARAMETER parameter;
    parameter.InitAsDescriptorTable(1, &range);
    auto root = rootSignature(CD3DX12_ROOT_SIGNATURE_DESC(1, &parameter, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT));
    auto pipeline = graphicsPipeline(root.Get());
    ID3D12DescriptorHeap* heaps[] = {visible.Get()};
    // The heap is bound before the table is set, since the table's GPU handle points into it.
    list->SetDescriptorHeaps(1, heaps);
    list->SetGraphicsRootSignature(root.Get());
    list->SetPipelineState(pipeline.Get());
    list->SetGraphicsRootDescriptorTable(0, gpu(visible.Get(), 5));
    list->DrawInstanced(3, 1, 0, 0);
    run();
    // A null view has no resource whose state could be wrong, so the draw must pass without an
    // entry.
    EXPECT_TRUE(log().empty());
    const auto draws = inspect->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto& table = draws[0].rootArguments.at(0);
    ASSERT_EQ(table.descriptors.size(), 1u);
    EXPECT_EQ(table.descriptors[0].type, Type::ShaderResource);
    // Id 0 stands for no resource. Together with the format below, it shows that the null view's
    // record was copied, not that the slot is empty.
    EXPECT_EQ(table.descriptors[0].resource, 0u);
    EXPECT_EQ(table.descriptors[0].srv.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
}

TEST_F(Bindings12, RootSignaturesSerialiseOrFailWithAnErrorText) {
    const CD3DX12_DESCRIPTOR_RANGE ranges[] = {CD3DX12_DESCRIPTOR_RANGE(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 0),
                                               CD3DX12_DESCRIPTOR_RANGE(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0)};
    const CD3DX12_DESCRIPTOR_RANGE samplerRange(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0);
    CD3DX12_ROOT_PARAMETER parameters[4];
    // The four parameters cost 2 for the CBV, 1 for each table and 16 for the constants, which is
    // 20 of the 64 DWORDs.
    parameters[0].InitAsConstantBufferView(0, 0, D3D12_SHADER_VISIBILITY_VERTEX);
    parameters[1].InitAsDescriptorTable(2, ranges, D3D12_SHADER_VISIBILITY_PIXEL);
    // Samplers get a table of their own because validation refuses to mix them with SRV or UAV
    // ranges.
    parameters[2].InitAsDescriptorTable(1, &samplerRange, D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[3].InitAsConstants(16, 1);
    CD3DX12_STATIC_SAMPLER_DESC samplers[2] = {CD3DX12_STATIC_SAMPLER_DESC(1), CD3DX12_STATIC_SAMPLER_DESC(2)};
    const auto flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT | D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS;
    auto root = rootSignature(CD3DX12_ROOT_SIGNATURE_DESC(4, parameters, 2, samplers, flags));
    ASSERT_TRUE(root);

    // What the device read back is what was described.
    auto pipeline = graphicsPipeline(root.Get());
    list->SetGraphicsRootSignature(root.Get());
    list->SetPipelineState(pipeline.Get());
    // Nothing was bound to the four parameters. The draw is still recorded with its layout, and
    // each unset parameter adds one entry.
    list->DrawInstanced(3, 1, 0, 0);
    run();
    const auto draws = inspect->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto& layout = *draws[0].rootLayout;
    EXPECT_EQ(layout.flags, flags);
    ASSERT_EQ(layout.parameters.size(), 4u);
    // Two ranges, one visibility and a count of 16 cover fields that the serialised form stores
    // per parameter, so a reader out of step with the writer would fail here.
    EXPECT_EQ(layout.parameters[1].ranges.size(), 2u);
    EXPECT_EQ(layout.parameters[1].visibility, D3D12_SHADER_VISIBILITY_PIXEL);
    EXPECT_EQ(layout.parameters[3].num32BitValues, 16u);
    EXPECT_EQ(layout.staticSamplers.size(), 2u);
    EXPECT_EQ(log().size(), 4u) << "every root parameter was left unset";
    inspect->ClearDebugLog();

    struct Case {
        const char* name;
        D3D12_ROOT_SIGNATURE_DESC desc;
        const char* text;  // empty: accepted
    };
    CD3DX12_STATIC_SAMPLER_DESC sameRegister[2] = {CD3DX12_STATIC_SAMPLER_DESC(3), CD3DX12_STATIC_SAMPLER_DESC(3)};
    CD3DX12_STATIC_SAMPLER_DESC otherStages[2] = {CD3DX12_STATIC_SAMPLER_DESC(3), CD3DX12_STATIC_SAMPLER_DESC(3)};
    // The same register is allowed twice when no stage can see both samplers; the pair in
    // sameRegister keeps the default visibility of all stages and so collides.
    otherStages[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    otherStages[1].ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
    CD3DX12_ROOT_PARAMETER sixtyFour[2], sixtyFive[2];
    // Constants cost 1 DWORD each and a root CBV costs 2, so these pairs come to 62 + 2 = 64 and
    // 63 + 2 = 65, one on each side of the limit.
    sixtyFour[0].InitAsConstants(62, 0);
    sixtyFour[1].InitAsConstantBufferView(1);
    sixtyFive[0].InitAsConstants(63, 0);
    sixtyFive[1].InitAsConstantBufferView(1);
    const Case cases[] = {
        {"two static samplers on one register and space", CD3DX12_ROOT_SIGNATURE_DESC(0, nullptr, 2, sameRegister), "both use register s3"},
        {"one register in two stages", CD3DX12_ROOT_SIGNATURE_DESC(0, nullptr, 2, otherStages), ""},
        {"64 DWORDs", CD3DX12_ROOT_SIGNATURE_DESC(2, sixtyFour), ""},
        {"65 DWORDs", CD3DX12_ROOT_SIGNATURE_DESC(2, sixtyFive), "65 DWORDs"},
        {"no parameters at all", CD3DX12_ROOT_SIGNATURE_DESC(0, nullptr), ""},
    };
    for (const Case& c : cases) {
        const std::string error = serialiseError(c.desc);
        // An empty expected text means that the description must be accepted. It needs a branch of
        // its own because find with an empty text succeeds on any string.
        if (*c.text == 0)
            EXPECT_EQ(error, "") << c.name;
        else
            EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    }
    ComPtr<ID3D12RootSignature> bad;
    // The first four bytes read as 0x04030201, which is not the tag, so reading stops at the first
    // field.
    const BYTE garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(device->CreateRootSignature(0, garbage, sizeof garbage, IID_PPV_ARGS(&bad)), E_INVALIDARG);
}

TEST_F(Bindings12, DrawsRecordTheirResolvedBindings) {
    auto views = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 16, true);
    auto staging = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, false);
    auto samplers = heap(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 4, true);
    auto targets = heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 2, false);
    auto texture = committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, 1),
                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    auto color = committed(D3D12_HEAP_TYPE_DEFAULT,
                           CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 2, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                           D3D12_RESOURCE_STATE_RENDER_TARGET);
    auto constants = buffer(D3D12_HEAP_TYPE_UPLOAD, 4096, D3D12_RESOURCE_STATE_GENERIC_READ);
    auto vertices = buffer(D3D12_HEAP_TYPE_DEFAULT, 1200, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
    auto indices = buffer(D3D12_HEAP_TYPE_DEFAULT, 600, D3D12_RESOURCE_STATE_INDEX_BUFFER);

    const CD3DX12_DESCRIPTOR_RANGE viewRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0), samplerRange(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1, 0);
    CD3DX12_ROOT_PARAMETER parameters[4];
    parameters[0].InitAsConstantBufferView(0);
    parameters[1].InitAsDescriptorTable(1, &viewRange, D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[2].InitAsDescriptorTable(1, &samplerRange, D3D12_SHADER_VISIBILITY_PIXEL);
    parameters[3].InitAsConstants(4, 1);
    auto root = rootSignature(CD3DX12_ROOT_SIGNATURE_DESC(4, parameters, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT));
    auto pipeline = graphicsPipeline(root.Get());

    // The view is staged and copied to the visible heap only after the draw was recorded.
    device->CreateShaderResourceView(texture.Get(), nullptr, cpu(staging.Get(), 0));
    const D3D12_SAMPLER_DESC point{D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                   D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 0, 1, D3D12_COMPARISON_FUNC_ALWAYS, {}, 0, D3D12_FLOAT32_MAX};
    // Slot 2 rather than 0, so that a table resolved from the heap's start would miss it.
    device->CreateSampler(&point, cpu(samplers.Get(), 2));
    device->CreateRenderTargetView(color.Get(), nullptr, cpu(targets.Get(), 1));

    ID3D12DescriptorHeap* heaps[] = {views.Get(), samplers.Get()};
    list->SetDescriptorHeaps(2, heaps);
    list->SetGraphicsRootSignature(root.Get());
    list->SetPipelineState(pipeline.Get());
    // An offset of 512 keeps the 256-byte alignment that D3D12 asks of constant buffers, and the
    // record must later give it back as buffer plus offset.
    list->SetGraphicsRootConstantBufferView(0, constants->GetGPUVirtualAddress() + 512);
    list->SetGraphicsRootDescriptorTable(1, gpu(views.Get(), 7));
    list->SetGraphicsRootDescriptorTable(2, gpu(samplers.Get(), 2));
    const UINT values[] = {10, 20, 30, 40};
    list->SetGraphicsRoot32BitConstants(3, 4, values, 0);
    // The view starts 120 bytes in and covers the remaining 1200 - 120 = 1080 bytes, which hold 90
    // vertices of 12 bytes.
    const D3D12_VERTEX_BUFFER_VIEW vbv{vertices->GetGPUVirtualAddress() + 120, 1080, 12};
    // Only slot 1 is bound. The record must then list two vertex buffers, with slot 0 present but
    // without a resource.
    list->IASetVertexBuffers(1, 1, &vbv);
    const D3D12_INDEX_BUFFER_VIEW ibv{indices->GetGPUVirtualAddress(), 600, DXGI_FORMAT_R16_UINT};
    list->IASetIndexBuffer(&ibv);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = cpu(targets.Get(), 1);
    list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
    const D3D12_VIEWPORT viewport{0, 0, 4, 2, 0, 1};
    const D3D12_RECT scissor{0, 0, 4, 2};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    const FLOAT red[] = {1, 0, 0, 1};
    // The target was created in RENDER_TARGET, so neither the clear nor the draw needs a barrier
    // first.
    list->ClearRenderTargetView(rtv, red, 0, nullptr);
    // In order: index count, instance count, start index, base vertex and start instance. All five
    // values differ, so arguments recorded in the wrong place would be noticed.
    list->DrawIndexedInstanced(300, 2, 6, -1, 1);
    // Fills slot 7 after the draw was recorded but before it executes. The test passes only if
    // descriptor tables are resolved at execution.
    device->CopyDescriptorsSimple(1, cpu(views.Get(), 7), cpu(staging.Get(), 0), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    run();
    // The streamed message is evaluated only when the expectation fails, which is when the log has
    // a first entry to show.
    EXPECT_TRUE(log().empty()) << log().front();

    const auto draws = inspect->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const d3dref::DrawRecord12& draw = draws[0];
    EXPECT_EQ(draw.kind, d3dref::DrawKind12::DrawIndexedInstanced);
    EXPECT_EQ(draw.indexCountPerInstance, 300u);
    EXPECT_EQ(draw.instanceCount, 2u);
    EXPECT_EQ(draw.startIndex, 6u);
    EXPECT_EQ(draw.baseVertex, -1);
    EXPECT_EQ(draw.startInstance, 1u);
    EXPECT_EQ(draw.rootSignature, inspect->ObjectId(root.Get()));
    EXPECT_EQ(draw.pipelineState, inspect->ObjectId(pipeline.Get()));
    ASSERT_TRUE(draw.pipeline);
    EXPECT_STREQ(draw.pipeline->graphics.InputLayout.pInputElementDescs[0].SemanticName, "POSITION");
    EXPECT_EQ(draw.pipeline->graphics.PS.BytecodeLength, 2u);
    ASSERT_EQ(draw.rootArguments.size(), 4u);
    // The root CBV was given as a bare GPU address; the record must resolve it to the owning
    // buffer and the 512 bytes from its start.
    EXPECT_EQ(draw.rootArguments[0].resource, inspect->ObjectId(constants.Get()));
    EXPECT_EQ(draw.rootArguments[0].offset, 512u);
    ASSERT_EQ(draw.rootArguments[1].descriptors.size(), 1u);
    EXPECT_EQ(draw.rootArguments[1].descriptors[0].resource, inspect->ObjectId(texture.Get()));
    ASSERT_EQ(draw.rootArguments[2].descriptors.size(), 1u);
    EXPECT_EQ(draw.rootArguments[2].descriptors[0].sampler.Filter, D3D12_FILTER_MIN_MAG_MIP_POINT);
    EXPECT_EQ(draw.rootArguments[3].constants, (std::vector<UINT>{10, 20, 30, 40}));
    // Size is asserted because the next lines index both slots.
    ASSERT_EQ(draw.vertexBuffers.size(), 2u);
    EXPECT_EQ(draw.vertexBuffers[0].resource, 0u);
    EXPECT_EQ(draw.vertexBuffers[1].resource, inspect->ObjectId(vertices.Get()));
    EXPECT_EQ(draw.vertexBuffers[1].offset, 120u);
    EXPECT_EQ(draw.vertexBuffers[1].stride, 12u);
    EXPECT_EQ(draw.indexBuffer.resource, inspect->ObjectId(indices.Get()));
    EXPECT_EQ(draw.indexBuffer.format, DXGI_FORMAT_R16_UINT);
    ASSERT_EQ(draw.renderTargets.size(), 1u);
    EXPECT_EQ(draw.renderTargets[0].resource, inspect->ObjectId(color.Get()));
    EXPECT_EQ(draw.viewports.size(), 1u);
    EXPECT_EQ(draw.scissors.size(), 1u);
    EXPECT_EQ(draw.topology, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The clear really wrote the texels.
    const std::vector<BYTE> texels = inspect->ResourceBytes(color.Get(), 0);
    // 4 x 2 texels of 4 bytes each make 32 bytes.
    ASSERT_EQ(texels.size(), 32u);
    // The clear colour 1, 0, 0, 1 becomes 255, 0, 0, 255 in an 8-bit normalised format.
    for (size_t i = 0; i < texels.size(); i += 4) EXPECT_EQ((std::vector<BYTE>(texels.begin() + i, texels.begin() + i + 4)), (std::vector<BYTE>{255, 0, 0, 255}));
}

TEST_F(Bindings12, MisusedBindingsEachLeaveOneEntry) {
    auto views = heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, true);
    auto targets = heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
    auto texture = committed(D3D12_HEAP_TYPE_DEFAULT,
                             CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1, 1, 0, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                             D3D12_RESOURCE_STATE_RENDER_TARGET);
    // Slot 0 views a texture that is in RENDER_TARGET. Creating the view is allowed; the state
    // matters only when a draw reads through it.
    device->CreateShaderResourceView(texture.Get(), nullptr, cpu(views.Get(), 0));
    // The table spans 2 descriptors. Starting at slot 3 of 4 it would need slot 4, which does not
    // exist; starting at slot 0 it covers the texture and one null view.
    const CD3DX12_DESCRIPTOR_RANGE range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 0);
    CD3DX12_ROOT_PARAMETER parameter;
    parameter.InitAsDescriptorTable(1, &range);
    auto root = rootSignature(CD3DX12_ROOT_SIGNATURE_DESC(1, &parameter, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT));
    auto pipeline = graphicsPipeline(root.Get());
    ID3D12DescriptorHeap* heaps[] = {views.Get()};

    struct Case {
        const char* name;
        UINT tableStart;
        std::string expected;
    };
    const Case cases[] = {
        {"a table running past the heap's end", 3, "past the end"},
        {"a draw reading a texture still in RENDER_TARGET", 0, "RENDER_TARGET"},
    };
    const auto nullView = [] {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        return view;
    }();
    // Slots 1 to 3 hold null views, so an empty slot cannot add an entry of its own to the one
    // each case expects.
    for (UINT i = 1; i < 4; ++i) device->CreateShaderResourceView(nullptr, &nullView, cpu(views.Get(), i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetDescriptorHeaps(1, heaps);
        list->SetGraphicsRootSignature(root.Get());
        list->SetPipelineState(pipeline.Get());
        list->SetGraphicsRootDescriptorTable(0, gpu(views.Get(), c.tableStart));
        list->DrawInstanced(3, 1, 0, 0);
        run();
        // Exactly one entry is required, so a misuse that also set off a second message would fail
        // the test.
        ASSERT_EQ(log().size(), 1u);
        EXPECT_NE(log()[0].find(c.expected), std::string::npos) << log()[0];
        // Leaves the log empty for the next case and for the final check after the loop.
        inspect->ClearDebugLog();
    }
    // Once the texture has moved to a shader-resource state the same draw is clean.
    const auto toRead = CD3DX12_RESOURCE_BARRIER::Transition(texture.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // The before state has to be the tracked RENDER_TARGET; any other would add an entry of its
    // own. Recorded ahead of the draw, the barrier takes effect before the draw's states are
    // checked.
    list->ResourceBarrier(1, &toRead);
    list->SetDescriptorHeaps(1, heaps);
    list->SetGraphicsRootSignature(root.Get());
    list->SetPipelineState(pipeline.Get());
    list->SetGraphicsRootDescriptorTable(0, gpu(views.Get(), 0));
    list->DrawInstanced(3, 1, 0, 0);
    run();
    EXPECT_TRUE(log().empty());
}

TEST_F(Bindings12, DispatchesUseTheComputeBindings) {
    CD3DX12_ROOT_PARAMETER parameters[2];
    // Two constants are declared and only the second is set below, so the record also shows what
    // an unset constant holds.
    parameters[0].InitAsConstants(2, 0);
    parameters[1].InitAsUnorderedAccessView(0);
    auto root = rootSignature(CD3DX12_ROOT_SIGNATURE_DESC(2, parameters));
    static const BYTE code[] = {9, 9};
    D3D12_COMPUTE_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = root.Get();
    desc.CS = {code, sizeof code};
    ComPtr<ID3D12PipelineState> pipeline;
    ASSERT_EQ(device->CreateComputePipelineState(&desc, IID_PPV_ARGS(&pipeline)), S_OK);
    auto target = buffer(D3D12_HEAP_TYPE_DEFAULT, 1024, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);

    list->SetComputeRootSignature(root.Get());
    list->SetPipelineState(pipeline.Get());
    // The arguments are parameter 0, value 5 and offset 1. Offset 0 stays at zero, which gives the
    // recorded constants 0 and 5.
    list->SetComputeRoot32BitConstant(0, 5, 1);
    list->SetComputeRootUnorderedAccessView(1, target->GetGPUVirtualAddress());
    list->Dispatch(4, 2, 1);
    // A graphics binding call on a compute parameter index past its signature is an entry.
    list->SetComputeRoot32BitConstant(2, 1, 0);
    run();
    const auto draws = inspect->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto& dispatch = draws[0];
    EXPECT_EQ(dispatch.kind, d3dref::DrawKind12::Dispatch);
    // 4 * 2 * 1 = 8 thread groups.
    EXPECT_EQ(dispatch.groupCountX * dispatch.groupCountY * dispatch.groupCountZ, 8u);
    EXPECT_EQ(dispatch.rootArguments[0].constants, (std::vector<UINT>{0, 5}));
    // The root UAV was also set as a GPU address and must resolve to the buffer that owns it.
    EXPECT_EQ(dispatch.rootArguments[1].resource, inspect->ObjectId(target.Get()));
    EXPECT_TRUE(dispatch.pipeline->isCompute);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find("past the root signature"), std::string::npos) << log()[0];
}

} // namespace
} // namespace d3d12test
