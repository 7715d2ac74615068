// Plain records with which callers describe what they want of the graphics layer.
// Callers own and fill them before a call; back ends copy what they keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl_enums.h"

using NGL_log_function = void (*)(const char* format, ...);

struct NGL_context_descriptor
{
    std::string m_info;  // handed down from the test configuration, not interpreted
    NGL_api m_api = NGL_NO_API;
    int32_t m_major_version = 1;
    int32_t m_minor_version = 0;
    bool m_enable_validation = false;
    bool m_no_fullscreen = false;
    bool m_system_color_buffer_readable = false;
    int32_t m_system_width = 0;  // pixels
    int32_t m_system_height = 0;  // pixels
    NGL_log_function m_log_function = nullptr;
    // Platform handles in an order fixed per API (Direct3D 11: device, immediate context,
    // back-buffer view; Vulkan: module instance, window; Direct3D 12: window; OpenGL: none).
    std::vector<void*> m_handles;
};

struct NGL_attachment
{
    int32_t m_texture = 0;
    int32_t m_level = 0;
    int32_t m_layer = 0;
    int32_t m_face = 0;
    int32_t m_load_action = NGL_LOAD_KEEP;
    int32_t m_store_action = NGL_STORE_KEEP;
};

struct NGL_subpass
{
    std::string m_name;
    std::vector<int32_t> m_usages;  // one NGL_resource_state per job attachment, in order
};

// One reflected vertex input of a stage.
// The resource state an attachment is in during the subpass; -1 when the subpass's usage list
// is shorter than the attachment list and does not name it.
inline int32_t NGL_attachment_usage(const NGL_subpass& subpass, size_t attachment)
{
    return attachment < subpass.m_usages.size() ? subpass.m_usages[attachment] : -1;
}

// Whether the subpass binds the attachment as a render target: colour output (0), depth output
// (3) or read-only depth (4, 5).
inline bool NGL_binds_attachment(const NGL_subpass& subpass, size_t attachment)
{
    switch (NGL_attachment_usage(subpass, attachment)) {
    case NGL_COLOR_ATTACHMENT:
    case NGL_DEPTH_ATTACHMENT:
    case NGL_READ_ONLY_DEPTH_ATTACHMENT:
    case NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE: return true;
    default: return false;
    }
}

struct NGL_shader_vertex_input
{
    std::string m_name;
    int32_t m_format = NGL_NO_FORMAT;
    int32_t m_reserved = 0;
};

// A uniform description: an entry of the uniform list and of the reflection lists.
struct NGL_shader_uniform
{
    std::string m_name;
    int32_t m_format = NGL_UNIFORM_UNDECLARED;  // NGL_uniform_type
    int32_t m_size = 0;  // array elements in reflection lists; 0 in the caller's uniform list
    int32_t m_group = 1;  // group mask: 1, 2 or 4
};

// One shader stage as a back end receives it; an empty source text means the stage is absent.
struct NGL_shader_source
{
    std::vector<uint32_t> m_binary;  // compiled code (Vulkan)
    std::string m_source_data;  // text in the back end's language
    std::string m_entry_point;
    std::string m_profile;  // target profile, for example a shader model name
    std::string m_info;  // printed after compile errors
    int64_t m_setting0 = 0;
    int64_t m_setting1 = 0;
    uint32_t m_workgroup_size[3] = {0, 0, 0};  // compute stage: threads per work group

    // Reflection lists, filled by the shader compiler.
    std::vector<NGL_shader_vertex_input> m_vertex_inputs;
    std::vector<NGL_shader_uniform> m_uniforms;
    std::vector<NGL_shader_uniform> m_samplers;
    std::vector<NGL_shader_uniform> m_buffers;
    std::vector<NGL_shader_uniform> m_readonly_buffers;
    std::vector<NGL_shader_uniform> m_readonly_images;
};

struct NGL_job_descriptor;

