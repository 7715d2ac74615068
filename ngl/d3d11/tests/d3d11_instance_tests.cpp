// Creation, properties, debug interfaces, Finish and destruction of the Direct3D 11 instance.
#include <hexrt/log.h>

#include "d3d11_fixture.h"

namespace {

// Collects what is written to the hexrt logger, a different channel from the graphics layer's log
// function that CaptureLog serves.
class LogCapture : public hexrt::log::Sink
{
public:
    void output(const hexrt::log::Message& message) override { lines.push_back(message.text()); }
    std::vector<std::string> lines;
};

// Possible outcomes of asking for validation. The tests expect none of them without validation and
// exactly one with it.
const char* const kDebugTexts[] = {
    "DX11: Can not query ID3D11Debug interface!",
    "DX11: Can not query ID3D11InfoQueue interface!",
    "DX11: Validation layer is enabled!",
};

// Counts how many of the different texts appeared, not how often each did. A result of 1 next to a
// check for one text therefore proves that the other two were not logged.
int DebugTextsLogged()
{
    int count = 0;
    for (const char* text : kDebugTexts)
        count += Logged(text) ? 1 : 0;
    return count;
}

// The first texture slot is taken by the host's back buffer, so its size has to come from the host
// (96 x 48 here) and user textures are numbered from 1.
TEST_F(D3D11Test, CreationMakesTheScreenTextureZeroAndListsTheAdapter)
{
    CreateHost(96, 48);
    Create();
    D3D11::D3D11_texture* screen = Instance().m_textures.Find(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->m_descriptor.m_name, "screen_texture");
    EXPECT_EQ(screen->m_descriptor.m_width, 96u);
    EXPECT_EQ(screen->m_descriptor.m_height, 48u);
    EXPECT_TRUE(screen->m_descriptor.m_is_renderable);
    ASSERT_EQ(screen->m_rtvs.size(), 1u);
    // The very pointer the host passed in is used; no second view is made for the same buffer.
    EXPECT_EQ(screen->m_rtvs[0], m_host->backBufferView());
    EXPECT_EQ(Instance().m_null_array.size(), 128u);

    EXPECT_TRUE(Logged("DX11: Adapters:"));
    EXPECT_TRUE(Logged("DX11: 0 - Vantrel Reference Adapter"));
    EXPECT_TRUE(Logged("DX11: Selected: Vantrel Reference Adapter"));
    EXPECT_EQ(DebugTextsLogged(), 0);

    // Id 0 belongs to the screen, so the first two generated textures get 1 and 2.
    EXPECT_EQ(ColorTarget(4, 4), 1u);
    EXPECT_EQ(ColorTarget(4, 4), 2u);
}

TEST_F(D3D11Test, PropertiesAreTheFixedTable)
{
    Create();
    EXPECT_STREQ(GetString(NGL_API), "Direct3D");
    EXPECT_STREQ(GetString(NGL_VERSION), "0.0");
    EXPECT_STREQ(GetString(NGL_VENDOR), "");
    EXPECT_STREQ(GetString(NGL_RENDERER), "");
    EXPECT_STREQ(GetString(NGL_SYSTEM_COLOR_FORMAT), "unorm");
    // A property that has no string gives a null pointer, unlike the vendor and renderer, which
    // give an empty string.
    EXPECT_EQ(GetString(static_cast<NGL_property>(31)), nullptr);
    const std::pair<NGL_property, int32_t> integers[] = {
        {NGL_API, 2}, {NGL_MAJOR_VERSION, 11}, {NGL_MINOR_VERSION, 0},
        {NGL_ORIGIN, NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP}, {NGL_DEPTH_RANGE, NGL_ZERO_TO_ONE},
        {NGL_RESERVED_8, 1}, {NGL_TESSELLATION, 1}, {NGL_PIPELINE_STATISTICS, 0}, {NGL_TEXTURE_FLOAT, 1},
        {NGL_TEXTURE_COMPRESSION_ASTC, 0}, {NGL_RESERVED_13, 1}, {NGL_TEXTURE_COMPRESSION_DXT, 1},
        {NGL_TEXTURE_COMPRESSION_ETC2, 0}, {NGL_MAX_ANISOTROPY, 16}, {NGL_MAX_TEXTURE_SIZE, 16384},
        {NGL_MAX_CUBE_TEXTURE_SIZE, 16384}, {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X, 1024},
        {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y, 1024}, {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z, 64},
        {NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, 1024}, {NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE, 2147483647},
        {NGL_SUBPASS_SUPPORT, 0}, {NGL_D16_LINEAR_FILTER, 1}, {NGL_D24_LINEAR_FILTER, 1},
        {NGL_MAX_PUSH_CONSTANT_SIZE, 0}, {NGL_SYSTEM_COLOR_FORMAT, 8888}, {NGL_SYSTEM_DEPTH_FORMAT, 0},
    };
    // The property number is added to the message because the loop would otherwise not show which
    // pair failed.
    for (const auto& [property, value] : integers)
        EXPECT_EQ(GetInteger(property), value) << "property " << property;
}

// Compares the active table with the stub table slot by slot. Pointers alone decide, so no
// function in either list is called.
TEST_F(D3D11Test, SlotsTheBackEndDoesNotOwnHoldStubs)
{
    Create();
    const ngl::Functions table = ngl::TableFunctions();
    for (ngl::Slot slot : {ngl::Slot::BeginCommandBuffer, ngl::Slot::EndCommandBuffer, ngl::Slot::SubmitCommandBuffer,
                           ngl::Slot::LineWidth, ngl::Slot::Barrier, ngl::Slot::BeginStatistic,
                           ngl::Slot::EndStatistic, ngl::Slot::GetStatistic})
        EXPECT_TRUE(ngl::SameFunction(table, ngl::StubFunctions(), slot)) << ngl::SlotName(slot);
    // The counterpart: these slots must have been replaced. If one still equalled its stub, calls
    // to it would not reach the back end.
    for (ngl::Slot slot : {ngl::Slot::GenJob, ngl::Slot::Draw, ngl::Slot::DrawIndirect, ngl::Slot::ResizeTexture,
                           ngl::Slot::GetVertexBufferContent, ngl::Slot::Flush})
        EXPECT_FALSE(ngl::SameFunction(table, ngl::StubFunctions(), slot)) << ngl::SlotName(slot);
}

TEST_F(D3D11Test, ValidationTurnsOnTheInfoQueueOfADebugDevice)
{
    // The debug flag has to be on the device itself, so the host is made by hand before Create,
    // which would otherwise make one without it.
    CreateHost(64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_CREATE_DEVICE_DEBUG);
    Create(true);
    EXPECT_TRUE(Logged("DX11: Validation layer is enabled!"));
    EXPECT_EQ(DebugTextsLogged(), 1);
    ASSERT_NE(Instance().m_info_queue, nullptr);
    // Warnings, errors and corruption break, while plain information must not.
    EXPECT_TRUE(Instance().m_info_queue->GetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_WARNING));
    EXPECT_TRUE(Instance().m_info_queue->GetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_ERROR));
    EXPECT_TRUE(Instance().m_info_queue->GetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_CORRUPTION));
    EXPECT_FALSE(Instance().m_info_queue->GetBreakOnSeverity(D3D11_MESSAGE_SEVERITY_INFO));
}

