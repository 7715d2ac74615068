/*
 * Builds the environment that the Direct3D 12 tests run in, on top of the d3dref reference device.
 * SetUp describes one adapter and creates the device and its objects from it, so a test can record
 * into the list at once. A test then either submits by hand or calls run(), which leaves the list
 * open for more recording. Calls the device refuses show up in its debug log, which tests read
 * through log(). The described system lives outside the fixture, so TearDown resets it.
 */
#pragma once
// A Direct3D 12 device on a described adapter with a queue, an allocator, an open command list,
// a fence and its event; and helpers to run the list and to make resources.

#include <d3dref/reference_device12.h>
#include <d3dref/system.h>
#include <d3dref/win32.h>
#include <directx/d3dx12.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

namespace d3d12test {

using Microsoft::WRL::ComPtr;

// Returned by value, so a test can change its copy, for instance the highest feature level, before
// passing it to setSystem.
inline d3dref::AdapterDesc referenceAdapter() {
    d3dref::AdapterDesc adapter;
    std::wcsncpy(adapter.desc.Description, L"Direct3D 12 Reference", 127);
    adapter.desc.VendorId = 0x10de;
    adapter.desc.AdapterLuid = {0x1234, 5};
    // The cast comes before the shift because 2 << 30 is 2147483648, too large for a 32-bit int.
    adapter.desc.DedicatedVideoMemory = SIZE_T{2} << 30;
    adapter.createsD3D12Devices = true;
    return adapter;
}

class Device12Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The adapter must be described before the device is created, since the null adapter below
        // resolves to it.
        d3dref::setSystem({{referenceAdapter()}});
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
        ASSERT_EQ(device.As(&inspect), S_OK);
        const D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, D3D12_COMMAND_QUEUE_FLAG_NONE, 1};
        ASSERT_EQ(device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&queue)), S_OK);
        ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)), S_OK);
        ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr, IID_PPV_ARGS(&list)), S_OK);
        ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK);
        // Auto-reset and initially unsignalled, so each successful wait rearms it for the next
        // run().
        event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(event);
        d3dref::resetSystem();
    }

    // Closes, executes, waits for and reopens the list.
    void run() {
        ASSERT_EQ(list->Close(), S_OK);
        ID3D12CommandList* lists[] = {list.Get()};
        queue->ExecuteCommandLists(1, lists);
        ASSERT_EQ(queue->Signal(fence.Get(), ++fenceValue), S_OK);
        // In immediate mode the value has already been reached and the wait is skipped; in
        // deferred mode the wait completes the work.
        if (fence->GetCompletedValue() < fenceValue) {
            ASSERT_EQ(fence->SetEventOnCompletion(fenceValue, event), S_OK);
            ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        }
        // The allocator can be reset only after its list has finished executing, and the list is
        // then reopened on the emptied allocator.
        ASSERT_EQ(allocator->Reset(), S_OK);
        ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
    }

    ComPtr<ID3D12Resource> committed(D3D12_HEAP_TYPE heap, const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state) {
        const CD3DX12_HEAP_PROPERTIES properties(heap);
        ComPtr<ID3D12Resource> resource;
        // A non-fatal check, because ASSERT_EQ cannot be used in a function that returns a value.
        // Callers that need the resource must test it for null.
        EXPECT_EQ(device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr, IID_PPV_ARGS(&resource)), S_OK);
        return resource;
    }
    ComPtr<ID3D12Resource> buffer(D3D12_HEAP_TYPE heap, UINT64 size, D3D12_RESOURCE_STATES state,
                                  D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE) {
        return committed(heap, CD3DX12_RESOURCE_DESC::Buffer(size, flags), state);
    }

    std::vector<std::string> log() { return inspect->DebugLog(); }

    ComPtr<ID3D12Device> device;
    ComPtr<ID3D12ReferenceInspection> inspect;
    ComPtr<ID3D12CommandQueue> queue;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList> list;
    ComPtr<ID3D12Fence> fence;
    HANDLE event = nullptr;
    // The last value run() signalled. It grows by one per call, so a second run() never mistakes
    // the first one's completion for its own.
    UINT64 fenceValue = 0;
};

} // namespace d3d12test
