// Resource barriers: the callers' Barrier lists, grouped where a texture moves as a whole, and the
// back end's own transitions from the tracked state.
#include "d3d12_barriers.h"

#include <map>
#include <tuple>

#include "d3d12_command_queue.h"
#include "d3d12_conversions.h"
#include "d3d12_resource_manager.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

namespace {

// The barrier for the transition, and after a transition into unordered access a UAV barrier.
void Plan(std::vector<D3D12_RESOURCE_BARRIER>& list, ID3D12Resource* resource, uint32_t subresource,
          D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after)
{
    D3D12_RESOURCE_BARRIER barrier;
    // When the helper reports that no barrier is needed, nothing is queued, not even the UAV
    // barrier below.
    if (!D3D12_MakeTransitionBarrier(resource, subresource, before, after, barrier))
        return;
    list.push_back(barrier);
    // The type is tested as well because the helper may produce something other than a transition;
    // the extra UAV barrier follows only a real one.
    if (barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION && after == D3D12_RESOURCE_STATE_UNORDERED_ACCESS) {
        D3D12_RESOURCE_BARRIER uav{};
        uav.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
        uav.UAV.pResource = resource;
        list.push_back(uav);
    }
}

void Transition(D3D12_command_context& context, ID3D12Resource* resource, uint32_t subresource,
                D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after)
{
    // Records at once, unlike Plan, which only queues. Callers have already ruled out equal
    // states, which Direct3D does not accept in a transition.
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition = {resource, subresource, before, after};
    context.List()->ResourceBarrier(1, &barrier);
}

}  // namespace

