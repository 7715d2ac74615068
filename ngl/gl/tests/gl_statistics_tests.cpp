// Pipeline statistics on llvmpipe: the counting Draw and Dispatch, the per-draw query records,
// per-job dispatch totals, the sampled-texture map, fresh frames and a driver without the
// extension.
#include "gl_commands.h"
#include "gl_frame_fixture.h"
#include "gl_statistics.h"
#include "unknown_job_ids.h"

namespace {

// Runs each test inside the frame fixture with one statistics record. A test sets query flags,
// calls BeginStatistic to route Draw and Dispatch through the counting versions, runs jobs, calls
// EndStatistic to restore the plain ones, and calls GetStatistic to turn pending queries into
// results.
class GlStatisticsTest : public GlFrameTest
{
protected:
    void SetUp() override
    {
        GlFrameTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked here before the context is queried.
        if (HasFatalFailure())
            return;
        // Skipping in SetUp also keeps the test body from running.
        if (::GetInteger(NGL_PIPELINE_STATISTICS) == 0)
            GTEST_SKIP() << "driver without pipeline-statistics queries";
    }

    // Two triangles over the whole target sampling one texel.
    void DrawQuad(uint32_t job, uint32_t texture)
    {
        // Each vertex is five floats, x y z u v, hence the stride of 20 bytes and the uv offset of
        // 12. All corners carry uv (0.5, 0.5), so every pixel samples the same point.
        const float quad[] = {-1, -1, 0, 0.5f, 0.5f, 1, -1, 0, 0.5f, 0.5f, 1, 1, 0, 0.5f, 0.5f, -1, 1, 0, 0.5f, 0.5f};
        // Built at the first draw and reused within the test. When that draw lies inside a frame,
        // the buffers are created inside it too, which the resource list test relies on.
        if (m_quad == 0) {
            m_quad = Buffer({{"position", NGL_R32_G32_B32_FLOAT, 0}, {"uv", NGL_R32_G32_FLOAT, 12}}, 20, quad, 4);
            m_quad_indices = Indices({0, 1, 2, 0, 2, 3});
        }
        // One pointer per uniform of the set; kTexturedQuad lists only tex.
        const void* values[] = {&texture};
        ::Draw(job, NGL_TRIANGLES, kTexturedQuad, 1, &m_quad, m_quad_indices, NGL_CULL_NONE, values);
    }

    // Makes a one-texel texture whose colour the pixel checks expect back and whose name appears
    // in the sampled-texture map. It uses EXPECT_TRUE because ASSERT macros cannot be used in a
    // function that returns a value.
    uint32_t PixelTexture(const char* name)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_width = 1;
        std::vector<Bytes> levels = {{10, 200, 30, 255}};
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, &levels));
        return id;
    }

    // Tests switch on just the flags they need and rely on the others starting at zero.
    NGL_statistics m_record;
    uint32_t m_quad = 0;
    uint32_t m_quad_indices = 0;
};

