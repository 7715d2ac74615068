/*
 * Checks the compiled-in table through the public calls alone: its size and order, the NUL behind
 * the blocks, and exact name matching. The expected counts are written out, so adding or removing
 * a file means changing them here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "embedded/embedded_resources.h"

TEST(EmbeddedResources, TableHoldsEveryFileInByteOrder) {
    // Stops the test on a wrong count, because nameAt does not check the fixed index 134 used
    // below.
    ASSERT_EQ(EmbeddedResources::count(), 135);
    EXPECT_STREQ(EmbeddedResources::nameAt(0), "config/drivedeck_off.json");
    EXPECT_STREQ(EmbeddedResources::nameAt(134), "testlist_5.0.json");

    int descriptions = 0;
    int localizations = 0;
    int testLists = 0;
    for (int32_t i = 0; i < EmbeddedResources::count(); ++i) {
        const std::string name = EmbeddedResources::nameAt(i);
        if (i > 0) {
            // Strictly less, so a repeated name fails as well as a misplaced one.
            EXPECT_LT(std::strcmp(EmbeddedResources::nameAt(i - 1), name.c_str()), 0) << name;
        }
        descriptions += name.rfind("config/", 0) == 0;
        localizations += name.rfind("localization/strings_", 0) == 0;
        testLists += name.rfind("testlist_", 0) == 0;
    }
    // 122 + 8 + 5 is 135, so no file lies outside the three kinds.
    EXPECT_EQ(descriptions, 122);
    EXPECT_EQ(localizations, 8);
    EXPECT_EQ(testLists, 5);
}

TEST(EmbeddedResources, EveryBlockIsFollowedByNul) {
    for (int32_t i = 0; i < EmbeddedResources::count(); ++i) {
        // A negative start fails the check below if find leaves the size unwritten.
        int32_t size = -7;
        const char* data = EmbeddedResources::find(EmbeddedResources::nameAt(i), &size);
        ASSERT_NE(data, nullptr) << EmbeddedResources::nameAt(i);
        ASSERT_GT(size, 0) << EmbeddedResources::nameAt(i);
        EXPECT_EQ(data[size], '\0') << EmbeddedResources::nameAt(i);
        // Text files carry no NUL of their own, so the text ends exactly at the size.
        EXPECT_EQ(std::strlen(data), static_cast<std::size_t>(size)) << EmbeddedResources::nameAt(i);
    }
}

TEST(EmbeddedResources, FindIsExact) {
    int32_t size = 0;
    const char* list = EmbeddedResources::find("testlist_5.0.json", &size);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], '{');
    EXPECT_EQ(list[size], '\0');
    EXPECT_EQ(EmbeddedResources::find("testlist_5.0.json", nullptr), list);

    const char* misses[] = {
        "TESTLIST_5.0.json",  "Testlist_5.0.json",        "/testlist_5.0.json",   "config\\gl_4.json",
        "config/gl_4.json ",  " config/gl_4.json",        "config/gl_4",          "config/",
        "",                   "testlist_corporate.json",  "localization/strings_EN.xml",
    };
    for (const char* name : misses) {
        // Still holding this value after the call shows that a miss does not write the size.
        int32_t untouched = 12345;
        EXPECT_EQ(EmbeddedResources::find(name, &untouched), nullptr) << name;
        EXPECT_EQ(untouched, 12345) << name;
    }
    EXPECT_EQ(EmbeddedResources::find(nullptr, &size), nullptr);
    EXPECT_NE(EmbeddedResources::find("config/gl_4.json", nullptr), nullptr);
}
