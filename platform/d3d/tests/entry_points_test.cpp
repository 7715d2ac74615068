// The factory and device creation functions on the adapters a test describes: identity, levels,
// creation failure and feature answers.

#include <d3dref/system.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// Tests adapter enumeration, device creation and feature queries against machines made up by the
// test. A test fills in adapter descriptions and installs them with setSystem before it opens a
// factory, then uses the ordinary DXGI and D3D11 entry points. The described system is shared by
// the whole process, so TearDown resets it even when a test stops early. Interfaces are held as
// raw pointers here, and each test releases what it obtained.
struct DescribedAdapters : ::testing::Test {
    void TearDown() override { d3dref::resetSystem(); }

    // The caller owns both the factory and the returned adapter. ASSERT macros work only in
    // functions returning void, so failures here are recorded without stopping the caller.
    IDXGIAdapter1* firstAdapter(IDXGIFactory1*& factory) {
        EXPECT_EQ(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)), S_OK);
        IDXGIAdapter1* adapter = nullptr;
        EXPECT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
        return adapter;
    }
};

TEST_F(DescribedAdapters, TheMachineOffersNoAdapter) {
    IDXGIFactory1* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)), S_OK);
    // Starts out as a non-null dummy that is never dereferenced, so the null check below proves
    // that the failing call writes its output.
    IDXGIAdapter1* adapter = reinterpret_cast<IDXGIAdapter1*>(1);
    EXPECT_EQ(factory->EnumAdapters1(0, &adapter), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(adapter, nullptr);
    factory->Release();
}

TEST_F(DescribedAdapters, AdaptersInOrderAndDevicesUpToTheirLevel) {
    d3dref::AdapterDesc first, second;
    first.desc.VendorId = 0x10de;
    first.desc.AdapterLuid = {5, 6};
    // The shift has to happen in SIZE_T, because 8 << 30 does not fit in an int.
    first.desc.DedicatedVideoMemory = SIZE_T{8} << 30;
    first.maxFeatureLevel = D3D_FEATURE_LEVEL_10_1;
    second.desc.VendorId = 0x1002;
    // This adapter is still listed and described; only creating a device on it fails.
    second.createsDevices = false;
    d3dref::setSystem({{first, second}});

    IDXGIFactory1* factory = nullptr;
    IDXGIAdapter1* adapter = firstAdapter(factory);
    DXGI_ADAPTER_DESC1 desc{};
    ASSERT_EQ(adapter->GetDesc1(&desc), S_OK);
    EXPECT_EQ(desc.VendorId, 0x10deu);
    EXPECT_EQ(desc.AdapterLuid.HighPart, 6);
    EXPECT_EQ(desc.DedicatedVideoMemory, SIZE_T{8} << 30);
    IDXGIAdapter1* next = nullptr;
    ASSERT_EQ(factory->EnumAdapters1(1, &next), S_OK);
    ASSERT_EQ(next->GetDesc1(&desc), S_OK);
    EXPECT_EQ(desc.VendorId, 0x1002u);
    ID3D11Device* refused = nullptr;
    EXPECT_EQ(D3D11CreateDevice(next, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &refused,
                                nullptr, nullptr),
              DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(refused, nullptr);
    next->Release();
    EXPECT_EQ(factory->EnumAdapters1(2, &next), DXGI_ERROR_NOT_FOUND);

    // Levels are tried in order of preference. The adapter stops at 10_1, so the first two entries
    // are passed over and the third is chosen.
    const D3D_FEATURE_LEVEL ladder[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1};
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL level{};
    ASSERT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, ladder, 3, D3D11_SDK_VERSION, &device,
                                &level, &context),
              S_OK);
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_10_1);
    EXPECT_EQ(device->GetFeatureLevel(), D3D_FEATURE_LEVEL_10_1);
    context->Release();
    device->Release();

    // Passing only two entries leaves 11_1 and 11_0, both above the adapter's limit. The variable
    // still holds the pointer released above, so the null check shows that a failed call clears
    // it.
    EXPECT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, ladder, 2, D3D11_SDK_VERSION, &device,
                                &level, nullptr),
              DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(device, nullptr);
    // An explicit adapter goes with driver type UNKNOWN and no other; UNKNOWN in turn needs an
    // adapter. Both mismatches are refused.
    EXPECT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, ladder, 3, D3D11_SDK_VERSION, &device,
                                &level, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, ladder, 3, D3D11_SDK_VERSION, &device,
                                &level, nullptr),
              E_INVALIDARG);
    adapter->Release();
    factory->Release();
}

// Walks through the kinds of answer a feature query can give: described values, a wrong size, a
// described failure, zeros for a feature without an answer, and refusal.
TEST_F(DescribedAdapters, FeatureAnswersSizesAndFailures) {
    d3dref::AdapterDesc setup;
    setup.answers[D3D11_FEATURE_THREADING] = {1, 2};
    setup.failing = {D3D11_FEATURE_DOUBLES};
    d3dref::setSystem({{setup}});
    IDXGIFactory1* factory = nullptr;
    IDXGIAdapter1* adapter = firstAdapter(factory);
    ID3D11Device* device = nullptr;
    ASSERT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                                nullptr, nullptr),
              S_OK);
    EXPECT_EQ(device->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0);

    // Fourteen UINTs are 56 bytes, the size passed for the options query below. The nines make
    // untouched memory visible: data[2] lies outside the 8-byte threading answer and must be zero
    // only after the larger query.
    UINT data[14] = {9, 9, 9};
    EXPECT_EQ(device->CheckFeatureSupport(D3D11_FEATURE_THREADING, data, 8), S_OK);
    EXPECT_EQ(data[0], 1u);
    EXPECT_EQ(data[1], 2u);
    EXPECT_EQ(device->CheckFeatureSupport(D3D11_FEATURE_THREADING, data, 4), E_INVALIDARG);
    EXPECT_EQ(device->CheckFeatureSupport(D3D11_FEATURE_DOUBLES, data, 4), E_FAIL);
    data[0] = 9;
    EXPECT_EQ(device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS, data, 56), S_OK);
    EXPECT_TRUE(std::all_of(std::begin(data), std::end(data), [](UINT v) { return v == 0; }));
    EXPECT_EQ(device->CheckFeatureSupport(static_cast<D3D11_FEATURE>(2), data, 8), E_INVALIDARG);
    device->Release();
    adapter->Release();
    factory->Release();
}

} // namespace