TEST_F(GlStatisticsTest, AllQueriesOfATwoTriangleDraw)
{
    const uint32_t texture = PixelTexture("checker");
    std::fill_n(m_record.m_query_flags, NGL_STATISTICS_QUERY_COUNT, 1);
    ::BeginStatistic(m_record);
    // Draw and Dispatch are function pointers, so comparing addresses shows which version is
    // installed.
    EXPECT_EQ(::Draw, &OGL4::CountingDraw);
    EXPECT_EQ(::Dispatch, &OGL4::CountingDispatch);
    // The record gets one entry per job existing at BeginStatistic, and the job id is the index
    // into it.
    ASSERT_EQ(m_record.m_jobs.size(), Instance().m_jobs.Size());
    ASSERT_EQ(m_record.m_jobs[m_job].m_subpasses.size(), 1u);
    EXPECT_EQ(m_record.m_jobs[m_job].m_subpasses[0].m_name, "main");
    // Room is reserved before the frame, so the first 128 draws of a subpass append without
    // reallocating.
    EXPECT_GE(m_record.m_jobs[m_job].m_subpasses[0].m_draws.capacity(), 128u);
    ::Begin(m_job, 0);
    DrawQuad(m_job, texture);
    ::End(m_job);
    ::EndStatistic();
    EXPECT_EQ(::Draw, &OGL4::Draw);
    EXPECT_EQ(::Dispatch, &OGL4::Dispatch);
    ::GetStatistic();
    // The texel's colour on the target shows that the counting version really draws as well as
    // counts.
    EXPECT_EQ(Pixel(m_color), (Bytes{10, 200, 30, 255}));

    const NGL_job_statistics& job = m_record.m_jobs[m_job];
    EXPECT_TRUE(job.m_used);
    // The compute job exists and has an entry, but it was not begun in this frame.
    EXPECT_FALSE(m_record.m_jobs[m_compute].m_used);
    ASSERT_EQ(job.m_subpasses[0].m_draws.size(), 1u);
    const NGL_draw_statistics& draw = job.m_subpasses[0].m_draws[0];
    EXPECT_EQ(draw.m_results[NGL_STATISTICS_PRIMITIVES_SUBMITTED], 2u);
    // Six indices, 0 1 2 and 0 2 3, are submitted although the buffer holds four vertices.
    EXPECT_EQ(draw.m_results[NGL_STATISTICS_VERTICES_SUBMITTED], 6u);
    // The 16 covered pixels; llvmpipe runs the fragment shader on whole 2x2 quads per triangle.
    EXPECT_EQ(draw.m_results[NGL_STATISTICS_SAMPLES_PASSED], 16u);
    // Quads crossed by the shared diagonal can run for both triangles, so the count may exceed 16
    // but stays a multiple of four.
    EXPECT_GE(draw.m_results[NGL_STATISTICS_FRAGMENT_SHADER_INVOCATIONS], 16u);
    EXPECT_EQ(draw.m_results[NGL_STATISTICS_FRAGMENT_SHADER_INVOCATIONS] % 4, 0u);
    EXPECT_GT(draw.m_results[NGL_STATISTICS_TIME_ELAPSED], 0u);
    EXPECT_EQ(draw.m_query_targets[NGL_STATISTICS_PRIMITIVES_SUBMITTED], static_cast<uint32_t>(GL_PRIMITIVES_SUBMITTED_ARB));
    // GetStatistic resets the query names to 0 once the results are read, while the targets
    // remain.
    for (uint32_t name : draw.m_query_names)
        EXPECT_EQ(name, 0u);
    EXPECT_EQ(m_record.m_sampled_textures, (std::map<uint32_t, std::string>{{texture, "checker"}}));
}

TEST_F(GlStatisticsTest, OnlyTheTimerFlagQueriesOnlyTheTime)
{
    m_record.m_query_flags[NGL_STATISTICS_TIME_ELAPSED] = 1;
    ::BeginStatistic(m_record);
    ::Begin(m_job, 0);
    const float white[4] = {1, 1, 1, 1};
    DrawColoured(m_job, white);
    ::End(m_job);
    ::EndStatistic();
    // Looked at between EndStatistic and GetStatistic, while the query still has its name. With
    // at(), a missing draw throws and fails the test instead of reading past the end.
    const NGL_draw_statistics& pending = m_record.m_jobs[m_job].m_subpasses[0].m_draws.at(0);
    for (int query = 0; query < NGL_STATISTICS_QUERY_COUNT; ++query) {
        const bool timer = query == NGL_STATISTICS_TIME_ELAPSED;
        // Only the flagged query gets a target and a name; the others stay 0 in both.
        EXPECT_EQ(pending.m_query_targets[query], timer ? static_cast<uint32_t>(GL_TIME_ELAPSED) : 0u) << query;
        EXPECT_EQ(pending.m_query_names[query] != 0, timer) << query;
    }
    ::GetStatistic();
    const NGL_draw_statistics& draw = m_record.m_jobs[m_job].m_subpasses[0].m_draws[0];
    EXPECT_GT(draw.m_results[NGL_STATISTICS_TIME_ELAPSED], 0u);
    EXPECT_EQ(draw.m_query_names[NGL_STATISTICS_TIME_ELAPSED], 0u);
    // A query that was not requested leaves its result at zero.
    EXPECT_EQ(draw.m_results[NGL_STATISTICS_PRIMITIVES_SUBMITTED], 0u);
}

