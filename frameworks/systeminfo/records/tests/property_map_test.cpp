/*
 * Exercises PropertyMap through its public interface: what the setters store, what the getters
 * make of a stored text, which keys a prefix walk visits, and what survives the way out to JSON
 * and back. Most tests compare texts rather than typed values, because the text is what is kept
 * and sent. The walk helper turns a map into an ordered list of pairs, so one comparison covers
 * keys, values, order and the absence of extra entries.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hexrt/json.h"
#include "systeminfo/property_map.h"

using sysinf::PropertyMap;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies each pair out, so the result stays usable after the map changes or is gone. The loop
// tests atEnd before each key and value call, as the iterator requires.
Entries walk(const PropertyMap& map, const std::string& prefix) {
    Entries seen;
    for (auto it = map.withPrefix(prefix); !it.atEnd(); it.next()) {
        seen.emplace_back(it.key(), it.value());
    }
    return seen;
}

Entries allEntries(const PropertyMap& map) { return walk(map, ""); }

} // namespace

TEST(PropertyMap, SettersWriteDefaultStreamText) {
    struct Case {
        const char* name;
        // The setter is wrapped in a callable so that functions with different value types fit one
        // table and one loop.
        std::function<void(PropertyMap&, const std::string&)> store;
        const char* expected;
    };
    const Case cases[] = {
        {"negative int", [](PropertyMap& m, const std::string& k) { m.setInt(k, -1); }, "-1"},
        {"largest uint", [](PropertyMap& m, const std::string& k) { m.setUInt(k, 4294967295u); }, "4294967295"},
        {"int64 past 32 bits", [](PropertyMap& m, const std::string& k) { m.setInt64(k, 8589934592); }, "8589934592"},
        {"smallest int64", [](PropertyMap& m, const std::string& k) { m.setInt64(k, INT64_MIN); },
         "-9223372036854775808"},
        {"largest uint64", [](PropertyMap& m, const std::string& k) { m.setUInt64(k, UINT64_MAX); },
         "18446744073709551615"},
        {"size overload is 64-bit", [](PropertyMap& m, const std::string& k) { m.set(k, uint64_t{17179869184}); },
         "17179869184"},
        {"double 100", [](PropertyMap& m, const std::string& k) { m.setDouble(k, 100); }, "100"},
        {"double 0.1", [](PropertyMap& m, const std::string& k) { m.setDouble(k, 0.1); }, "0.1"},
        {"double 2.5", [](PropertyMap& m, const std::string& k) { m.setDouble(k, 2.5); }, "2.5"},
        {"double keeps 6 digits", [](PropertyMap& m, const std::string& k) { m.setDouble(k, 1234567); },
         "1.23457e+06"},
        {"double million", [](PropertyMap& m, const std::string& k) { m.setDouble(k, 1000000); }, "1e+06"},
        {"double small", [](PropertyMap& m, const std::string& k) { m.setDouble(k, 0.00001); }, "1e-05"},
        {"bool true", [](PropertyMap& m, const std::string& k) { m.setBool(k, true); }, "1"},
        {"bool overload false", [](PropertyMap& m, const std::string& k) { m.set(k, false); }, "0"},
        {"text cut at NUL", [](PropertyMap& m, const std::string& k) { m.setString(k, std::string("ab\0cd", 5)); },
         "ab"},
        {"text overload", [](PropertyMap& m, const std::string& k) { m.set(k, std::string("x y")); }, "x y"},
        {"literal is a text", [](PropertyMap& m, const std::string& k) { m.set(k, "linux"); }, "linux"},
    };
    for (const Case& c : cases) {
        PropertyMap map;
        c.store(map, "k");
        // The default differs from the expected texts, so a setter that stored nothing cannot
        // pass.
        EXPECT_EQ(map.getString("k", "default"), c.expected) << c.name;
    }
}

TEST(PropertyMap, SettingAKeyAgainReplacesItsText) {
    PropertyMap map;
    map.setString("a", "first");
    map.setString("a", "second");
    EXPECT_EQ(map.getString("a", ""), "second");
    map.setInt("a", 42);
    EXPECT_EQ(map.getString("a", ""), "42");
    // Three stores under one key leave one entry, whichever setter wrote last.
    EXPECT_EQ(allEntries(map).size(), 1u);
}

TEST(PropertyMap, TypedGettersReadTheLeadingValue) {
    struct Case {
        const char* text;
        int32_t asInt;
        int64_t asInt64;
        double asDouble;
    };
    // Defaults 5, 5 and 5.5 show where nothing was read.
    const Case cases[] = {
        {"", 5, 5, 5.5},
        {" 12", 12, 12, 12.0},
        {"7 abc", 7, 7, 7.0},
        {"2.5", 2, 2, 2.5},
        {"-3", -3, -3, -3.0},
        {"1.23457e+06", 1, 1, 1234570.0},
        // Out of the type's range the stream library gives the type's limit.
        {"8589934592", INT32_MAX, 8589934592, 8589934592.0},
    };
    // Integer reads stop at the first character that cannot continue the number: "1.23457e+06"
    // gives 1, while the double read takes the exponent too and gives 1234570. The digits lost
    // when 1234567 was formatted do not come back.
    for (const Case& c : cases) {
        PropertyMap map;
        map.setString("k", c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(map.getInt("k", 5), c.asInt);
        EXPECT_EQ(map.getInt64("k", 5), c.asInt64);
        EXPECT_DOUBLE_EQ(map.getDouble("k", 5.5), c.asDouble);
    }
}

TEST(PropertyMap, AbsentKeysGiveTheDefault) {
    const PropertyMap map;
    EXPECT_EQ(map.getInt("missing", 5), 5);
    EXPECT_EQ(map.getInt64("missing", -7), -7);
    EXPECT_EQ(map.getDouble("missing", 0.25), 0.25);
    EXPECT_TRUE(map.getBool("missing", true));
    EXPECT_EQ(map.getString("missing", "fallback"), "fallback");
    // Checked after the getters on purpose: a lookup must not create the key it failed to find.
    EXPECT_FALSE(map.has("missing"));
    EXPECT_EQ(map.find("missing"), nullptr);
}

TEST(PropertyMap, EmptyTextIsAValue) {
    PropertyMap map;
    map.setString("empty", "");
    EXPECT_TRUE(map.has("empty"));
    // Stops the test here on null, since the next line dereferences the pointer.
    ASSERT_NE(map.find("empty"), nullptr);
    EXPECT_EQ(*map.find("empty"), "");
    EXPECT_EQ(map.getString("empty", "fallback"), "");
    // Here the fallback does come back, unlike for getString: the key exists, but there is no
    // number in its text to read.
    EXPECT_EQ(map.getInt("empty", 5), 5);
    EXPECT_FALSE(map.getBool("empty", false));
}

TEST(PropertyMap, BoolTextsAreZeroAndOne) {
    PropertyMap map;
    map.setBool("flag", true);
    EXPECT_EQ(map.getString("flag", "x"), "1");
    EXPECT_TRUE(map.getBool("flag", false));
    // The opposite default shows that the stored text decides the result, not the fallback.
    map.setString("flag", "0");
    EXPECT_FALSE(map.getBool("flag", true));
    EXPECT_TRUE(PropertyMap::parseBool("1"));
    EXPECT_TRUE(PropertyMap::parseBool(" 1 trailing"));
    EXPECT_FALSE(PropertyMap::parseBool("0"));
    // The stream reads bools as numbers, so the word "true" is a failed read, which leaves zero.
    EXPECT_FALSE(PropertyMap::parseBool("true"));
}

TEST(PropertyMap, PrefixWalkFollowsByteOrder) {
    PropertyMap map;
    map.setString("display/1/name", "one");
    map.setString("display/1/res/x", "1920");
    map.setString("display/10/name", "ten");
    map.setString("display/2/name", "two");
    map.setString("displayed", "other");
    map.setString("gpu/0/name", "gpu");

    // '/' sorts directly before '0', so the keys under "display/1/" come ahead of
    // "display/10/name".
    const Entries elementOneAndTen = {{"display/1/name", "one"},
                                      {"display/1/res/x", "1920"},
                                      {"display/10/name", "ten"}};
    // The prefix is compared as plain characters, not as path segments, so element 10 matches as
    // well; the closing slash in the next walk is what limits it to element 1.
    EXPECT_EQ(walk(map, "display/1"), elementOneAndTen);
    const Entries elementOne = {{"display/1/name", "one"}, {"display/1/res/x", "1920"}};
    EXPECT_EQ(walk(map, "display/1/"), elementOne);
    // The two misses differ: the search for "camera" lands on "display/1/name", which does not
    // match, while "zzz" sorts after the last key and starts at the end.
    EXPECT_TRUE(walk(map, "camera").empty());
    EXPECT_TRUE(walk(map, "zzz").empty());
    EXPECT_EQ(walk(map, "display/2/name"), (Entries{{"display/2/name", "two"}}));
    // "displayed" counts too, which makes five of the six entries.
    EXPECT_EQ(walk(map, "display").size(), 5u);
    const Entries everything = walk(map, "");
    ASSERT_EQ(everything.size(), 6u);
    EXPECT_EQ(everything.front().first, "display/1/name");
    EXPECT_EQ(everything.back().first, "gpu/0/name");
}

TEST(PropertyMap, ToJsonWritesOneFlatObjectOfStrings) {
    EXPECT_EQ(PropertyMap().toJson(true), "null");
    EXPECT_EQ(PropertyMap().toJson(false), "null");

    PropertyMap map;
    map.setString("a", "1");
    EXPECT_EQ(map.toJson(false), R"({"a": "1"})");

    // The slashes stay part of one member name and create no nested objects, and the number goes
    // out as the string "0.5".
    map.setDouble("api/gl/features/GL_MAX_SAMPLES", 0.5);
    map.setString("quote", "say \"hi\"");
    hexrt::JsonValue parsed;
    hexrt::Result result;
    // Parsing the output back checks the content and the escaped quotes without fixing the layout
    // of the formatted form.
    ASSERT_TRUE(parsed.fromString(map.toJson(true), result)) << result.what();
    ASSERT_TRUE(parsed.isObject());
    EXPECT_EQ(parsed.size(), 3u);
    ASSERT_TRUE(parsed["api/gl/features/GL_MAX_SAMPLES"].isString());
    EXPECT_EQ(parsed["api/gl/features/GL_MAX_SAMPLES"].text(), "0.5");
    EXPECT_EQ(parsed["quote"].text(), "say \"hi\"");

    // The earlier content shows that the output is replaced, not appended to.
    std::string out = "old";
    map.toJson(out, false);
    EXPECT_EQ(out, map.toJson(false));
}

TEST(PropertyMap, MergeStoresBooleansNumbersAndStringsOnly) {
    PropertyMap map;
    map.setString("kept", "old");
    map.setString("s", "replaced");
    map.mergeJson(R"({"b": true, "n": 3, "s": "x", "z": null, "arr": [1], "obj": {}, "f": false})");
    // Listed in key order, as the walk returns it. "kept" is not in the JSON and stays, "s" is
    // overwritten, and the null, array and object members leave no entry at all.
    const Entries expected = {{"b", "1"}, {"f", "0"}, {"kept", "old"}, {"n", "3"}, {"s", "x"}};
    EXPECT_EQ(allEntries(map), expected);
}

TEST(PropertyMap, MergedNumbersKeepTheirDigits) {
    struct Case {
        const char* json;
        const char* stored;
    };
    // 9007199254740991 is the largest value to take the integer path. The next one, 2^53, goes
    // through the shortest form and still comes out as plain digits, because an exponent would
    // make it longer.
    const Case cases[] = {
        {"17179869184", "17179869184"},
        {"8589934592", "8589934592"},
        {"-8589934592", "-8589934592"},
        {"1234567", "1234567"},
        {"9007199254740991", "9007199254740991"},
        {"100.0", "100"},
        {"0.5", "0.5"},
        {"0.1", "0.1"},
        {"3.14159265358979", "3.14159265358979"},
        {"1e-5", "1e-05"},
        {"9007199254740992", "9007199254740992"},
        {"1e300", "1e+300"},
    };
    for (const Case& c : cases) {
        PropertyMap map;
        // The number is pasted in unquoted; in quotes it would be merged as a string and skip the
        // number formatting.
        map.mergeJson(std::string(R"({"k": )") + c.json + "}");
        EXPECT_EQ(map.getString("k", "absent"), c.stored) << c.json;
    }
    PropertyMap map;
    map.mergeJson(R"({"memory/size": 17179869184})");
    // The integer getter recovers the full size only because the stored text has no exponent.
    EXPECT_EQ(map.getInt64("memory/size", -1), 17179869184);
}

TEST(PropertyMap, MergeOfInvalidOrNonObjectJsonChangesNothing) {
    // The first four texts do not parse, among them a cut-off object and one with a trailing
    // comma; the other four are valid JSON but not objects.
    for (const char* text : {"", "not json", R"({"a": )", R"({"a": 1,})", "[1, 2]", "42", R"("text")", "null"}) {
        PropertyMap map;
        map.setString("a", "kept");
        EXPECT_NO_THROW(map.mergeJson(text)) << text;
        EXPECT_EQ(allEntries(map), (Entries{{"a", "kept"}})) << text;
    }
}

TEST(PropertyMap, SentValuesComeBackUnchanged) {
    PropertyMap sent;
    sent.setInt64("memory/size", 17179869184);
    sent.setDouble("display/diagonal", 15.6);
    sent.setBool("is_corporate", false);
    sent.setString("device/name", "#llvmpipe#");
    PropertyMap received;
    // toJson writes strings only, so the merge takes its string branch and no value is formatted a
    // second time: 15.6 travels as "15.6" and false as "0".
    received.mergeJson(sent.toJson(true));
    EXPECT_EQ(allEntries(received), allEntries(sent));
}
