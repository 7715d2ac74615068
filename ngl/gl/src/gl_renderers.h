// Renderers of the OpenGL back end: one linked program of a job for one shader code and vertex
// layout, with its vertex bindings and the uniforms reflected from the program.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ngl/ngl_objects.h"

namespace OGL4 {

// One reflected resource that matched a uniform description.
struct OGL_uniform
{
    int32_t m_binding_index = -1;  // position among the matched resources
    std::string m_name;
    int32_t m_kind = NGL_UNIFORM_UNDECLARED;  // NGL_uniform_type
    int32_t m_array_size = 1;
    GLenum m_gl_type = 0;  // for blocks and buffers: the buffer target
    GLint m_location = -1;  // for blocks and buffers: the binding point
    int32_t m_reserved[2] = {-1, -1};
    int32_t m_value_index = -1;  // into the uniform values of Draw and Dispatch
};

struct OGL_attribute_pointer
{
    GLint m_location = -1;
    GLint m_components = 0;
    GLenum m_type = 0;
    GLboolean m_normalised = GL_FALSE;
    GLint m_offset = 0;
};

struct OGL_vertex_binding
{
    uint32_t m_slot = 0;  // into the vertex-buffer ids of the draw
    std::vector<OGL_attribute_pointer> m_pointers;
};

// A vertex array object of a renderer for one set of buffers, with the revisions of the vertex
// buffers (by binding) that its attribute pointers were set from.
struct OGL_vertex_array
{
    GLuint m_name = 0;
    bool m_is_set = false;  // the index buffer and the pointers were set
    std::vector<uint32_t> m_revisions;
};

struct OGL_renderer : NGL_renderer
{
    ~OGL_renderer() override;

    // Pairs every active vertex input with the first fitting attribute of the draw's vertex
    // buffers; false, and no bindings, when an input finds none.
    bool MatchVertexAttributes(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers);
    // Fills the four uniform groups, texture and image units and read-only bits from the
    // program's interfaces and the caller's uniform descriptions.
    void Reflect(const std::vector<NGL_shader_uniform>& descriptions, const NGL_shader_source* sources);
    // Sends a value uniform only when its bytes differ from those last sent to the program;
    // binds textures, images and buffers every time (their units are shared by all programs).
    void BindUniform(const OGL_uniform& uniform, const void* value);
    // The vertex array object for the draw's vertex buffers (the bindings' slots) and index
    // buffer, made on first use and its pointers set again after a vertex buffer was rebuilt;
    // 0 when a binding's vertex buffer is unknown.
    GLuint VertexArrayFor(const uint32_t* vertex_buffers, uint32_t index_buffer);

    NGL_pipeline_state m_key;
    std::vector<OGL_uniform> m_groups[4];
    GLuint m_program = 0;
    std::vector<OGL_vertex_binding> m_vertex_bindings;
    std::vector<int32_t> m_texture_units;  // by binding index
    std::vector<int32_t> m_image_units;
    std::vector<bool> m_read_only;
    GLbitfield m_barrier_bits = 0;  // gathered while one draw or dispatch binds its uniforms
    // By binding index: the bytes of the value uniform last sent, empty until the first.
    std::vector<std::vector<uint8_t>> m_sent_values;
    // Keyed by the index buffer id, then the vertex buffer id of each binding.
    std::map<std::vector<uint32_t>, OGL_vertex_array> m_vertex_arrays;
    std::vector<uint32_t> m_vertex_array_key;  // the key of the draw being prepared
    const std::vector<uint32_t>* m_last_vertex_array_key = nullptr;
    OGL_vertex_array* m_last_vertex_array = nullptr;

private:
    void SetVertexPointers(OGL_vertex_array& array, const uint32_t* vertex_buffers);
};

// Compiles one stage; the shader name is returned also after a failed compile, which is logged
// with the numbered source and the driver's log.
GLuint CompileShader(GLenum stage, const std::string& source, const std::string& info);

}  // namespace OGL4
