// Renderers on llvmpipe: shader loading, compile and link failures, vertex attribute matching,
// reflection into groups, units and read-only bits, and the binding of every uniform kind.
#include "gl_fixture.h"
#include "gl_renderers.h"
#include "gl_shader_library.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// Formats a GL constant the way the renderer's warnings print it, in lower-case hexadecimal
// without a prefix: GL_FLOAT_VEC3, 0x8B51, becomes "8b51". Eight digits and the terminator fit
// well within the 16 characters.
std::string ToHex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Gives the tests a 4 by 4 colour target, one graphics job that draws into it and one compute job.
// Both jobs load their shaders from the same library, so its load counter covers them together.
class GlRendererTest : public GlBackendTest
{
protected:
    void SetUp() override
    {
        GlBackendTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the code below would go on to make textures and jobs on a backend that was not set up.
        if (HasFatalFailure())
            return;
        NGL_texture_descriptor target;
        target.m_name = "colour";
        target.m_format = NGL_R8_G8_B8_A8_UNORM;
        target.m_width = 4;
        target.m_height = 4;
        target.m_is_renderable = true;
        // The target must exist before GraphicsJob is called, because the job's attachment copies
        // the id from m_target.
        ASSERT_TRUE(::GenTexture(m_target, target, nullptr));
        m_job = ::GenJob(GraphicsJob());
        m_compute = ::GenJob(ComputeJob());
    }

    // The subpass name "main" matters beyond this function: tests look for it in log messages and
    // in the program label "main_gl_program". The target is cleared whenever the job begins, so
    // pixels of an earlier run do not carry over.
    NGL_job_descriptor GraphicsJob()
    {
        NGL_job_descriptor job;
        NGL_attachment attachment;
        attachment.m_texture = static_cast<int32_t>(m_target);
        attachment.m_load_action = NGL_LOAD_CLEAR;
        job.m_attachments = {attachment};
        job.m_subpasses = {{"main", {NGL_COLOR_ATTACHMENT}}};
        job.m_load_shader_callback = LoadShader;
        job.m_user_data = &m_shaders;
        return job;
    }

    // A kind of 1 makes this a compute job. Its one subpass has no attachments, and the name
    // "compute" turns up in the log lines the tests look for.
    NGL_job_descriptor ComputeJob()
    {
        NGL_job_descriptor job;
        job.m_kind = 1;
        job.m_subpasses = {{"compute", {}}};
        job.m_load_shader_callback = LoadShader;
        job.m_user_data = &m_shaders;
        return job;
    }

    // The data may be null, which the tests use when only the layout matters or when a shader is
    // to fill the buffer. The stride is in bytes and count is the number of vertices or elements.
    uint32_t VertexBuffer(std::vector<NGL_vertex_attrib> attribs, uint32_t stride, const void* data, uint32_t count)
    {
        NGL_vertex_descriptor layout;
        layout.m_attribs = std::move(attribs);
        layout.m_stride = stride;
        uint32_t id = 0;
        EXPECT_TRUE(::GenVertexBuffer(id, layout, count, data));
        return id;
    }

    uint32_t FullScreenTriangle()
    {
        const float triangle[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
        return VertexBuffer({{"position", NGL_R32_G32_B32_FLOAT, 0}}, 12, triangle, 3);
    }

    uint32_t Indices()
    {
        const uint16_t indices[] = {0, 1, 2};
        uint32_t id = 0;
        EXPECT_TRUE(::GenIndexBuffer(id, NGL_R16_UINT, 3, indices));
        return id;
    }

    // Makes a sampled texture from RGBA bytes laid out in one row: four bytes give a width of 1.
    // The height keeps the descriptor's default, and the texture is not marked renderable.
    uint32_t PixelTexture(std::vector<uint8_t> rgba)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "pixel";
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_width = static_cast<uint32_t>(rgba.size() / 4);
        // The content is passed as one byte vector per mip level, so a texture with a single level
        // gets a list of one.
        std::vector<Bytes> levels = {rgba};
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, &levels));
        return id;
    }

    Bytes Pixel(uint32_t texture)
    {
        uint32_t width = 0, height = 0;
        Bytes bytes;
        EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &bytes));
        return bytes.size() >= 4 ? Bytes(bytes.begin(), bytes.begin() + 4) : Bytes{};
    }

    OGL4::OGL_job& JobRecord(uint32_t id) { return *Instance().m_jobs.Find(id); }
    // Returns null when the job has no renderer at that index, so a failed build can be caught by
    // an ASSERT instead of a bad access. The cast is valid because the jobs of this backend hold
    // OGL renderers behind base pointers.
    OGL4::OGL_renderer* Renderer(uint32_t job, size_t index = 0)
    {
        auto& renderers = JobRecord(job).m_renderers;
        return index < renderers.size() ? static_cast<OGL4::OGL_renderer*>(renderers[index].get()) : nullptr;
    }
    // Looks through all groups, as callers know a uniform's name but not its group. The pointer
    // refers into the renderer's own vectors, so it must not be used after the renderers are
    // deleted.
    const OGL4::OGL_uniform* Find(const OGL4::OGL_renderer& renderer, const std::string& name)
    {
        for (const auto& group : renderer.m_groups) {
            for (const OGL4::OGL_uniform& uniform : group) {
                if (uniform.m_name == name)
                    return &uniform;
            }
        }
        return nullptr;
    }

    // The jobs hold a pointer to this object and not a copy. Tests depend on that: they read and
    // reset its load counter, and one of them empties a description list to change what the next
    // build sees.
    ShaderLibrary m_shaders = TestShaders();
    uint32_t m_target = 0;
    uint32_t m_job = 0;
    uint32_t m_compute = 0;
};