// The default host has no debug flag, so the query for the debug interface fails. Creation must
// still succeed, and the count of 1 shows that neither the info queue text nor the success text
// follows.
TEST_F(D3D11Test, ValidationWithoutADebugDeviceLogsAndGoesOn)
{
    Create(true);
    EXPECT_TRUE(Logged("DX11: Can not query ID3D11Debug interface!"));
    EXPECT_EQ(DebugTextsLogged(), 1);
    EXPECT_EQ(Instance().m_debug, nullptr);
}

TEST_F(D3D11Test, MissingHandlesRaiseAndLeaveNoInstance)
{
    CreateHost();
    NGL_context_descriptor descriptor = Descriptor();
    // Drops the last handle, the back buffer view, and leaves device and context in place.
    descriptor.m_handles.pop_back();
    EXPECT_THROW(CreateContext(descriptor), std::exception);
    EXPECT_EQ(D3D11::Instance(), nullptr);
    // With a context this property is 2. Reading 0 shows that the failed creation did not leave
    // the back end's answers behind.
    EXPECT_EQ(GetInteger(NGL_API), 0);
}

TEST_F(D3D11Test, FinishWaitsForTheEventQueryAndCanRepeat)
{
    Create();
    // The query is held back for a few polls, so Finish has to keep asking and cannot rely on its
    // first answer.
    m_inspection->SetQueryPollsBeforeDone(3);
    Finish();
    // The second call uses the same event query again, which must work after it has already been
    // signalled once.
    Finish();
    Flush();
    BOOL done = FALSE;
    // GetData returns S_OK only for a finished query and S_FALSE while it is pending.
    EXPECT_EQ(m_host->context()->GetData(Instance().m_event_query, &done, sizeof done, 0), S_OK);
}

