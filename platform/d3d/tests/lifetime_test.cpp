// Reference counts, live objects and queries over time.

#include "fixture.h"

using namespace d3dtest;

namespace {

using Lifetime = RefDevice;

// Takes the host's own objects as the base and then drops references in stages: first the test's,
// at the end of the block, then the context's, through ClearState.
TEST_F(Lifetime, LiveObjectsGoToZeroAndALeakIsReportedByKind) {
    const UINT hostObjects = inspect->LiveObjectCount();  // the back buffer and its view
    {
        Com<ID3D11Buffer> vertices = buffer(64, D3D11_BIND_VERTEX_BUFFER);
        const D3D11_TEXTURE2D_DESC d = texture2D(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
        Com<ID3D11Texture2D> texture;
        ASSERT_EQ(device->CreateTexture2D(&d, nullptr, texture.put()), S_OK);
        Com<ID3D11ShaderResourceView> srv;
        ASSERT_EQ(device->CreateShaderResourceView(texture.get(), nullptr, srv.put()), S_OK);
        ID3D11ShaderResourceView* views[] = {srv.get()};
        context->PSSetShaderResources(0, 1, views);
        const D3D11_QUERY_DESC event{D3D11_QUERY_EVENT, 0};
        Com<ID3D11Query> query;
        ASSERT_EQ(device->CreateQuery(&event, query.put()), S_OK);
        // The four are the buffer, the texture, its view and the query.
        EXPECT_EQ(inspect->LiveObjectCount(), hostObjects + 4);
        EXPECT_EQ(inspect->LiveObjectsByKind()["ShaderResourceView"], 1u);
    }
    // The view is still bound; the texture lives on through the view.
    EXPECT_EQ(inspect->LiveObjectCount(), hostObjects + 2);
    // Drops the last reference to the view, and the view's end drops the texture, so both go in
    // one call.
    context->ClearState();
    EXPECT_EQ(inspect->LiveObjectCount(), hostObjects);

    Com<ID3D11Buffer> leak = buffer(16, D3D11_BIND_CONSTANT_BUFFER);
    Com<ID3D11Debug> debug;
    // This device was created without the debug flag, so the debug interface is refused and the
    // leak has to be found through inspection.
    EXPECT_EQ(device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(debug.put())), E_NOINTERFACE);
    // The leaked buffer plus the host's view and back buffer. Kinds whose objects have all gone,
    // such as the query, must be absent rather than listed with 0.
    EXPECT_EQ(inspect->LiveObjectsByKind(), (std::map<std::string, UINT>{{"Buffer", 1}, {"RenderTargetView", 1}, {"Texture2D", 1}}));
}

// The same host with the debug flag, which ReportLiveDeviceObjects needs because it belongs to
// ID3D11Debug.
class DebugLifetime : public RefDevice {
protected:
    d3dref::HostDesc desc() const override {
        d3dref::HostDesc d = RefDevice::desc();
        d.creationFlags = D3D11_CREATE_DEVICE_DEBUG;
        return d;
    }
};

TEST_F(DebugLifetime, ReportLiveDeviceObjectsLogsTheSummary) {
    Com<ID3D11Buffer> leak = buffer(16, D3D11_BIND_CONSTANT_BUFFER);
    Com<ID3D11Debug> debug;
    ASSERT_EQ(device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(debug.put())), S_OK);
    // Drops the lines logged so far, so that the report accounts for the whole capture.
    log->lines.clear();
    ASSERT_EQ(debug->ReportLiveDeviceObjects(D3D11_RLDO_SUMMARY), S_OK);
    ASSERT_EQ(log->lines.size(), 1u);
    // Three objects: the leaked buffer, the back buffer and its view. The detailed report below
    // therefore has 1 + 3 = 4 lines.
    EXPECT_NE(log->lines[0].find("live device objects: 3"), std::string::npos) << log->lines[0];
    EXPECT_NE(log->lines[0].find("Buffer 1"), std::string::npos) << log->lines[0];
    log->lines.clear();
    debug->ReportLiveDeviceObjects(D3D11_RLDO_DETAIL);
    EXPECT_EQ(log->lines.size(), 4u) << "the summary and one line per object";
}

// Does without the fixture because it has to destroy the host itself and go on asking afterwards;
// the inspection reference keeps the device reachable for that.
TEST(DeviceLifetime, AfterReleasingEverythingNoObjectIsLive) {
    std::unique_ptr<d3dref::Host> host = d3dref::Host::create({});
    Com<ID3D11ReferenceInspection> inspect;
    ASSERT_EQ(host->device()->QueryInterface(IID_ID3D11ReferenceInspection, reinterpret_cast<void**>(inspect.put())), S_OK);
    EXPECT_EQ(inspect->LiveObjectCount(), 2u);
    host.reset();  // the back buffer, its view, the swap chain and the context go
    EXPECT_EQ(inspect->LiveObjectCount(), 0u);
    EXPECT_TRUE(inspect->LiveObjectsByKind().empty());
}