TEST_F(GlRendererTest, TexturedQuadSamplesItsTexture)
{
    // Two triangles over the target; uv 0.5 everywhere samples the single texel.
    const float quad[] = {-1, -1, 0, 0.5f, 0.5f, 1, -1, 0, 0.5f, 0.5f, 1, 1, 0, 0.5f, 0.5f, -1, 1, 0, 0.5f, 0.5f};
    // Position takes 12 bytes, so uv starts at offset 12, and five floats make the stride of 20.
    const uint32_t vertices =
        VertexBuffer({{"position", NGL_R32_G32_B32_FLOAT, 0}, {"uv", NGL_R32_G32_FLOAT, 12}}, 20, quad, 4);
    // Two triangles that share the edge between corners 0 and 2.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    uint32_t index_buffer = 0;
    ASSERT_TRUE(::GenIndexBuffer(index_buffer, NGL_R16_UINT, 6, indices));
    const uint32_t texture = PixelTexture({10, 200, 30, 255});
    // A texture value is a pointer to its id, so the variable holding the id has to stay alive
    // until the draw.
    const void* values[] = {&texture};
    ::Begin(m_job, 0);
    ::Draw(m_job, NGL_TRIANGLES, kTexturedQuad, 1, &vertices, index_buffer, NGL_CULL_NONE, values);
    ::End(m_job);
    EXPECT_EQ(Pixel(m_target), (Bytes{10, 200, 30, 255}));
    // The draw built this renderer on first use; it is the job's only one, hence index 0.
    const OGL4::OGL_renderer* renderer = Renderer(m_job);
    ASSERT_NE(renderer, nullptr);
    // The renderer remembers the layout sum of the buffer it was built for, which ties its vertex
    // pointers to that layout.
    EXPECT_EQ(renderer->m_layout_sum, static_cast<int32_t>(Instance().m_vertex_buffers.Find(vertices)->m_layout_sum));
    // Both attributes come from the same buffer, so they share one binding that has two pointers.
    ASSERT_EQ(renderer->m_vertex_bindings.size(), 1u);
    EXPECT_EQ(renderer->m_vertex_bindings[0].m_pointers.size(), 2u);
    char label[64] = {};
    glGetObjectLabel(GL_PROGRAM, renderer->m_program, sizeof label, nullptr, label);
    EXPECT_STREQ(label, "main_gl_program");
}

TEST_F(GlRendererTest, DescriptionOrderGivesValueIndicesAndDriverOrderBindingIndices)
{
    const uint32_t vertices = FullScreenTriangle();
    const uint32_t indices = Indices();
    const uint32_t texture = PixelTexture({255, 0, 255, 255});
    // These follow the order of the descriptions, so T reads values[0] and M reads values[1],
    // whatever order the driver lists the uniforms in.
    const void* values[] = {&texture, kIdentity};  // descriptions T, M
    ::Begin(m_job, 0);
    ::Draw(m_job, NGL_TRIANGLES, kSampledTriangle, 1, &vertices, indices, NGL_CULL_NONE, values);
    ::End(m_job);
    EXPECT_EQ(Pixel(m_target), (Bytes{255, 0, 255, 255}));
    const OGL4::OGL_renderer& renderer = *Renderer(m_job);
    const OGL4::OGL_uniform* t = Find(renderer, "T");
    const OGL4::OGL_uniform* m = Find(renderer, "M");
    ASSERT_TRUE(t && m);
    EXPECT_EQ(t->m_value_index, 0);
    EXPECT_EQ(m->m_value_index, 1);
    EXPECT_EQ(t->m_kind, NGL_TEXTURE);
    EXPECT_EQ(m->m_kind, NGL_FLOAT4X4);
    // Unit tables are indexed by binding index and not by value index. T is the only sampler, so
    // it gets unit 0 wherever it stands among the uniforms.
    EXPECT_EQ(renderer.m_texture_units[static_cast<size_t>(t->m_binding_index)], 0);
    // Binding indices follow the driver's enumeration of the uniforms, not the descriptions.
    EXPECT_NE(t->m_binding_index, m->m_binding_index);
    // With two uniforms the binding index is 0 or 1. Which of the two T gets is up to the driver,
    // so only the range is checked.
    EXPECT_GE(t->m_binding_index, 0);
    EXPECT_LT(t->m_binding_index, 2);
}

TEST_F(GlRendererTest, ArraysMatchByTheirNameAndGroupsFollowTheDescriptions)
{
    const uint32_t vertices = FullScreenTriangle();
    const uint32_t indices = Indices();
    // The green of 0.5 is 127.5 in eight bits and is expected as 128 in the readback.
    const float color[4] = {1, 0.5f, 0, 1};
    const float weights[2] = {1, 1};
    const void* values[] = {kIdentity, color, weights};  // M in group 2, color and W in group 1
    ::Begin(m_job, 0);
    ::Draw(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &vertices, indices, NGL_CULL_NONE, values);
    ::End(m_job);
    EXPECT_EQ(Pixel(m_target), (Bytes{255, 128, 0, 255}));
    const OGL4::OGL_renderer& renderer = *Renderer(m_job);
    // GL lists an array uniform as "W[0]", while the description and the record call it plain "W".
    // Looking it up by the short name shows that the two were matched.
    const OGL4::OGL_uniform* w = Find(renderer, "W");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_array_size, 2);
    EXPECT_EQ(w->m_value_index, 2);
    // Description groups count from 1 and the renderer's groups from 0, so color and W of group 1
    // are in m_groups[0], and M of group 2 is in m_groups[1].
    EXPECT_EQ(renderer.m_groups[0].size(), 2u);  // color, W
    ASSERT_EQ(renderer.m_groups[1].size(), 1u);
    EXPECT_EQ(renderer.m_groups[1][0].m_name, "M");
    EXPECT_TRUE(renderer.m_groups[2].empty());
    float read[2] = {};
    // The location is that of element 0, so the next one reads W[1]. This shows that the whole
    // array was uploaded and not only its first element.
    glGetUniformfv(renderer.m_program, w->m_location + 1, read);
    EXPECT_EQ(read[0], 1.0f);
}

