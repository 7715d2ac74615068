/*
 * Turns queue calls into work items for the device, which runs them at once or holds them back in
 * deferred mode. Command lists, fence signals and fence waits all go through Device::submit, so
 * they keep their order relative to each other. Completed work lowers the allocator's pending
 * count or moves a fence through reach, which wakes the waiting events. Allocator counts, fence
 * values and waiters have no lock of their own and rely on the device's recursive mutex.
 */
#include "queue.h"

#include "command_list.h"
#include "device.h"
#include "events.h"

#include <d3dref/win32.h>

namespace d3dref::d3d12 {

CommandQueue::CommandQueue(Device& device, const D3D12_COMMAND_QUEUE_DESC& desc) : Object(device, Kind::CommandQueue), desc_(desc) {}

void CommandQueue::UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT,
                                      const D3D12_TILE_RANGE_FLAGS*, const UINT*, const UINT*, D3D12_TILE_MAPPING_FLAGS) {
    device().report("UpdateTileMappings is not implemented");
}

void CommandQueue::CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*,
                                    const D3D12_TILE_REGION_SIZE*, D3D12_TILE_MAPPING_FLAGS) {
    device().report("CopyTileMappings is not implemented");
}

// Works in two passes: every list is checked and copied before any is submitted. If the third of
// three lists is still open, the first two do not run either.
void CommandQueue::ExecuteCommandLists(UINT NumCommandLists, ID3D12CommandList* const* ppCommandLists) {
    std::lock_guard lock(device().mutex());
    struct Submitted {
        UINT64 id;
        std::vector<Command> commands;
        RefPtr<ID3D12CommandAllocator> allocator;
    };
    std::vector<Submitted> lists;
    for (UINT i = 0; i < NumCommandLists; ++i) {
        auto* list = ppCommandLists ? implOf<CommandList>(ppCommandLists[i]) : nullptr;
        if (!list || &list->device() != &device()) {
            device().report("ExecuteCommandLists: a command list of another device or none");
            return;
        }
        if (!list->isClosed()) {
            device().report("ExecuteCommandLists: command list " + std::to_string(list->id()) + " is still open");
            return;
        }
        // The commands are copied and the allocator is referenced, so deferred work does not
        // depend on the list keeping its recording.
        lists.push_back({list->id(), list->commands(), RefPtr<ID3D12CommandAllocator>(list->allocator())});
    }
    for (Submitted& submitted : lists) {
        auto* allocator = static_cast<CommandAllocator*>(submitted.allocator.get());
        // Must come before submit, which may run the work at once: completePending would otherwise
        // take the unsigned count below zero.
        if (allocator) allocator->addPending();
        device().submit([submitted = std::move(submitted)]() {
            auto* allocator = static_cast<CommandAllocator*>(submitted.allocator.get());
            Device& device = allocator->device();
            // Each list starts from a fresh state, so nothing set by one list carries over to the
            // next.
            ExecutionState state;
            state.list = submitted.id;
            for (const Command& command : submitted.commands) command(device, state);
            allocator->completePending();
        });
    }
}

HRESULT CommandQueue::Signal(ID3D12Fence* pFence, UINT64 Value) {
    auto* fence = implOf<Fence>(pFence);
    if (!fence) return E_INVALIDARG;
    // The reference keeps the fence alive until the work has run, even if the caller releases it
    // first.
    RefPtr<ID3D12Fence> held(fence);
    device().submit([held, Value]() { static_cast<Fence*>(held.get())->reach(Value); });
    return S_OK;
}

HRESULT CommandQueue::Wait(ID3D12Fence* pFence, UINT64 Value) {
    auto* fence = implOf<Fence>(pFence);
    if (!fence) return E_INVALIDARG;
    // The queue is in order and has no other queue to wait for: a value no work will reach is a
    // wait that never ends, which is reported instead.
    RefPtr<ID3D12Fence> held(fence);
    // The value is read when the work runs, not when Wait is called, so a Signal queued earlier
    // counts. After a queued Signal to 5, a wait for 5 passes and a wait for 6 is reported.
    device().submit([held, Value]() {
        auto* fence = static_cast<Fence*>(held.get());
        if (fence->value() < Value)
            fence->device().report("Wait: the queue waits for fence value " + std::to_string(Value) + " that nothing signals");
    });
    return S_OK;
}

HRESULT CommandQueue::GetTimestampFrequency(UINT64* pFrequency) {
    if (!pFrequency) return E_INVALIDARG;
    *pFrequency = 1000000000;
    return S_OK;
}

CommandAllocator::CommandAllocator(Device& device, D3D12_COMMAND_LIST_TYPE type) : Object(device, Kind::CommandAllocator), type_(type) {}

// Refuses while a list records into the allocator or a submission of its lists is pending; in
// deferred mode the latter lasts until that work is completed.
HRESULT CommandAllocator::Reset(void) {
    std::lock_guard lock(device().mutex());
    if (recording_ > 0) {
        device().report("CommandAllocator::Reset: a command list is still recording into the allocator");
        return E_FAIL;
    }
    if (pending_ > 0) {
        device().report("CommandAllocator::Reset: command lists of the allocator are still executing");
        return E_FAIL;
    }
    return S_OK;
}

Fence::Fence(Device& device, UINT64 initial) : Object(device, Kind::Fence), value_(initial) {}

UINT64 Fence::value() const {
    std::lock_guard lock(device().mutex());
    return value_;
}

UINT64 Fence::GetCompletedValue(void) { return value(); }

// The value is assigned as given, so a lower one moves the fence back. With waiters for 3, 5 and
// 8, reach(5) takes out the first two and leaves 8 waiting.
void Fence::reach(UINT64 value) {
    std::vector<HANDLE> ready;
    {
        std::lock_guard lock(device().mutex());
        value_ = value;
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            if (it->value <= value) {
                ready.push_back(it->event);
                it = waiters_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The events are signalled after this function's lock is released, from a list that no longer
    // depends on waiters_.
    for (HANDLE event : ready) signalEvent(event);
}

HRESULT Fence::Signal(UINT64 Value) {
    reach(Value);
    return S_OK;
}

HRESULT Fence::SetEventOnCompletion(UINT64 Value, HANDLE hEvent) {
    if (!hEvent) {
        // A blocking wait runs pending work on the calling thread. If the value is still short
        // afterwards, the call fails instead of hanging.
        device().completeUntil(id(), Value);
        if (value() < Value) {
            device().report("SetEventOnCompletion: a blocking wait for fence value " + std::to_string(Value) + " that nothing signals");
            return E_FAIL;
        }
        return S_OK;
    }
    {
        std::lock_guard lock(device().mutex());
        // Check and registration share one lock, so reach cannot move the value between them and
        // leave the new waiter unnoticed.
        if (value_ < Value) {
            waiters_.push_back({Value, hEvent});
            Device* owner = &device();
            const UINT64 fenceId = id();
            auto token = owner->aliveToken();
            // The hook lets a wait on the event complete deferred work. It carries a weak token
            // and the fence's id, not references, so it keeps neither device nor fence alive.
            if (!setEventWaitHook(hEvent, [token, owner, fenceId, Value]() {
                    if (token.lock()) owner->completeUntil(fenceId, Value);
                })) {
                // Removes the waiter just added, so a handle refused by the hook is not signalled
                // later.
                waiters_.pop_back();
                return E_INVALIDARG;
            }
            return S_OK;
        }
    }
    // Reached only when the fence already has the value: the event is signalled at once and no
    // waiter is stored.
    return signalEvent(hEvent) ? S_OK : E_INVALIDARG;
}

} // namespace d3dref::d3d12
