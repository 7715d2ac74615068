// A 4x4 colour target with a 4x4 depth target, a job drawing into both, a compute job, and
// helpers for vertex, index and pixel data.
#pragma once

#include <cstring>

#include "gl_fixture.h"
#include "gl_jobs.h"
#include "gl_shader_library.h"

using Bytes = std::vector<uint8_t>;

// A ready scene on top of the back end: a colour and a depth target, a job that clears and draws
// into both, a compute job, and one triangle with its indices, held as ids. SetUp creates the
// targets before the job, because the attachments carry their ids. A test draws with DrawColoured
// or its own job, then reads the target back with Pixel or Pixels.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Negating x reverses the winding, so the counter-clockwise triangle turns clockwise while still
// covering the target: its corners become (1, -1), (-3, -1) and (1, 3).
const float kMirrorX[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kOnes[2] = {1, 1};

class GlFrameTest : public GlBackendTest
{
protected:
    void SetUp() override
    {
        GlBackendTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested again before any back-end call.
        if (HasFatalFailure())
            return;
        // Clears to opaque blue, so untouched pixels read 0, 0, 255, 255.
        m_color = Target("colour", NGL_R8_G8_B8_A8_UNORM, {0, 0, 1, 1});
        m_depth = Target("depth", NGL_D24_UNORM, {1, 0, 0, 0});
        m_job = ::GenJob(Job({Attachment(m_color), Attachment(m_depth)},
                             {{"main", {NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}}));
        NGL_job_descriptor compute;
        compute.m_kind = 1;
        compute.m_subpasses = {{"compute", {}}};
        compute.m_load_shader_callback = LoadShader;
        // The library is a member, so it outlives the context, which TearDown destroys before the
        // members go.
        compute.m_user_data = &m_shaders;
        m_compute = ::GenJob(compute);
        m_triangle = Triangle(0.0f);
        m_indices = Indices({0, 1, 2});
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. The clear list is
    // copied unchecked and must fit m_clear_value.
    uint32_t Target(const char* name, NGL_format format, std::vector<float> clear)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_format = format;
        descriptor.m_width = 4;
        descriptor.m_height = 4;
        descriptor.m_is_renderable = true;
        std::copy(clear.begin(), clear.end(), descriptor.m_clear_value);
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr));
        return id;
    }

    // By default each run starts from the texture's clear value; pass another load action to keep
    // earlier contents.
    static NGL_attachment Attachment(uint32_t texture, int32_t load = NGL_LOAD_CLEAR)
    {
        NGL_attachment attachment;
        attachment.m_texture = static_cast<int32_t>(texture);
        attachment.m_load_action = load;
        attachment.m_store_action = NGL_STORE_KEEP;
        return attachment;
    }

    NGL_job_descriptor Job(std::vector<NGL_attachment> attachments, std::vector<NGL_subpass> subpasses)
    {
        NGL_job_descriptor job;
        job.m_attachments = std::move(attachments);
        job.m_subpasses = std::move(subpasses);
        job.m_load_shader_callback = LoadShader;
        job.m_user_data = &m_shaders;
        return job;
    }

    // Unless it is null, data must hold count * stride bytes; Triangle passes 3 * 12 = 36.
    uint32_t Buffer(std::vector<NGL_vertex_attrib> attribs, uint32_t stride, const void* data, uint32_t count,
                    bool storage = false)
    {
        NGL_vertex_descriptor layout;
        layout.m_attribs = std::move(attribs);
        layout.m_stride = stride;
        layout.m_unordered_access = storage;
        uint32_t id = 0;
        EXPECT_TRUE(::GenVertexBuffer(id, layout, count, data));
        return id;
    }

    // A counter-clockwise triangle covering the whole target at depth z.
    uint32_t Triangle(float z)
    {
        // The long edge is x + y = 2. The outermost pixel centre of a 4x4 target is (0.75, 0.75),
        // with sum 1.5, so every centre lies inside.
        const float triangle[] = {-1, -1, z, 3, -1, z, -1, 3, z};
        return Buffer({{"position", NGL_R32_G32_B32_FLOAT, 0}}, 12, triangle, 3);
    }

    uint32_t Indices(std::vector<uint16_t> indices)
    {
        uint32_t id = 0;
        EXPECT_TRUE(::GenIndexBuffer(id, NGL_R16_UINT, static_cast<uint32_t>(indices.size()), indices.data()));
        return id;
    }

    // Draws the coloured triangle shader with the colour and matrix.
    void DrawColoured(uint32_t job, const float* color, const float* matrix = kIdentity,
                      NGL_cull_mode cull = NGL_CULL_NONE, uint32_t vertices = 0)
    {
        // Values are passed by position, so this order has to match the parameters of the shader.
        const void* values[] = {matrix, color, kOnes};
        const uint32_t buffer = vertices != 0 ? vertices : m_triangle;
        ::Draw(job, NGL_TRIANGLES, kColouredTriangle, 1, &buffer, m_indices, cull, values);
    }

    // Reads the whole image but returns only its first four bytes, or nothing if the read gave
    // fewer.
    Bytes Pixel(uint32_t texture)
    {
        uint32_t width = 0, height = 0;
        Bytes bytes;
        EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width,
                                        &height, &bytes));
        return bytes.size() >= 4 ? Bytes(bytes.begin(), bytes.begin() + 4) : Bytes{};
    }

    // Every pixel of a 4x4 colour target.
    Bytes Pixels(uint32_t texture)
    {
        uint32_t width = 0, height = 0;
        Bytes bytes;
        EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width,
                                        &height, &bytes));
        return bytes;
    }

    // The lookup result is dereferenced unchecked, so id must name a live job.
    OGL4::OGL_job& JobRecord(uint32_t id) { return *Instance().m_jobs.Find(id); }

    ShaderLibrary m_shaders = TestShaders();
    uint32_t m_color = 0;
    uint32_t m_depth = 0;
    uint32_t m_job = 0;
    uint32_t m_compute = 0;
    uint32_t m_triangle = 0;
    uint32_t m_indices = 0;
};