TEST_F(GlRendererTest, SamplersAndImagesGetUnitsInOrderAndReadOnlyBitsFollowTheLists)
{
    const uint32_t first = PixelTexture({1, 2, 3, 4});
    const uint32_t second = PixelTexture({5, 6, 7, 8});
    const uint32_t lookup = PixelTexture({9, 10, 11, 12});
    ::Begin(m_compute, 0);
    // The last two entries are null on purpose. They belong to the storage blocks Input and
    // Output, and lead to the "not set uniform" lines checked below, while the dispatch still
    // returns true.
    const void* values[5] = {&first, &second, &lookup, nullptr, nullptr};
    EXPECT_TRUE(::Dispatch(m_compute, kUnits, 1, 1, 1, values));
    ::End(m_compute);
    const OGL4::OGL_renderer& renderer = *Renderer(m_compute);
    struct Case
    {
        const char* name;
        int32_t texture_unit, image_unit;
        bool read_only;
    };
    // Samplers count texture units, images image units; each list holds the counter as it was
    // when the resource's binding index was given.
    const OGL4::OGL_uniform* first_tex = Find(renderer, "first_tex");
    const OGL4::OGL_uniform* second_tex = Find(renderer, "second_tex");
    const OGL4::OGL_uniform* image = Find(renderer, "lookup");
    const OGL4::OGL_uniform* input = Find(renderer, "Input");
    const OGL4::OGL_uniform* output = Find(renderer, "Output");
    ASSERT_TRUE(first_tex && second_tex && image && input && output);
    auto unit = [&](const OGL4::OGL_uniform* u) { return renderer.m_texture_units[static_cast<size_t>(u->m_binding_index)]; };
    auto image_unit = [&](const OGL4::OGL_uniform* u) { return renderer.m_image_units[static_cast<size_t>(u->m_binding_index)]; };
    auto read_only = [&](const OGL4::OGL_uniform* u) { return renderer.m_read_only[static_cast<size_t>(u->m_binding_index)]; };
    // The driver may list either sampler first, so the pair is sorted before comparing. What
    // counts is that both units, 0 and 1, are used once.
    std::vector<int32_t> units = {unit(first_tex), unit(second_tex)};
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int32_t>{0, 1}));
    // Still 0 although two samplers have taken texture units, because images are counted
    // separately.
    EXPECT_EQ(image_unit(image), 0);
    EXPECT_EQ(image->m_gl_type, static_cast<GLenum>(GL_IMAGE_2D));
    EXPECT_TRUE(read_only(image));  // named in list 6
    EXPECT_TRUE(read_only(input));  // named in list 5
    EXPECT_FALSE(read_only(output));
    EXPECT_EQ(input->m_gl_type, static_cast<GLenum>(GL_SHADER_STORAGE_BUFFER));
    // For a storage block m_location holds the buffer binding point instead of a uniform location.
    EXPECT_EQ(input->m_location, 1);  // binding point
    EXPECT_EQ(output->m_location, 2);
    EXPECT_TRUE(Logged("not set uniform: Input in compute\n"));
    EXPECT_TRUE(Logged("not set uniform: Output in compute\n"));

    // Binding the storage blocks: only the written one asks for barriers.
    NGL_vertex_descriptor storage;
    storage.m_stride = 16;
    storage.m_unordered_access = true;
    uint32_t in_buffer = 0, out_buffer = 0;
    ASSERT_TRUE(::GenVertexBuffer(in_buffer, storage, 1, nullptr));
    ASSERT_TRUE(::GenVertexBuffer(out_buffer, storage, 1, nullptr));
    // Not const, because binding a block that the shader writes adds to the renderer's barrier
    // bits.
    OGL4::OGL_renderer& bound = *Renderer(m_compute);
    // Reset by hand so that the checks see only what the two binds below add, and nothing left by
    // the dispatch.
    bound.m_barrier_bits = 0;
    bound.BindUniform(*input, &in_buffer);
    EXPECT_EQ(bound.m_barrier_bits, 0u);
    bound.BindUniform(*output, &out_buffer);
    EXPECT_EQ(bound.m_barrier_bits, static_cast<GLbitfield>(GL_SHADER_STORAGE_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT));
}

