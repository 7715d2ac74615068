// Fences, events and deferred completion; command allocator recycling; live objects.

#include "fixture12.h"

#include <hexrt/log.h>

namespace d3d12test {
namespace {

using Fences12 = Device12Test;

// Nothing switches on deferred completion here, so the queue carries out the list and the signal
// within the calls themselves. The fence starts at 0 and reads 7 straight after Signal, with no
// wait in between.
TEST_F(Fences12, ImmediateModeCompletesAtExecution) {
    ASSERT_EQ(list->Close(), S_OK);
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);
    ASSERT_EQ(queue->Signal(fence.Get(), 7), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 7u);
    // An event for a value already reached is signalled at once.
    ASSERT_EQ(fence->SetEventOnCompletion(7, event), S_OK);
    // A timeout of zero polls. The first poll uses up the signal because the fixture creates its
    // event with manual reset off, so the second one times out.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "auto-reset";
}

// In deferred mode submitted work stays pending until something waits for it. The test looks at
// fence, target bytes and allocator before the wait, then again after it, with one copied byte
// (42) as the evidence that the list ran.
TEST_F(Fences12, DeferredWorkWaitsForTheWait) {
    // This has to come before the submission; otherwise the copy and the signal would be done by
    // the time the checks below look.
    inspect->SetDeferredCompletion(TRUE);
    auto upload = buffer(D3D12_HEAP_TYPE_UPLOAD, 256, D3D12_RESOURCE_STATE_GENERIC_READ);
    auto target = buffer(D3D12_HEAP_TYPE_DEFAULT, 256, D3D12_RESOURCE_STATE_COPY_DEST);
    BYTE* mapped = nullptr;
    ASSERT_EQ(upload->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
    mapped[0] = 42;
    list->CopyBufferRegion(target.Get(), 0, upload.Get(), 0, 256);
    ASSERT_EQ(list->Close(), S_OK);
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);
    ASSERT_EQ(queue->Signal(fence.Get(), 1), S_OK);

    EXPECT_EQ(fence->GetCompletedValue(), 0u);
    // The two pending items are the ExecuteCommandLists call and the Signal after it.
    EXPECT_EQ(inspect->PendingWorkCount(), 2u);
    EXPECT_EQ(inspect->ResourceBytes(target.Get(), 0)[0], 0) << "nothing of the work has happened yet";
    EXPECT_EQ(allocator->Reset(), E_FAIL) << "its list is still executing";
    ASSERT_EQ(log().size(), 1u);
    // The refused Reset left one entry. Clearing it lets the final empty-log check speak for the
    // wait and the second Reset.
    inspect->ClearDebugLog();

    ASSERT_EQ(fence->SetEventOnCompletion(1, event), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 0u) << "registering completes nothing";
    // No other thread finishes the work, so the wait itself has to carry out the copy and the
    // signal. An INFINITE timeout returns here because the awaited value is already queued.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(fence->GetCompletedValue(), 1u);
    EXPECT_EQ(inspect->ResourceBytes(target.Get(), 0)[0], 42);
    // The same call failed above; it succeeds now that the allocator's list has finished.
    EXPECT_EQ(allocator->Reset(), S_OK);
    upload->Unmap(0, nullptr);
    EXPECT_TRUE(log().empty());
}

// Three queued signals are released by three different means: CompletePendingWork takes the fence
// to 1, the event wait to 2, and the blocking call with a null event to 3.
TEST_F(Fences12, TestsAdvanceDeferredWorkStepByStep) {
    inspect->SetDeferredCompletion(TRUE);
    for (UINT64 value = 1; value <= 3; ++value) ASSERT_EQ(queue->Signal(fence.Get(), value), S_OK);
    ASSERT_EQ(fence->SetEventOnCompletion(2, event), S_OK);
    inspect->CompletePendingWork(1);
    EXPECT_EQ(fence->GetCompletedValue(), 1u);
    // The fence stands at 1 and the timeout is zero, yet the wait succeeds, because waiting first
    // completes pending work up to the registered value 2. The signal for 3 stays queued.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "a wait completes up to its value";
    EXPECT_EQ(fence->GetCompletedValue(), 2u);
    // A blocking wait without an event completes the rest.
    ASSERT_EQ(fence->SetEventOnCompletion(3, nullptr), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 3u);
    EXPECT_EQ(inspect->PendingWorkCount(), 0u);
    // A value nothing will signal is refused rather than waited for forever.
    EXPECT_EQ(fence->SetEventOnCompletion(9, nullptr), E_FAIL);
    // The refused wait for 9 accounts for the single entry, so none of the steps before it logged
    // anything.
    EXPECT_EQ(log().size(), 1u);
}

// The fence is signalled from the CPU, without the queue. The event is registered while the fence
// is still at 0, so it has to stay unsignalled until Signal(5) reaches its value.
TEST_F(Fences12, CpuSignalsAndManualResetEvents) {
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(fence->SetEventOnCompletion(5, manual), S_OK);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    ASSERT_EQ(fence->Signal(5), S_OK);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "manual reset stays signalled";
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(manual));
    // A closed handle has to be recognised as such: waiting on it fails instead of timing out, and
    // closing it again returns FALSE.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(manual));
}

