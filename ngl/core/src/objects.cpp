// Shared behaviour of the six base classes.
#include "ngl/ngl_objects.h"

#include <cstring>

#include "current_instance.h"

// Registers before any derived constructor body runs. Should that one throw, this base's
// destructor still runs and takes the pointer back.
NGL_instance::NGL_instance(ngl::Backend backend) : m_backend(backend)
{
    ngl::SetCurrentInstance(backend, this);
}

NGL_instance::~NGL_instance()
{
    // Another instance of the same back end may have taken the entry since, and its pointer must
    // stay.
    if (ngl::CurrentInstance(m_backend) == this)
        ngl::SetCurrentInstance(m_backend, nullptr);
}

// The text belongs to the instance, so the pointer must not be used after the instance is gone or
// the string has changed.
const char* NGL_instance::String(int32_t property) const
{
    if (property < 0 || property >= NGL_PROPERTY_COUNT)
        return nullptr;
    return m_strings[property].c_str();
}

int32_t NGL_instance::Integer(int32_t property) const
{
    if (property < 0 || property >= NGL_PROPERTY_COUNT)
        return 0;
    return m_integers[property];
}

NGL_renderer::~NGL_renderer() = default;

NGL_job::NGL_job(const NGL_job_descriptor& descriptor) : m_descriptor(descriptor)
{
    // Only reported: the job is constructed all the same.
    if (!m_descriptor.m_load_shader_callback)
        NGL_log_callback("!!!error: m_load_shader_callback is not set for %s.", Name().c_str());
}

NGL_job::~NGL_job() = default;

const std::string& NGL_job::Name() const
{
    // Static because Name returns a reference, which must not refer to a local that ends with the
    // call.
    static const std::string unnamed;
    return m_descriptor.m_subpasses.empty() ? unnamed : m_descriptor.m_subpasses[0].m_name;
}

// Keeps the whole requested state, not just the shader code. ClearRenderers empties the list, so
// that the state is no longer marked as failed.
void NGL_job::RecordFailedBuild(const std::string& subpass_name)
{
    m_failed_states.push_back(m_requested_state);
    NGL_log_callback("Error: no renderer for shader code %d in %s; its draws are skipped until its renderers are "
                     "deleted.\n",
                     m_requested_state.m_shader_code, subpass_name.c_str());
}

void NGL_job::ClearRenderers()
{
    // Reset along with the list, so that the job does not go on with a renderer it has given up.
    m_current_renderer = nullptr;
    m_renderers.clear();
    m_failed_states.clear();
}

void NGL_job::ForgetAppliedState()
{
    // Writes the state as a plain run of int32_t, so NGL_pipeline_state must hold nothing but such
    // 32-bit fields. A field requested with a value other than -1 then compares as different.
    std::fill_n(reinterpret_cast<int32_t*>(&m_applied_state), sizeof m_applied_state / sizeof(int32_t), -1);
}

// Only the bits in depth_write_bits count for depth writes: requested 1 and applied 3 are equal
// under a mask of 1 but differ under 3.
uint32_t NGL_state_difference(const NGL_pipeline_state& requested, const NGL_pipeline_state& applied,
                              int32_t depth_write_bits)
{
    auto differs = [](const int32_t* a, const int32_t* b, size_t n) { return std::memcmp(a, b, n * sizeof(int32_t)) != 0; };
    uint32_t bits = 0;
    // Either one alone calls for another renderer, so the same shader with another vertex layout
    // counts too.
    if (requested.m_layout_sum != applied.m_layout_sum || requested.m_shader_code != applied.m_shader_code)
        bits |= NGL_RENDERER_DIFFERS;
    if (requested.m_subpass != applied.m_subpass)
        bits |= NGL_SUBPASS_DIFFERS;
    if (requested.m_primitive != applied.m_primitive)
        bits |= NGL_PRIMITIVE_DIFFERS;
    if (requested.m_cull_mode != applied.m_cull_mode)
        bits |= NGL_CULL_DIFFERS;
    if (differs(requested.m_blend, applied.m_blend, 8))
        bits |= NGL_BLEND_DIFFERS;
    if (differs(requested.m_color_mask, applied.m_color_mask, 8))
        bits |= NGL_COLOR_MASK_DIFFERS;
    if (requested.m_depth_func != applied.m_depth_func)
        bits |= NGL_DEPTH_FUNC_DIFFERS;
    if ((requested.m_depth_write & depth_write_bits) != (applied.m_depth_write & depth_write_bits))
        bits |= NGL_DEPTH_WRITE_DIFFERS;
    if (differs(requested.m_viewport, applied.m_viewport, 4))
        bits |= NGL_VIEWPORT_DIFFERS;
    if (differs(requested.m_scissor, applied.m_scissor, 4))
        bits |= NGL_SCISSOR_DIFFERS;
    return bits;
}

NGL_texture::~NGL_texture() = default;

NGL_vertex_buffer::~NGL_vertex_buffer() = default;

void NGL_vertex_buffer::SetLayout(const NGL_vertex_descriptor& layout, uint32_t vertex_count)
{
    m_attribs = layout.m_attribs;
    m_stride = layout.m_stride;
    m_unordered_access = layout.m_unordered_access;
    // Widened before multiplying: a stride of 64 with 100 million vertices is 6.4 billion bytes,
    // more than 32 bits hold.
    m_size = static_cast<uint64_t>(layout.m_stride) * vertex_count;
    // NGL_state_difference compares layouts by this sum, so it must be renewed whenever the layout
    // changes.
    m_layout_sum = NGL_layout_sum(layout);
}

NGL_index_buffer::~NGL_index_buffer() = default;
