// Vertex, storage and index buffers of the OpenGL back end.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "ngl/ngl_objects.h"

namespace OGL4 {

struct OGL_vertex_buffer : NGL_vertex_buffer
{
    ~OGL_vertex_buffer() override;

    GLuint m_gl_name = 0;
    uint32_t m_revision = 0;  // counts the (re)builds, whose layout vertex array objects take
};

struct OGL_index_buffer : NGL_index_buffer
{
    ~OGL_index_buffer() override;

    GLuint m_gl_name = 0;
    GLenum m_gl_type = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
};

bool GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data);
bool GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t count, const void* data);
bool GetVertexBufferContent(uint32_t id, NGL_resource_state state, std::vector<uint8_t>* data);

}  // namespace OGL4