// Builds textures, buffers, a job and a renderer and draws once, so that destruction has
// something of every kind to release.
void DrawOnce(uint32_t job, uint32_t vertices, uint32_t indices)
{
    const float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float color[4] = {1, 1, 1, 1};
    // The order follows the uniforms of AddTransformProgram, which must have been called for code
    // 1 before this draws.
    const void* values[] = {mvp, color};
    Begin(job, 0);
    Draw(job, NGL_TRIANGLES, 1, 1, &vertices, indices, NGL_CULL_NONE, values);
    End(job);
}

TEST_F(D3D11Test, DestroyContextLeavesOnlyWhatTheHostHolds)
{
    CreateHost();
    // Taken before the context exists, so this is the exact number that has to remain after it is
    // destroyed.
    const UINT host_objects = m_inspection->LiveObjectCount();
    Create();
    AddTransformProgram(1);
    // Three levels give the texture several views, and the storage triangle below adds a
    // structured buffer, so more kinds of object take part in the count.
    ColorTarget(8, 8, 3);
    const uint32_t vertices = Triangle();
    Triangle(true);
    const uint32_t indices = TriangleIndices();
    DrawOnce(ScreenJob(), vertices, indices);
    // A draw that was skipped would leave the renderer's objects unmade, and the count at the end
    // would then prove less.
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_GT(m_inspection->LiveObjectCount(), host_objects);

    DestroyContext();
    EXPECT_EQ(D3D11::Instance(), nullptr);
    // What the immediate context still has bound belongs to the host's state.
    m_host->context()->ClearState();
    // ClearState has to come first, because the immediate context holds references to bound
    // objects and would keep them in the count.
    EXPECT_EQ(m_inspection->LiveObjectCount(), host_objects);
}

TEST_F(D3D11Test, DestroyContextWithValidationClearsTheStateAndReportsLiveObjects)
{
    auto logger = std::make_shared<hexrt::log::Logger>();
    auto capture = std::make_shared<LogCapture>();
    logger->addSink(capture);
    // Installed before the context is created, so the live object report written during
    // DestroyContext reaches the capture.
    hexrt::log::Logger::setTheGlobal(logger);
    CreateHost(64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_CREATE_DEVICE_DEBUG);
    const UINT host_objects = m_inspection->LiveObjectCount();
    Create(true);
    AddTransformProgram(1);
    // The three arguments may be evaluated in any order, which is harmless as each makes an object
    // of a different kind with its own ids.
    DrawOnce(ScreenJob(), Triangle(), TriangleIndices());
    DestroyContext();
    // Put back before the checks, so that a failing assertion cannot leave this test's logger in
    // place for the tests after it.
    hexrt::log::Logger::setTheGlobal(nullptr);
    // The test does not call ClearState itself as the previous one does: with validation on,
    // DestroyContext has already done so.
    EXPECT_EQ(m_inspection->LiveObjectCount(), host_objects);
    // The report names what is left: the host's back buffer and its view.
    ASSERT_EQ(capture->lines.size(), 1u);
    EXPECT_NE(capture->lines[0].find("live device objects: 2"), std::string::npos) << capture->lines[0];
}

}  // namespace