void D3D12_command_context::Barrier(const D3D12_resource_manager& resources, const std::vector<NGL_texture_barrier>& textures,
                                    const std::vector<NGL_buffer_barrier>& buffers)
{
    m_pending_barriers.clear();
    if (!m_recording) {
        if (!textures.empty() || !buffers.empty())
            NGL_log_callback("DX12 - Barrier: the command buffer is not being recorded");
        return;
    }
    // Entries that name no subresource are left out before grouping. Texture 0 stands for the
    // back buffer, whose transitions the command contexts make.
    struct Planned
    {
        const NGL_texture_barrier* barrier;
        const D3D12_texture* texture;
    };
    // Holds pointers into the caller's list and the resource manager, so it must not outlive this
    // call.
    std::vector<Planned> valid;
    for (const NGL_texture_barrier& b : textures) {
        if (b.m_texture == 0)
            continue;
        // The sign is tested before the conversion, so a negative number is not looked up as a
        // huge unsigned one.
        const D3D12_texture* texture = b.m_texture > 0 ? resources.Texture(static_cast<uint32_t>(b.m_texture)) : nullptr;
        if (!texture || !texture->m_resource) {
            NGL_log_callback("DX12 - Barrier: texture %d names no texture", b.m_texture);
        } else if (b.m_level < 0 || b.m_layer < 0 || b.m_face < 0 || static_cast<uint32_t>(b.m_level) >= texture->m_levels ||
                   static_cast<uint32_t>(b.m_layer) >= texture->m_layers || static_cast<uint32_t>(b.m_face) >= texture->m_faces) {
            NGL_log_callback("DX12 - Barrier: texture %d has no level %d, layer %d, face %d", b.m_texture, b.m_level, b.m_layer,
                             b.m_face);
        } else {
            valid.push_back({&b, texture});
        }
    }

    using Key = std::tuple<int32_t, int32_t, int32_t>;
    // The states are part of the key: entries of one texture that move between different states
    // are counted apart and can't be merged.
    auto key_of = [](const NGL_texture_barrier& b) { return Key{b.m_texture, b.m_old_state, b.m_new_state}; };
    std::map<Key, std::pair<uint32_t, const D3D12_texture*>> counts;
    for (const Planned& p : valid) {
        auto& entry = counts[key_of(*p.barrier)];
        ++entry.first;
        entry.second = p.texture;
    }
    auto whole = [&](const Key& key) {
        const auto& [count, texture] = counts[key];
        // With six subresources, six entries of the same key become one barrier for all; five stay
        // five barriers. A lone entry keeps its own subresource index even if the texture has just
        // one. Every key asked for is already in the map, so the lookup adds none.
        return count > 1 && count >= texture->SubresourceCount();
    };
    // Whole-texture barriers are queued first, in key order, then the single ones in the caller's
    // order, then the buffers.
    for (const auto& [key, entry] : counts) {
        if (whole(key))
            Plan(m_pending_barriers, entry.second->m_resource.Get(), D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES,
                 D3D12_ConvertResourceState(static_cast<NGL_resource_state>(std::get<1>(key))),
                 D3D12_ConvertResourceState(static_cast<NGL_resource_state>(std::get<2>(key))));
    }
    for (const Planned& p : valid) {
        const NGL_texture_barrier& b = *p.barrier;
        // Already covered by the group's barrier; a second one would name an old state the
        // subresource has left.
        if (whole(key_of(b)))
            continue;
        Plan(m_pending_barriers, p.texture->m_resource.Get(),
             p.texture->Subresource(static_cast<uint32_t>(b.m_level), static_cast<uint32_t>(b.m_layer), static_cast<uint32_t>(b.m_face)),
             D3D12_ConvertResourceState(static_cast<NGL_resource_state>(b.m_old_state)),
             D3D12_ConvertResourceState(static_cast<NGL_resource_state>(b.m_new_state)));
    }
    for (const NGL_buffer_barrier& b : buffers) {
        const D3D12_vertex_buffer* buffer = b.m_buffer >= 0 ? resources.VertexBuffer(static_cast<uint32_t>(b.m_buffer)) : nullptr;
        if (!buffer || !buffer->m_resource) {
            NGL_log_callback("DX12 - Barrier: buffer %d names no buffer", b.m_buffer);
            continue;
        }
        // A buffer has the single subresource 0. As with the textures above, the before state is
        // the caller's, and the tracked m_state is neither read nor changed.
        Plan(m_pending_barriers, buffer->m_resource.Get(), 0, D3D12_ConvertResourceState(static_cast<NGL_resource_state>(b.m_old_state)),
             D3D12_ConvertResourceState(static_cast<NGL_resource_state>(b.m_new_state)));
    }
    IssueBarriers(*this, m_pending_barriers);
}

void IssueBarriers(D3D12_command_context& context, std::vector<D3D12_RESOURCE_BARRIER>& barriers)
{
    // The whole list goes out in one call, and an empty list makes none. Clearing keeps the
    // vector's storage for the next use.
    if (!barriers.empty())
        context.List()->ResourceBarrier(static_cast<UINT>(barriers.size()), barriers.data());
    barriers.clear();
}

void AddResourceBarrier(D3D12_command_context& context, D3D12_resource* resource, uint32_t subresource,
                        D3D12_RESOURCE_STATES state)
{
    if (!resource) {
        NGL_log_callback("DX12: AddResourceBarrier: resource is nullptr!\n");
        return;
    }
    if (resource->m_state == state)
        return;
    Transition(context, resource->m_resource.Get(), subresource, resource->m_state, state);
    // The state is updated when the barrier is recorded, not when the GPU runs it. Later barriers
    // take it as their before state, so command lists must execute in the order they were
    // recorded.
    resource->m_state = state;
}

void AddTextureBarrier(D3D12_command_context& context, D3D12_texture* texture, D3D12_RESOURCE_STATES state)
{
    if (!texture) {
        NGL_log_callback("DX12: AddTextureBarrier: texture is nullptr!\n");
        return;
    }
    if (texture->m_state == state)
        return;
    // All subresources move together, so the texture's one m_state holds for each of them. The old
    // state has to be read here, before the next line replaces it.
    Transition(context, texture->m_resource.Get(), D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, texture->m_state, state);
    texture->m_state = state;
}

}  // namespace D3D12_backend
