#pragma once
// Command queues, command allocators and fences. A queue runs what it is given in submission
// order on the device's work list (at once, or when completed in deferred mode); a fence's value
// moves when a queue signal completes or the CPU signals it.

#include "object.h"

#include <vector>

namespace d3dref::d3d12 {

class CommandQueue final : public Object<ID3D12CommandQueue, ID3D12Pageable, ID3D12DeviceChild> {
public:
    CommandQueue(Device& device, const D3D12_COMMAND_QUEUE_DESC& desc);

    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT, const D3D12_TILE_RANGE_FLAGS*, const UINT*, const UINT*, D3D12_TILE_MAPPING_FLAGS) override;
    void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*, D3D12_TILE_MAPPING_FLAGS) override;
    void STDMETHODCALLTYPE ExecuteCommandLists(UINT NumCommandLists, ID3D12CommandList* const* ppCommandLists) override;
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent(void) override {}
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* pFence, UINT64 Value) override;
    HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence* pFence, UINT64 Value) override;
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64* pFrequency) override;
    HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64*, UINT64*) override { return E_NOTIMPL; }
    D3D12_COMMAND_QUEUE_DESC STDMETHODCALLTYPE GetDesc(void) override { return desc_; }

private:
    D3D12_COMMAND_QUEUE_DESC desc_;
};

class CommandAllocator final : public Object<ID3D12CommandAllocator, ID3D12Pageable, ID3D12DeviceChild> {
public:
    CommandAllocator(Device& device, D3D12_COMMAND_LIST_TYPE type);

    HRESULT STDMETHODCALLTYPE Reset(void) override;

    D3D12_COMMAND_LIST_TYPE type() const { return type_; }
    // Lists recording into this allocator, and submissions of its lists not yet completed.
    void beginRecording() { ++recording_; }
    void endRecording() { --recording_; }
    void addPending() { ++pending_; }
    void completePending() { --pending_; }

private:
    D3D12_COMMAND_LIST_TYPE type_;
    UINT recording_ = 0;
    UINT pending_ = 0;
};

class Fence final : public Object<ID3D12Fence, ID3D12Pageable, ID3D12DeviceChild> {
public:
    Fence(Device& device, UINT64 initial);

    UINT64 STDMETHODCALLTYPE GetCompletedValue(void) override;
    // A null event blocks until the value is reached (completing deferred work on the way).
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 Value, HANDLE hEvent) override;
    HRESULT STDMETHODCALLTYPE Signal(UINT64 Value) override;

    UINT64 value() const;
    // Sets the value and signals the events waiting for it or less.
    void reach(UINT64 value);

private:
    struct Waiter {
        UINT64 value;
        HANDLE event;
    };
    UINT64 value_;
    std::vector<Waiter> waiters_;
};

} // namespace d3dref::d3d12
