/*
 * Checks which function ends up in each slot of the function table for the four back ends: the
 * back end's own, the shared stub, or whatever was there before. The first tests call
 * InstallFunctions directly and compare function pointers with a matrix written out by hand. The
 * others go through CreateContext with fixture factories and call the public functions, reading
 * g_last_slot to see whether an own function ran. The table and that marker are process-wide, so a
 * Registrations object restores the table after a test and Create resets the marker.
 */
#include <gtest/gtest.h>

#include <set>

#include "fixture_backend.h"

namespace {

using ngl::Backend;
using ngl::Slot;
using ngl::SlotUse;

// The matrix written out by slot groups, as back ends are told to provide them.
struct Group
{
    std::set<uint32_t> slots;
    SlotUse d3d11, gl, vulkan, d3d12;
};

// The groups cover slots 0 to 32 once each. A new slot has to be added to one of them, or Expected
// reports a failure for it.
const Group kGroups[] = {
    {{0, 1, 2, 29}, SlotUse::stub, SlotUse::stub, SlotUse::own, SlotUse::own},
    {{3, 4, 5, 6, 7, 8, 9, 12, 14, 15, 16, 17, 18, 19, 20, 21, 23, 27, 28},
     SlotUse::own, SlotUse::own, SlotUse::own, SlotUse::own},
    {{10, 11, 13}, SlotUse::own, SlotUse::own, SlotUse::none, SlotUse::none},
    {{22}, SlotUse::stub, SlotUse::own, SlotUse::stub, SlotUse::none},
    {{24}, SlotUse::own, SlotUse::own, SlotUse::own, SlotUse::none},
    {{25}, SlotUse::own, SlotUse::own, SlotUse::own, SlotUse::none},
    {{26}, SlotUse::own, SlotUse::own, SlotUse::stub, SlotUse::stub},
    {{30, 31, 32}, SlotUse::none, SlotUse::own, SlotUse::own, SlotUse::none},
};

// Finds the group that holds the slot and picks the column. For example, slot 22 is own for
// opengl4, none for direct3d12 and stub for the other two.
SlotUse Expected(Backend backend, uint32_t slot)
{
    for (const Group& group : kGroups) {
        if (!group.slots.count(slot))
            continue;
        switch (backend) {
        case Backend::direct3d11: return group.d3d11;
        case Backend::opengl4: return group.gl;
        case Backend::vulkan: return group.vulkan;
        case Backend::direct3d12: return group.d3d12;
        }
    }
    ADD_FAILURE() << "slot " << slot << " is in no group";
    return SlotUse::none;
}

TEST(SlotMatrix, EverySlotOfEveryColumnIsWrittenAsDeclared)
{
    fixture::Registrations registrations;
    // What the table held before the back end wrote: a none slot keeps it.
    const ngl::Functions before = fixture::MarkerFunctions<1>();
    for (Backend backend : fixture::kColumns) {
        SCOPED_TRACE(ngl::BackendName(backend));
        // Refilling the table with the second marker set wipes what the previous column wrote;
        // otherwise a none slot could still hold an own function from that column.
        ngl::InstallAll(before);
        ngl::InstallFunctions(backend, fixture::OwnFunctions());
        const ngl::Functions table = ngl::TableFunctions();
        for (uint32_t slot = 0; slot < ngl::kSlotCount; ++slot) {
            const Slot s = static_cast<Slot>(slot);
            SCOPED_TRACE(ngl::SlotName(s));
            const SlotUse expected = Expected(backend, slot);
            EXPECT_EQ(ngl::SlotUseOf(backend, s), expected);
            // The own, stub and earlier sets hold different functions for a slot, so exactly one
            // of these three comparisons may be true, and it names where the entry came from.
            EXPECT_EQ(ngl::SameFunction(table, fixture::OwnFunctions(), s), expected == SlotUse::own);
            EXPECT_EQ(ngl::SameFunction(table, ngl::StubFunctions(), s), expected == SlotUse::stub);
            EXPECT_EQ(ngl::SameFunction(table, before, s), expected == SlotUse::none);
        }
    }
}

TEST(SlotMatrix, MissingOwnFunctionGetsTheStub)
{
    fixture::Registrations registrations;
    ngl::Functions own = fixture::OwnFunctions();
    // Draw is an own slot for opengl4, so the matrix alone would install this null pointer. The
    // table starts with markers rather than stubs, which proves that the stub found there was
    // written by InstallFunctions.
    own.Draw = nullptr;
    ngl::InstallAll(fixture::MarkerFunctions<1>());
    ngl::InstallFunctions(Backend::opengl4, own);
    EXPECT_TRUE(ngl::SameFunction(ngl::TableFunctions(), ngl::StubFunctions(), Slot::Draw));
    EXPECT_TRUE(ngl::SameFunction(ngl::TableFunctions(), own, Slot::Dispatch));
}

class SlotMatrixThroughCreateContext : public ::testing::Test
{
protected:
    void Create(Backend backend, NGL_api api)
    {
        // The Registrations constructor cleared the factories, so the one wanted must be
        // registered before CreateContext looks for it.
        ngl::RegisterBackend(backend, m_factories[static_cast<int>(backend)]);
        NGL_context_descriptor descriptor;
        descriptor.m_api = api;
        ASSERT_TRUE(CreateContext(descriptor));
        // No marker uses -1, so a value still at -1 after some calls means that none of them
        // reached an own function.
        fixture::g_last_slot = -1;
    }

