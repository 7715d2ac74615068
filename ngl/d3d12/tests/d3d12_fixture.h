// The Direct3D 12 back end created through CreateContext on a reference machine with two
// adapters, every message captured, the device in deferred-completion mode so that submitted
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
    D3D12_backend::D3D12_backend& Create(const std::string& info = "")
    {
        NGL_context_descriptor descriptor;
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

    D3D12_backend::ComPtr<ID3D12ReferenceInspection> m_inspect;
};
