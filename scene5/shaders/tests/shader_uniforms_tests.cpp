/*
 * Checks BuildUniformTable, FindUniformSlot and the UniformValues array against one fixed slot
 * layout. Code elsewhere turns a uniform's name into a slot and stores a pointer there, so a moved
 * or renamed entry would feed a shader the wrong value. Names, formats and groups are sampled at
 * chosen slots, while sizes are checked over the whole table.
 */
#include <gtest/gtest.h>

#include "scene5/shader_uniforms.h"

namespace VTRL {
namespace {

TEST(BuiltinUniforms, TableHasItsSlotsFormatsAndGroups)
{
    std::vector<NGL_shader_uniform> table;
    BuildUniformTable(table);
    ASSERT_EQ(table.size(), 170u);
    EXPECT_EQ(table[0].m_name, "delta_time");
    EXPECT_EQ(table[12].m_name, "inv-model");
    EXPECT_EQ(table[103].m_name, "debug_frusum_ids");
    EXPECT_EQ(table[169].m_name, "FreiChenK");
    EXPECT_EQ(table[65].m_name, "m_envprobe_sh_atlas");
    EXPECT_EQ(table[65].m_format, 13);
    EXPECT_EQ(table[158].m_name, "input_texture_lod");
    EXPECT_EQ(table[158].m_format, 3);
    int group2 = 0;
    // Slots 65 and 158 are the two exceptions to format 14; their formats are checked above.
    for (size_t slot = 0; slot < table.size(); ++slot) {
        EXPECT_EQ(table[slot].m_size, 0);
        if (slot != 65 && slot != 158) {
            EXPECT_EQ(table[slot].m_format, 14) << slot;
        }
        // The comparison adds 1 or 0. The total must be 86, the sum of the run lengths listed
        // below.
        group2 += table[slot].m_group == 2;
        EXPECT_TRUE(table[slot].m_group == 1 || table[slot].m_group == 2) << slot;
    }
    // 0-10, 36, 37, 41, 46-50, 53-64, 66, 67, 70-79, 81-87, 89-93, 96, 97, 106-132, 154, 155
    EXPECT_EQ(group2, 11 + 3 + 5 + 12 + 2 + 10 + 7 + 5 + 2 + 27 + 2);
    // Mostly the ends of the group 2 runs; the next loop takes their neighbours, so a run shifted
    // by one slot fails.
    for (int slot : {0, 10, 36, 41, 46, 53, 64, 66, 70, 79, 81, 87, 89, 93, 96, 106, 132, 154, 155})
        EXPECT_EQ(table[slot].m_group, 2) << slot;
    for (int slot : {11, 35, 38, 45, 51, 52, 65, 68, 69, 80, 88, 94, 98, 105, 133, 153, 156, 169})
        EXPECT_EQ(table[slot].m_group, 1) << slot;
}

TEST(BuiltinUniforms, BuildReplacesWhateverTheTableHeld)
{
    // Longer than the table, so entries left past slot 169 would show in the size.
    std::vector<NGL_shader_uniform> longer(200, NGL_shader_uniform{"junk", 5, 3, 4});
    BuildUniformTable(longer);
    ASSERT_EQ(longer.size(), 170u);
    EXPECT_EQ(longer[1].m_name, "time");
    EXPECT_EQ(longer[1].m_size, 0);
    EXPECT_EQ(longer[169].m_name, "FreiChenK");

    std::vector<NGL_shader_uniform> shorter(3, NGL_shader_uniform{"junk", 5, 3, 4});
    BuildUniformTable(shorter);
    ASSERT_EQ(shorter.size(), 170u);
    EXPECT_EQ(shorter[2].m_name, "view_pos");
}

TEST(BuiltinUniforms, SlotsByName)
{
    EXPECT_EQ(FindUniformSlot("delta_time"), 0);
    EXPECT_EQ(FindUniformSlot("inv-model"), 12);
    EXPECT_EQ(FindUniformSlot("input_texture_lod"), 158);
    // The stored name has a hyphen, and the lookup is exact, including case.
    EXPECT_EQ(FindUniformSlot("inv_model"), -1);
    EXPECT_EQ(FindUniformSlot("Time"), -1);
    EXPECT_EQ(FindUniformSlot(""), -1);

    UniformValues values{};
    for (const void* value : values)
        EXPECT_EQ(value, nullptr);
}

}  // namespace
}  // namespace VTRL
