// Vertex, storage and index buffers on llvmpipe: their bytes, layouts, rebuilds and refusals.
#include "gl_fixture.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// Tests go through the global entry points, then check the outcome in the record Instance() holds
// under the id, in the log, or in GL itself.
class GlBufferTest : public GlBackendTest
{
protected:
    // Asks GL for the buffer's size and copies out that many bytes, so a check on index data
    // doesn't depend on the back end's own read-back. Takes the GL name from the record, not the
    // id.
    Bytes GlBytes(GLuint buffer)
    {
        GLint size = 0;
        glGetNamedBufferParameteriv(buffer, GL_BUFFER_SIZE, &size);
        Bytes bytes(static_cast<size_t>(size));
        glGetNamedBufferSubData(buffer, 0, size, bytes.data());
        return bytes;
    }
};

// Position fills bytes 0 to 11 and uv bytes 12 to 19; the stride of 32 leaves bytes 20 to 31 of
// each vertex unused.
NGL_vertex_descriptor PositionAndUv()
{
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"position", NGL_R32_G32_B32_FLOAT, 0}, {"uv", NGL_R32_G32_FLOAT, 12}};
    layout.m_stride = 32;
    return layout;
}

TEST_F(GlBufferTest, VertexBufferReadsBackItsBytes)
{
    Bytes data(3 * 32);
    // Runs 1, 4, 7 and so on, wrapping at 256. Since 3 is odd, no value repeats within the 96
    // bytes, so a shifted or shortened copy would show.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 3 + 1);
    uint32_t id = 0;
    ASSERT_TRUE(::GenVertexBuffer(id, PositionAndUv(), 3, data.data()));
    EXPECT_EQ(id, 0u);  // the first vertex buffer has id 0
    const OGL4::OGL_vertex_buffer& buffer = *Instance().m_vertex_buffers.Find(id);
    EXPECT_EQ(buffer.m_layout_sum, 32u + 18u + 0u + 17u + 12u);
    EXPECT_EQ(buffer.m_size, 96u);
    EXPECT_EQ(buffer.m_stride, 32u);
    ASSERT_EQ(buffer.m_attribs.size(), 2u);
    Bytes read;
    ASSERT_TRUE(::GetVertexBufferContent(id, NGL_COMPUTE_SHADER_RESOURCE, &read));
    EXPECT_EQ(read, data);
    char label[32] = {};
    glGetObjectLabel(GL_BUFFER, buffer.m_gl_name, sizeof label, nullptr, label);
    EXPECT_STREQ(label, "vertex_buffer");
}

TEST_F(GlBufferTest, RebuildKeepsTheIdAndTheGlBuffer)
{
    // An id of 0 going in asks for a new buffer, even when buffer 0 exists. The first call uses up
    // id 0, so the second gets an id that can be passed back in to mean a rebuild.
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(::GenVertexBuffer(first, PositionAndUv(), 1, nullptr));
    ASSERT_TRUE(::GenVertexBuffer(second, PositionAndUv(), 1, nullptr));
    const GLuint name = Instance().m_vertex_buffers.Find(second)->m_gl_name;
    NGL_vertex_descriptor storage;
    storage.m_stride = 4;
    storage.m_unordered_access = true;
    const uint32_t values[] = {7, 8, 9, 10, 11};
    uint32_t id = second;
    // Stride, count and access all change: one vertex of 32 bytes becomes five elements of 4, 20
    // bytes in all, under the same GL name.
    ASSERT_TRUE(::GenVertexBuffer(id, storage, 5, values));
    EXPECT_EQ(id, second);
    EXPECT_EQ(Instance().m_vertex_buffers.Size(), 2u);
    const OGL4::OGL_vertex_buffer& buffer = *Instance().m_vertex_buffers.Find(second);
    EXPECT_EQ(buffer.m_gl_name, name);
    EXPECT_TRUE(buffer.m_unordered_access);
    Bytes read;
    ASSERT_TRUE(::GetVertexBufferContent(second, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &read));
    ASSERT_EQ(read.size(), sizeof values);
    EXPECT_EQ(std::memcmp(read.data(), values, sizeof values), 0);
}

