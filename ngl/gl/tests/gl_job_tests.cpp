// Jobs on llvmpipe: subpass records, clears and discards once per job, framebuffer objects,
// draw buffers, default viewports and refused attachments.
#include "gl_fixture.h"
#include "gl_shader_library.h"
#include "state_request_edges.h"
#include "unknown_job_ids.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a renderable texture descriptor. The clear colour is copied entry by entry into
// m_clear_value, so the list must not be longer than that array; the callers here pass four floats
// or take the default. For a depth format the first entry is the clear depth, as with {0.5f, 0, 0,
// 0} below.
NGL_texture_descriptor Target(NGL_format format, uint32_t width, uint32_t height, std::vector<float> clear = {0, 0, 0, 1})
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "target";
    descriptor.m_format = format;
    descriptor.m_width = width;
    descriptor.m_height = height;
    descriptor.m_is_renderable = true;
    std::copy(clear.begin(), clear.end(), descriptor.m_clear_value);
    return descriptor;
}

// With the defaults an attachment keeps its contents on load and on store, so a test names an
// action only where it wants a clear or a discard. The id is cast because the attachment holds it
// as a signed number.
NGL_attachment Attachment(uint32_t texture, int32_t load = NGL_LOAD_KEEP, int32_t store = NGL_STORE_KEEP, int32_t level = 0)
{
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_level = level;
    attachment.m_load_action = load;
    attachment.m_store_action = store;
    return attachment;
}

class GlJobTest : public GlBackendTest
{
protected:
    // Uses EXPECT rather than ASSERT because an ASSERT can only return from a void function. If
    // generation fails, the test is marked failed and goes on with whatever id holds, which starts
    // at 0. No initial data is given, so pixel values come from clears and draws.
    uint32_t MakeTexture(NGL_texture_descriptor descriptor)
    {
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr));
        return id;
    }

    // The job keeps only a pointer to the fixture's shader library as its user data, so m_shaders
    // must stay alive for as long as the job may load shaders.
    NGL_job_descriptor Job(std::vector<NGL_attachment> attachments, std::vector<NGL_subpass> subpasses)
    {
        NGL_job_descriptor job;
        job.m_attachments = std::move(attachments);
        job.m_subpasses = std::move(subpasses);
        job.m_load_shader_callback = LoadShader;
        job.m_user_data = &m_shaders;
        return job;
    }

    // The result of Find is dereferenced unchecked, so the id has to name an existing job. Tests
    // of unknown ids go through the public calls instead.
    OGL4::OGL_job& JobRecord(uint32_t id) { return *Instance().m_jobs.Find(id); }

    // Returns the first four bytes of the readback, one RGBA texel, which is enough because the
    // tests paint their targets in a single colour. A short readback gives an empty vector, so the
    // comparison fails instead of reading past the end.
    Bytes Pixel(uint32_t texture)
    {
        uint32_t width = 0, height = 0;
        Bytes bytes;
        EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &bytes));
        return bytes.size() >= 4 ? Bytes(bytes.begin(), bytes.begin() + 4) : Bytes{};
    }

    ShaderLibrary m_shaders = TestShaders();
};