TEST(DeviceLifetime, ReleasingTheDeviceWithBoundObjectsFreesEverything) {
    // Run under the leak checker: bindings and the device reference each other through the context.
    ID3D11Buffer* constants = nullptr;
    {
        std::unique_ptr<d3dref::Host> host = d3dref::Host::create({});
        const D3D11_BUFFER_DESC d{16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        ASSERT_EQ(host->device()->CreateBuffer(&d, nullptr, &constants), S_OK);
        // The buffer and the target are left bound on purpose when the host goes at the end of the
        // block.
        host->context()->VSSetConstantBuffers(0, 1, &constants);
        ID3D11RenderTargetView* targets[] = {host->backBufferView()};
        host->context()->OMSetRenderTargets(1, targets, nullptr);
    }
    // The buffer outlives its device's last public reference; GetDevice still answers.
    Com<ID3D11Device> device;
    // GetDevice adds a reference, which Com holds until the reset below, so that the buffer is the
    // last thing to go.
    constants->GetDevice(device.put());
    ASSERT_TRUE(device);
    D3D_FEATURE_LEVEL level = device->GetFeatureLevel();
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_0);
    device.reset();
    // The reference from CreateBuffer is the last one, so a result above 0 would mean that the old
    // binding still counts.
    EXPECT_EQ(constants->Release(), 0u);
}

TEST_F(Lifetime, QueriesAnswerFalseTheConfiguredNumberOfPolls) {
    const D3D11_QUERY_DESC event{D3D11_QUERY_EVENT, 0};
    Com<ID3D11Query> query;
    ASSERT_EQ(device->CreateQuery(&event, query.put()), S_OK);
    BOOL done = FALSE;
    // A query that was never ended has no result to wait for, so this is an error and not S_FALSE.
    EXPECT_EQ(context->GetData(query.get(), &done, sizeof done, 0), DXGI_ERROR_INVALID_CALL) << "never ended";

    // With 0 the first GetData already succeeds; with 3 there are three S_FALSE answers before it.
    // One query serves all rounds.
    for (UINT polls : {0u, 1u, 3u}) {
        inspect->SetQueryPollsBeforeDone(polls);
        context->End(query.get());
        for (UINT i = 0; i < polls; ++i) EXPECT_EQ(context->GetData(query.get(), nullptr, 0, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_FALSE);
        // Reset so that a TRUE has to come from this round's answer.
        done = FALSE;
        EXPECT_EQ(context->GetData(query.get(), &done, sizeof done, 0), S_OK) << polls;
        EXPECT_TRUE(done);
    }
    // An event query answers with a BOOL of 4 bytes, so a size of 8 is refused.
    EXPECT_EQ(context->GetData(query.get(), &done, 8, 0), E_INVALIDARG) << "wrong data size";
}

TEST_F(Lifetime, OcclusionResultsAreConfigurable) {
    // Sets both answers at once: 42 for the query that counts samples, TRUE for the predicate.
    inspect->SetOcclusionResult(42, TRUE);
    const D3D11_QUERY_DESC predicateDesc{D3D11_QUERY_OCCLUSION_PREDICATE, 0}, occlusionDesc{D3D11_QUERY_OCCLUSION, 0};
    Com<ID3D11Predicate> predicate;
    Com<ID3D11Query> occlusion;
    ASSERT_EQ(device->CreatePredicate(&predicateDesc, predicate.put()), S_OK);
    ASSERT_EQ(device->CreateQuery(&occlusionDesc, occlusion.put()), S_OK);
    context->End(predicate.get());
    EXPECT_TRUE(hasMessage(D3D11_MESSAGE_ID_REF_QUERY_INVALID)) << "End before Begin";
    // Begin and End take the common base interface, and the braced list needs a single element
    // type, hence the casts. The predicate runs normally here even after its refused End.
    for (ID3D11Asynchronous* q : {static_cast<ID3D11Asynchronous*>(predicate.get()), static_cast<ID3D11Asynchronous*>(occlusion.get())}) {
        context->Begin(q);
        context->End(q);
    }
    BOOL visible = FALSE;
    UINT64 samples = 0;
    EXPECT_EQ(context->GetData(predicate.get(), &visible, sizeof visible, 0), S_OK);
    EXPECT_EQ(context->GetData(occlusion.get(), &samples, sizeof samples, 0), S_OK);
    EXPECT_TRUE(visible);
    EXPECT_EQ(samples, 42u);
}

TEST_F(Lifetime, SwapChainPresentsAndHandsOutTheBackBuffer) {
    Com<ID3D11Texture2D> buffer0;
    ASSERT_EQ(host->swapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(buffer0.put())), S_OK);
    // Comparing pointers shows that the swap chain hands out the same texture and not another one.
    EXPECT_EQ(buffer0.get(), host->backBuffer());
    EXPECT_EQ(host->swapChain()->Present(1, 0), S_OK);
    UINT presents = 0;
    host->swapChain()->GetLastPresentCount(&presents);
    EXPECT_EQ(presents, 1u);
    Com<ID3D11Device> owner;
    ASSERT_EQ(host->swapChain()->GetDevice(IID_ID3D11Device, reinterpret_cast<void**>(owner.put())), S_OK);
    // device is an ID3D11Device1 pointer, so it is cast to the base interface to compare like with
    // like.
    EXPECT_EQ(owner.get(), static_cast<ID3D11Device*>(device));
}

} // namespace
