/*
 * Creates, refills and reads back the GL buffer objects behind vertex and index buffer ids. An id
 * of 0 asks for a new object, which goes into the current instance's table and whose id is handed
 * back through the same parameter; a known id keeps its GL name and gets new storage. Both
 * generators share one upload helper, then label the object and, when statistics are kept, record
 * its size. Reading back waits for the GPU and copies the whole buffer to host memory.
 */
#include "gl_buffers.h"

#include <cstring>

#include "gl_entry_points.h"
#include "gl_instance.h"

namespace OGL4 {

OGL_vertex_buffer::~OGL_vertex_buffer()
{
    // Name 0 means no GL object was generated. The deletion needs a current GL context, so buffers
    // have to go before the context does.
    if (m_gl_name != 0)
        glDeleteBuffers(1, &m_gl_name);
}

OGL_index_buffer::~OGL_index_buffer()
{
    if (m_gl_name != 0)
        glDeleteBuffers(1, &m_gl_name);
}

namespace {

// Vertex and index data go through the GL_ARRAY_BUFFER binding point.
void Upload(GLuint name, GLsizeiptr size, const void* data)
{
    // Index data avoids GL_ELEMENT_ARRAY_BUFFER because that binding belongs to the bound vertex
    // array object and would replace its index buffer.
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // This replaces the whole store, so a rebuild may change the size while the name stays the
    // same. Null data reserves the space and leaves its contents undefined.
    glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

bool GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data)
{
    OGL_instance& instance = *Instance();
    // With a table size of 5, ids 1 to 4 rebuild, 0 creates and 5 is refused.
    if (id != 0 && id >= instance.m_vertex_buffers.Size()) {
        NGL_log_callback("OGL - GenVertexBuffer: Illegal vertex buffer id: %d!\n", id);
        id = NGL_REFUSED_ID;
        return false;
    }
    if (id == 0) {
        auto buffer = std::make_unique<OGL_vertex_buffer>();
        glGenBuffers(1, &buffer->m_gl_name);
        id = instance.m_vertex_buffers.Append(std::move(buffer));
    }
    OGL_vertex_buffer& buffer = *instance.m_vertex_buffers.Find(id);
    buffer.SetLayout(layout, vertex_count);
    ++buffer.m_revision;
    // The byte count comes from m_size, not from the arguments, so the layout has to be set first.
    Upload(buffer.m_gl_name, static_cast<GLsizeiptr>(buffer.m_size), data);
    instance.Label(GL_BUFFER, buffer.m_gl_name, "vertex_buffer");
    if (instance.m_statistics) {
        NGL_allocation allocation;
        allocation.m_size = buffer.m_size;
        if (buffer.m_unordered_access)
            instance.m_statistics->m_storage_buffers.push_back(allocation);
        else
            instance.m_statistics->m_vertex_buffers.push_back(allocation);
    }
    return true;
}

bool GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t count, const void* data)
{
    OGL_instance& instance = *Instance();
    if (id != 0 && id >= instance.m_index_buffers.Size()) {
        NGL_log_callback("OGL - GenIndexBuffer: Illegal index buffer id: %d!\n", id);
        id = NGL_REFUSED_ID;
        return false;
    }
    if (id == 0) {
        auto buffer = std::make_unique<OGL_index_buffer>();
        glGenBuffers(1, &buffer->m_gl_name);
        id = instance.m_index_buffers.Append(std::move(buffer));
    }
    OGL_index_buffer& buffer = *instance.m_index_buffers.Find(id);
    buffer.m_format = format;
    buffer.m_count = count;
    GLsizeiptr index_bytes = 0;
    if (format == NGL_R16_UINT) {
        buffer.m_gl_type = GL_UNSIGNED_SHORT;
        index_bytes = 2;
    } else if (format == NGL_R32_UINT) {
        buffer.m_gl_type = GL_UNSIGNED_INT;
        index_bytes = 4;
    }
    Upload(buffer.m_gl_name, static_cast<GLsizeiptr>(count) * index_bytes, data);
    instance.Label(GL_BUFFER, buffer.m_gl_name, "index_buffer");
    if (instance.m_statistics) {
        NGL_allocation allocation;
        // Widened before multiplying: 1,500,000,000 indices of 4 bytes make 6,000,000,000, which
        // 32 bits cannot hold.
        allocation.m_size = uint64_t{count} * (format == NGL_R16_UINT ? 2 : 4);
        instance.m_statistics->m_index_buffers.push_back(allocation);
    }
    return true;
}

bool GetVertexBufferContent(uint32_t id, NGL_resource_state /*state*/, std::vector<uint8_t>* data)
{
    OGL_instance& instance = *Instance();
    const OGL_vertex_buffer* buffer = instance.m_vertex_buffers.Find(id);
    if (!buffer || !data) {
        NGL_log_callback("OGL - GetVertexBufferContent: Illegal vertex buffer id: %d!\n", id);
        return false;
    }
    data->resize(buffer->m_size);
    // An empty buffer counts as success with an empty vector. It has to return here, since GL
    // refuses to map a range of length zero.
    if (buffer->m_size == 0) {
        NGL_log_callback("OGL - GetVertexBufferContent: Vertex buffer %d is empty.\n", id);
        return true;
    }
    // The barrier makes shader writes visible to the mapping, and glFinish waits until the
    // commands that make them are done.
    EntryPoints().glMemoryBarrier(GL_ALL_BARRIER_BITS);
    glFinish();
    glBindBuffer(GL_ARRAY_BUFFER, buffer->m_gl_name);
    const void* mapped =
        glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(buffer->m_size), GL_MAP_READ_BIT);
    // On this failure the vector already has the buffer's size but none of its contents.
    if (!mapped) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        NGL_log_callback("OGL - GetVertexBufferContent: Can not map buffer: %d GL id: %d!\n", id, buffer->m_gl_name);
        return false;
    }
    std::memcpy(data->data(), mapped, buffer->m_size);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace OGL4
