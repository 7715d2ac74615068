// The six base classes every back end derives from. The current instance owns every job, texture
// and buffer it created until DestroyContext; a job owns its renderers. Objects are deleted
// through their virtual destructors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "ngl/ngl_backend.h"

inline constexpr int32_t NGL_PROPERTY_COUNT = 31;

// A job's pipeline settings, 31 signed 32-bit words. A job holds the state callers request and
// the state last applied to the device; a renderer holds the state it was built for, whose first
// two words are its key.
struct NGL_pipeline_state
{
    int32_t m_layout_sum = 0;  // sum of the layout sums of the draw's vertex buffers; 0 for dispatches
    int32_t m_shader_code = 0;
    int32_t m_subpass = 0;
    int32_t m_primitive = NGL_POINTS;
    int32_t m_cull_mode = NGL_CULL_NONE;
    int32_t m_blend[8] = {};  // NGL_blend_func per colour attachment
    int32_t m_color_mask[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    int32_t m_depth_func = NGL_DEPTH_DISABLED;
    int32_t m_depth_write = 1;
    int32_t m_viewport[4] = {};  // x, y, width, height
    int32_t m_scissor[4] = {};
};
static_assert(sizeof(NGL_pipeline_state) == 31 * sizeof(int32_t));

// The pieces of a requested pipeline state that differ from the applied one, as bits.
enum NGL_state_difference_bit : uint32_t
{
    NGL_RENDERER_DIFFERS = 1u << 0,  // layout sum or shader code
    NGL_SUBPASS_DIFFERS = 1u << 1,
    NGL_PRIMITIVE_DIFFERS = 1u << 2,
    NGL_CULL_DIFFERS = 1u << 3,
    NGL_BLEND_DIFFERS = 1u << 4,
    NGL_COLOR_MASK_DIFFERS = 1u << 5,
    NGL_DEPTH_FUNC_DIFFERS = 1u << 6,
    NGL_DEPTH_WRITE_DIFFERS = 1u << 7,
    NGL_VIEWPORT_DIFFERS = 1u << 8,
    NGL_SCISSOR_DIFFERS = 1u << 9,
};

// The NGL_state_difference_bit bits of the pieces of requested that differ from applied. Only the
// bits of m_depth_write inside depth_write_bits are compared.
uint32_t NGL_state_difference(const NGL_pipeline_state& requested, const NGL_pipeline_state& applied,
                              int32_t depth_write_bits = ~0);

// The parts of a job's requested state written since its back end last applied them, as bits of
// NGL_job::m_requested_changes.
enum NGL_requested_change : uint32_t
{
    NGL_KEY_REQUESTED = 1,  // m_layout_sum through m_depth_write
    NGL_RECTS_REQUESTED = 2,  // the viewport and the scissor
    NGL_ALL_REQUESTED = NGL_KEY_REQUESTED | NGL_RECTS_REQUESTED,
};

struct NGL_instance
{
    // Makes this instance the current one of its back end (one instance exists at a time).
    explicit NGL_instance(ngl::Backend backend);
    virtual ~NGL_instance();
    NGL_instance(const NGL_instance&) = delete;
    NGL_instance& operator=(const NGL_instance&) = delete;

    // What GetString and GetInteger answer: null and 0 outside codes 0 to 30. A string is never
    // null inside the range; unset strings are empty.
    const char* String(int32_t property) const;
    int32_t Integer(int32_t property) const;

    std::string m_strings[NGL_PROPERTY_COUNT];
    int32_t m_integers[NGL_PROPERTY_COUNT] = {};
    NGL_context_descriptor m_context_descriptor;
    const ngl::Backend m_backend;
};

struct NGL_renderer
{
    virtual ~NGL_renderer();

    // The key: the layout sum of the draw's vertex buffers (0 for compute) and the shader code.
    // Vertex-buffer bindings and the four uniform lists are back-end records and live in the
    // derived classes.
    int32_t m_layout_sum = 0;
    int32_t m_shader_code = 0;