TEST_F(GlRendererTest, ComputeWritesAStorageBufferAndAnImage)
{
    NGL_vertex_descriptor storage;
    // Four elements of 4 bytes, one uint each, make the 16 bytes that are copied out below.
    storage.m_stride = 4;
    storage.m_unordered_access = true;
    uint32_t output = 0;
    ASSERT_TRUE(::GenVertexBuffer(output, storage, 4, nullptr));
    NGL_texture_descriptor image;
    image.m_name = "image";
    image.m_format = NGL_R8_G8_B8_A8_UNORM;
    image.m_width = 4;
    image.m_unordered_access = true;
    uint32_t target = 0;
    ASSERT_TRUE(::GenTexture(target, image, nullptr));
    const uint32_t scale = 3;
    const void* values[] = {&output, &target, &scale};
    ::Begin(m_compute, 0);
    EXPECT_TRUE(::Dispatch(m_compute, kStorageAndImage, 1, 1, 1, values));
    ::End(m_compute);
    const OGL4::OGL_renderer& renderer = *Renderer(m_compute);
    // The written storage buffer asks for the storage and uniform barriers, as in the unit test
    // above. The written image adds the texture-fetch barrier, so the bits of several resources
    // accumulate.
    EXPECT_EQ(renderer.m_barrier_bits, static_cast<GLbitfield>(GL_SHADER_STORAGE_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT |
                                                               GL_TEXTURE_FETCH_BARRIER_BIT));
    Bytes bytes;
    ASSERT_TRUE(::GetVertexBufferContent(output, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &bytes));
    std::vector<uint32_t> results(4);
    std::memcpy(results.data(), bytes.data(), 16);
    // Each element is its index times the scale of 3, so the result proves both the buffer write
    // and the uniform.
    EXPECT_EQ(results, (std::vector<uint32_t>{0, 3, 6, 9}));
    uint32_t width = 0, height = 0;
    Bytes pixels;
    ASSERT_TRUE(::GetTextureContent(target, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &width,
                                    &height, &pixels));
    // Red rises by a quarter per texel: 0, 63.75, 127.5 and 191.25 are stored as 0, 64, 128 and
    // 191. Green and alpha are full throughout.
    EXPECT_EQ(pixels, (Bytes{0, 255, 0, 255, 64, 255, 0, 255, 128, 255, 0, 255, 191, 255, 0, 255}));
}

TEST_F(GlRendererTest, EachImageIsWrittenThroughItsOwnUnit)
{
    // Neither image names a unit in the shader: the program is told the units reflection gave.
    NGL_texture_descriptor image;
    image.m_name = "image";
    image.m_format = NGL_R8_G8_B8_A8_UNORM;
    image.m_unordered_access = true;
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(::GenTexture(first, image, nullptr));
    ASSERT_TRUE(::GenTexture(second, image, nullptr));
    // Different colours are expected in the two images. If the program kept both image uniforms on
    // one unit, both writes would go to the same texture and at least one check below would fail.
    const void* values[] = {&first, &second};
    ::Begin(m_compute, 0);
    ASSERT_TRUE(::Dispatch(m_compute, kTwoImages, 1, 1, 1, values));
    ::End(m_compute);
    EXPECT_EQ(Pixel(first), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(second), (Bytes{0, 0, 255, 255}));
}

TEST_F(GlRendererTest, DepthTexturesSwitchCompareModeBetweenShadowAndPlainSamplers)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "shadow map";
    descriptor.m_format = NGL_D24_UNORM;
    descriptor.m_width = 4;
    descriptor.m_height = 4;
    descriptor.m_is_renderable = true;
    // With this set, the shadow sampler is expected to filter linearly; the plain sampler gets
    // nearest filtering on the same texture.
    descriptor.m_depth_filter = 1;
    uint32_t depth = 0;
    ASSERT_TRUE(::GenTexture(depth, descriptor, nullptr));
    const OGL4::OGL_texture& texture = *Instance().m_textures.Find(depth);

    // A program in use so that the sampler unit can be set; location -1 is ignored by GL.
    const GLuint program = glCreateProgram();
    const GLuint vs = OGL4::CompileShader(GL_VERTEX_SHADER, ShaderText("depth_only.vert"), "");
    const GLuint fs = OGL4::CompileShader(GL_FRAGMENT_SHADER, ShaderText("depth_only.frag"), "");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glUseProgram(program);
    // Filled in by hand instead of by reflection, so that the test controls the sampler types. The
    // three tables are indexed by the uniform's binding index, and each therefore needs an entry
    // for 0 and for 1.
    OGL4::OGL_renderer renderer;
    renderer.m_program = program;
    // Both uniforms use unit 3, so the second binds over the first, and the query in the loop
    // knows which unit to ask.
    renderer.m_texture_units = {3, 3};
    renderer.m_image_units = {0, 0};
    renderer.m_read_only = {true, true};
    OGL4::OGL_uniform shadow;
    shadow.m_binding_index = 0;
    shadow.m_kind = NGL_TEXTURE;
    shadow.m_gl_type = GL_SAMPLER_2D_SHADOW;
    // Starts as a copy and differs only in binding index and sampler type, so a change of compare
    // mode between the two can come only from the type.
    OGL4::OGL_uniform plain = shadow;
    plain.m_binding_index = 1;
    plain.m_gl_type = GL_SAMPLER_2D;

    struct Step
    {
        const OGL4::OGL_uniform* uniform;
        GLint compare_mode, filter;
        bool compare;
    };
    // The sequence covers switching on, repeating without a change, switching off for the plain
    // sampler, and switching on again. The last step would fail if the mode were set only on first
    // use.
    const Step steps[] = {
        {&shadow, GL_COMPARE_REF_TO_TEXTURE, GL_LINEAR, true},
        {&shadow, GL_COMPARE_REF_TO_TEXTURE, GL_LINEAR, true},
        {&plain, GL_NONE, GL_NEAREST, false},
        {&shadow, GL_COMPARE_REF_TO_TEXTURE, GL_LINEAR, true},
    };
    for (const Step& step : steps) {
        renderer.BindUniform(*step.uniform, &depth);
        GLint mode = -1, min = -1, mag = -1, bound = 0;
        // Compare mode and filters are read from the texture object itself. They stay there
        // between binds, which is why going back to the other kind of sampler has to rewrite them.
        glGetTextureParameteriv(texture.m_gl_name, GL_TEXTURE_COMPARE_MODE, &mode);
        glGetTextureParameteriv(texture.m_gl_name, GL_TEXTURE_MIN_FILTER, &min);
        glGetTextureParameteriv(texture.m_gl_name, GL_TEXTURE_MAG_FILTER, &mag);
        glGetIntegeri_v(GL_TEXTURE_BINDING_2D, 3, &bound);
        EXPECT_EQ(mode, step.compare_mode);
        EXPECT_EQ(min, step.filter);
        EXPECT_EQ(mag, step.filter);
        // The record's own flag has to move together with the GL state on every step, or a later
        // bind could misjudge which mode is in force.
        EXPECT_EQ(texture.m_compare, step.compare);
        EXPECT_EQ(static_cast<GLuint>(bound), texture.m_gl_name);
    }
    glUseProgram(0);
}