TEST_F(GlBufferTest, IndexBuffersUploadTwoOrFourBytesPerIndex)
{
    struct Case
    {
        NGL_format format;
        GLenum gl_type;
        size_t bytes;
    };
    // 0x10000 is the smallest value that needs more than 16 bits, so cutting indices to two bytes
    // would turn it into 0. 0xFFFF is the largest a narrow index can hold.
    const uint32_t wide[] = {0, 1, 2, 2, 3, 0x10000};
    const uint16_t narrow[] = {0, 1, 2, 2, 3, 0xFFFF};
    for (const Case& c : {Case{NGL_R16_UINT, GL_UNSIGNED_SHORT, 12}, Case{NGL_R32_UINT, GL_UNSIGNED_INT, 24}}) {
        SCOPED_TRACE(c.format);
        const void* data = c.format == NGL_R16_UINT ? static_cast<const void*>(narrow) : wide;
        uint32_t id = 0;
        ASSERT_TRUE(::GenIndexBuffer(id, c.format, 6, data));
        const OGL4::OGL_index_buffer& buffer = *Instance().m_index_buffers.Find(id);
        EXPECT_EQ(buffer.m_gl_type, c.gl_type);
        EXPECT_EQ(buffer.m_count, 6u);
        const Bytes bytes = GlBytes(buffer.m_gl_name);
        // Stops here on a wrong size, because the comparison below reads c.bytes bytes from both
        // sides.
        ASSERT_EQ(bytes.size(), c.bytes);
        EXPECT_EQ(std::memcmp(bytes.data(), data, c.bytes), 0);
    }
}

TEST_F(GlBufferTest, IllegalIdsAreRefused)
{
    // No buffer exists yet, so a non-zero id can't name one to rebuild. The call must return
    // false, overwrite the id with NGL_REFUSED_ID and add no record.
    uint32_t vertices = 3;
    EXPECT_FALSE(::GenVertexBuffer(vertices, PositionAndUv(), 1, nullptr));
    EXPECT_EQ(vertices, NGL_REFUSED_ID);
    EXPECT_TRUE(Logged("OGL - GenVertexBuffer: Illegal vertex buffer id: 3!\n"));
    uint32_t indices = 2;
    EXPECT_FALSE(::GenIndexBuffer(indices, NGL_R16_UINT, 1, nullptr));
    EXPECT_EQ(indices, NGL_REFUSED_ID);
    EXPECT_TRUE(Logged("OGL - GenIndexBuffer: Illegal index buffer id: 2!\n"));
    EXPECT_EQ(Instance().m_vertex_buffers.Size(), 0u);
    EXPECT_EQ(Instance().m_index_buffers.Size(), 0u);

    // Filled beforehand to show that a refused read leaves the caller's vector as it was.
    Bytes read = {1, 2};
    EXPECT_FALSE(::GetVertexBufferContent(0, NGL_COMPUTE_SHADER_RESOURCE, &read));
    EXPECT_TRUE(Logged("OGL - GetVertexBufferContent: Illegal vertex buffer id: 0!\n"));
    EXPECT_EQ(read, (Bytes{1, 2}));
}

TEST_F(GlBufferTest, EmptyBufferReadsBackEmptyWithAWarning)
{
    uint32_t id = 0;
    ASSERT_TRUE(::GenVertexBuffer(id, PositionAndUv(), 0, nullptr));
    // Unlike a refused read, reading a buffer of no vertices succeeds and has to clear what the
    // vector held.
    Bytes read = {1, 2, 3};
    EXPECT_TRUE(::GetVertexBufferContent(id, NGL_COMPUTE_SHADER_RESOURCE, &read));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(Logged("OGL - GetVertexBufferContent: Vertex buffer 0 is empty.\n"));
}

}  // namespace
