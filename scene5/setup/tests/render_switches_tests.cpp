/*
 * Tests the 32-bit switch word: its default bits, the change report of Set, and bit numbers
 * outside the word.
 */
#include <gtest/gtest.h>

#include "scene5/render_switches.h"

namespace VTRL {
namespace {

TEST(RenderSwitchesTest, DefaultsFollowTheSwitchTable)
{
    // The first row holds bits 0 to 15, the second bits 16 to 31.
    const bool kOnByDefault[32] = {
        true,  true,  false, false, false, true,  true,  true,  true,  true,  true,  true,  false, true,  true,  false,
        true,  true,  false, true,  true,  true,  true,  true,  false, false, false, false, false, true,  true,  true,
    };
    const RenderSwitches switches;
    for (int bit = 0; bit < 32; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(switches.IsRenderSwitchOn(bit), kOnByDefault[bit]);
        EXPECT_EQ(switches.IsRenderSwitchOff(bit), !kOnByDefault[bit]);
    }
    EXPECT_EQ(switches.Word(), RenderSwitches::kDefaults);
}

TEST(RenderSwitchesTest, SetReportsWhetherTheWordChanged)
{
    RenderSwitches switches(0);
    EXPECT_TRUE(switches.Set(RenderSwitches::kWireframeAlternate, true));
    EXPECT_FALSE(switches.Set(RenderSwitches::kWireframeAlternate, true));
    EXPECT_EQ(switches.Word(), 1u << 25);
    // Bit 31 is the top of the word, the last valid number.
    EXPECT_TRUE(switches.Set(31, true));
    EXPECT_TRUE(switches.Set(25, false));
    EXPECT_EQ(switches.Word(), 1u << 31);
    EXPECT_EQ(switches.Value(31), 1);
    EXPECT_EQ(switches.Value(0), 0);

    // Outside the word nothing is set and nothing reads as on.
    EXPECT_FALSE(switches.Set(32, true));
    EXPECT_FALSE(switches.Set(-1, true));
    EXPECT_EQ(switches.Word(), 1u << 31);
    // Even a full word reads as off out of range. Shifting a 32-bit value by 32 or by -1 is
    // undefined in C++, so the bit number has to be checked before the shift.
    EXPECT_FALSE(RenderSwitches(~0u).IsRenderSwitchOn(32));
    EXPECT_TRUE(RenderSwitches(~0u).IsRenderSwitchOff(-1));
}

}  // namespace
}  // namespace VTRL