TEST_F(GlRendererTest, BindUniformWritesEveryKind)
{
    // The numbers are small integers and binary fractions that a float holds exactly, so the
    // results can be compared for equality without a tolerance.
    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float v4[4] = {0.5f, -1, 2, 8};
    const float v2[2] = {3, -4};
    const float f = 0.25f;
    const int32_t i1 = -7;
    const int32_t i2[2] = {11, -12};
    const int32_t i4[4] = {1, -2, 3, -4};
    // Larger than the greatest int32_t, 2147483647, so it only reads back correctly if the full
    // unsigned range is preserved.
    const uint32_t u1 = 4000000000u;
    const uint32_t u2[2] = {5, 6};
    const uint32_t u4[4] = {7, 8, 9, 10};
    const uint32_t tex = PixelTexture({255, 0, 0, 255});
    // A texture sub-resource is passed as four numbers, of which the first is the texture id; here
    // the others are zero.
    const uint32_t sub_tex[4] = {PixelTexture({0, 0, 255, 255}), 0, 0, 0};
    const float block_value[4] = {9, 8, 7, 6};
    const float source_values[8] = {0, 0, 0, 0, 21, 22, 23, 24};  // the range starts at the second vec4
    NGL_vertex_descriptor layout;
    layout.m_stride = 16;
    layout.m_unordered_access = true;
    uint32_t block = 0, source = 0, destination = 0;
    ASSERT_TRUE(::GenVertexBuffer(block, layout, 1, block_value));
    ASSERT_TRUE(::GenVertexBuffer(source, layout, 2, source_values));
    // Fourteen elements of 16 bytes, one vec4 for each of the slots 0 to 13 that the checks below
    // read.
    ASSERT_TRUE(::GenVertexBuffer(destination, layout, 14, nullptr));
    // Buffer id, byte offset and size. The offset of 16 skips the first vec4, and a size with all
    // bits set means the rest: 32 bytes in total less 16 leaves 16.
    const uint32_t source_range[3] = {source, 16, 0xFFFFFFFFu};
    // Fifteen pointers in description order. Arrays are passed directly and single numbers by
    // address, so all of them must outlive the dispatch.
    const void* values[] = {m,   v4,  v2,      &f,     &i1,          i2,          i4,          &u1,
                            u2,  u4,  &tex,    sub_tex, &block, source_range, &destination};
    ::Begin(m_compute, 0);
    ASSERT_TRUE(::Dispatch(m_compute, kCopyUniforms, 1, 1, 1, values));
    ::End(m_compute);

    Bytes bytes;
    ASSERT_TRUE(::GetVertexBufferContent(destination, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, &bytes));
    ASSERT_EQ(bytes.size(), 14u * 16u);
    // Reads count components from the start of a vec4 slot, so slot 5 begins at byte 80. The two
    // lambdas after it do the same for signed and unsigned integers; memcpy avoids reading the
    // byte buffer through another type.
    auto floats = [&](size_t vec4, size_t count) {
        std::vector<float> out(count);
        std::memcpy(out.data(), bytes.data() + vec4 * 16, count * 4);
        return out;
    };
    auto ints = [&](size_t vec4, size_t count) {
        std::vector<int32_t> out(count);
        std::memcpy(out.data(), bytes.data() + vec4 * 16, count * 4);
        return out;
    };
    auto uints = [&](size_t vec4, size_t count) {
        std::vector<uint32_t> out(count);
        std::memcpy(out.data(), bytes.data() + vec4 * 16, count * 4);
        return out;
    };
    // The matrix fills slots 0 to 3, which is why the next value is found in slot 4.
    EXPECT_EQ(floats(0, 16), std::vector<float>(m, m + 16));
    EXPECT_EQ(floats(4, 4), std::vector<float>(v4, v4 + 4));
    // Small values share a slot: v2 takes the first two components here and f the third. Slots 6
    // and 8 pair a scalar with a two-component vector in the same way.
    EXPECT_EQ(floats(5, 3), (std::vector<float>{3, -4, 0.25f}));
    EXPECT_EQ(ints(6, 3), (std::vector<int32_t>{-7, 11, -12}));
    EXPECT_EQ(ints(7, 4), std::vector<int32_t>(i4, i4 + 4));
    EXPECT_EQ(uints(8, 3), (std::vector<uint32_t>{4000000000u, 5, 6}));
    EXPECT_EQ(uints(9, 4), std::vector<uint32_t>(u4, u4 + 4));
    // The texture slots hold sampled colours, so red here and blue in the next slot show that each
    // sampler reached its own texture.
    EXPECT_EQ(floats(10, 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(floats(11, 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(floats(12, 4), std::vector<float>(block_value, block_value + 4));
    EXPECT_EQ(floats(13, 4), (std::vector<float>{21, 22, 23, 24}));

    // The same values through the driver's uniform queries.
    const OGL4::OGL_renderer& renderer = *Renderer(m_compute);
    const GLuint program = renderer.m_program;
    float read_floats[16] = {};
    glGetUniformfv(program, Find(renderer, "m")->m_location, read_floats);
    EXPECT_EQ(std::vector<float>(read_floats, read_floats + 16), std::vector<float>(m, m + 16));
    // The same array is reused and only two floats are written, so just those two are compared;
    // the rest is left from the matrix.
    glGetUniformfv(program, Find(renderer, "v2")->m_location, read_floats);
    EXPECT_EQ(std::vector<float>(read_floats, read_floats + 2), std::vector<float>(v2, v2 + 2));
    int32_t read_ints[4] = {};
    glGetUniformiv(program, Find(renderer, "i4")->m_location, read_ints);
    EXPECT_EQ(std::vector<int32_t>(read_ints, read_ints + 4), std::vector<int32_t>(i4, i4 + 4));
    uint32_t read_uints[4] = {};
    glGetUniformuiv(program, Find(renderer, "u2")->m_location, read_uints);
    EXPECT_EQ(std::vector<uint32_t>(read_uints, read_uints + 2), std::vector<uint32_t>(u2, u2 + 2));
    glGetUniformiv(program, Find(renderer, "sub_tex")->m_location, read_ints);
    // The value of a sampler uniform is its texture unit, so the program must hold the number that
    // reflection assigned.
    EXPECT_EQ(read_ints[0], renderer.m_texture_units[static_cast<size_t>(Find(renderer, "sub_tex")->m_binding_index)]);
    EXPECT_EQ(Find(renderer, "sub_tex")->m_kind, NGL_TEXTURE_SUBRESOURCE);
    EXPECT_EQ(Find(renderer, "Source")->m_kind, NGL_BUFFER_SUBRESOURCE);
    EXPECT_EQ(Find(renderer, "Block")->m_gl_type, static_cast<GLenum>(GL_UNIFORM_BUFFER));
    GLint64 range[2] = {};
    // Index 1 is the storage binding point given to Source. The range is still bound after End,
    // which this query depends on.
    glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_START, 1, &range[0]);
    glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_SIZE, 1, &range[1]);
    EXPECT_EQ(range[0], 16);
    EXPECT_EQ(range[1], 16);  // -1: the rest of the buffer behind the offset
}

TEST_F(GlRendererTest, CompileFailureLogsTheNumberedSourceOnceAndTheKeyIsNotBuiltAgain)
{
    const uint32_t vertices = FullScreenTriangle();
    const uint32_t indices = Indices();
    ::Begin(m_job, 0);
    ::Draw(m_job, NGL_TRIANGLES, kBroken, 1, &vertices, indices, NGL_CULL_NONE, nullptr);
    EXPECT_TRUE(Logged("1: #version 430"));
    EXPECT_TRUE(Logged("5:     result = vec4(1.0) +;"));
    EXPECT_TRUE(LoggedContaining("shader log: "));
    EXPECT_TRUE(LoggedContaining("\napp. info: broken.frag"));
    EXPECT_TRUE(JobRecord(m_job).m_renderers.empty());
    // One load for the failed build. The second draw leaves the count at 1, so a key that failed
    // does not go back to the callback.
    EXPECT_EQ(m_shaders.loads, 1);
    ::Draw(m_job, NGL_TRIANGLES, kBroken, 1, &vertices, indices, NGL_CULL_NONE, nullptr);
    EXPECT_EQ(m_shaders.loads, 1);
    ::End(m_job);
    EXPECT_TRUE(JobRecord(m_job).m_renderers.empty());
    // The compiler's own reports of the error arrive through validation, once per compile.
    auto& lines = LoggedLines();
    // Counted after both draws, so one report also shows that the second draw did not compile
    // again.
    const auto compiler_errors = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("source=SHADER_COMPILER type=ERROR") != std::string::npos;
    });
    EXPECT_EQ(compiler_errors, 1);
    lines.clear();
}