TEST_F(GlStatisticsTest, DrawsOfTheSecondSubpassLandInItsEntryInOrder)
{
    ::GenJob(Job({Attachment(m_color)}, {{"filler", {NGL_COLOR_ATTACHMENT}}}));
    // The filler job moves this one to id 3, so its entry is found by id beyond the fixture's own
    // jobs.
    const uint32_t job = ::GenJob(Job({Attachment(m_color, NGL_LOAD_KEEP)},
                                      {{"first", {NGL_COLOR_ATTACHMENT}}, {"second", {NGL_COLOR_ATTACHMENT}}}));
    ASSERT_EQ(job, 3u);
    m_record.m_query_flags[NGL_STATISTICS_SAMPLES_PASSED] = 1;
    ::BeginStatistic(m_record);
    const float half[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};  // the lower-left half of the target
    const uint32_t small = Buffer({{"position", NGL_R32_G32_B32_FLOAT, 0}}, 12, half, 3);
    ::Begin(job, 0);
    ::NextSubpass(job);
    const float red[4] = {1, 0, 0, 1};
    // The two draws cover different areas, the first the whole target and the second part of it,
    // so their sample counts reveal the order in which they were recorded.
    DrawColoured(job, red);
    DrawColoured(job, red, kIdentity, NGL_CULL_NONE, small);
    ::End(job);
    ::EndStatistic();
    ::GetStatistic();
    const NGL_job_statistics& entry = m_record.m_jobs[job];
    ASSERT_EQ(entry.m_subpasses.size(), 2u);
    EXPECT_EQ(entry.m_subpasses[1].m_name, "second");
    EXPECT_TRUE(entry.m_subpasses[0].m_draws.empty());
    ASSERT_EQ(entry.m_subpasses[1].m_draws.size(), 2u);
    EXPECT_EQ(entry.m_subpasses[1].m_draws[0].m_results[NGL_STATISTICS_SAMPLES_PASSED], 16u);
    // Only bounds are checked, because pixel centres on the slanted edge may fall to either side.
    EXPECT_LT(entry.m_subpasses[1].m_draws[1].m_results[NGL_STATISTICS_SAMPLES_PASSED], 16u);
    EXPECT_GT(entry.m_subpasses[1].m_draws[1].m_results[NGL_STATISTICS_SAMPLES_PASSED], 0u);
}

TEST_F(GlStatisticsTest, DispatchesAreCountedAndTimedPerJobEvenWhenTheyFail)
{
    // Four elements of 4 bytes with no initial data, for the shader to write.
    const uint32_t output = Buffer({}, 4, nullptr, 4, true);
    NGL_texture_descriptor image;
    image.m_name = "image";
    image.m_format = NGL_R8_G8_B8_A8_UNORM;
    image.m_width = 4;
    image.m_unordered_access = true;
    uint32_t target = 0;
    ASSERT_TRUE(::GenTexture(target, image, nullptr));
    NGL_job_descriptor compute;
    compute.m_kind = 1;
    compute.m_subpasses = {{"broken", {}}};
    compute.m_load_shader_callback = LoadShader;
    compute.m_user_data = &m_shaders;
    const uint32_t broken = ::GenJob(compute);
    ::BeginStatistic(m_record);
    // No query flag is set in this test, yet dispatches are counted and timed: their totals do not
    // depend on the flags.
    const uint32_t scale = 1;
    // Same order as the uniform list of kStorageAndImage: Output, target, scale.
    const void* values[] = {&output, &target, &scale};
    ::Begin(m_compute, 0);
    EXPECT_TRUE(::Dispatch(m_compute, kStorageAndImage, 1, 1, 1, values));
    EXPECT_TRUE(::Dispatch(m_compute, kStorageAndImage, 1, 1, 1, values));
    ::End(m_compute);
    ::Begin(broken, 0);
    // Code 99 has no entry in the library, so LoadShader supplies no source and the dispatch
    // reports failure.
    EXPECT_FALSE(::Dispatch(broken, 99, 1, 1, 1, values));
    ::End(broken);
    ::EndStatistic();
    // GetStatistic is not called here; the dispatch totals are already in the record once the
    // frame has ended.
    EXPECT_EQ(m_record.m_jobs[m_compute].m_dispatch_count, 2u);
    EXPECT_GT(m_record.m_jobs[m_compute].m_dispatch_time, 0u);
    // Each call dispatches 1 x 1 x 1 groups and a group has four invocations, so two calls give 8.
    EXPECT_EQ(m_record.m_jobs[m_compute].m_compute_invocations, 2u * 4u) << "two groups of four";
    EXPECT_EQ(m_record.m_jobs[broken].m_compute_invocations, 0u);
    // The query used for measuring dispatches is no longer held by the record after the frame.
    EXPECT_EQ(m_record.m_jobs[m_compute].m_scratch_query, 0u);
    // The failed dispatch still counts as one and marks the job used, but it adds no invocations.
    EXPECT_EQ(m_record.m_jobs[broken].m_dispatch_count, 1u);
    EXPECT_TRUE(m_record.m_jobs[broken].m_used);
    EXPECT_FALSE(m_record.m_jobs[m_job].m_used);
}