TEST_F(GlJobTest, ClearsAndDiscardsHappenOncePerJob)
{
    // The order in the job's attachment list below gives the numbers the test uses: kept is 0,
    // scratch is 1 and depth is 2.
    const uint32_t kept = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 4, 4, {1, 0, 0, 1}));
    const uint32_t scratch = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 4, 4, {0, 1, 0, 1}));
    const uint32_t depth = MakeTexture(Target(NGL_D24_UNORM, 4, 4, {0.5f, 0, 0, 0}));
    // Each subpass lists one usage per attachment, in attachment order. Reading down the columns,
    // kept is a colour target throughout, scratch goes from target to shader resource and back,
    // and depth is writable, then read-only, then writable.
    const uint32_t job = ::GenJob(Job(
        {Attachment(kept, NGL_LOAD_CLEAR), Attachment(scratch, NGL_LOAD_DISCARD, NGL_STORE_DISCARD),
         Attachment(depth, NGL_LOAD_CLEAR, NGL_STORE_DISCARD)},
        {{"first", {NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}},
         {"second", {NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE, NGL_READ_ONLY_DEPTH_ATTACHMENT}},
         {"third", {NGL_COLOR_ATTACHMENT_WRITE_ONLY, NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}}));
    const std::vector<OGL4::OGL_subpass>& subpasses = JobRecord(job).m_subpasses;
    ASSERT_EQ(subpasses.size(), 3u);

    // The index lists hold positions in the job's attachment list, while the discard lists hold
    // framebuffer attachment points. The two differ once a subpass leaves an attachment out: in
    // the third one, attachment 1 sits at GL_COLOR_ATTACHMENT0.
    struct Expected
    {
        size_t color_clears, depth_clears;
        std::vector<GLenum> discard_at_start, discard_at_end;
        std::vector<uint32_t> color_indices, depth_indices;
    };
    // In the first row only kept asks for a colour clear, and scratch, the second draw buffer, is
    // discarded as GL_COLOR_ATTACHMENT1. In the second row scratch is sampled and so leaves the
    // colour list, while the read-only depth stays listed as depth.
    const Expected expected[] = {
        {1, 1, {GL_COLOR_ATTACHMENT1}, {}, {0, 1}, {2}},
        {0, 0, {}, {}, {0}, {2}},
        // Attachment 0 is written only here: not part of the framebuffer. The scratch target is
        // now draw buffer 0 and is discarded after the last subpass, as is the depth.
        {0, 0, {}, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}, {1}, {2}},
    };
    for (size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(subpasses[s].m_name);
        EXPECT_EQ(subpasses[s].m_color_clears.size(), expected[s].color_clears);
        EXPECT_EQ(subpasses[s].m_depth_clears.size(), expected[s].depth_clears);
        EXPECT_EQ(subpasses[s].m_discard_at_start, expected[s].discard_at_start);
        EXPECT_EQ(subpasses[s].m_discard_at_end, expected[s].discard_at_end);
        EXPECT_EQ(subpasses[s].m_color_indices, expected[s].color_indices);
        EXPECT_EQ(subpasses[s].m_depth_indices, expected[s].depth_indices);
        EXPECT_NE(subpasses[s].m_framebuffer, 0u);
    }
    // The clear values come from the texture descriptors and can be read from the record before
    // the job has run: red's first component is 1.0 and the depth is 0.5.
    EXPECT_EQ(subpasses[0].m_color_clears[0].m_value[0], 1.0f);
    EXPECT_EQ(subpasses[0].m_depth_clears[0].m_value[0], 0.5f);

    // Read back: the first subpass clears to red; blue painted in the first subpass survives
    // the second, which does not clear again.
    ::Begin(job, 0);
    // Read between Begin and NextSubpass, so the red can only come from the clear that Begin
    // performs.
    EXPECT_EQ(Pixel(kept), (Bytes{255, 0, 0, 255}));
    // Paints through raw GL into draw buffer 0, which is kept. This relies on the subpass
    // framebuffer still being bound for drawing after the readback above. The temporary vector
    // lives until the end of the full expression, so its data stays valid for the call.
    glClearBufferfv(GL_COLOR, 0, std::vector<float>{0, 0, 1, 1}.data());
    ::NextSubpass(job);
    ::NextSubpass(job);
    ::End(job);
    // Blue also survives the third subpass, where kept is write-only and nothing is drawn.
    EXPECT_EQ(Pixel(kept), (Bytes{0, 0, 255, 255}));
    // A second run of the job clears again.
    ::Begin(job, 0);
    ::End(job);
    EXPECT_EQ(Pixel(kept), (Bytes{255, 0, 0, 255}));
}