// A key whose renderer cannot be built (a compile error, or a callback that gives no source: a
// program with no shaders) is tried once and reported once; other keys of the job still build,
// and deleting the job's renderers (a shader reload) lets the key try again.
TEST_F(GlRendererTest, AFailedKeyIsTriedOnceUntilTheRenderersAreDeleted)
{
    // The two ways a build can fail: a source that does not compile, and code 99, for which the
    // library gives no source.
    const struct
    {
        const char* name;
        uint32_t shader_code;
    } kCases[] = {
        {"compile error", kBroken},
        {"no source", 99},
    };
    const uint32_t vertices = FullScreenTriangle();
    const uint32_t indices = Indices();
    const float colour[4] = {1, 0, 0, 1};
    const float weights[2] = {1, 1};
    const void* values[] = {kIdentity, colour, weights};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh job for each case starts with no renderers and no remembered failures, so the
        // load counts below start from zero.
        m_job = ::GenJob(GraphicsJob());
        m_shaders.loads = 0;
        LoggedLines().clear();
        // Counts the log afresh at each call, so it can be used before and after the reload. The
        // shader code is part of the text, which keeps other keys out of the count.
        const auto reports = [&] {
            const auto& lines = LoggedLines();
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find("Error: no renderer for shader code " + std::to_string(c.shader_code) + " in main") !=
                       std::string::npos;
            });
        };
        ::Begin(m_job, 0);
        // Six draws alternate between the failing key and a good one, so the failure has to be
        // remembered while another renderer is selected in between.
        for (int frame = 0; frame < 3; ++frame) {
            ::Draw(m_job, NGL_TRIANGLES, c.shader_code, 1, &vertices, indices, NGL_CULL_NONE, nullptr);
            ::Draw(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &vertices, indices, NGL_CULL_NONE, values);
        }
        ::End(m_job);
        // One load for the failed key and one for the good key, however many frames are drawn.
        EXPECT_EQ(m_shaders.loads, 2);
        EXPECT_EQ(reports(), 1);
        // Only the good key leaves a renderer behind; the failed one is remembered without an
        // entry in this list.
        EXPECT_EQ(JobRecord(m_job).m_renderers.size(), 1u);
        EXPECT_EQ(Pixel(m_target), (Bytes{255, 0, 0, 255})) << "the other key draws";

        ::DeleteRenderers(m_job);
        ::Begin(m_job, 0);
        ::Draw(m_job, NGL_TRIANGLES, c.shader_code, 1, &vertices, indices, NGL_CULL_NONE, nullptr);
        ::Draw(m_job, NGL_TRIANGLES, c.shader_code, 1, &vertices, indices, NGL_CULL_NONE, nullptr);
        ::End(m_job);
        // Only the failing key is drawn after the reload, twice, and it costs one more load: 2 + 1
        // = 3. The report count likewise goes from 1 to 2.
        EXPECT_EQ(m_shaders.loads, 3);
        EXPECT_EQ(reports(), 2);
    }
    LoggedLines().clear();

    // A dispatch of a key that gave no renderer stays false without building again.
    m_shaders.loads = 0;
    ::Begin(m_compute, 0);
    // Null values are enough here, as a key without a renderer has no uniforms to bind.
    EXPECT_FALSE(::Dispatch(m_compute, 99, 1, 1, 1, nullptr));
    EXPECT_FALSE(::Dispatch(m_compute, 99, 1, 1, 1, nullptr));
    ::End(m_compute);
    EXPECT_EQ(m_shaders.loads, 1);
    LoggedLines().clear();
}

