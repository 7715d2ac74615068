/*
 * Keeps the last known state of each tracked texture piece and buffer, and turns requests for a
 * new state into barriers. A transition looks up the recorded state, queues a barrier if one is
 * needed and stores the new state at once, so the next request is compared with the queued result
 * and not with what the GPU has reached. Flush must follow before the GPU work that relies on
 * those states, because until then the barriers exist only in the pending lists. Registration and
 * SetStates write states without queuing anything.
 */
#include "ngl/transitions/transitions.h"

#include <memory>

#include "ngl/ngl_table.h"

namespace VTRL {

namespace {

// Hands out the pointer itself by reference, so Get can fill it and Release can empty it. Being
// local to the function, it is constructed on first use.
std::unique_ptr<Transitions>& Instance() {
    static std::unique_ptr<Transitions> instance;
    return instance;
}

bool IsDepthFormat(NGL_format format) {
    return format == NGL_D16_UNORM || format == NGL_D24_UNORM || format == NGL_D32_UNORM;
}

// Storage states make every use visible to the next, so they are transitioned even unchanged.
bool NeedsBarrier(int32_t oldState, int32_t newState) {
    // Examples: 0 to 6 needs a barrier, 6 to 6 does not, 9 to 9 does.
    return newState != oldState || newState == NGL_SHADER_RESOURCE_READ_WRITE ||
           newState == NGL_COMPUTE_SHADER_UNORDERED_ACCESS;
}

NGL_subresource KeyOf(const NGL_texture_barrier& barrier) {
    return {static_cast<uint32_t>(barrier.m_texture), static_cast<uint32_t>(barrier.m_level),
            static_cast<uint32_t>(barrier.m_layer), static_cast<uint32_t>(barrier.m_face)};
}

NGL_texture_barrier BarrierOf(const NGL_subresource& key, int32_t oldState, int32_t newState) {
    NGL_texture_barrier barrier;
    barrier.m_texture = static_cast<int32_t>(key.m_texture);
    barrier.m_level = static_cast<int32_t>(key.m_level);
    barrier.m_layer = static_cast<int32_t>(key.m_layer);
    barrier.m_face = static_cast<int32_t>(key.m_face);
    barrier.m_old_state = oldState;
    barrier.m_new_state = newState;
    return barrier;
}

} // namespace

// The reference is valid until Release; after that it dangles and Get must be called again.
Transitions& Transitions::Get() {
    std::unique_ptr<Transitions>& instance = Instance();
    if (!instance) {
        instance = std::make_unique<Transitions>();
    }
    return *instance;
}

void Transitions::Release() { Instance().reset(); }

Transitions& Transitions::RegisterTexture(uint32_t texture, const NGL_texture_descriptor& descriptor) {
    if (texture == 0) {
        return *this;
    }
    int32_t state;
    // Storage is tested first, so a texture that is both storage and renderable starts in 9, even
    // with a depth format.
    if (descriptor.m_unordered_access) {
        state = NGL_COMPUTE_SHADER_UNORDERED_ACCESS;
    } else if (descriptor.m_is_renderable) {
        state = IsDepthFormat(descriptor.m_format) ? NGL_DEPTH_ATTACHMENT : NGL_COLOR_ATTACHMENT;
    } else {
        return *this;
    }
    // A cube with 3 levels and 1 layer gets 3 * 1 * 6 = 18 entries.
    const uint32_t faces = descriptor.m_type == NGL_TEXTURE_CUBE ? 6 : 1;
    for (uint32_t level = 0; level < descriptor.m_num_levels; ++level) {
        for (uint32_t layer = 0; layer < descriptor.m_num_array; ++layer) {
            for (uint32_t face = 0; face < faces; ++face) {
                // Assignment overwrites, so registering an id again resets its states; barriers
                // already queued for it stay queued.
                textureStates_[{texture, level, layer, face}] = state;
            }
        }
    }
    return *this;
}

Transitions& Transitions::RegisterBuffer(uint32_t buffer, const NGL_vertex_descriptor& descriptor) {
    if (descriptor.m_unordered_access) {
        bufferStates_[buffer] = NGL_COMPUTE_SHADER_UNORDERED_ACCESS;
    }
    return *this;
}

Transitions& Transitions::TransitionSubresource(const NGL_subresource& key, int32_t state) {
    if (key.m_texture == 0) {
        return *this;
    }
    // Inserts only when the key is absent, so a known state is kept. An unseen key becomes tracked
    // even if no barrier follows.
    int32_t& recorded = textureStates_.try_emplace(key, NGL_COLOR_ATTACHMENT).first->second;
    if (NeedsBarrier(recorded, state)) {
        // Queued before the state is overwritten, because the barrier needs the old value.
        pendingTextures_.push_back(BarrierOf(key, recorded, state));
        recorded = state;
    }
    return *this;
}

Transitions& Transitions::TransitionTexture(uint32_t texture, int32_t state) {
    return TransitionSubresource({texture, 0, 0, 0}, state);
}

Transitions& Transitions::TransitionTextureLevel(uint32_t texture, uint32_t level, int32_t state) {
    return TransitionSubresource({texture, level, 0, 0}, state);
}

Transitions& Transitions::TransitionSubresources(const std::vector<NGL_subresource>& keys, int32_t state) {
    for (const NGL_subresource& key : keys) {
        TransitionSubresource(key, state);
    }
    return *this;
}

Transitions& Transitions::ApplyTransitions(const std::vector<NGL_texture_barrier>& barriers) {
    for (const NGL_texture_barrier& barrier : barriers) {
        // The tracker supplies the old state, so records carrying -1 from GetJobTransitions can be
        // passed in directly.
        TransitionSubresource(KeyOf(barrier), barrier.m_new_state);
    }
    return *this;
}

Transitions& Transitions::SetStates(const std::vector<NGL_texture_barrier>& barriers) {
    for (const NGL_texture_barrier& barrier : barriers) {
        textureStates_[KeyOf(barrier)] = barrier.m_new_state;
    }
    return *this;
}

Transitions& Transitions::TransitionBuffer(uint32_t buffer, int32_t state) {
    int32_t& recorded = bufferStates_.try_emplace(buffer, 0).first->second;
    if (NeedsBarrier(recorded, state)) {
        NGL_buffer_barrier barrier;
        barrier.m_buffer = static_cast<int32_t>(buffer);
        barrier.m_old_state = recorded;
        barrier.m_new_state = state;
        pendingBuffers_.push_back(barrier);
        recorded = state;
    }
    return *this;
}

Transitions& Transitions::Flush(uint32_t commandBuffer) {
    if (pendingTextures_.empty() && pendingBuffers_.empty()) {
        return *this;
    }
    // Order is kept within each list, but not between textures and buffers.
    Barrier(commandBuffer, pendingTextures_, pendingBuffers_);
    pendingTextures_.clear();
    pendingBuffers_.clear();
    return *this;
}

int32_t Transitions::GetTextureState(uint32_t texture) const {
    if (texture == 0) {
        return NGL_COLOR_ATTACHMENT;
    }
    // Lookup with at() throws for an unknown key and, unlike operator[], cannot add one.
    return textureStates_.at({texture, 0, 0, 0});
}

int32_t Transitions::GetBufferState(uint32_t buffer) const { return bufferStates_.at(buffer); }

void Transitions::GetJobTransitions(const NGL_job_descriptor& job, std::vector<NGL_texture_barrier>& first,
                                    std::vector<NGL_texture_barrier>& last) {
    // Emptied before the early return, so a job without subpasses leaves no results from an
    // earlier call.
    first.clear();
    last.clear();
    if (job.m_subpasses.empty()) {
        return;
    }
    const NGL_subpass& firstPass = job.m_subpasses.front();
    const NGL_subpass& lastPass = job.m_subpasses.back();
    for (size_t i = 0; i < job.m_attachments.size(); ++i) {
        const NGL_attachment& attachment = job.m_attachments[i];
        const NGL_subresource key{static_cast<uint32_t>(attachment.m_texture), static_cast<uint32_t>(attachment.m_level),
                                  static_cast<uint32_t>(attachment.m_layer), static_cast<uint32_t>(attachment.m_face)};
        // Usages are matched to attachments by position. Subpasses between the first and the last
        // are not consulted.
        const int32_t firstState = NGL_attachment_usage(firstPass, i);
        first.push_back(BarrierOf(key, -1, firstState));
        if (job.m_subpasses.size() >= 2) {
            last.push_back(BarrierOf(key, firstState, NGL_attachment_usage(lastPass, i)));
        }
    }
}

} // namespace VTRL
