/*
 * Checks how NGL_id_list hands out, rebuilds and refuses ids, and what SetLayout records in a
 * vertex buffer. The list tests go through Gen, whose callback plays the back end: it either
 * refuses or counts the build and sets a layout. The caller's id is both input and output, so the
 * tests look at it after a call as well as at the list and the captured log.
 */
#include <gtest/gtest.h>

#include "fixture_backend.h"
#include "ngl/ngl_ids.h"
#include "ngl/testing/log_capture.h"

namespace {

using ngl::testing::CaptureLog;
using ngl::testing::LoggedLines;

struct Buffer : NGL_vertex_buffer
{
    int builds = 0;
};

class IdListTest : public ::testing::Test
{
protected:
    // m_registrations was constructed before this runs and has saved the previous log callback,
    // which its destructor puts back.
    void SetUp() override
    {
        NGL_log_callback = &CaptureLog;
        LoggedLines().clear();
    }

    // Builds with the layout; refuses when `refuse` is set.
    bool Gen(uint32_t& id, uint32_t stride, bool refuse = false)
    {
        NGL_vertex_descriptor layout;
        layout.m_stride = stride;
        return m_buffers.Generate(id, [&](Buffer& buffer) {
            if (refuse)
                return false;
            ++buffer.builds;
            // Three vertices, so m_size is three times the stride: a stride of 20 gives 60.
            buffer.SetLayout(layout, 3);
            return true;
        });
    }

    fixture::Registrations m_registrations;
    NGL_id_list<Buffer> m_buffers{"vertex buffer"};
};

TEST_F(IdListTest, IdZeroAppendsAndOtherIdsRebuildInPlace)
{
    uint32_t first = 0;
    ASSERT_TRUE(Gen(first, 12));
    EXPECT_EQ(first, 0u);

    uint32_t second = 0;
    ASSERT_TRUE(Gen(second, 16));
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(m_buffers.Find(0)->builds, 1);  // not rebuilt by the second call
    EXPECT_EQ(m_buffers.Find(0)->m_stride, 12u);

    // The same address and a build count of 2 show that a rebuild reuses the object instead of
    // replacing it.
    Buffer* before = m_buffers.Find(1);
    ASSERT_TRUE(Gen(second, 20));
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(m_buffers.Find(1), before);
    EXPECT_EQ(before->builds, 2);
    EXPECT_EQ(before->m_stride, 20u);
    EXPECT_EQ(before->m_size, 60u);
    EXPECT_EQ(m_buffers.Size(), 2u);
    EXPECT_TRUE(LoggedLines().empty());
}

TEST_F(IdListTest, RefusalsWriteTheRefusedIdAndNeverShrinkTheList)
{
    uint32_t id = 0;
    ASSERT_TRUE(Gen(id, 12));

    struct Case
    {
        const char* name;
        uint32_t id;
        bool refuse;
        const char* logged;
    };
    const Case cases[] = {
        {"new object refused by the back end", 0, true, nullptr},
        {"rebuild refused by the back end", 0, true, nullptr},
        {"id naming no object", 5, false, "!!!error: vertex buffer id 5 names no object."},
        {"refused id passed back in", NGL_REFUSED_ID, false,
         "!!!error: vertex buffer id 195948557 names no object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedLines().clear();
        // Generate overwrites the id it is given, so a copy keeps the table intact.
        uint32_t caller_id = c.id;
        EXPECT_FALSE(Gen(caller_id, 32, c.refuse));
        EXPECT_EQ(caller_id, 0xbadf00du);
        EXPECT_EQ(caller_id, 195948557u);
        EXPECT_EQ(m_buffers.Size(), 1u);
        EXPECT_EQ(LoggedLines(), c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
    // The refused calls asked for stride 32; the 12 from the first build must survive them.
    EXPECT_EQ(m_buffers.Find(0)->m_stride, 12u);
    EXPECT_EQ(m_buffers.Find(1), nullptr);
}

TEST(NglVertexBuffer, SetLayoutKeepsLayoutSizeAndSum)
{
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"in_position", NGL_R32_G32_B32_FLOAT, 0}, {"in_texcoord", NGL_R32_G32_FLOAT, 12}};
    layout.m_stride = 20;
    layout.m_unordered_access = true;
    struct : NGL_vertex_buffer {} buffer;
    buffer.SetLayout(layout, 4);
    EXPECT_EQ(buffer.m_attribs.size(), 2u);
    EXPECT_EQ(buffer.m_stride, 20u);
    EXPECT_TRUE(buffer.m_unordered_access);
    EXPECT_EQ(buffer.m_size, 80u);
    // The total is 67: the stride, then 18 + 0 for the first attribute and 17 + 12 for the second,
    // where 0 and 12 are the offsets. The unordered access flag adds nothing.
    EXPECT_EQ(buffer.m_layout_sum, 20u + 18 + 0 + 17 + 12);
}

}  // namespace