TEST_F(GlStatisticsTest, JobsCreatedLaterRunUncountedButFillTheTextureMap)
{
    const uint32_t texture = PixelTexture("late");
    m_record.m_query_flags[NGL_STATISTICS_PRIMITIVES_SUBMITTED] = 1;
    ::BeginStatistic(m_record);
    // The number of entries is fixed at BeginStatistic, so the job created next has an id past the
    // end of the list.
    const size_t jobs = m_record.m_jobs.size();
    const uint32_t late = ::GenJob(Job({Attachment(m_color)}, {{"late", {NGL_COLOR_ATTACHMENT}}}));
    ::Begin(late, 0);
    DrawQuad(late, texture);
    ::End(late);
    ::EndStatistic();
    ::GetStatistic();
    // Drawing with the late job must neither grow the list nor index outside it; the draw itself
    // still happens and still notes its texture.
    EXPECT_EQ(m_record.m_jobs.size(), jobs);
    EXPECT_EQ(Pixel(m_color), (Bytes{10, 200, 30, 255}));
    EXPECT_EQ(m_record.m_sampled_textures, (std::map<uint32_t, std::string>{{texture, "late"}}));
}

TEST_F(GlStatisticsTest, ALaterBeginStartsTheFrameAfreshButKeepsTheResourceLists)
{
    m_record.m_query_flags[NGL_STATISTICS_PRIMITIVES_SUBMITTED] = 1;
    ::BeginStatistic(m_record);
    // Created after BeginStatistic so that the record lists it; the quad's buffer follows at the
    // first draw.
    const uint32_t texture = PixelTexture("first frame");
    ::Begin(m_job, 0);
    DrawQuad(m_job, texture);
    ::End(m_job);
    ::EndStatistic();
    ::GetStatistic();
    // Textures and vertex buffers are summed, so one number tells whether either list changed.
    const size_t textures = m_record.m_textures.size() + m_record.m_vertex_buffers.size();
    EXPECT_GE(textures, 2u);  // the texture and the quad's vertices

    ::BeginStatistic(m_record);
    // The second BeginStatistic clears draws, used marks and sampled textures, but the resource
    // lists carry over.
    EXPECT_TRUE(m_record.m_jobs[m_job].m_subpasses[0].m_draws.empty());
    EXPECT_FALSE(m_record.m_jobs[m_job].m_used);
    EXPECT_TRUE(m_record.m_sampled_textures.empty());
    EXPECT_EQ(m_record.m_textures.size() + m_record.m_vertex_buffers.size(), textures);
    PixelTexture("second frame");
    // Nothing is drawn in this frame, so the new texture is the single addition.
    EXPECT_EQ(m_record.m_textures.size() + m_record.m_vertex_buffers.size(), textures + 1);
    ::EndStatistic();
}