// Collects the text of each logged message in order. The test keeps its own shared pointer, so the
// lines can still be read once the logger has been taken out.
class Lines : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override { lines.push_back(message.text()); }
    std::vector<std::string> lines;
};

TEST_F(Fences12, LiveObjectsDropToZeroAndLeaksAreReportedByKind) {
    ComPtr<ID3D12Resource> leaked = buffer(D3D12_HEAP_TYPE_DEFAULT, 256, D3D12_RESOURCE_STATE_COMMON);
    ASSERT_EQ(leaked->SetName(L"vertices"), S_OK);
    // Releasing the fixture's objects leaves one resource alive. The device and its inspection
    // interface are still held but do not add to the count. TearDown uses none of the released
    // members.
    list.Reset();
    allocator.Reset();
    queue.Reset();
    fence.Reset();
    EXPECT_EQ(inspect->LiveObjectCount(), 1u);
    EXPECT_EQ(inspect->LiveObjectsByKind(), (std::map<std::string, UINT>{{"ID3D12Resource", 1}}));

    auto sink = std::make_shared<Lines>();
    auto logger = std::make_shared<hexrt::log::Logger>();
    logger->addSink(sink);
    hexrt::log::Logger::setTheGlobal(logger);
    ComPtr<ID3D12DebugDevice> debug;
    ASSERT_EQ(device.As(&debug), S_OK);
    EXPECT_EQ(debug->ReportLiveDeviceObjects(D3D12_RLDO_DETAIL), S_OK);
    // Taken out before the fatal size check, so a failure there does not leave this logger
    // installed for later tests.
    hexrt::log::Logger::setTheGlobal(nullptr);
    // One line is the summary by kind, and the other describes the single live object with the
    // name set above.
    ASSERT_EQ(sink->lines.size(), 2u);
    EXPECT_NE(sink->lines[0].find("live device objects: 1, ID3D12Resource 1"), std::string::npos) << sink->lines[0];
    EXPECT_NE(sink->lines[1].find("\"vertices\""), std::string::npos) << sink->lines[1];

    leaked.Reset();
    EXPECT_EQ(inspect->LiveObjectCount(), 0u);
}

// Each of the three adapters meets a different answer: the first is usable, the second creates no
// Direct3D 12 devices, and the third stops at level 10_1, below the requested 11_0.
TEST(D3D12CreateDevice12, AdaptersAndLevels) {
    d3dref::AdapterDesc only11 = referenceAdapter();
    only11.createsD3D12Devices = false;
    d3dref::AdapterDesc low = referenceAdapter();
    low.maxFeatureLevel = D3D_FEATURE_LEVEL_10_1;
    d3dref::setSystem({{referenceAdapter(), only11, low}});
    ComPtr<IDXGIFactory1> factory;
    ASSERT_EQ(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), S_OK);
    const HRESULT expected[] = {S_OK, DXGI_ERROR_UNSUPPORTED, DXGI_ERROR_UNSUPPORTED};
    for (UINT i = 0; i < 3; ++i) {
        ComPtr<IDXGIAdapter1> adapter;
        ASSERT_EQ(factory->EnumAdapters1(i, &adapter), S_OK);
        ComPtr<ID3D12Device> device;
        EXPECT_EQ(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), expected[i]) << i;
        if (device) {
            EXPECT_EQ(device->GetAdapterLuid().LowPart, 0x1234u);
            EXPECT_EQ(device->GetAdapterLuid().HighPart, 5);
        }
    }
    ComPtr<ID3D12Device> device;
    EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_10_0, IID_PPV_ARGS(&device)), E_INVALIDARG);
    // A null output pointer asks whether a device could be created without creating one; S_FALSE
    // is the positive answer.
    EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr), S_FALSE);
    d3dref::injectFault(d3dref::Call::D3D12CreateDevice, E_OUTOFMEMORY);
    EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), E_OUTOFMEMORY);
    // The reset removes the described adapters, so a null adapter no longer leads to a device.
    d3dref::resetSystem();
    EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), DXGI_ERROR_UNSUPPORTED);
}

