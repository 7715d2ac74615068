// Set and Get pairs give back what was bound, with references; output binding unbinds inputs.

#include "fixture.h"

using namespace d3dtest;

namespace {

using Binding = RefDevice;

TEST_F(Binding, GetReturnsTheBoundObjectsWithAReference) {
    Com<ID3D11Buffer> constants = buffer(64, D3D11_BIND_CONSTANT_BUFFER);
    ID3D11Buffer* bound[] = {constants.get()};
    context->PSSetConstantBuffers(3, 1, bound);
    // One reference is held by the local pointer and one by slot 3.
    EXPECT_EQ(refCount(constants.get()), 2u) << "the binding holds a reference";

    ID3D11Buffer* got[2] = {};
    // Reads slots 2 and 3 although only 3 was bound, so the first entry must be null and the
    // second the buffer. This shows that the start slot is honoured by both Set and Get.
    context->PSGetConstantBuffers(2, 2, got);
    EXPECT_EQ(got[0], nullptr);
    EXPECT_EQ(got[1], constants.get());
    EXPECT_EQ(refCount(constants.get()), 3u) << "Get adds one for the caller";
    // The raw array does not release by itself, so the reference added by Get is given back by
    // hand.
    got[1]->Release();

    // Vertex buffers with strides and offsets, the index buffer, topology, blend factor and mask.
    Com<ID3D11Buffer> vertices = buffer(96, D3D11_BIND_VERTEX_BUFFER);
    Com<ID3D11Buffer> indices = buffer(12, D3D11_BIND_INDEX_BUFFER);
    ID3D11Buffer* vbs[] = {vertices.get()};
    // Two different values, so that an exchange of stride and offset would show.
    const UINT stride = 12, offset = 24;
    context->IASetVertexBuffers(5, 1, vbs, &stride, &offset);
    // The offset of 4 skips one 32-bit index of the three that fit in 12 bytes.
    context->IASetIndexBuffer(indices.get(), DXGI_FORMAT_R32_UINT, 4);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST);
    Com<ID3D11Buffer> vb, ib;
    UINT gotStride = 0, gotOffset = 0, ibOffset = 0;
    DXGI_FORMAT ibFormat = DXGI_FORMAT_UNKNOWN;
    context->IAGetVertexBuffers(5, 1, vb.put(), &gotStride, &gotOffset);
    context->IAGetIndexBuffer(ib.put(), &ibFormat, &ibOffset);
    D3D11_PRIMITIVE_TOPOLOGY topology;
    context->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(vb.get(), vertices.get());
    EXPECT_EQ(gotStride, 12u);
    EXPECT_EQ(gotOffset, 24u);
    EXPECT_EQ(ib.get(), indices.get());
    EXPECT_EQ(ibFormat, DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(ibOffset, 4u);
    EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST);

    D3D11_BLEND_DESC blendDesc{};
    blendDesc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    Com<ID3D11BlendState> blend, gotBlend;
    ASSERT_EQ(device->CreateBlendState(&blendDesc, blend.put()), S_OK);
    const FLOAT factor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The mask differs from the usual default of all 32 bits, so a Get that returned the default
    // would be noticed.
    context->OMSetBlendState(blend.get(), factor, 0xff);
    FLOAT gotFactor[4];
    UINT mask = 0;
    context->OMGetBlendState(gotBlend.put(), gotFactor, &mask);
    EXPECT_EQ(gotBlend.get(), blend.get());
    // Exact comparison is right here, since the factor has to come back as a copy and not as a
    // computed value.
    EXPECT_EQ(gotFactor[2], 0.3f);
    EXPECT_EQ(mask, 0xffu);