TEST_F(GlRendererTest, VertexInputsMatchByNameAndFormat)
{
    // The position in buffers is the slot number, and slot is the one expected to supply the
    // input; it is only checked when matched is true.
    struct Case
    {
        const char* name;
        std::vector<std::vector<NGL_vertex_attrib>> buffers;  // per slot
        bool matched;
        uint32_t slot;
    };
    const Case cases[] = {
        {"vec3 from format 18", {{{"position", NGL_R32_G32_B32_FLOAT, 0}}}, true, 0},
        {"vec3 skips a format 17 and takes the next slot",
         {{{"position", NGL_R32_G32_FLOAT, 0}}, {{"position", NGL_R32_G32_B32_FLOAT, 0}}}, true, 1},
        {"vec3 never given format 18", {{{"position", NGL_R32_G32_FLOAT, 0}}}, false, 0},
        {"no vertex buffers", {}, false, 0},
        {"other name", {{{"normal", NGL_R32_G32_B32_FLOAT, 0}}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedLines().clear();
        // Ids are collected in slot order. The buffers have no data, since only their layouts take
        // part in matching and nothing is drawn.
        std::vector<uint32_t> ids;
        for (const auto& attribs : c.buffers)
            ids.push_back(VertexBuffer(attribs, 16, nullptr, 3));
        const uint32_t job = ::GenJob(GraphicsJob());
        // CreateRenderer takes the shader code from the requested state, not as an argument, so a
        // direct call has to set it first.
        JobRecord(job).m_requested_state.m_shader_code = kDepthOnly;
        const OGL4::OGL_renderer* renderer =
            JobRecord(job).CreateRenderer(static_cast<uint32_t>(ids.size()), ids.data());
        ASSERT_NE(renderer, nullptr);
        // The mismatch line must appear exactly when no match is expected. The renderer itself is
        // returned in both cases, so its existence says nothing about the vertex inputs.
        EXPECT_EQ(Logged("Error: shader-mesh mismatch in job (main)\n"), !c.matched);
        if (c.matched) {
            ASSERT_EQ(renderer->m_vertex_bindings.size(), 1u);
            EXPECT_EQ(renderer->m_vertex_bindings[0].m_slot, c.slot);
            EXPECT_EQ(renderer->m_vertex_bindings[0].m_pointers[0].m_components, 3);
        } else {
            EXPECT_TRUE(renderer->m_vertex_bindings.empty());
        }
    }
}

TEST_F(GlRendererTest, Vec4InputsTakeFloatOrByteFormats)
{
    const std::string fragment = "#version 430\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n";
    struct Case
    {
        NGL_format format;
        bool matched;
        GLenum type;
    };
    const char* vertex = "#version 430\nin vec4 colour;\nvoid main() { gl_Position = colour; }\n";
    // A vec4 input accepts four floats or four bytes, but not three floats; the last row expects a
    // refusal and its type is not looked at.
    for (const Case& c : {Case{NGL_R32_G32_B32_A32_FLOAT, true, GL_FLOAT}, Case{NGL_R8_G8_B8_A8_UINT, true, GL_UNSIGNED_BYTE},
                          Case{NGL_R32_G32_B32_FLOAT, false, 0}}) {
        SCOPED_TRACE(c.format);
        const uint32_t buffer = VertexBuffer({{"colour", c.format, 0}}, 16, nullptr, 1);
        // Built by hand because attribute matching needs a linked program to ask for its active
        // inputs, but no job or uniforms.
        const GLuint program = glCreateProgram();
        const GLuint vs = OGL4::CompileShader(GL_VERTEX_SHADER, vertex, "vec4 input");
        const GLuint fs = OGL4::CompileShader(GL_FRAGMENT_SHADER, fragment, "");
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        OGL4::OGL_renderer renderer;
        renderer.m_program = program;
        EXPECT_EQ(renderer.MatchVertexAttributes(1, &buffer), c.matched);
        if (c.matched) {
            ASSERT_EQ(renderer.m_vertex_bindings.size(), 1u);
            EXPECT_EQ(renderer.m_vertex_bindings[0].m_pointers[0].m_components, 4);
            EXPECT_EQ(renderer.m_vertex_bindings[0].m_pointers[0].m_type, c.type);
            // Without normalisation a byte of 255 arrives in the shader as 255.0 and not as 1.0.
            EXPECT_EQ(renderer.m_vertex_bindings[0].m_pointers[0].m_normalised, GL_FALSE);
        }
    }
}

TEST_F(GlRendererTest, OddProgramsAreBuiltWithWarnings)
{
    const uint32_t vertices = FullScreenTriangle();
    // An integer input has no vertex pointer, a vec3 uniform no bind kind: both warned about,
    // and with tint dropped the renderer has no uniforms.
    JobRecord(m_job).m_requested_state.m_shader_code = kOddInputs;
    // Called directly and not through a draw, so the warnings can be checked without values for
    // the odd uniform.
    OGL4::OGL_renderer* odd = JobRecord(m_job).CreateRenderer(1, &vertices);
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(Logged("Unsupported vertex attrib type: cell - " + ToHex(GL_INT_VEC2) + "!\n"));
    EXPECT_TRUE(Logged("Warning!! unhandled reflection case: " + ToHex(GL_FLOAT_VEC3) + "!\n"));
    // The position input still gets its binding; only the integer input is left out.
    EXPECT_EQ(odd->m_vertex_bindings.size(), 1u);
    ASSERT_EQ(odd->m_groups[0].size(), 1u);
    // The uniform is kept in its group with an undeclared kind, not dropped, which is why the bind
    // below can reach it.
    EXPECT_EQ(odd->m_groups[0][0].m_kind, NGL_UNIFORM_UNDECLARED);

    // Binding a uniform without a kind warns at every bind.
    glUseProgram(odd->m_program);
    // Three floats to match the vec3, though with no kind to go by the bind only warns.
    const float tint[3] = {1, 1, 1};
    odd->BindUniform(odd->m_groups[0][0], tint);
    EXPECT_TRUE(Logged("Warning!! Unhandled bind uniform!!\n"));
    glUseProgram(0);

    // A compute stage handed to a graphics job is reported and compiled all the same.
    LoggedLines().clear();
    JobRecord(m_job).m_requested_state.m_shader_code = kStorageAndImage;
    EXPECT_NE(JobRecord(m_job).CreateRenderer(0, nullptr), nullptr);
    EXPECT_TRUE(Logged("descriptor and compute shader mismatch!\n"));

    // No uniform matches a description: warned.
    LoggedLines().clear();
    // The library is changed in place, and the next build sees the empty list because the job
    // refers to the same object.
    m_shaders.sets[kDepthOnly].uniforms.clear();
    JobRecord(m_job).m_requested_state.m_shader_code = kDepthOnly;
    EXPECT_NE(JobRecord(m_job).CreateRenderer(1, &vertices), nullptr);
    EXPECT_TRUE(Logged("Warning: no uniforms in renderer of pass main\n"));
}

TEST_F(GlRendererTest, GroupOneNullValueIsReportedOnlyWhenTheRendererIsSelected)
{
    const uint32_t vertices = FullScreenTriangle();
    const uint32_t indices = Indices();
    const float weights[2] = {1, 1};
    // The second entry is color, which the library places in group 1; the matrix and the weights
    // are set as usual.
    const void* values[] = {kIdentity, nullptr, weights};
    ::Begin(m_job, 0);
    ::Draw(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &vertices, indices, NGL_CULL_NONE, values);
    // Counted right after the first draw, so the missing value is reported once there and not once
    // for the build and again for the bind.
    const auto count = std::count(LoggedLines().begin(), LoggedLines().end(), "not set uniform: color in main\n");
    EXPECT_EQ(count, 1);
    ::Draw(m_job, NGL_TRIANGLES, kColouredTriangle, 1, &vertices, indices, NGL_CULL_NONE, values);
    // A description of group 1 lands in uniform group 0, bound at every draw: reported again.
    EXPECT_EQ(std::count(LoggedLines().begin(), LoggedLines().end(), "not set uniform: color in main\n"), 2);
    ::End(m_job);
    // Both draws use the same key, so the second reuses the first one's renderer, and the second
    // report comes from binding alone.
    EXPECT_EQ(JobRecord(m_job).m_renderers.size(), 1u);
    ::DeleteRenderers(m_job);
    EXPECT_TRUE(JobRecord(m_job).m_renderers.empty());
}

}  // namespace
