// The call sequences the Direct3D 11 back end and test library make, end to end on the device.

#include "fixture.h"

#include <cfloat>

using namespace d3dtest;

namespace {

// Asks for a debug device, because the start-up flow queries ID3D11Debug and a device created
// without the flag refuses that interface.
class Flows : public RefDevice {
protected:
    d3dref::HostDesc desc() const override {
        d3dref::HostDesc d = RefDevice::desc();
        d.creationFlags = D3D11_CREATE_DEVICE_DEBUG;
        return d;
    }
};

// Follows the start-up in its order: device to adapter to factory, debug interface to message
// queue, view to back buffer, then the sampler and the query. Breaking is switched on early, so
// the break count at the end covers the steps after it.
TEST_F(Flows, BackEndStartUpAndFinish) {
    // Adapter listing through DXGI.
    Com<IDXGIDevice> dxgiDevice;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgiDevice.put())), S_OK);
    Com<IDXGIAdapter> adapter;
    ASSERT_EQ(dxgiDevice->GetAdapter(adapter.put()), S_OK);
    Com<IDXGIFactory2> factory;
    ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(factory.put())), S_OK);
    UINT adapters = 0;
    // Rising indices are tried until the factory answers not found. With one adapter, index 0
    // succeeds and index 1 ends the loop, leaving adapters at 1.
    for (;;) {
        Com<IDXGIAdapter1> each;
        if (factory->EnumAdapters1(adapters, each.put()) == DXGI_ERROR_NOT_FOUND) break;
        DXGI_ADAPTER_DESC1 d;
        ASSERT_EQ(each->GetDesc1(&d), S_OK);
        ++adapters;
    }
    EXPECT_EQ(adapters, 1u);

    // The debug layer: break on warnings and worse, deny the private-data message.
    Com<ID3D11Debug> debug;
    ASSERT_EQ(device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(debug.put())), S_OK);
    Com<ID3D11InfoQueue> queue;
    ASSERT_EQ(debug->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(queue.put())), S_OK);
    for (auto severity : {D3D11_MESSAGE_SEVERITY_WARNING, D3D11_MESSAGE_SEVERITY_CORRUPTION, D3D11_MESSAGE_SEVERITY_ERROR})
        EXPECT_EQ(queue->SetBreakOnSeverity(severity, TRUE), S_OK);
    D3D11_MESSAGE_ID denied[] = {D3D11_MESSAGE_ID_SETPRIVATEDATA_CHANGINGPARAMS};
    D3D11_INFO_QUEUE_FILTER filter{};
    // The filter holds just a pointer to denied, so that array has to live through the call.
    filter.DenyList.NumIDs = 1;
    filter.DenyList.pIDList = denied;
    EXPECT_EQ(queue->AddStorageFilterEntries(&filter), S_OK);

    // The back buffer behind the host's view.
    Com<ID3D11Resource> resource;
    // GetResource hands out a reference of its own, which Com releases, and gives the base
    // interface, so the texture has to be queried from it.
    host->backBufferView()->GetResource(resource.put());
    Com<ID3D11Texture2D> backBuffer;
    ASSERT_EQ(resource->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void**>(backBuffer.put())), S_OK);

    // The comparison sampler and the event query of Finish.
    const D3D11_SAMPLER_DESC comparison{D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP,
                                        D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP, 0.0f, 0,
                                        D3D11_COMPARISON_LESS_EQUAL, {0, 0, 0, 0}, 0.0f, FLT_MAX};
    Com<ID3D11SamplerState> sampler;
    ASSERT_EQ(device->CreateSamplerState(&comparison, sampler.put()), S_OK);
    const D3D11_QUERY_DESC eventDesc{D3D11_QUERY_EVENT, 0};
    Com<ID3D11Query> event;
    ASSERT_EQ(device->CreateQuery(&eventDesc, event.put()), S_OK);

    // Two unfinished polls per End: GetData answers S_FALSE twice and the third call ends the loop
    // with polls at 2. The second round shows that the same query object can be ended again and
    // starts a new count.
    inspect->SetQueryPollsBeforeDone(2);
    for (int finish = 0; finish < 2; ++finish) {
        context->End(event.get());
        // The cap of 100 turns a query that never completes into a failed test instead of a hang.
        int polls = 0;
        while (polls < 100 && context->GetData(event.get(), nullptr, 0, 0) == S_FALSE) ++polls;
        EXPECT_EQ(polls, 2);
    }
    EXPECT_EQ(inspect->BreakCount(), 0u) << "the start-up raised no message";
}

