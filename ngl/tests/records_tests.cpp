/*
 * Pins down what the plain ngl records hold before anyone fills them in, and checks the small
 * helpers that compute values from them. The default-value tests declare a record, set nothing and
 * read its fields, so a changed default shows up here first. The remaining tests build small
 * records by hand and compare copies, layout sums, attachment lookups and uniform sizes with
 * numbers worked out in the test. No graphics context is created, so the tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "ngl/ngl.h"

TEST(NglRecords, FreshContextDescriptorNamesNoApi)
{
    // Declared without braces, so a scalar field has a defined value here only if the record
    // itself initialises it.
    NGL_context_descriptor descriptor;
    EXPECT_EQ(descriptor.m_api, NGL_NO_API);
    EXPECT_EQ(descriptor.m_major_version, 1);
    EXPECT_EQ(descriptor.m_minor_version, 0);
    EXPECT_EQ(descriptor.m_log_function, nullptr);
    EXPECT_TRUE(descriptor.m_handles.empty());
}

TEST(NglRecords, FreshTextureDescriptorDefaults)
{
    NGL_texture_descriptor descriptor;
    EXPECT_EQ(descriptor.m_num_levels, 1u);
    EXPECT_EQ(descriptor.m_num_array, 1u);
    EXPECT_EQ(descriptor.m_width, 1u);
    EXPECT_EQ(descriptor.m_height, 1u);
    EXPECT_EQ(descriptor.m_depth, 1);
    // Only the alpha component is looked at here; the test further down compares all four.
    EXPECT_FLOAT_EQ(descriptor.m_clear_value[3], 1.0f);
    EXPECT_EQ(descriptor.m_sample_count, 1);
    EXPECT_FALSE(descriptor.m_is_renderable);
}

TEST(NglRecords, ShaderSourceCopiesItsReflectionListsWhole)
{
    NGL_shader_source source;
    source.m_source_data = "void main() {}";
    source.m_uniforms.push_back({"mvp", NGL_FLOAT4X4, 1, 1});
    NGL_shader_source copy = source;
    // The original is changed after the copy is taken. If the two shared one uniform list,
    // "changed" would show through the copy and the next check would fail.
    source.m_uniforms[0].m_name = "changed";
    EXPECT_EQ(copy.m_uniforms[0].m_name, "mvp");
    EXPECT_EQ(copy.m_source_data, "void main() {}");
}

TEST(NglRecords, FreshJobRecordsHoldTheirDefaults)
{
    NGL_job_descriptor job;
    EXPECT_EQ(job.m_kind, 0);
    EXPECT_EQ(job.m_load_shader_callback, nullptr);
    EXPECT_EQ(job.m_user_data, nullptr);
    EXPECT_EQ(job.m_setting0, 1);
    EXPECT_EQ(job.m_setting1, 0);

    NGL_attachment attachment;
    EXPECT_EQ(attachment.m_load_action, NGL_LOAD_KEEP);
    EXPECT_EQ(attachment.m_store_action, NGL_STORE_KEEP);

    NGL_shader_uniform uniform;
    EXPECT_EQ(uniform.m_format, NGL_UNIFORM_UNDECLARED);
    EXPECT_EQ(uniform.m_group, 1);

    NGL_texture_barrier texture_barrier;
    // The default old state is -1, the same value GetJobTransitions writes when the previous state
    // is not known.
    EXPECT_EQ(texture_barrier.m_old_state, -1);
    NGL_buffer_barrier buffer_barrier;
    EXPECT_EQ(buffer_barrier.m_old_state, -1);

    NGL_vertex_descriptor layout;
    EXPECT_TRUE(layout.m_attribs.empty());
    EXPECT_EQ(layout.m_stride, 0u);
    EXPECT_FALSE(layout.m_unordered_access);
}

TEST(NglRecords, FreshTextureDescriptorHasNoFormatAndNoFlags)
{
    NGL_texture_descriptor descriptor;
    EXPECT_TRUE(descriptor.m_name.empty());
    EXPECT_EQ(descriptor.m_type, NGL_TEXTURE_2D);
    EXPECT_EQ(descriptor.m_format, NGL_NO_FORMAT);
    EXPECT_EQ(descriptor.m_wrap_mode, 0u);
    EXPECT_EQ(descriptor.m_filter, 0u);
    EXPECT_EQ(descriptor.m_depth_filter, 0u);
    // Opaque black: the colour parts are 0 and alpha is 1.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(descriptor.m_clear_value[i], clear[i]);
    EXPECT_FALSE(descriptor.m_unordered_access);
    EXPECT_FALSE(descriptor.m_subpass_input);
    EXPECT_FALSE(descriptor.m_reserved);
    EXPECT_FALSE(descriptor.m_readable);
}

TEST(NglRecords, FreshContextDescriptorHasNoFlagsAndNoSize)
{
    NGL_context_descriptor descriptor;
    EXPECT_TRUE(descriptor.m_info.empty());
    EXPECT_FALSE(descriptor.m_enable_validation);
    EXPECT_FALSE(descriptor.m_no_fullscreen);
    EXPECT_FALSE(descriptor.m_system_color_buffer_readable);
    EXPECT_EQ(descriptor.m_system_width, 0);
    EXPECT_EQ(descriptor.m_system_height, 0);
}

TEST(NglRecords, LayoutSumAddsStrideFormatsAndOffsets)
{
    NGL_vertex_descriptor layout;
    EXPECT_EQ(NGL_layout_sum(layout), 0u);
    layout.m_stride = 32;
    layout.m_attribs = {
        {"in_position", NGL_R32_G32_B32_FLOAT, 0},  // 18 + 0
        {"in_normal", NGL_R16_G16_B16_A16_FLOAT, 12},  // 22 + 12
        {"in_texcoord", NGL_R32_G32_FLOAT, 24},  // 17 + 24
    };
    // The sum is 125: stride 32, format values 18, 22 and 17, and offsets 0, 12 and 24.
    EXPECT_EQ(NGL_layout_sum(layout), 32u + 18 + 22 + 12 + 17 + 24);

    // Two layouts with the same attributes at other offsets differ.
    NGL_vertex_descriptor moved = layout;
    // Moving the last attribute from 24 to 20 lowers the sum from 125 to 121.
    moved.m_attribs[2].m_offset = 20;
    EXPECT_NE(NGL_layout_sum(moved), NGL_layout_sum(layout));
}

TEST(NglRecords, SubpassUsageListShorterThanTheAttachmentsLeavesTheRestUnbound)
{
    // Two usages are given, so indexes 0 and 1 have an entry while 2 (just past the end) and 7
    // (far past it) have none. Those must yield -1 and count as unbound instead of reading outside
    // the list. Index 1 shows that having a usage is not enough: a shader resource is read, not
    // bound as an attachment.
    NGL_subpass subpass{"lighting", {NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE}};
    struct Case
    {
        size_t attachment;
        int32_t usage;
        bool bound;
    };
    const Case cases[] = {{0, NGL_COLOR_ATTACHMENT, true}, {1, NGL_SHADER_RESOURCE, false}, {2, -1, false}, {7, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attachment);
        EXPECT_EQ(NGL_attachment_usage(subpass, c.attachment), c.usage);
        EXPECT_EQ(NGL_binds_attachment(subpass, c.attachment), c.bound);
    }
    // The depth states bind as well as the colour state does, including 5, which is read-only
    // depth that is also a shader resource.
    for (int32_t state : {3, 4, 5})
        EXPECT_TRUE(NGL_binds_attachment(NGL_subpass{"depth", {state}}, 0));
}

TEST(NglRecords, UniformValueSizesFollowTheDeclaredType)
{
    struct Case
    {
        int32_t type;
        uint32_t bytes;
    };
    // Sizes are in bytes: a 4x4 float matrix is 16 * 4 = 64 and a two-component vector 2 * 4 = 8.
    // An undeclared type and the values -1 and 15 must give 0 rather than fail.
    const Case cases[] = {{NGL_FLOAT4X4, 64}, {NGL_FLOAT4, 16}, {NGL_TEXTURE, 4}, {NGL_TEXTURE_SUBRESOURCE, 16},
                          {NGL_FLOAT2, 8}, {NGL_FLOAT, 4}, {NGL_INT, 4}, {NGL_INT2, 8}, {NGL_INT4, 16},
                          {NGL_UINT, 4}, {NGL_UINT2, 8}, {NGL_UINT4, 16}, {NGL_BUFFER, 4},
                          {NGL_BUFFER_SUBRESOURCE, 12}, {NGL_UNIFORM_UNDECLARED, 0}, {-1, 0}, {15, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NGL_uniform_value_size(c.type), c.bytes) << "type " << c.type;
}

TEST(NglRecords, FreshStatisticsRecordsAreZero)
{
    NGL_statistics record;
    EXPECT_EQ(record.m_reserved, 0u);
    EXPECT_TRUE(record.m_sampled_textures.empty());
    EXPECT_TRUE(record.m_jobs.empty());
    // Walks the whole flag array, whatever its length.
    for (uint8_t flag : record.m_query_flags)
        EXPECT_EQ(flag, 0);

    NGL_job_statistics job;
    EXPECT_EQ(job.m_dispatch_count, 0u);
    EXPECT_EQ(job.m_dispatch_time, 0u);
    EXPECT_EQ(job.m_scratch_query, 0u);
    EXPECT_EQ(job.m_used, 0);

    NGL_draw_statistics draw;
    // The three arrays are indexed together, one entry per query.
    for (int i = 0; i < NGL_STATISTICS_QUERY_COUNT; ++i) {
        EXPECT_EQ(draw.m_results[i], 0u);
        EXPECT_EQ(draw.m_query_names[i], 0u);
        EXPECT_EQ(draw.m_query_targets[i], 0u);
    }
    EXPECT_EQ(NGL_allocation{}.m_size, 0u);
}