    fixture::Registrations m_registrations;
    // Indexed by the numeric value of Backend, so the order here must follow the enumerators.
    ngl::BackendFactory m_factories[ngl::kBackendCount] = {
        &fixture::Succeeding<Backend::direct3d11>, &fixture::Succeeding<Backend::opengl4>,
        &fixture::Succeeding<Backend::vulkan>, &fixture::Succeeding<Backend::direct3d12>};
};

TEST_F(SlotMatrixThroughCreateContext, Direct3D11LeavesStatisticsToTheStubs)
{
    Create(Backend::direct3d11, NGL_DIRECT3D_11);
    NGL_statistics record;
    // Values that differ from a fresh record, so a stub that reset or filled it would show up in
    // the checks below.
    record.m_reserved = 5;
    record.m_query_flags[12] = 1;
    record.m_jobs.resize(2);
    BeginStatistic(record);
    EndStatistic();
    GetStatistic();
    EXPECT_EQ(fixture::g_last_slot, -1);
    EXPECT_EQ(record.m_reserved, 5u);
    EXPECT_EQ(record.m_jobs.size(), 2u);
    EXPECT_TRUE(record.m_jobs[0].m_subpasses.empty());
    EXPECT_EQ(record.m_query_flags[12], 1);

    // Command buffers and barriers are stubs too; draws are its own.
    BeginCommandBuffer(0);
    std::vector<NGL_texture_barrier> textures(1);
    std::vector<NGL_buffer_barrier> buffers;
    Barrier(0, textures, buffers);
    EXPECT_EQ(fixture::g_last_slot, -1);
    // The marker ignores its arguments, so job 0 and the null pointers are harmless here; only the
    // slot number, 9, is recorded.
    Draw(0, NGL_TRIANGLES, 1, 0, nullptr, 0, NGL_CULL_NONE, nullptr);
    EXPECT_EQ(fixture::g_last_slot, 9);
}

TEST_F(SlotMatrixThroughCreateContext, Direct3D12LeavesContentResizeAndLineWidthToTheStubs)
{
    Create(Backend::direct3d12, NGL_DIRECT3D_12);
    std::vector<uint8_t> bytes{1, 2, 3};
    const uint32_t textures[] = {1};
    const int32_t size[] = {64, 64, 1};
    LineWidth(0, 2.0f);
    // A marker with a bool result answers true, so false here is further evidence that no own
    // function ran. The three bytes must also come back untouched.
    EXPECT_FALSE(GetVertexBufferContent(1, NGL_SHADER_RESOURCE, &bytes));
    EXPECT_FALSE(ResizeTexture(1, textures, size));
    Flush();
    EXPECT_EQ(fixture::g_last_slot, -1);
    EXPECT_EQ(bytes.size(), 3u);
    // Dispatch is an own slot in this column; its true answer and slot 12 show that the back end's
    // functions were installed at all.
    EXPECT_TRUE(Dispatch(0, 1, 1, 1, 1, nullptr));
    EXPECT_EQ(fixture::g_last_slot, 12);
}

// Vulkan resizes its textures itself, as OpenGL does (it once left the slot to the stub, which
// kept every resized target at its old size).
TEST_F(SlotMatrixThroughCreateContext, VulkanOwnsResize)
{
    Create(Backend::vulkan, NGL_VULKAN);
    const uint32_t textures[] = {1};
    const int32_t size[] = {64, 64, 1};
    ResizeTexture(1, textures, size);
    EXPECT_EQ(fixture::g_last_slot, 25);
    NGL_statistics record;
    BeginStatistic(record);
    EXPECT_EQ(fixture::g_last_slot, 30);
}

TEST_F(SlotMatrixThroughCreateContext, OpenGLOwnsLineWidthAndStatistics)
{
    Create(Backend::opengl4, NGL_OPENGL);
    LineWidth(0, 2.0f);
    EXPECT_EQ(fixture::g_last_slot, 22);
    GetStatistic();
    EXPECT_EQ(fixture::g_last_slot, 32);
    // The text comes from the marker's const char* branch, so it identifies the own function by
    // its result instead of by g_last_slot.
    EXPECT_STREQ(GetString(NGL_VENDOR), "own");
}

}  // namespace
