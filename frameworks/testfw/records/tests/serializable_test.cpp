/*
 * Checks how records are read from JSON and written back through fromJSONString and toJSONString.
 * Failure cases look at the returned bool and the error text; success cases look at a parsed
 * field, or at the text the record writes out again. Records are built fresh inside each test, so
 * the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "testfw/tfw.h"

TEST(Serializable, SyntaxErrorReturnsFalseWithTheParserMessage) {
    tfw::Descriptor descriptor;
    std::string error;
    EXPECT_FALSE(descriptor.fromJSONString(R"({"version": )", &error));
    EXPECT_FALSE(error.empty());
    // The string still holds the first message here, so only the return value is checked from now
    // on.
    EXPECT_FALSE(descriptor.fromJSONString("", &error));
    EXPECT_FALSE(descriptor.fromJSONString("{} trailing"));
    // The error pointer is optional: a failed parse must cope with null as well as with the
    // argument left out.
    EXPECT_FALSE(descriptor.fromJSONString("{", nullptr));

    // A successful parse must leave the caller's error string as it was.
    std::string untouched = "before";
    EXPECT_TRUE(tfw::Samples().fromJSONString("{}", &untouched));
    EXPECT_EQ(untouched, "before");
}

TEST(Serializable, EveryRecordReadsThroughTheBase) {
    tfw::Descriptor descriptor;
    tfw::ResultGroup group;
    tfw::ApiDefinition definition;
    tfw::Serializable* records[] = {&descriptor, &group, &definition};
    // Paired with records by index and compared as whole strings, so the double blank in the
    // second text counts.
    const char* errors[] = {"Value of required field is null: 'version'",
                            "Type of required field  is incorrect: 'results'",
                            "Type of required field is incorrect: 'type'"};
    for (int i = 0; i < 3; ++i) {
        std::string error;
        EXPECT_FALSE(records[i]->fromJSONString("{}", &error));
        EXPECT_EQ(error, errors[i]);
    }
}

TEST(Serializable, UnknownKeysAreIgnored) {
    const std::string plain =
        R"({"version": 1, "test_id": "t", "factory_method": "f", "env": {"graphics": {"versions": [{"type": "GL"}],
            "config": {"red_size": 8}}}})";
    // Adds unknown keys at several depths. Test_Id differs from test_id only in case and holds a
    // number, so key matching must be case-sensitive.
    const std::string noisy =
        R"({"zz": 1, "version": 1, "Test_Id": 2, "test_id": "t", "factory_method": "f",
            "env": {"unknown": [], "graphics": {"versions": [{"type": "GL", "flavour": "x"}],
            "config": {"red_size": 8, "green": 1}, "extra": null}}, "tail": {"a": 1}})";
    tfw::Descriptor a;
    tfw::Descriptor b;
    ASSERT_TRUE(a.fromJSONString(plain));
    ASSERT_TRUE(b.fromJSONString(noisy));
    EXPECT_EQ(a.toJSONString(false), b.toJSONString(false));
}

TEST(Serializable, IntegersTruncateTowardZero) {
    struct Case {
        const char* number;
        int32_t expected;
    };
    // Fractions are dropped, so -2.9 gives -2 rather than -3; 1e12 lies beyond the int32_t range
    // and clamps to its limit.
    static const Case kCases[] = {
        {"3.99", 3},
        {"-0.5", 0},
        {"2.9", 2},
        {"-2.9", -2},
        {"1e12", std::numeric_limits<int32_t>::max()},
        {"-1e12", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : kCases) {
        tfw::Descriptor descriptor;
        // The number is spliced in as bare JSON text, so the parser sees the literal itself; the
        // closing braces end env and the root object.
        ASSERT_TRUE(descriptor.fromJSONString(std::string(R"({"version": 1, "test_id": "t", "factory_method": "f",
            "env": {"width": )") + c.number + "}}"));
        EXPECT_EQ(descriptor.env.width, c.expected) << c.number;
    }
}

TEST(Serializable, TextFormSeparatesKeysWithColonAndBlank) {
    tfw::ResultGroup group;
    group.configuration = "cfg";
    group.test_id = "gl_4";
    const std::string text = group.toJSONString(false);
    EXPECT_NE(text.find(R"("configuration": "cfg")"), std::string::npos);
    EXPECT_NE(group.toJSONString(true).find("\n"), std::string::npos);
}