TEST(D3D12CreateDevice12, FeatureLevelsAndAnswers) {
    d3dref::AdapterDesc adapter = referenceAdapter();
    adapter.maxFeatureLevel = D3D_FEATURE_LEVEL_12_0;
    // The four values fill the first members of the options structure in order: 1 sets
    // DoublePrecisionFloatShaderOps and the final 2 is TiledResourcesTier.
    adapter.answers12[D3D12_FEATURE_D3D12_OPTIONS] = {1, 0, 0, 2};
    adapter.failing12.insert(D3D12_FEATURE_ARCHITECTURE);
    d3dref::setSystem({{adapter}});
    ComPtr<ID3D12Device> device;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
    const D3D_FEATURE_LEVEL requested[] = {D3D_FEATURE_LEVEL_12_1, D3D_FEATURE_LEVEL_12_0, D3D_FEATURE_LEVEL_11_0};
    D3D12_FEATURE_DATA_FEATURE_LEVELS levels{3, requested, D3D_FEATURE_LEVEL_11_0};
    ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &levels, sizeof levels), S_OK);
    // The answer is the highest requested level the adapter reaches, so 12_1 is passed over. The
    // level 11_0 used to create the device does not limit it.
    EXPECT_EQ(levels.MaxSupportedFeatureLevel, D3D_FEATURE_LEVEL_12_0);
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    ASSERT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof options), S_OK);
    EXPECT_TRUE(options.DoublePrecisionFloatShaderOps);
    EXPECT_EQ(options.TiledResourcesTier, D3D12_TILED_RESOURCES_TIER_2);
    D3D12_FEATURE_DATA_ARCHITECTURE architecture{};
    EXPECT_EQ(device->CheckFeatureSupport(D3D12_FEATURE_ARCHITECTURE, &architecture, sizeof architecture), E_FAIL);
    d3dref::resetSystem();
}

} // namespace
} // namespace d3d12test

namespace d3d12test {
namespace {

TEST_F(Fences12, ObjectsKeepPrivateDataAndReachTheirDevice) {
    static const GUID kTag = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const UINT value = 0xC0FFEE;
    ASSERT_EQ(fence->SetPrivateData(kTag, sizeof value, &value), S_OK);
    UINT size = 0;
    // With a null buffer the call just reports the stored size, 4 bytes, which then serves as the
    // capacity for the real read.
    ASSERT_EQ(fence->GetPrivateData(kTag, &size, nullptr), S_OK);
    EXPECT_EQ(size, sizeof value);
    UINT read = 0;
    EXPECT_EQ(fence->GetPrivateData(kTag, &size, &read), S_OK);
    EXPECT_EQ(read, value);
    // A capacity of 2 is less than the 4 stored bytes, so the read is refused with
    // DXGI_ERROR_MORE_DATA.
    UINT small = 2;
    EXPECT_EQ(fence->GetPrivateData(kTag, &small, &read), DXGI_ERROR_MORE_DATA);
    // Differs from kTag in the first field alone, so a lookup that ignored that field would
    // wrongly find the value.
    static const GUID kOther = {0x9, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(fence->GetPrivateData(kOther, &size, nullptr), DXGI_ERROR_NOT_FOUND);

    ComPtr<ID3D12Device> owner;
    ASSERT_EQ(list->GetDevice(IID_PPV_ARGS(&owner)), S_OK);
    EXPECT_EQ(owner.Get(), device.Get());
}

} // namespace
} // namespace d3d12test