// Whenever they were created: a texture of two levels, its vertices and indices add their bytes.
TEST_F(GlStatisticsTest, GetStatisticAddsTheBytesOfEveryLiveResource)
{
    m_record.m_query_flags[NGL_STATISTICS_PRIMITIVES_SUBMITTED] = 1;
    ::BeginStatistic(m_record);
    ::EndStatistic();
    ::GetStatistic();
    // A copy, because the later GetStatistic overwrites m_held and the differences need the old
    // totals.
    const NGL_held_bytes before = m_record.m_held;
    EXPECT_GT(before.m_render_targets, 0u) << "the fixture's target";
    // Render targets are textures too, so their bytes are contained in the texture total.
    EXPECT_LE(before.m_render_targets, before.m_textures);

    NGL_texture_descriptor descriptor;
    descriptor.m_name = "two levels";
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_width = 16;
    descriptor.m_height = 8;
    descriptor.m_num_levels = 2;
    // Level 0 is 16 x 8 texels and level 1 is 8 x 4, at 4 bytes each: 512 and 128 bytes.
    std::vector<Bytes> levels = {Bytes(16 * 8 * 4, 7), Bytes(8 * 4 * 4, 7)};
    uint32_t texture = 0;
    ASSERT_TRUE(::GenTexture(texture, descriptor, &levels));
    const float triangle[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    // These resources are created between two frames, and the totals must include them all the
    // same.
    Buffer({{"position", NGL_R32_G32_B32_FLOAT, 0}}, 12, triangle, 3);
    Indices({0, 1, 2});
    ::BeginStatistic(m_record);
    ::EndStatistic();
    ::GetStatistic();
    // 512 + 128 = 640 bytes, with nothing added to the render targets, since this texture is not
    // one.
    EXPECT_EQ(m_record.m_held.m_textures - before.m_textures, 16u * 8u * 4u + 8u * 4u * 4u);
    EXPECT_EQ(m_record.m_held.m_render_targets, before.m_render_targets);
    EXPECT_EQ(m_record.m_held.m_texture_count, before.m_texture_count + 1);
    // Three vertices of 12 bytes and three indices of 2 bytes make 36 + 6 = 42 bytes, in two
    // buffers.
    EXPECT_EQ(m_record.m_held.m_buffers - before.m_buffers, 3u * 12u + 3u * 2u);
    EXPECT_EQ(m_record.m_held.m_buffer_count, before.m_buffer_count + 2);
}

// The counting Draw and Dispatch look the job up checked too: an id that names no job is neither
// counted nor drawn.
TEST_F(GlStatisticsTest, CountingSlotsIgnoreIdsThatNameNoJob)
{
    std::fill_n(m_record.m_query_flags, NGL_STATISTICS_QUERY_COUNT, 1);
    ::BeginStatistic(m_record);
    ASSERT_EQ(::Draw, &OGL4::CountingDraw);
    // Ids index the job list, so its size is the first number past the last job.
    CallJobSlotsWithUnknownIds({NGL_REFUSED_ID, Instance().m_jobs.Size()}, 0);
    ::EndStatistic();
    ::GetStatistic();
    for (const NGL_job_statistics& entry : m_record.m_jobs)
        EXPECT_FALSE(entry.m_used);
    EXPECT_TRUE(m_record.m_sampled_textures.empty());
}

// Uses the plain context fixture, since GlStatisticsTest would skip on a driver without these
// queries.
TEST_F(GlContextTest, WithoutTheExtensionTheStatisticSlotsDoNothing)
{
    // Set before CreateContext, so the context sees a list that lacks the statistics extension.
    OGL4::SetExtensionReader([] { return std::string("GL_KHR_debug GL_ARB_compute_shader "); });
    ASSERT_TRUE(::CreateContext(GlDescriptor()));
    ASSERT_EQ(::GetInteger(NGL_PIPELINE_STATISTICS), 0);
    NGL_statistics record;
    record.m_query_flags[NGL_STATISTICS_TIME_ELAPSED] = 1;
    NGL_job_descriptor job;
    job.m_kind = 1;
    job.m_subpasses = {{"compute", {}}};
    ::GenJob(job);
    ::BeginStatistic(record);
    EXPECT_EQ(::Draw, &OGL4::Draw);
    EXPECT_EQ(::Dispatch, &OGL4::Dispatch);
    // A job exists, so an active BeginStatistic would have made an entry for it; the empty list
    // shows that the call did nothing.
    EXPECT_TRUE(record.m_jobs.empty());
    // The context keeps no pointer to the record, so the two calls that follow have nothing to
    // work on.
    EXPECT_EQ(OGL4::Instance()->m_statistics, nullptr);
    ::EndStatistic();
    ::GetStatistic();
    EXPECT_TRUE(record.m_jobs.empty());
}

}  // namespace
