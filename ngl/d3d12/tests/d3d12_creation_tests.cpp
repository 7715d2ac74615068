/*
 * Checks how the back end picks an adapter from the descriptor text, what creation logs, what a
 * failed creation leaves behind, and which properties and table slots it exposes. The tests go
 * through the fixture's Create, except the failure test, which fills its own descriptor because
 * creation has to throw there. The reference machine's two adapters carry the ids 77 and
 * 123456789, which the selection texts refer to. Submitted work stays pending on this device, so
 * the test that submits ends with Finish.
 */
#include <exception>

#include "d3d12_fixture.h"

using D3D12_backend::Instance;

namespace {

TEST_F(D3D12Test, AdapterChoiceFromTheTextAfterTheLastSemicolon)
{
    struct Case { const char* info; const char* adapter_text; bool not_found; };
    // An empty text takes the first adapter without a warning. Otherwise the number after the last
    // semicolon has to match an adapter's id: "a;b;77" reads 77 and finds the first adapter, while
    // "123456789;" has nothing after its semicolon and finds none.
    const Case table[] = {
        {"Second adapter;123456789", "Second adapter", false},
        {"a;b;77", "First adapter", false},
        {"", "First adapter", false},
        {"Second adapter;", "Direct3D 12", true},
        {"Second adapter", "Direct3D 12", true},
        {"x;999", "Direct3D 12", true},
        {"123456789;", "Direct3D 12", true},
    };
    for (const Case& c : table) {
        LoggedLines().clear();
        Create(c.info);
        EXPECT_STREQ(GetString(NGL_VENDOR), c.adapter_text) << c.info;
        EXPECT_EQ(Logged("Cannot find adapter matching the selected device ID."), c.not_found) << c.info;
        EXPECT_EQ(Logged("Selected adapter:"), !c.not_found) << c.info;
        // Drops the fixture's reference to the device before the context goes; the next Create
        // fetches a new one.
        m_inspect.Reset();
        DestroyContext();
        EXPECT_EQ(Instance(), nullptr);
    }
}

TEST_F(D3D12Test, CreationLogsTheAdaptersAndTheSelectedOne)
{
    Create("Second adapter;123456789");
    const std::vector<std::string> expected = {
        "DX12 - Create context...", "", "DX12 - Available adapters:", "DX12 - First adapter",
        "DX12 - Second adapter", "", "Selected adapter:", "DX12 - Adapter: Second adapter",
        "DX12 - Dedicated video memory: 512mb", "DX12 - Dedicated system memory: 3mb",
        "DX12 - Shared system memory: 1024mb", "",
    };
    EXPECT_EQ(LoggedLines(), expected);
}

TEST_F(D3D12Test, WideDescriptionsAreNarrowedToUtf8)
{
    d3dref::setSystem({{TestAdapter(L"R\u00e9f \u20ac", 0, 5, 1)}});
    Create();
    // U+00E9 takes two bytes in UTF-8 and U+20AC three. The literal is split before the f, which
    // is a hexadecimal digit and would otherwise be read as part of the \xa9 escape.
    EXPECT_STREQ(GetString(NGL_VENDOR), "R\xc3\xa9" "f \xe2\x82\xac");
}

TEST_F(D3D12Test, FactoryOrDeviceFailureRaisesAndLeavesNoInstance)
{
    for (d3dref::Call call : {d3dref::Call::CreateDXGIFactory1, d3dref::Call::D3D12CreateDevice}) {
        d3dref::injectFault(call, E_FAIL);
        NGL_context_descriptor descriptor;
        descriptor.m_api = NGL_DIRECT3D_12;
        descriptor.m_log_function = CaptureLog;
        EXPECT_THROW(CreateContext(descriptor), std::exception);
        EXPECT_EQ(Instance(), nullptr);
        EXPECT_EQ(GetInteger(NGL_API), 0) << "the table holds its stubs again";
        d3dref::clearFaults();
    }
    // A clean creation afterwards still works.
    Create();
    EXPECT_EQ(GetInteger(NGL_API), 3);
}

TEST_F(D3D12Test, PropertiesAreConstants)
{
    Create();
    const std::pair<int, int> integers[] = {
        {0, 3}, {1, 12}, {2, 0}, {5, 0}, {6, 2}, {7, 0}, {8, 1}, {9, 1}, {10, 0}, {11, 1}, {12, 0},
        {13, 1}, {14, 1}, {15, 0}, {16, 0}, {17, 16}, {18, 16384}, {19, 16384}, {20, 1024}, {21, 1024},
        {22, 64}, {23, 1024}, {24, 16384}, {25, 0}, {26, 1}, {27, 1}, {28, 0}, {29, 8888}, {30, 0},
        {31, 0}, {-1, 0},
    };
    for (const auto& [code, value] : integers)
        EXPECT_EQ(GetInteger(static_cast<NGL_property>(code)), value) << code;

    EXPECT_STREQ(GetString(static_cast<NGL_property>(3)), "First adapter");
    EXPECT_STREQ(GetString(static_cast<NGL_property>(4)), "Direct3D 12");
    EXPECT_STREQ(GetString(static_cast<NGL_property>(29)), "unorm");
    EXPECT_STREQ(GetString(static_cast<NGL_property>(30)), "");
    // These codes give null, unlike code 30, whose text is empty.
    for (int code : {0, 1, 2, 5, 28, 31, -1})
        EXPECT_EQ(GetString(static_cast<NGL_property>(code)), nullptr) << code;
}

TEST_F(D3D12Test, SlotsFollowTheMatrix)
{
    Create();
    const ngl::Functions table = ngl::TableFunctions();
    for (uint32_t i = 0; i < ngl::kSlotCount; ++i) {
        const auto slot = static_cast<ngl::Slot>(i);
        if (ngl::SlotUseOf(ngl::Backend::direct3d12, slot) != ngl::SlotUse::own) {
            EXPECT_TRUE(ngl::SameFunction(table, ngl::StubFunctions(), slot)) << ngl::SlotName(slot);
        }
    }
    LineWidth(0, 2.0f);
    std::vector<uint8_t> data;
    EXPECT_FALSE(GetVertexBufferContent(0, NGL_SHADER_RESOURCE, &data));
    const uint32_t textures[] = {1};
    const int32_t size[] = {8, 8};
    EXPECT_FALSE(ResizeTexture(1, textures, size));
    Flush();
    CustomAction(0, -2);
    CustomAction(7, 300);
    CustomAction(0, -1);
    Finish();
    // The calls above added no command context to the nine from creation.
    EXPECT_EQ(Instance()->m_command_contexts.size(), 9u);
}

TEST_F(D3D12Test, ContextsAreCreatedUpToTheCommandBufferNumber)
{
    D3D12_backend::D3D12_backend& backend = Create();
    ASSERT_EQ(backend.m_command_contexts.size(), 9u);
    // Command buffer 15 needs a context at index 15, so the list grows from 9 to 16 entries.
    SubmitCommandBuffer(15);
    ASSERT_EQ(backend.m_command_contexts.size(), 16u);
    for (auto* context : backend.m_command_contexts)
        EXPECT_NE(context->LinearAllocator(), nullptr);
    EXPECT_EQ(backend.m_upload_context->LinearAllocator(), nullptr);
    Finish();
}

}  // namespace