TEST_F(GlJobTest, TwoColourAttachmentsDrawBothAndClearEachBuffer)
{
    const uint32_t first = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 8, 8, {1, 0, 0, 1}));
    const uint32_t second = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 8, 8, {0, 0, 1, 1}));
    const uint32_t job = ::GenJob(Job({Attachment(first, NGL_LOAD_CLEAR), Attachment(second, NGL_LOAD_CLEAR)},
                                      {{"two targets", {NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT}}}));
    const OGL4::OGL_subpass& subpass = JobRecord(job).m_subpasses[0];
    // Red and blue differ, and a plain glClear fills all enabled draw buffers with one colour, so
    // the clears have to be issued buffer by buffer.
    EXPECT_TRUE(subpass.m_clear_per_buffer);
    GLint draw_buffer = 0;
    ::Begin(job, 0);
    // GL_DRAW_BUFFER1 belongs to the bound draw framebuffer, so the query has to sit between Begin
    // and End.
    glGetIntegerv(GL_DRAW_BUFFER1, &draw_buffer);
    EXPECT_EQ(draw_buffer, GL_COLOR_ATTACHMENT1);
    ::End(job);
    EXPECT_EQ(Pixel(first), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(second), (Bytes{0, 0, 255, 255}));

    // Drawn: each output lands in its own target.
    NGL_vertex_descriptor layout;
    // One vec3 at offset 0, tightly packed: three floats of 4 bytes give the stride of 12.
    layout.m_attribs = {{"position", NGL_R32_G32_B32_FLOAT, 0}};
    layout.m_stride = 12;
    // A single triangle that covers the whole clip square: its long edge runs from (3, -1) to (-1,
    // 3) along x + y = 2, and so just touches the corner (1, 1).
    const float triangle[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    const uint16_t indices[] = {0, 1, 2};
    uint32_t vertices = 0, index_buffer = 0;
    ASSERT_TRUE(::GenVertexBuffer(vertices, layout, 3, triangle));
    ASSERT_TRUE(::GenIndexBuffer(index_buffer, NGL_R16_UINT, 3, indices));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1}, white[4] = {1, 1, 1, 1};
    // Values are passed as pointers in the order of the shader's uniform descriptions, so this
    // order must change with the library's. The expectations below show green reaching the first
    // target and white the second.
    const void* values[] = {identity, green, white};
    ::Begin(job, 0);
    ::Draw(job, NGL_TRIANGLES, kTwoOutputs, 1, &vertices, index_buffer, NGL_CULL_NONE, values);
    ::End(job);
    // The drawn colours differ from the clear colours, red and blue, so a draw that missed one of
    // the targets would show up here.
    EXPECT_EQ(Pixel(first), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(second), (Bytes{255, 255, 255, 255}));
}

