// The back end's own state transitions: from the state a resource head tracks to a new one,
// recorded at once on the context's command list. The callers' Barrier lists are
// D3D12_command_context::Barrier.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d12_com.h"

namespace D3D12_backend {

class D3D12_command_context;
struct D3D12_resource;
struct D3D12_texture;

// One subresource; nothing when the state is the tracked one. A null head is logged.
void AddResourceBarrier(D3D12_command_context& context, D3D12_resource* resource, uint32_t subresource,
                        D3D12_RESOURCE_STATES state);
// Every subresource of the texture, the same way.
void AddTextureBarrier(D3D12_command_context& context, D3D12_texture* texture, D3D12_RESOURCE_STATES state);
// Records the list with one ResourceBarrier call (none for an empty list) and empties it.
void IssueBarriers(D3D12_command_context& context, std::vector<D3D12_RESOURCE_BARRIER>& barriers);

}  // namespace D3D12_backend
