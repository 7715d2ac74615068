// The Direct3D 12 back end created through CreateContext on a reference machine with two
// adapters and a 64 x 32 window, every message captured, the device in deferred-completion mode so that submitted
// work stays pending until it is waited for. A test fails when the device's debug log is not empty.
#pragma once

#include <gtest/gtest.h>

#include <d3dref/reference_device12.h>
#include <d3dref/system.h>

#include <cwchar>

#include "d3d12_backend.h"
#include "d3d12_log.h"
#include "ngl/d3d12/d3d12_backend.h"
#include "ngl/ngl_table.h"

inline const HWND kTestWindow = static_cast<HWND>(0x2c00011);

inline d3dref::AdapterDesc TestAdapter(const wchar_t* name, LONG luid_high, DWORD luid_low, SIZE_T video_mb)
{
    d3dref::AdapterDesc adapter;
    std::wcsncpy(adapter.desc.Description, name, 127);
    adapter.desc.AdapterLuid = {luid_low, luid_high};
    adapter.desc.DedicatedVideoMemory = video_mb << 20;
    adapter.desc.DedicatedSystemMemory = SIZE_T{3} << 20;
    adapter.desc.SharedSystemMemory = SIZE_T{1024} << 20;
    adapter.createsD3D12Devices = true;
    return adapter;
}

class D3D12Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D12_backend::RegisterDirect3D12Backend();
        LoggedLines().clear();
        d3dref::setSystem({{TestAdapter(L"First adapter", 0, 77, 2048), TestAdapter(L"Second adapter", 0, 123456789, 512)}});
        d3dref::setWindowClientSize(kTestWindow, 64, 32);
    }
    void TearDown() override
    {
        if (m_inspect) {
            EXPECT_TRUE(m_inspect->DebugLog().empty()) << m_inspect->DebugLog().front();
            m_inspect.Reset();
        }
        DestroyContext();
        d3dref::clearFaults();
        d3dref::resetSystem();
    }

    // Creates the back end with the adapter text and turns on deferred completion.
    D3D12_backend::D3D12_backend& Create(const std::string& info = "", bool no_fullscreen = false)
    {
        NGL_context_descriptor descriptor;
        descriptor.m_handles = {reinterpret_cast<void*>(static_cast<intptr_t>(kTestWindow))};
        descriptor.m_no_fullscreen = no_fullscreen;
        descriptor.m_api = NGL_DIRECT3D_12;
        descriptor.m_info = info;
        descriptor.m_system_width = 64;
        descriptor.m_system_height = 32;
        descriptor.m_log_function = CaptureLog;
        EXPECT_TRUE(CreateContext(descriptor));
        D3D12_backend::D3D12_backend* backend = D3D12_backend::Instance();
        EXPECT_NE(backend, nullptr);
        EXPECT_EQ(backend->m_device.As(&m_inspect), S_OK);
        m_inspect->SetDeferredCompletion(TRUE);
        return *backend;
    }

    // Resources the device holds alive.
    UINT LiveResources() { return m_inspect->LiveObjectsByKind()["ID3D12Resource"]; }
    UINT64 IdOf(ID3D12Resource* resource) { return m_inspect->ObjectId(resource); }

    D3D12_backend::ComPtr<ID3D12ReferenceInspection> m_inspect;
};

// The back end created in SetUp, with its resource manager at hand; the log is cleared after
// creation.
class D3D12ResourceTest : public D3D12Test
{
protected:
    void SetUp() override
    {
        D3D12Test::SetUp();
        m_backend = &Create();
        m_resources = m_backend->m_resources.get();
        LoggedLines().clear();
    }
    void TearDown() override
    {
        Finish();
        D3D12Test::TearDown();
    }
    // What a descriptor index of a heap holds.
    d3dref::DescriptorRecord Descriptor(const D3D12_backend::D3D12_descriptor_heap& heap, uint32_t index,
                                        D3D12_DESCRIPTOR_HEAP_TYPE type)
    {
        return m_inspect->CpuDescriptor(heap.GetCPUHandle(index), type);
    }
    d3dref::DescriptorRecord View(uint32_t index)
    {
        return Descriptor(m_backend->m_heaps->m_global_view_heap, index, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    }

    D3D12_backend::D3D12_backend* m_backend = nullptr;
    D3D12_backend::D3D12_resource_manager* m_resources = nullptr;
};

// `size` bytes counting up from `seed`.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    return bytes;
}