// Called by a back end whenever a job needs a renderer for a shader code; fills the six
// per-stage records (indexed by NGL_shader_type) and the uniform list.
using NGL_load_shader_callback = void (*)(const NGL_job_descriptor& job, uint32_t subpass,
                                          uint32_t shader_code, NGL_shader_source* sources,
                                          std::vector<NGL_shader_uniform>& uniforms);

struct NGL_job_descriptor
{
    int32_t m_kind = 0;  // 0 graphics, any other value compute
    std::vector<NGL_attachment> m_attachments;
    std::vector<NGL_subpass> m_subpasses;  // at least one; subpass 0 names the job
    NGL_load_shader_callback m_load_shader_callback = nullptr;
    void* m_user_data = nullptr;
    int32_t m_setting0 = 1;
    int32_t m_setting1 = 0;
};

struct NGL_texture_descriptor
{
    std::string m_name;
    NGL_texture_type m_type = NGL_TEXTURE_2D;
    NGL_format m_format = NGL_NO_FORMAT;
    uint32_t m_wrap_mode = 0;  // 0 repeat, 1 clamp to edge
    uint32_t m_filter = 0;  // 0 nearest, 1 linear, 2 nearest mip nearest, 3 trilinear, 4 anisotropic
    uint32_t m_depth_filter = 0;  // 1: linear filtering of depth comparisons where possible
    uint32_t m_num_levels = 1;
    uint32_t m_num_array = 1;
    bool m_is_renderable = false;
    uint32_t m_width = 1;
    uint32_t m_height = 1;
    int32_t m_depth = 1;
    float m_clear_value[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // depth targets: element 0 is the depth
    bool m_unordered_access = false;
    bool m_subpass_input = false;
    bool m_reserved = false;
    int32_t m_sample_count = 1;
    bool m_readable = false;
};

struct NGL_vertex_attrib
{
    std::string m_semantic;
    NGL_format m_format = NGL_NO_FORMAT;
    uint32_t m_offset = 0;  // bytes within a vertex
};

struct NGL_vertex_descriptor
{
    std::vector<NGL_vertex_attrib> m_attribs;
    uint32_t m_stride = 0;  // bytes
    bool m_unordered_access = false;  // also bound to shaders as a storage buffer
};

// The layout sum by which back ends tell vertex layouts apart: the stride plus, for every
// attribute, its format code plus its offset.
inline uint32_t NGL_layout_sum(const NGL_vertex_descriptor& layout)
{
    uint32_t sum = layout.m_stride;
    for (const NGL_vertex_attrib& attrib : layout.m_attribs)
        sum += static_cast<uint32_t>(attrib.m_format) + attrib.m_offset;
    return sum;
}

// Bytes one element of a uniform value of the type points to; 0 for an undeclared type.
inline uint32_t NGL_uniform_value_size(int32_t type)
{
    switch (type) {
    case NGL_FLOAT4X4: return 64;
    case NGL_FLOAT4: case NGL_INT4: case NGL_UINT4: return 16;
    case NGL_FLOAT2: case NGL_INT2: case NGL_UINT2: return 8;
    case NGL_FLOAT: case NGL_INT: case NGL_UINT: return 4;
    case NGL_TEXTURE: case NGL_BUFFER: return 4;  // the id
    case NGL_TEXTURE_SUBRESOURCE: return 16;  // id, mip level, layer, face
    case NGL_BUFFER_SUBRESOURCE: return 12;  // id, byte offset, byte size or -1
    default: return 0;
    }
}

struct NGL_texture_barrier
{
    int32_t m_texture = 0;
    int32_t m_level = 0;
    int32_t m_layer = 0;
    int32_t m_face = 0;
    int32_t m_old_state = -1;  // -1 when unknown
    int32_t m_new_state = 0;
};

struct NGL_buffer_barrier
{
    int32_t m_buffer = 0;
    int32_t m_old_state = -1;
    int32_t m_new_state = 0;
};