// Unbinds, clears and drains the context, then does what the next user of it would do: read the
// bound state and set it again. The whole sequence must raise no message.
TEST_F(Flows, TestLibraryRetiresItsContext) {
    ID3D11RenderTargetView* targets[] = {host->backBufferView()};
    context->OMSetRenderTargets(1, targets, nullptr);

    // A null entry in slot 0 unbinds the back buffer view set above.
    ID3D11RenderTargetView* none[] = {nullptr};
    context->OMSetRenderTargets(1, none, nullptr);
    context->ClearState();
    const D3D11_QUERY_DESC eventDesc{D3D11_QUERY_EVENT, 0};
    Com<ID3D11Query> drain;
    ASSERT_EQ(device->CreateQuery(&eventDesc, drain.put()), S_OK);
    // One unfinished poll: the GetData after Flush answers S_FALSE, and the first one inside the
    // loop answers S_OK.
    inspect->SetQueryPollsBeforeDone(1);
    context->End(drain.get());
    context->Flush();
    HRESULT hr = context->GetData(drain.get(), nullptr, 0, 0);
    EXPECT_EQ(hr, S_FALSE);
    // The explicit Flush has already submitted the work, so these polls ask not to flush again.
    for (int polls = 0; hr != S_OK && polls < 100; ++polls) hr = context->GetData(drain.get(), nullptr, 0, D3D11_ASYNC_GETDATA_DONOTFLUSH);
    EXPECT_EQ(hr, S_OK);

    // A new state stack re-applies whatever is bound: nothing, after ClearState.
    Com<ID3D11BlendState> blend;
    Com<ID3D11DepthStencilState> depth;
    context->OMGetBlendState(blend.put(), nullptr, nullptr);
    context->OMGetDepthStencilState(depth.put(), nullptr);
    const FLOAT zero[4] = {0, 0, 0, 0};
    // A null state object selects the Direct3D default, so handing back an empty Com is a valid
    // call.
    context->OMSetBlendState(blend.get(), zero, D3D11_DEFAULT_SAMPLE_MASK);
    context->OMSetDepthStencilState(depth.get(), 1);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(Flows, StorageBufferFeedsAVertexBufferEveryDraw) {
    // A structured buffer written by compute, copied into a plain vertex buffer of the same size.
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Nine floats are 36 bytes, which makes three elements at the stride of 12.
    Com<ID3D11Buffer> storage = buffer(sizeof positions, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
                                       D3D11_USAGE_DEFAULT, 0, positions, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 12);
    Com<ID3D11ShaderResourceView> srv;
    Com<ID3D11UnorderedAccessView> uav;
    ASSERT_EQ(device->CreateShaderResourceView(storage.get(), nullptr, srv.put()), S_OK);
    // Zeroing leaves Format at DXGI_FORMAT_UNKNOWN, which a view of a structured buffer requires.
    D3D11_UNORDERED_ACCESS_VIEW_DESC u{};
    u.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    // First element 0, three elements, no flags: 3 x 12 covers all 36 bytes.
    u.Buffer = {0, 3, 0};
    ASSERT_EQ(device->CreateUnorderedAccessView(storage.get(), &u, uav.put()), S_OK);
    Com<ID3D11Buffer> vertices = buffer(sizeof positions, D3D11_BIND_VERTEX_BUFFER);
    // CopyResource needs equal byte sizes; the differing bind flags and the structured layout of
    // the source do not matter to it.
    context->CopyResource(vertices.get(), storage.get());
    EXPECT_EQ(inspect->ResourceBytes(vertices.get(), 0), inspect->ResourceBytes(storage.get(), 0));
    EXPECT_EQ(messageCount(), 0u);
}

} // namespace
