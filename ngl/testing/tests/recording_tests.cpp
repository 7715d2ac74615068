/*
 * Drives the public graphics calls against the recording back end and checks what it answers, logs
 * and remembers. Each fixture test owns a live recorder, without which CreateContext fails here.
 * Create then makes the context and empties the call log, so log indexes count from the test's own
 * first call. The recorder keeps call texts, uniform bytes and shader loads, while messages travel
 * through CaptureLog into LoggedLines. The helpers at the top supply the descriptors and the
 * shader callback whose sources and uniforms the assertions expect.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ngl/ngl_ids.h"
#include "ngl/testing/log_capture.h"
#include "ngl/testing/recording_backend.h"
#include "recording_objects.h"
#include "state_request_edges.h"
#include "unknown_job_ids.h"

namespace {

using ngl::testing::CaptureLog;
using ngl::testing::LoggedLines;
using ngl::testing::RecordingBackend;
using ngl::testing::RecordingSettings;
using Texts = std::vector<std::string>;

// Fills the vertex and fragment stages and declares a float4x4 "mvp" and an int "mode".
void LoadShader(const NGL_job_descriptor& job, uint32_t subpass, uint32_t shader_code, NGL_shader_source* sources,
                std::vector<NGL_shader_uniform>& uniforms)
{
    // The subpass name and shader code go into the text so that a recorded load shows what it was
    // built for: code 1 in "geometry" gives "vs geometry 1".
    sources[NGL_VERTEX_SHADER].m_source_data = "vs " + job.m_subpasses[subpass].m_name + " " + std::to_string(shader_code);
    sources[NGL_VERTEX_SHADER].m_entry_point = "main";
    sources[NGL_FRAGMENT_SHADER].m_source_data = "fs";
    // The order matters: the pointer arrays given to Draw and Dispatch are matched to this list by
    // position, "mvp" first and "mode" second.
    uniforms = {{"mvp", NGL_FLOAT4X4, 0, 1}, {"mode", NGL_INT, 0, 2}};
}

// Takes a plain integer rather than the enum so that tests can ask for ids no back end is built
// for, such as 99. The 64x32 size is what texture 0 reports until it is resized.
NGL_context_descriptor Descriptor(int32_t api)
{
    NGL_context_descriptor descriptor;
    descriptor.m_api = static_cast<NGL_api>(api);
    descriptor.m_system_width = 64;
    descriptor.m_system_height = 32;
    descriptor.m_log_function = &CaptureLog;
    return descriptor;
}

// Makes one subpass for each name, all writing a single colour attachment. Passing false leaves
// the shader callback unset, which GenJob reports but does not refuse.
NGL_job_descriptor JobDescriptor(std::vector<std::string> subpasses, bool with_callback = true)
{
    NGL_job_descriptor job;
    job.m_attachments = {{1, 0, 0, 0, NGL_LOAD_CLEAR, NGL_STORE_KEEP}};
    for (const std::string& name : subpasses)
        job.m_subpasses.push_back({name, {NGL_COLOR_ATTACHMENT}});
    if (with_callback)
        job.m_load_shader_callback = &LoadShader;
    return job;
}

// Compares the installed table with the stubs slot by slot, so a single function left behind by a
// failed or ended instance makes it false.
bool EverySlotHoldsItsStub()
{
    const ngl::Functions table = ngl::TableFunctions();
    for (uint32_t slot = 0; slot < ngl::kSlotCount; ++slot) {
        if (!ngl::SameFunction(table, ngl::StubFunctions(), static_cast<ngl::Slot>(slot)))
            return false;
    }
    return true;
}

class RecordingTest : public ::testing::Test
{
protected:
    // The captured lines live outside the fixture, so lines from an earlier test would otherwise
    // show up in this one's exact comparisons.
    void SetUp() override { LoggedLines().clear(); }

    // Change the recorder's settings before calling this if creation itself should see them. A
    // failed assertion here returns from this helper only; the test body carries on.
    void Create(int32_t api = NGL_VULKAN)
    {
        ASSERT_TRUE(CreateContext(Descriptor(api)));
        // Makes Calls()[0] the first call the test issues itself.
        m_recorder.ClearCalls();
    }

    // A new recorder for each test, so settings, calls and shader loads start afresh. Its
    // destruction also deletes a context that the test left open, which is why many tests never
    // call DestroyContext.
    RecordingBackend m_recorder;
};

TEST_F(RecordingTest, CreateContextBuildsItForEveryBuildableIdOnly)
{
    struct Case
    {
        int32_t api;
        bool built;
    };
    // The buildable ids come first, each ended by DestroyContext, so the refused ids also prove
    // that the earlier instances left nothing in the table.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {6, true},
                          {4, false}, {5, false}, {7, false}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api);
        EXPECT_EQ(CreateContext(Descriptor(c.api)), c.built);
        EXPECT_EQ(ngl::CurrentInstance() != nullptr, c.built);
        // 0 is both the answer without an instance and the id of a buildable API, so this check
        // alone could not tell the two apart; the CurrentInstance check above does.
        EXPECT_EQ(GetInteger(NGL_API), c.built ? c.api : 0);
        if (c.built) {
            DestroyContext();
            EXPECT_EQ(ngl::CurrentInstance(), nullptr);
        } else {
            EXPECT_TRUE(EverySlotHoldsItsStub());
        }
    }
}

TEST_F(RecordingTest, AnswersTheConfiguredApiAndProperties)
{
    m_recorder.Settings().api = NGL_NO_API;
    m_recorder.Settings().integers = {{NGL_DEPTH_RANGE, NGL_NEGATIVE_ONE_TO_ONE}, {NGL_TEXTURE_COMPRESSION_DXT, 1}};
    m_recorder.Settings().strings = {{NGL_RENDERER, "llvmpipe"}, {NGL_SYSTEM_DEPTH_FORMAT, ""}};
    // The context is created for Direct3D 12 while the settings answer NGL_NO_API. The setting
    // changes what GetInteger reports, 7, but not the back end the instance belongs to, as the
    // next two checks show.
    Create(NGL_DIRECT3D_12);
    EXPECT_EQ(GetInteger(NGL_API), 7);
    EXPECT_NE(ngl::CurrentInstance(ngl::Backend::direct3d12), nullptr);
    EXPECT_EQ(GetInteger(NGL_DEPTH_RANGE), 1);
    EXPECT_EQ(GetInteger(NGL_TEXTURE_COMPRESSION_DXT), 1);
    // Not among the configured integers, so this is the recorder's own default.
    EXPECT_EQ(GetInteger(NGL_SYSTEM_COLOR_FORMAT), 8888);
    EXPECT_STREQ(GetString(NGL_RENDERER), "llvmpipe");
    for (NGL_property text_property : {NGL_VENDOR, NGL_RENDERER, NGL_SYSTEM_COLOR_FORMAT, NGL_SYSTEM_DEPTH_FORMAT})
        EXPECT_NE(GetString(text_property), nullptr);
    EXPECT_STREQ(GetString(NGL_SYSTEM_DEPTH_FORMAT), "");
    // Outside the four text properties the answer is null, whereas an unknown integer property
    // gives 0.
    EXPECT_EQ(GetString(static_cast<NGL_property>(31)), nullptr);
    EXPECT_EQ(GetInteger(static_cast<NGL_property>(-1)), 0);
    EXPECT_EQ(m_recorder.CallTexts()[0], "GetInteger(0) = 7");
}

TEST_F(RecordingTest, FailingInitialisationLeavesNoInstance)
{
    m_recorder.Settings().fails_initialisation = true;
    EXPECT_FALSE(CreateContext(Descriptor(NGL_OPENGL)));
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
    EXPECT_TRUE(EverySlotHoldsItsStub());
    EXPECT_EQ(LoggedLines(), (Texts{"!!!error: the OpenGL 4 back end could not be initialised."}));
}

// The second context is created without a log function, and a job without a shader callback is
// then used to provoke a message. It still reaches CaptureLog, so a null pointer leaves the
// earlier callback in place.
TEST_F(RecordingTest, NullLogFunctionKeepsThePreviousCallback)
{
    Create(NGL_OPENGL);
    DestroyContext();
    NGL_context_descriptor quiet = Descriptor(NGL_OPENGL);
    quiet.m_log_function = nullptr;
    ASSERT_TRUE(CreateContext(quiet));
    GenJob(JobDescriptor({"unloaded"}, false));
    EXPECT_EQ(LoggedLines(), (Texts{"!!!error: m_load_shader_callback is not set for unloaded."}));
}

TEST_F(RecordingTest, ScriptedFrameAppearsInTheCallLogWithUniformBytes)
{
    Create(NGL_VULKAN);
    NGL_texture_descriptor color;
    color.m_name = "color";
    color.m_format = NGL_R8_G8_B8_A8_UNORM;
    color.m_is_renderable = true;
    color.m_width = 64;
    color.m_height = 32;
    uint32_t texture = 0;
    ASSERT_TRUE(GenTexture(texture, color, nullptr));
    EXPECT_EQ(texture, 1u);  // 0 is the system colour buffer

    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"in_position", NGL_R32_G32_B32_FLOAT, 0}};
    layout.m_stride = 12;
    const float vertices[9] = {};
    uint32_t vertex_buffer = 0;
    ASSERT_TRUE(GenVertexBuffer(vertex_buffer, layout, 3, vertices));
    const uint16_t indices[3] = {0, 1, 2};
    uint32_t index_buffer = 0;
    ASSERT_TRUE(GenIndexBuffer(index_buffer, NGL_R16_UINT, 3, indices));

    const uint32_t job = GenJob(JobDescriptor({"main"}));
    Begin(job, 0);
    BlendState(job, 0, NGL_BLEND_SRC_ALPHA, 7);
    // Sixteen different values, so that misplaced or repeated floats would fail the byte
    // comparison below.
    float mvp[16];
    for (int i = 0; i < 16; ++i)
        mvp[i] = static_cast<float>(i);
    const int32_t mode = 3;
    // Draw receives bare pointers without sizes; the byte counts have to come from the uniforms
    // the shader callback declared.
    const void* uniforms[] = {mvp, &mode};
    Draw(job, NGL_TRIANGLES, 42, 1, &vertex_buffer, index_buffer, NGL_CULL_BACK, uniforms);
    End(job);
    std::vector<NGL_texture_barrier> texture_barriers = {{1, 0, 0, 0, NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE}};
    std::vector<NGL_buffer_barrier> buffer_barriers = {{0, -1, NGL_COMPUTE_SHADER_RESOURCE}};
    Barrier(2, texture_barriers, buffer_barriers);
    CustomAction(0, -1);

    // For the Gen calls that take an id by reference, the first number is the id passed in and the
    // last one the id handed back: the texture goes in as 0 and comes out as 1. Enums are written
    // as numbers, so the texture barrier's 0->6 is colour attachment to shader resource.
    EXPECT_EQ(m_recorder.CallTexts(), (Texts{
                                          "GenTexture(0, color, 0, 10, 64x32x1, 1, 1, true, null) = true, 1",
                                          "GenVertexBuffer(0, stride 12, sum 30, count 3, data) = true, 0",
                                          "GenIndexBuffer(0, 13, 3, data) = true, 0",
                                          "GenJob(main, 0, 1, 1) = 0",
                                          "Begin(0, 0)",
                                          "BlendState(0, 0, 2, 7)",
                                          "Draw(0, 2, 42, 1, [0], 0, 0)",
                                          "End(0)",
                                          "Barrier(2, [texture 1 0 0 0 0->6, buffer 0 -1->8])",
                                          "CustomAction(0, -1)",
                                      }));
    // Index 6 follows three resource calls, GenJob, Begin and BlendState; adding a call earlier in
    // the script shifts it, and the barrier's index 8 too.
    const ngl::testing::RecordedCall& draw = m_recorder.Calls()[6];
    EXPECT_EQ(draw.slot, ngl::Slot::Draw);
    ASSERT_EQ(draw.uniform_values.size(), 2u);
    // A float4x4 is 16 floats of 4 bytes, 64 in all; the int after it takes 4.
    ASSERT_EQ(draw.uniform_values[0].size(), 64u);
    EXPECT_EQ(std::memcmp(draw.uniform_values[0].data(), mvp, 64), 0);
    ASSERT_EQ(draw.uniform_values[1].size(), 4u);
    EXPECT_EQ(std::memcmp(draw.uniform_values[1].data(), &mode, 4), 0);
    const ngl::testing::RecordedCall& barrier = m_recorder.Calls()[8];
    ASSERT_EQ(barrier.texture_barriers.size(), 1u);
    EXPECT_EQ(barrier.texture_barriers[0].m_new_state, NGL_SHADER_RESOURCE);
    ASSERT_EQ(barrier.buffer_barriers.size(), 1u);
    EXPECT_EQ(barrier.buffer_barriers[0].m_old_state, -1);
}

TEST_F(RecordingTest, NullUniformPointersAreRecordedEmpty)
{
    Create();
    const uint32_t job = GenJob(JobDescriptor({"main"}));
    Begin(job, 0);
    const int32_t mode = 1;
    const void* uniforms[] = {nullptr, &mode};
    EXPECT_TRUE(Dispatch(job, 9, 4, 2, 1, uniforms));
    Dispatch(job, 9, 1, 1, 1, nullptr);
    const auto& calls = m_recorder.Calls();
    EXPECT_EQ(calls[2].text, "Dispatch(0, 9, 4, 2, 1) = true");
    // A null pointer leaves an empty entry instead of being dropped, so later uniforms keep their
    // position. The int 1 appears as 1, 0, 0, 0 in little-endian order.
    EXPECT_EQ(calls[2].uniform_values, (std::vector<std::vector<uint8_t>>{{}, {1, 0, 0, 0}}));
    // A null array still yields one empty entry for each of the two declared uniforms.
    EXPECT_EQ(calls[3].uniform_values, (std::vector<std::vector<uint8_t>>{{}, {}}));
}

// Seven draws lead to five loads, because a renderer is kept per job under its subpass and shader
// code. Differences in the key or a deletion cause a new load; a repeated key does not, even in a
// later Begin.
TEST_F(RecordingTest, ShaderCallbackRunsOncePerJobSubpassAndShaderCode)
{
    Create();
    const uint32_t first = GenJob(JobDescriptor({"geometry", "lighting"}));
    const uint32_t second = GenJob(JobDescriptor({"post"}));
    Begin(first, 0);
    Draw(first, NGL_TRIANGLES, 1, 0, nullptr, 0, NGL_CULL_NONE, nullptr);
    Draw(first, NGL_TRIANGLES, 1, 0, nullptr, 0, NGL_CULL_NONE, nullptr);  // same code: no new load
    Draw(first, NGL_TRIANGLES, 2, 0, nullptr, 0, NGL_CULL_NONE, nullptr);  // new code
    NextSubpass(first);
    Draw(first, NGL_TRIANGLES, 1, 0, nullptr, 0, NGL_CULL_NONE, nullptr);  // new subpass
    End(first);
    Begin(second, 0);
    Draw(second, NGL_TRIANGLES, 1, 0, nullptr, 0, NGL_CULL_NONE, nullptr);  // another job
    End(second);
    Begin(first, 0);
    Draw(first, NGL_TRIANGLES, 2, 0, nullptr, 0, NGL_CULL_NONE, nullptr);  // built before
    // Deleted between Begin and End, so the next draw must rebuild in the same subpass; this is
    // the second "vs geometry 2" in the expected list.
    DeleteRenderers(first);
    Draw(first, NGL_TRIANGLES, 2, 0, nullptr, 0, NGL_CULL_NONE, nullptr);  // rebuilt after deletion

    struct Load
    {
        uint32_t job, subpass, code;
        const char* vertex_source;
    };
    const Load expected[] = {
        {0, 0, 1, "vs geometry 1"}, {0, 0, 2, "vs geometry 2"}, {0, 1, 1, "vs lighting 1"},
        {1, 0, 1, "vs post 1"}, {0, 0, 2, "vs geometry 2"},
    };
    const auto& loads = m_recorder.ShaderLoads();
    ASSERT_EQ(loads.size(), std::size(expected));
    for (size_t i = 0; i < loads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loads[i].job, expected[i].job);
        EXPECT_EQ(loads[i].subpass, expected[i].subpass);
        EXPECT_EQ(loads[i].shader_code, expected[i].code);
        EXPECT_EQ(loads[i].sources[NGL_VERTEX_SHADER].m_source_data, expected[i].vertex_source);
        EXPECT_EQ(loads[i].sources[NGL_FRAGMENT_SHADER].m_source_data, "fs");
        EXPECT_TRUE(loads[i].sources[NGL_COMPUTE_SHADER].m_source_data.empty());
        ASSERT_EQ(loads[i].uniforms.size(), 2u);
        EXPECT_EQ(loads[i].uniforms[1].m_name, "mode");
    }
}

// A failure is remembered under its key just like a success. Three frames use code 3 twelve times,
// yet it is loaded and reported once in each subpass, and Dispatch shares the remembered failure
// with Draw.
TEST_F(RecordingTest, AFailingRendererIsBuiltOnceUntilItsRenderersAreDeleted)
{
    m_recorder.Settings().failing_shader_codes = {3};
    Create();
    const uint32_t job = GenJob(JobDescriptor({"geometry", "lighting"}));
    for (int frame = 0; frame < 3; ++frame) {
        Begin(job, 0);
        Draw(job, NGL_TRIANGLES, 3, 0, nullptr, 0, NGL_CULL_NONE, nullptr);
        Draw(job, NGL_TRIANGLES, 1, 0, nullptr, 0, NGL_CULL_NONE, nullptr);
        Draw(job, NGL_TRIANGLES, 3, 0, nullptr, 0, NGL_CULL_NONE, nullptr);
        EXPECT_FALSE(Dispatch(job, 3, 1, 1, 1, nullptr));
        NextSubpass(job);
        Draw(job, NGL_TRIANGLES, 3, 0, nullptr, 0, NGL_CULL_NONE, nullptr);  // another key
        End(job);
    }
    // Reads the recorder afresh at each call, so the same lambda serves before and after the
    // deletion.
    const auto loads = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> subpass_and_code;
        for (const auto& load : m_recorder.ShaderLoads())
            subpass_and_code.emplace_back(load.subpass, load.shader_code);
        return subpass_and_code;
    };
    using Loads = std::vector<std::pair<uint32_t, uint32_t>>;
    // The failing code is listed too: the shader callback runs and is recorded before the renderer
    // counts as failed.
    EXPECT_EQ(loads(), (Loads{{0, 3}, {0, 1}, {1, 3}}));
    EXPECT_EQ(LoggedLines(), (Texts{"Error: no renderer for shader code 3 in geometry; its draws are skipped until its "
                                    "renderers are deleted.\n",
                                    "Error: no renderer for shader code 3 in lighting; its draws are skipped until its "
                                    "renderers are deleted.\n"}));

    DeleteRenderers(job);
    Begin(job, 0);
    Draw(job, NGL_TRIANGLES, 3, 0, nullptr, 0, NGL_CULL_NONE, nullptr);
    End(job);
    // Deleting the renderers also forgets the failure, so the fourth entry is a new attempt at
    // code 3 in subpass 0.
    EXPECT_EQ(loads(), (Loads{{0, 3}, {0, 1}, {1, 3}, {0, 3}}));
}

TEST_F(RecordingTest, JobWithoutCallbackIsMadeAndReported)
{
    Create();
    const uint32_t job = GenJob(JobDescriptor({"clear"}, false));
    EXPECT_EQ(job, 0u);
    EXPECT_EQ(LoggedLines(), (Texts{"!!!error: m_load_shader_callback is not set for clear."}));
    Begin(job, 0);
    const int32_t mode = 1;
    const void* uniforms[] = {&mode};
    Draw(job, NGL_TRIANGLES, 1, 0, nullptr, 0, NGL_CULL_NONE, uniforms);
    EXPECT_FALSE(Dispatch(job, 1, 1, 1, 1, uniforms));
    EXPECT_TRUE(m_recorder.ShaderLoads().empty());
    // Without a renderer there are no declared uniforms to size the pointers, so the list itself
    // is empty, unlike the empty entries recorded for null pointers.
    EXPECT_TRUE(m_recorder.Calls().back().uniform_values.empty());
    // The job without a callback has used up id 0, so the next one gets 1.
    EXPECT_EQ(GenJob(JobDescriptor({"next"})), 1u);
}

// The same check every back end runs: each job slot records the call but changes no job and
// loads no shader for an id that names no job; only the shared state requests log it.
TEST_F(RecordingTest, JobSlotsIgnoreIdsThatNameNoJob)
{
    Create();
    const uint32_t job = GenJob(JobDescriptor({"only"}));
    // Removes the GenJob entry; otherwise the check for a non-empty log would pass without the
    // calls under test.
    m_recorder.ClearCalls();
    // Tries the refused id, the first id past the last job and one well beyond it.
    CallJobSlotsWithUnknownIds({NGL_REFUSED_ID, job + 1, 100}, 0);
    EXPECT_FALSE(m_recorder.Calls().empty()) << "the calls are recorded as they came";
    EXPECT_TRUE(m_recorder.ShaderLoads().empty());
    EXPECT_EQ(LoggedLines(), StateRequestLines({NGL_REFUSED_ID, job + 1, 100}));
}

TEST_F(RecordingTest, StateRequestsIgnoreUnknownJobsAndAttachmentsPastTheLast)
{
    Create();
    const uint32_t job = GenJob(JobDescriptor({"edges"}));
    CheckStateRequestEdges<ngl::testing::RecordingInstance>(job, {NGL_REFUSED_ID, job + 1});
}

// An id of 0 on entry asks for a new object, even when object 0 exists; a non-zero id rebuilds
// that object or is refused if it names none. So the two calls with 0 give ids 0 and 1, and
// passing 1 again replaces the second buffer's data.
TEST_F(RecordingTest, IdModelOfTheGenOperations)
{
    Create(NGL_OPENGL);
    NGL_vertex_descriptor layout;
    layout.m_stride = 4;
    // Each value repeats one byte, so the expected contents do not depend on byte order.
    const uint32_t first_data = 0x11111111, second_data = 0x22222222, rebuilt_data = 0x33333333;

    uint32_t first = 0;
    ASSERT_TRUE(GenVertexBuffer(first, layout, 1, &first_data));
    EXPECT_EQ(first, 0u);
    uint32_t second = 0;
    ASSERT_TRUE(GenVertexBuffer(second, layout, 1, &second_data));
    EXPECT_EQ(second, 1u);
    ASSERT_TRUE(GenVertexBuffer(second, layout, 1, &rebuilt_data));
    EXPECT_EQ(second, 1u);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GetVertexBufferContent(0, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11}));  // not rebuilt by the second call
    ASSERT_TRUE(GetVertexBufferContent(1, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x33, 0x33, 0x33, 0x33}));

    uint32_t missing = 7;
    EXPECT_FALSE(GenVertexBuffer(missing, layout, 1, nullptr));
    // The refused call overwrites the caller's id; 195948557 in the checks below is the same value
    // in decimal.
    EXPECT_EQ(missing, 0xbadf00du);
    uint32_t missing_texture = 9;
    NGL_texture_descriptor texture;
    EXPECT_FALSE(GenTexture(missing_texture, texture, nullptr));
    EXPECT_EQ(missing_texture, 195948557u);
    uint32_t missing_indices = 3;
    EXPECT_FALSE(GenIndexBuffer(missing_indices, NGL_R32_UINT, 3, nullptr));
    EXPECT_EQ(missing_indices, 195948557u);
    // Reading an unknown buffer fails without a message, which is why the log holds just the three
    // lines from the Gen calls.
    EXPECT_FALSE(GetVertexBufferContent(2, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_EQ(LoggedLines(), (Texts{"!!!error: vertex buffer id 7 names no object.", "!!!error: texture id 9 names no object.",
                            "!!!error: index buffer id 3 names no object."}));
}

TEST_F(RecordingTest, SystemColorBufferIsTextureZero)
{
    Create(NGL_DIRECT3D_11);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);
    EXPECT_EQ(pixels.size(), 64u * 32 * 4);
    EXPECT_FALSE(GetTextureContent(1, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));

    const uint32_t textures[] = {0};
    const int32_t size[] = {128, 16, 1};
    EXPECT_TRUE(ResizeTexture(1, textures, size));
    // Level 1 halves the new 128x16 size to 64x8. The width equals the original one, so it is the
    // height that proves the resize took effect.
    ASSERT_TRUE(GetTextureContent(0, 1, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 8u);
}

TEST_F(RecordingTest, StatisticsAndContextCallsAreLoggedAndDestroyEndsTheInstance)
{
    Create(NGL_VULKAN);
    NGL_statistics record;
    record.m_reserved = 3;
    BeginStatistic(record);
    EndStatistic();
    GetStatistic();
    // No job exists in this test, yet this call and ViewportScissor are still recorded with the
    // job id they were given.
    LineWidth(0, 2.5f);
    const int32_t viewport[] = {0, 0, 64, 32};
    ViewportScissor(0, viewport, nullptr);
    BeginCommandBuffer(1);
    EndCommandBuffer(1);
    SubmitCommandBuffer(1);
    Flush();
    Finish();
    DestroyContext();
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
    // The caller's record comes back unchanged from the statistics calls.
    EXPECT_EQ(record.m_reserved, 3u);
    // The list can be read after DestroyContext, and includes it, because the recorder owns the
    // log and outlives the instance.
    EXPECT_EQ(m_recorder.CallTexts(), (Texts{
                                          "BeginStatistic()",
                                          "EndStatistic()",
                                          "GetStatistic()",
                                          "LineWidth(0, 2.5)",
                                          "ViewportScissor(0, [0, 0, 64, 32], null)",
                                          "BeginCommandBuffer(1)",
                                          "EndCommandBuffer(1)",
                                          "SubmitCommandBuffer(1)",
                                          "Flush()",
                                          "Finish()",
                                          "DestroyContext()",
                                      }));
}

// Uses plain TEST because the fixture would already hold a recorder, and the first check needs a
// program without one.
TEST(RecordingBackendLifetime, LeavingDeletesTheInstanceAndRestoresTheFactories)
{
    EXPECT_FALSE(CreateContext(Descriptor(NGL_OPENGL)));  // nothing registered in this program
    {
        // The inner scope ends the recorder while its context is still open, so its destructor has
        // to delete the instance, put the stubs back and withdraw its factories; the last check
        // shows creation failing again as it did at the start.
        RecordingBackend recorder;
        ASSERT_TRUE(CreateContext(Descriptor(NGL_OPENGL)));
    }
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
    EXPECT_TRUE(EverySlotHoldsItsStub());
    EXPECT_FALSE(CreateContext(Descriptor(NGL_OPENGL)));
}

}  // namespace
