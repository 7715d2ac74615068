#pragma once
// The test library's one record of the GPU state of every tracked texture subresource and storage
// buffer. Callers name the state a resource must be in next; the tracker collects a barrier for
// every change and hands the pending ones to the graphics layer's Barrier in one batch at Flush.
// A plain process-wide object: used only on the thread that runs the test, no lock.

#include <cstdint>
#include <map>
#include <vector>

#include "ngl/ngl.h"

// One tracked piece of a texture. Texture 0 is the window's back buffer and is never tracked;
// face is 0..5 for cube textures, else 0.
struct NGL_subresource {
    uint32_t m_texture = 0;
    uint32_t m_level = 0;
    uint32_t m_layer = 0;
    uint32_t m_face = 0;

    friend auto operator<=>(const NGL_subresource&, const NGL_subresource&) = default;
};

namespace VTRL {

class Transitions {
public:
    // The tracker, created empty on first use.
    static Transitions& Get();
    // Deletes the tracker; the next Get starts empty. Safe when there is none.
    static void Release();

    Transitions() = default;
    Transitions(const Transitions&) = delete;
    Transitions& operator=(const Transitions&) = delete;
    virtual ~Transitions() = default;

    // Initial state of a texture just made with GenTexture: storage 9; renderable depth formats
    // (24-26) 3; other renderables 0, for every level, layer and face (six for cubes). Sampled-only
    // textures and texture 0 stay untracked.
    Transitions& RegisterTexture(uint32_t texture, const NGL_texture_descriptor& descriptor);
    // Storage buffers (m_unordered_access) start in 9; other buffers are not tracked.
    Transitions& RegisterBuffer(uint32_t buffer, const NGL_vertex_descriptor& descriptor);

    // Records a barrier {key, old, new} unless the state stays the same; a transition to 7 or 9 is
    // recorded even then. A key never seen starts in 0; texture 0 is ignored.
    Transitions& TransitionSubresource(const NGL_subresource& key, int32_t state);
    Transitions& TransitionTexture(uint32_t texture, int32_t state);  // level, layer and face 0
    Transitions& TransitionTextureLevel(uint32_t texture, uint32_t level, int32_t state);
    Transitions& TransitionSubresources(const std::vector<NGL_subresource>& keys, int32_t state);
    // Transitions each record's key to its new state, in order; the old states are not read.
    Transitions& ApplyTransitions(const std::vector<NGL_texture_barrier>& barriers);
    // Sets each record's key to its new state without a barrier.
    Transitions& SetStates(const std::vector<NGL_texture_barrier>& barriers);
    // As TransitionSubresource for buffers; buffer 0 is tracked like any other.
    Transitions& TransitionBuffer(uint32_t buffer, int32_t state);

    // One Barrier call with both pending lists when either holds a record, then both are empty.
    Transitions& Flush(uint32_t commandBuffer);

    // The state of {texture, 0, 0, 0}; 0 for texture 0. std::out_of_range for a texture never seen.
    int32_t GetTextureState(uint32_t texture) const;
    // std::out_of_range for a buffer never seen.
    int32_t GetBufferState(uint32_t buffer) const;

    // The transitions a job's render pass makes on its attachments: `first` gets {key, -1, first
    // subpass's state} per attachment; `last` gets {key, first subpass's state, last subpass's
    // state} only for jobs of two or more subpasses. Both lists are emptied first.
    static void GetJobTransitions(const NGL_job_descriptor& job, std::vector<NGL_texture_barrier>& first,
                                  std::vector<NGL_texture_barrier>& last);

private:
    std::map<NGL_subresource, int32_t> textureStates_;
    std::map<uint32_t, int32_t> bufferStates_;
    std::vector<NGL_texture_barrier> pendingTextures_;
    std::vector<NGL_buffer_barrier> pendingBuffers_;
};

} // namespace VTRL