    const D3D11_VIEWPORT viewports[2] = {{0, 0, 64, 32, 0, 1}, {1, 2, 3, 4, 0.5f, 1}};
    context->RSSetViewports(2, viewports);
    UINT count = 0;
    // A null array asks for the count alone. The second call then passes that count in as the room
    // available in got2.
    context->RSGetViewports(&count, nullptr);
    ASSERT_EQ(count, 2u);
    D3D11_VIEWPORT got2[2];
    context->RSGetViewports(&count, got2);
    // The first viewport has a minimum depth of 0, so 0.5 proves that the second entry arrived in
    // its place.
    EXPECT_EQ(got2[1].MinDepth, 0.5f);
    // Valid bindings must not leave any message behind.
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(Binding, RenderTargetBindingClearsShaderResourceSlots) {
    // Both bind flags are needed, because one texture is to be seen through an input view and an
    // output view.
    const D3D11_TEXTURE2D_DESC d = texture2D(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    Com<ID3D11Texture2D> texture, other;
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, texture.put()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&d, nullptr, other.put()), S_OK);
    Com<ID3D11ShaderResourceView> srv, otherSrv;
    Com<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(device->CreateShaderResourceView(texture.get(), nullptr, srv.put()), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(other.get(), nullptr, otherSrv.put()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(texture.get(), nullptr, rtv.put()), S_OK);

    // The first view shows the texture that becomes the target, the second an unrelated one. The
    // pixel stage gets both, in slots 0 and 1, and the vertex stage gets the first in slot 7, so
    // the search has to cover more than one stage and more than the low slots.
    ID3D11ShaderResourceView* views[] = {srv.get(), otherSrv.get()};
    context->PSSetShaderResources(0, 2, views);
    context->VSSetShaderResources(7, 1, views);
    ID3D11RenderTargetView* targets[] = {rtv.get()};
    context->OMSetRenderTargets(1, targets, nullptr);

    Com<ID3D11ShaderResourceView> ps0, ps1, vs7;
    context->PSGetShaderResources(0, 1, ps0.put());
    context->PSGetShaderResources(1, 1, ps1.put());
    context->VSGetShaderResources(7, 1, vs7.put());
    EXPECT_FALSE(ps0) << "the target's texture left the pixel stage";
    EXPECT_FALSE(vs7) << "and the vertex stage";
    EXPECT_EQ(ps1.get(), otherSrv.get()) << "other textures stay";
    EXPECT_TRUE(hasMessage(D3D11_MESSAGE_ID_REF_OUTPUT_UNBINDS_INPUT));
}

TEST_F(Binding, AllThirtyTwoVertexBufferSlotsUnbind) {
    Com<ID3D11Buffer> vertices = buffer(64, D3D11_BIND_VERTEX_BUFFER);
    ID3D11Buffer* vbs[32];
    UINT strides[32], offsets[32];
    for (int i = 0; i < 32; ++i) vbs[i] = vertices.get(), strides[i] = 16, offsets[i] = 0;
    context->IASetVertexBuffers(0, 32, vbs, strides, offsets);
    // 32 slots and the local pointer make 33, so a buffer bound repeatedly is counted once per
    // slot.
    EXPECT_EQ(refCount(vertices.get()), 33u);

    ID3D11Buffer* nulls[32] = {};
    const UINT zeros[32] = {};
    // Null entries are the regular way to unbind: they release all 32 references and report
    // nothing.
    context->IASetVertexBuffers(0, 32, nulls, zeros, zeros);
    EXPECT_EQ(refCount(vertices.get()), 1u);
    EXPECT_EQ(messageCount(), 0u);

    // Starting at 1, 32 buffers would reach slot 32, while the last slot is 31.
    context->IASetVertexBuffers(1, 32, nulls, zeros, zeros);
    EXPECT_TRUE(hasMessage(D3D11_MESSAGE_ID_REF_BIND_INVALID)) << "slot 32 does not exist";
}

TEST_F(Binding, BuffersWithoutTheSlotsBindFlagBindAsNull) {
    Com<ID3D11Buffer> vertices = buffer(64, D3D11_BIND_VERTEX_BUFFER);
    ID3D11Buffer* bound[] = {vertices.get()};
    // The 64 bytes are a multiple of 16, as constant buffers need, so the missing bind flag is the
    // reason for the refusal.
    context->VSSetConstantBuffers(0, 1, bound);
    Com<ID3D11Buffer> got;
    context->VSGetConstantBuffers(0, 1, got.put());
    EXPECT_FALSE(got);
    EXPECT_TRUE(hasMessage(D3D11_MESSAGE_ID_REF_BIND_INVALID));
    context->IASetIndexBuffer(vertices.get(), DXGI_FORMAT_R16_UINT, 0);
    // The pointer is still empty after the first Get and can be used again. The format and offset
    // may be null when they are not wanted.
    context->IAGetIndexBuffer(got.put(), nullptr, nullptr);
    EXPECT_FALSE(got);
}

TEST_F(Binding, ObjectsOfAnotherDeviceBindAsNull) {
    std::unique_ptr<d3dref::Host> other = d3dref::Host::create(desc());
    // A borrowed pointer: the other host must stay alive until the call has been made.
    ID3D11RenderTargetView* foreign[] = {other->backBufferView()};
    context->OMSetRenderTargets(1, foreign, nullptr);
    Com<ID3D11RenderTargetView> got;
    context->OMGetRenderTargets(1, got.put(), nullptr);
    EXPECT_FALSE(got);
    EXPECT_TRUE(hasMessage(D3D11_MESSAGE_ID_REF_BIND_INVALID));
}

TEST_F(Binding, ClearStateUnbindsEverything) {
    Com<ID3D11Buffer> constants = buffer(64, D3D11_BIND_CONSTANT_BUFFER);
    ID3D11Buffer* bound[] = {constants.get()};
    // Binds to the compute stage, the output merger and the input assembler, so that a reset of
    // one part alone would not pass.
    context->CSSetConstantBuffers(0, 1, bound);
    ID3D11RenderTargetView* targets[] = {host->backBufferView()};
    context->OMSetRenderTargets(1, targets, nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->ClearState();
    // Back to the local reference, so the slot really let go of the buffer.
    EXPECT_EQ(refCount(constants.get()), 1u);
    Com<ID3D11RenderTargetView> rtv;
    context->OMGetRenderTargets(1, rtv.put(), nullptr);
    EXPECT_FALSE(rtv);
    D3D11_PRIMITIVE_TOPOLOGY topology;
    context->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED);
}

} // namespace
