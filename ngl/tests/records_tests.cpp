#include <gtest/gtest.h>

#include "ngl/ngl.h"

TEST(NglRecords, FreshContextDescriptorNamesNoApi)
{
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
    source.m_uniforms[0].m_name = "changed";
    EXPECT_EQ(copy.m_uniforms[0].m_name, "mvp");
    EXPECT_EQ(copy.m_source_data, "void main() {}");
}