TEST_F(GlJobTest, PerBufferClearFlag)
{
    // Two separate textures share one clear colour, so the alike case compares colour values and
    // not texture ids.
    const uint32_t red = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 2, 2, {1, 0, 0, 1}));
    const uint32_t also_red = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 2, 2, {1, 0, 0, 1}));
    const uint32_t green = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 2, 2, {0, 1, 0, 1}));
    struct Case
    {
        const char* name;
        std::vector<NGL_attachment> attachments;
        bool per_buffer;
    };
    // A single clear will do when it can serve all the colour buffers at once. Differing colours
    // rule that out, and so does a buffer that must be kept: in the three-target case a shared
    // clear would wipe the green attachment. With nothing to clear the flag stays false.
    const Case cases[] = {
        {"one cleared", {Attachment(red, NGL_LOAD_CLEAR)}, false},
        {"two cleared alike", {Attachment(red, NGL_LOAD_CLEAR), Attachment(also_red, NGL_LOAD_CLEAR)}, false},
        {"two cleared differently", {Attachment(red, NGL_LOAD_CLEAR), Attachment(green, NGL_LOAD_CLEAR)}, true},
        {"three of which two cleared",
         {Attachment(red, NGL_LOAD_CLEAR), Attachment(also_red, NGL_LOAD_CLEAR), Attachment(green)}, true},
        {"none cleared", {Attachment(red), Attachment(green)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One colour usage for each attachment of the case, so the lists stay in step: three
        // attachments give three usages.
        const std::vector<int32_t> usages(c.attachments.size(), NGL_COLOR_ATTACHMENT);
        const uint32_t job = ::GenJob(Job(c.attachments, {{c.name, usages}}));
        EXPECT_EQ(JobRecord(job).m_subpasses[0].m_clear_per_buffer, c.per_buffer);
    }
}

TEST_F(GlJobTest, DefaultViewportIsTheLastAttachmentsLevelSize)
{
    // Level 0 is 1024 by 512, so level 1, the one attached below, is half that in both directions:
    // 512 by 256.
    NGL_texture_descriptor mipped = Target(NGL_R8_G8_B8_A8_UNORM, 1024, 512);
    mipped.m_num_levels = 2;
    const uint32_t texture = MakeTexture(mipped);
    const uint32_t job =
        ::GenJob(Job({Attachment(texture, NGL_LOAD_KEEP, NGL_STORE_KEEP, 1)}, {{"level one", {NGL_COLOR_ATTACHMENT}}}));
    // The default viewport and scissor are written while the job is generated, so they can be read
    // without a Begin.
    const NGL_pipeline_state& state = JobRecord(job).m_requested_state;
    // Copied into vectors so that the four numbers, x, y, width and height, are compared and
    // printed together.
    EXPECT_EQ(std::vector<int32_t>(state.m_viewport, state.m_viewport + 4), (std::vector<int32_t>{0, 0, 512, 256}));
    EXPECT_EQ(std::vector<int32_t>(state.m_scissor, state.m_scissor + 4), (std::vector<int32_t>{0, 0, 512, 256}));
}

TEST_F(GlJobTest, ScreenOnlyJobClearsTheDefaultFramebufferWithTextureZerosColour)
{
    // Texture 0 stands for the screen, and its descriptor supplies the clear colour. It is changed
    // before the job is generated, since the subpass clear records already exist at that point.
    float* screen = Instance().m_textures.Find(0)->m_descriptor.m_clear_value;
    screen[0] = 0.0f;
    screen[1] = 1.0f;
    screen[2] = 0.0f;
    const uint32_t job = ::GenJob(Job({Attachment(0, NGL_LOAD_CLEAR)}, {{"screen", {NGL_COLOR_ATTACHMENT}}}));
    const OGL4::OGL_subpass& subpass = JobRecord(job).m_subpasses[0];
    // Framebuffer name 0 is GL's default framebuffer, so here zero is the wanted result and not a
    // sign of refusal.
    EXPECT_EQ(subpass.m_framebuffer, 0u);
    const NGL_pipeline_state& state = JobRecord(job).m_requested_state;
    EXPECT_EQ(std::vector<int32_t>(state.m_viewport, state.m_viewport + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    // The job's own viewport is 0 by 0, so the test sets one on the context itself before the job
    // begins.
    glViewport(0, 0, 64, 64);
    ::Begin(job, 0);
    ::End(job);
    EXPECT_EQ(Pixel(0), (Bytes{0, 255, 0, 255}));
}

TEST_F(GlJobTest, DepthOnlySubpassClearsAndDraws)
{
    // Cleared to 1.0, the far end of the depth range, so that the triangle at 0.5 passes
    // NGL_DEPTH_LESS below.
    const uint32_t depth = MakeTexture(Target(NGL_D24_UNORM, 4, 4, {1.0f, 0, 0, 0}));
    const uint32_t job = ::GenJob(Job({Attachment(depth, NGL_LOAD_CLEAR)}, {{"shadow", {NGL_DEPTH_ATTACHMENT}}}));
    const OGL4::OGL_subpass& subpass = JobRecord(job).m_subpasses[0];
    // Has to be an ASSERT: the status check below would otherwise ask about name 0, the default
    // framebuffer, and say nothing about this subpass.
    ASSERT_NE(subpass.m_framebuffer, 0u);
    EXPECT_TRUE(subpass.m_color_attachments.empty());
    EXPECT_EQ(glCheckNamedFramebufferStatus(subpass.m_framebuffer, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"position", NGL_R32_G32_B32_FLOAT, 0}};
    layout.m_stride = 12;
    const float triangle[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    // These indices are 32 bits wide, where the two-target test uses 16. The element type must
    // agree with the format passed to GenIndexBuffer.
    const uint32_t indices[] = {0, 1, 2};
    uint32_t vertices = 0, index_buffer = 0;
    ASSERT_TRUE(::GenVertexBuffer(vertices, layout, 3, triangle));
    ASSERT_TRUE(::GenIndexBuffer(index_buffer, NGL_R32_UINT, 3, indices));
    const float z = 0.0f;  // window depth 0.5
    const void* values[] = {&z};
    ::Begin(job, 0);
    ::DepthState(job, NGL_DEPTH_LESS, 1);
    ::Draw(job, NGL_TRIANGLES, kDepthOnly, 1, &vertices, index_buffer, NGL_CULL_NONE, values);
    ::End(job);
    // Sixteen floats for the 4 by 4 level, 64 bytes in all, and sizeof tells GL that bound.
    float depths[16] = {};
    glGetTextureImage(Instance().m_textures.Find(depth)->m_gl_name, 0, GL_DEPTH_COMPONENT, GL_FLOAT, sizeof depths, depths);
    // A 24-bit depth cannot hold 0.5 exactly, as its steps are about 6e-8 apart, so the tolerance
    // of 1e-6 leaves room for that rounding and little else.
    for (float value : depths)
        EXPECT_NEAR(value, 0.5f, 1e-6f);
}

TEST_F(GlJobTest, RefusedAndIncompleteAttachmentsAreLogged)
{
    NGL_texture_descriptor sampled = Target(NGL_R8_G8_B8_A8_UNORM, 2, 2);
    sampled.m_is_renderable = false;
    sampled.m_unordered_access = true;
    const uint32_t not_renderable = MakeTexture(sampled);
    const uint32_t depth = MakeTexture(Target(NGL_D16_UNORM, 2, 2));
    const uint32_t color = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 2, 2));
    // A compressed format is not colour-renderable: the framebuffer cannot be complete.
    const uint32_t compressed = MakeTexture(Target(NGL_DXT1_RGB, 4, 4));
    // The result is what a direct call of CreateJobFBO returns; the log lines are those expected
    // earlier, while the job is generated.
    struct Case
    {
        const char* name;
        std::vector<NGL_attachment> attachments;
        std::vector<int32_t> usages;
        bool result;
        std::vector<std::string> logs;
    };
    // The return value tells a refused attachment from an accepted one, not whether the
    // framebuffer is complete. The compressed target is accepted and attached, so that case gives
    // true although GL reports the framebuffer incomplete.
    const Case cases[] = {
        {"not renderable", {Attachment(not_renderable)}, {NGL_COLOR_ATTACHMENT}, false, {"not renderable\n"}},
        {"depth as colour", {Attachment(depth)}, {NGL_COLOR_ATTACHMENT}, false, {"type mismatch\n"}},
        {"colour as depth", {Attachment(color)}, {NGL_DEPTH_ATTACHMENT}, false, {"type mismatch\n"}},
        {"incomplete", {Attachment(compressed)}, {NGL_COLOR_ATTACHMENT}, true,
         {"glCheckFramebufferStatus: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT - 568, OGL4::CreateJobFBO",
          "FBO error in incomplete\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the message of an earlier case, such as the repeated
        // "type mismatch", cannot satisfy this one.
        LoggedLines().clear();
        const uint32_t job = ::GenJob(Job(c.attachments, {{c.name, c.usages}}));
        for (const std::string& log : c.logs)
            EXPECT_TRUE(Logged(log)) << log;
        LoggedLines().clear();
        // GenJob does not hand out this result, so the framebuffer is made a second time on the
        // finished job just to see it. The log has already been checked by then.
        EXPECT_EQ(OGL4::CreateJobFBO(JobRecord(job)), c.result);
        // A refused attachment leaves nothing attached: no framebuffer.
        if (!c.result) {
            EXPECT_EQ(JobRecord(job).m_subpasses[0].m_framebuffer, 0u);
        }
    }
    LoggedLines().clear();
}

TEST_F(GlJobTest, MissingShaderCallbackIsReportedAtGeneration)
{
    // Neither attachments nor usages: the job is as small as it can be, and the missing callback
    // is the only thing wrong with it.
    NGL_job_descriptor descriptor = Job({}, {{"uncalled", {}}});
    descriptor.m_load_shader_callback = nullptr;
    const uint32_t job = ::GenJob(descriptor);
    EXPECT_TRUE(LoggedContaining("m_load_shader_callback is not set for uncalled"));
    // The job is still created. Its id equals the last index of the job list, so the report does
    // not stop generation.
    EXPECT_EQ(job, Instance().m_jobs.Size() - 1);
    EXPECT_EQ(JobRecord(job).m_subpasses[0].m_framebuffer, 0u);
}

// The job slots look their job up checked: an id that names no job does nothing, as on Vulkan,
// Direct3D 11 and 12 and the recording back end; the job that exists is left as it was. Only the
// shared state requests log such an id.
TEST_F(GlJobTest, JobSlotsIgnoreIdsThatNameNoJob)
{
    const uint32_t target = MakeTexture(Target(NGL_R8_G8_B8_A8_UNORM, 4, 4, {0, 0, 1, 1}));
    const uint32_t job = ::GenJob(Job({Attachment(target, NGL_LOAD_CLEAR)}, {{"only", {NGL_COLOR_ATTACHMENT}}}));
    // Together the ids cover the refused value, the first index behind the newest job, and one
    // well beyond the end of the list.
    const uint32_t past = Instance().m_jobs.Size() + 100;
    LoggedLines().clear();
    CallJobSlotsWithUnknownIds({NGL_REFUSED_ID, job + 1, past}, 0);
    EXPECT_FALSE(JobRecord(job).m_is_started);
    // Compares the whole log and not single lines, so one extra message from any of the slots
    // fails the test. This is why the log is cleared just before the calls.
    EXPECT_EQ(LoggedLines(), StateRequestLines({NGL_REFUSED_ID, job + 1, past}));
    ::Begin(job, 0);
    ::End(job);
    // The real job still runs and clears to its own blue after the calls with unknown ids.
    EXPECT_EQ(Pixel(target), (Bytes{0, 0, 255, 255}));
}

TEST_F(GlJobTest, StateRequestsIgnoreUnknownJobsAndAttachmentsPastTheLast)
{
    const uint32_t job = ::GenJob(Job({}, {{"edges", {}}}));
    CheckStateRequestEdges<OGL4::OGL_instance>(job, {NGL_REFUSED_ID, job + 1});
}

// The one request OpenGL keeps its own way: only the depth-write flag's low byte counts.
TEST_F(GlJobTest, DepthStateKeepsTheLowByteOfTheWriteFlag)
{
    const uint32_t job = ::GenJob(Job({}, {{"depth", {}}}));
    // Only bits 0 to 7 survive. 0x100 is non-zero but its low byte is 0, so writes end up off;
    // 0x1ff and -1 both have a low byte of 0xff and are kept as 255, not reduced to 1.
    const struct
    {
        int32_t flag;
        int32_t kept;
    } cases[] = {{1, 1}, {0x100, 0}, {0x1ff, 0xff}, {-1, 0xff}};
    for (const auto& c : cases) {
        ::DepthState(job, NGL_DEPTH_LESS, c.flag);
        EXPECT_EQ(JobRecord(job).m_requested_state.m_depth_write, c.kept) << c.flag;
    }
    ::DepthState(NGL_REFUSED_ID, NGL_DEPTH_LESS, 1);
    // An unknown id goes to the log rather than to a job record, and the message carries the id in
    // decimal.
    EXPECT_TRUE(Logged("Error: job id " + std::to_string(NGL_REFUSED_ID) + " names no job!"));
}

}  // namespace