    // Whether the renderer was built for the requested state's key. A back end whose renderers
    // have another key declares its own HasKey and SameKey in its renderer class.
    bool HasKey(const NGL_pipeline_state& requested) const
    {
        return m_layout_sum == requested.m_layout_sum && m_shader_code == requested.m_shader_code;
    }
    // Whether two states ask for the same renderer.
    static bool SameKey(const NGL_pipeline_state& a, const NGL_pipeline_state& b)
    {
        return a.m_layout_sum == b.m_layout_sum && a.m_shader_code == b.m_shader_code;
    }
};

struct NGL_job
{
    // Copies the descriptor. A missing m_load_shader_callback is reported here, once, and the job
    // is still made.
    explicit NGL_job(const NGL_job_descriptor& descriptor);
    virtual ~NGL_job();
    NGL_job(const NGL_job&) = delete;
    NGL_job& operator=(const NGL_job&) = delete;

    // Builds the renderer for the requested state, adds it to m_renderers and returns it; null
    // when it cannot be built.
    virtual NGL_renderer* CreateRenderer() = 0;

    // The first subpass's name, by which messages name the job.
    const std::string& Name() const;

    // The renderer of m_renderers built for the requested state's key (Renderer::HasKey), or null.
    template <typename Renderer>
    Renderer* FindRenderer() const
    {
        for (const std::unique_ptr<NGL_renderer>& renderer : m_renderers) {
            auto& candidate = static_cast<Renderer&>(*renderer);
            if (candidate.HasKey(m_requested_state))
                return &candidate;
        }
        return nullptr;
    }
    // The renderer for the requested state: the one found, else the one `build` adds to
    // m_renderers. Null when it cannot be built, then and at every later request of the key until
    // ClearRenderers, without calling build again; subpass_name names the job in the one log line.
    template <typename Renderer, typename Build>
    Renderer* FindOrBuildRenderer(const std::string& subpass_name, Build build)
    {
        if (Renderer* found = FindRenderer<Renderer>())
            return found;
        if (HasFailedBuild(&Renderer::SameKey))
            return nullptr;
        Renderer* built = build();
        if (!built)
            RecordFailedBuild(subpass_name);
        return built;
    }
    // Whether a renderer for the requested state failed to build before; `same` is the back
    // end's key comparison.
    template <typename Same>
    bool HasFailedBuild(Same same) const
    {
        return std::any_of(m_failed_states.begin(), m_failed_states.end(),
                           [&](const NGL_pipeline_state& failed) { return same(failed, m_requested_state); });
    }
    // Remembers the requested state as one that gives no renderer, and logs it once.
    void RecordFailedBuild(const std::string& subpass_name);
    // Drops every renderer and every remembered failure: each key builds again at its next draw.
    void ClearRenderers();
    // Sets every word of the applied state to -1, so that the next comparison with the requested
    // state finds every part changed.
    void ForgetAppliedState();

    NGL_job_descriptor m_descriptor;
    std::vector<std::unique_ptr<NGL_renderer>> m_renderers;
    // Requested states whose renderer could not be built: their draws record nothing and build
    // nothing until ClearRenderers (a shader reload).
    std::vector<NGL_pipeline_state> m_failed_states;
    NGL_pipeline_state m_requested_state;
    NGL_pipeline_state m_applied_state;
    // Every write of m_requested_state adds its part here. A back end that reads these clears
    // them once the applied state equals the requested one, so that a draw after none skips the
    // comparison of the two.
    uint32_t m_requested_changes = NGL_ALL_REQUESTED;
    NGL_renderer* m_current_renderer = nullptr;
    bool m_is_started = false;
    uint32_t m_current_subpass = 0;
};

struct NGL_texture
{
    virtual ~NGL_texture();

    NGL_texture_descriptor m_descriptor;  // as last generated
};

struct NGL_vertex_buffer
{
    virtual ~NGL_vertex_buffer();

    // Takes the layout of the descriptor and the size for the vertex count.
    void SetLayout(const NGL_vertex_descriptor& layout, uint32_t vertex_count);

    std::vector<NGL_vertex_attrib> m_attribs;
    uint32_t m_stride = 0;  // bytes
    bool m_unordered_access = false;  // also a storage buffer
    uint64_t m_size = 0;  // bytes
    uint32_t m_layout_sum = 0;
};

struct NGL_index_buffer
{
    virtual ~NGL_index_buffer();

    NGL_format m_format = NGL_NO_FORMAT;
    uint32_t m_count = 0;
};
