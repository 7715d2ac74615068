/*
 * Pins down how a JSON value behaves when read, changed, copied, compared, parsed and written.
 * Most checks go through parse() for input and compact() for output, so they compare texts instead
 * of inner state. Tables of cases cover the exact written form and the error places. Wide objects
 * get tests of their own, because lookup by name and member order must agree after inserts, erases
 * and copies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "hexrt/json.h"

using hexrt::JsonValue;

namespace {

// A failed parse is reported with its message but does not end the test, since a fatal assertion
// cannot be used in a function that returns a value. The caller then goes on with whatever
// fromString left behind.
JsonValue parse(const std::string& text) {
    JsonValue value;
    hexrt::Result result;
    EXPECT_TRUE(value.fromString(text, result)) << text << ": " << result.what();
    return value;
}

std::string compact(const JsonValue& value) { return value.toString(false); }

} // namespace

TEST(JsonValue, ConstAccessNeverInserts) {
    const JsonValue object = parse(R"({"a": 1})");
    EXPECT_TRUE(object["missing"].isNull());
    EXPECT_TRUE(object["a"]["deeper"].isNull());
    // An index into an object and a name looked up in a number both give null, so chained const
    // reads need no type check in between.
    EXPECT_TRUE(object[3].isNull());
    EXPECT_EQ(object.size(), 1u);
    EXPECT_EQ(compact(object), R"({"a": 1})");

    const JsonValue null;
    EXPECT_TRUE(null["x"].isNull());
    EXPECT_TRUE(null.isNull());
}

TEST(JsonValue, ChangeableAccessInsertsAndGrows) {
    JsonValue value;
    // The bare subscript is the whole test step: naming a member of a changeable null value turns
    // it into an object and inserts the member as null.
    value["first"];
    EXPECT_TRUE(value.isObject());
    EXPECT_TRUE(value["first"].isNull());
    value["second"]["inner"] = 2;
    // Index 2 on a member that does not exist yet makes an array of three, with nulls at 0 and 1.
    value["list"][2] = "c";
    EXPECT_EQ(value["list"].size(), 3u);
    EXPECT_EQ(compact(value), R"({"first": null,"second": {"inner": 2},"list": [null,null,"c"]})");

    JsonValue number = 5.0;
    number["key"] = true;  // a changeable member access turns any non-object into an object
    EXPECT_TRUE(number.isObject());
}

TEST(JsonValue, ResizeKeepsElementsAndPushBackAppends) {
    JsonValue array;
    array.push_back(1);
    array.push_back("two");
    EXPECT_TRUE(array.isArray());
    array.resize(4);
    EXPECT_EQ(compact(array), R"([1,"two",null,null])");
    array.resize(1);
    EXPECT_EQ(compact(array), "[1]");
    array.push_back(array);  // a copy of itself, taken before appending
    EXPECT_EQ(compact(array), "[1,[1]]");

    JsonValue text = "x";
    // Resizing a value that is not an array drops its content: the text "x" is gone and two nulls
    // remain.
    text.resize(2);
    EXPECT_EQ(compact(text), "[null,null]");
}

TEST(JsonValue, ValueSemantics) {
    JsonValue original = parse(R"({"a": [1, 2]})");
    JsonValue copy = original;
    // Writes two levels down, so a copy that shared its inner array would change the original as
    // well.
    copy["a"][0] = 9;
    EXPECT_EQ(original["a"][0].number(), 1);
    EXPECT_EQ(copy["a"][0].number(), 9);
    EXPECT_FALSE(original == copy);
    copy = original;
    EXPECT_TRUE(original == copy);
}

TEST(JsonValue, TypedReadsWithDefaults) {
    const JsonValue value = parse(R"({"n": 2.5, "b": false, "s": "text", "z": null})");
    EXPECT_EQ(value["n"].numberD(7), 2.5);
    // The default stands in for a value of the wrong type as well as for a missing member.
    EXPECT_EQ(value["s"].numberD(7), 7);
    EXPECT_EQ(value["missing"].numberD(7), 7);
    // The default is the opposite of the stored value, so falling back to it would fail the check.
    EXPECT_FALSE(value["b"].booleanD(true));
    EXPECT_TRUE(value["n"].booleanD(true));
    EXPECT_STREQ(value["s"].stringD("d"), "text");
    EXPECT_STREQ(value["z"].stringD("d"), "d");
    EXPECT_TRUE(value["z"].isNull());
    // size() counts elements or members, not characters, so a string has size 0.
    EXPECT_EQ(value["s"].size(), 0u);
}

TEST(JsonValue, ObjectIterationInInsertionOrder) {
    JsonValue value = parse(R"({"z": 1, "a": 2, "m": 3})");
    std::string names;
    for (auto it = value.beginObject(); it != value.endObject(); it++) {
        names += it->first;
        *it->second = 0;
    }
    EXPECT_EQ(names, "zam");
    EXPECT_EQ(compact(value), R"({"z": 0,"a": 0,"m": 0})");

    const JsonValue notObject = 4;
    // Uses != because that is the operator the iteration loop relies on to stop at once for a
    // non-object.
    EXPECT_FALSE(notObject.beginObject() != notObject.endObject());
}

// Wide objects are indexed; every change must keep the index and the member order in step.
TEST(JsonValue, WideObjectsFindEveryMemberThroughChanges) {
    constexpr int kMembers = 300;
    JsonValue value;
    for (int i = 0; i < kMembers; ++i) {
        value["m" + std::to_string(i)] = i;
    }
    ASSERT_EQ(value.size(), static_cast<std::size_t>(kMembers));
    for (int i = 0; i < kMembers; ++i) {
        EXPECT_EQ(value["m" + std::to_string(i)].number(), i) << i;
    }
    // The size check that follows shows that asking for an absent member did not insert it, as a
    // subscript would have done.
    EXPECT_FALSE(value.hasMember("m300"));
    EXPECT_EQ(value.size(), static_cast<std::size_t>(kMembers));

    // Erasing shifts later members; each is still found, and in its place.
    EXPECT_TRUE(value.erase("m7"));
    EXPECT_FALSE(value.erase("m7"));
    EXPECT_FALSE(value.hasMember("m7"));
    EXPECT_EQ(value["m8"].number(), 8);
    // With m7 gone, m8 moves from place 8 to place 7, so a stored position that was not shifted
    // would now point at m9.
    EXPECT_EQ(value.members()[7].first, "m8");
    // An erased name that is set again counts as new and goes to the end, not back to its old
    // place.
    value["m7"] = "back";
    EXPECT_EQ(value.members().back().first, "m7");

    // A copy keeps a working index of its own.
    JsonValue copy = value;
    copy["m0"] = "changed";
    copy["extra"] = true;
    EXPECT_EQ(value["m0"].number(), 0);
    EXPECT_FALSE(value.hasMember("extra"));
    EXPECT_TRUE(copy["extra"].boolean());

    // Erasing back below the indexed size keeps lookups right.
    for (int i = 20; i < kMembers; ++i) {
        // Removes m20 to m299, which leaves m0 to m19 and "extra", 21 members in all.
        copy.erase("m" + std::to_string(i));
    }
    EXPECT_EQ(copy["m19"].number(), 19);
    EXPECT_FALSE(copy.hasMember("m20"));
}

TEST(JsonValue, WideObjectsParseWithDuplicatesAndCompareByMembers) {
    std::string text = "{";
    for (int i = 0; i < 100; ++i) {
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    }
    // The 101st entry repeats k5, so the count stays at 100: the value comes from the last
    // occurrence, the place from the first.
    text += "\"k5\": \"last\"}";
    const JsonValue parsed = parse(text);
    EXPECT_EQ(parsed.size(), 100u);
    EXPECT_EQ(parsed["k5"].text(), "last");
    EXPECT_EQ(parsed.members()[5].first, "k5");

    JsonValue built;
    for (int i = 0; i < 100; ++i) {
        built["k" + std::to_string(i)] = i;
    }
    built["k5"] = "last";
    EXPECT_TRUE(built == parsed);
    built.erase("k99");
    EXPECT_FALSE(built == parsed);
}

// The expected text is the compact form: a blank after the colon of a member, none after commas.
// The name only labels a failure.
struct WriteCase {
    const char* name;
    const char* input;
    const char* expected;
};

// Number rows depend on values being held as doubles. 9007199254740993 lies halfway between two
// doubles and goes to the even one, 9007199254740992, while fractions are written with just enough
// digits to read back the same.
static const WriteCase kWriteCases[] = {
    {"integer keeps integer form", R"({"a":5})", R"({"a": 5})"},
    {"fraction round-trips", R"({"a":5.5})", R"({"a": 5.5})"},
    {"exponent that is integral", "1e3", "1000"},
    {"small fraction shortest", "0.1", "0.1"},
    {"thirds shortest round trip", "0.3333333333333333", "0.3333333333333333"},
    {"2^53+1 rounds to the double", "9007199254740993", "9007199254740992"},
    {"negative integer", "-42", "-42"},
    {"negative zero writes as zero", "-0.0", "0"},
    {"huge number", "1e300", "1e+300"},
    {"tiny number", "5e-324", "5e-324"},
    {"escapes", R"("q\" b\\ /\b\f\n\r\t")", R"("q\" b\\ /\b\f\n\r\t")"},
    {"control and NUL escaped", R"("\u0000\u001f")", R"("\u0000\u001f")"},
    {"unicode passes through as UTF-8", R"("\u00e9€")", "\"\xc3\xa9\xe2\x82\xac\""},
    {"surrogate pair", R"("\ud83d\ude00")", "\"\xf0\x9f\x98\x80\""},
    {"empty containers", R"({"o":{},"a":[]})", R"({"o": {},"a": []})"},
    {"nested", R"([1,[2,{"k":[true,false,null]}]])", R"([1,[2,{"k": [true,false,null]}]])"},
    {"duplicate key keeps place, last value", R"({"a":1,"b":2,"a":3})", R"({"a": 3,"b": 2})"},
    {"blanks ignored", " \n\t{ \"a\" : [ 1 , 2 ] } ", R"({"a": [1,2]})"},
};

TEST(JsonValue, CompactWriteForm) {
    for (const auto& c : kWriteCases) {
        const JsonValue value = parse(c.input);
        const std::string written = compact(value);
        EXPECT_EQ(written, c.expected) << c.name;
        // Writing must be stable: the written text, parsed and written again, gives the same
        // bytes. This catches an escape or number form that looks right but reads back
        // differently.
        EXPECT_EQ(compact(parse(written)), written) << c.name << " (round trip)";
    }
}

// JSON has no notation for NaN or the infinities, so they become null and do not come back as
// numbers.
TEST(JsonValue, NonFiniteNumbersWriteNull) {
    JsonValue value;
    value["nan"] = std::nan("");
    value["inf"] = std::numeric_limits<double>::infinity();
    value["ninf"] = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(compact(value), R"({"nan": null,"inf": null,"ninf": null})");
}

TEST(JsonValue, StringWithNulKeepsAllBytes) {
    // The raw literal passes the escape on as six characters, so it is the parser that creates the
    // NUL byte.
    const JsonValue value = parse(R"("a\u0000b")");
    EXPECT_EQ(value.text().size(), 3u);
    EXPECT_STREQ(value.string(), "a");  // the C text stops at the NUL
}

TEST(JsonValue, FormattedWriteReadsBackEqual) {
    const JsonValue value = parse(R"({"a":[1,{"b":"c"}],"d":{}})");
    const std::string pretty = value.toString(true);
    // Only a line break and the start of one member are fixed here, which leaves the indentation
    // free to change as long as the text reads back equal.
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    EXPECT_NE(pretty.find("\"a\": ["), std::string::npos);
    EXPECT_TRUE(parse(pretty) == value);
}

TEST(JsonValue, DeepNesting) {
    // 900 levels must work and 5000 must be refused, so the nesting limit may lie anywhere between
    // them. The refusal has to come as an ordinary error that names nesting, not as an exhausted
    // stack.
    const int depth = 900;
    std::string text(depth, '[');
    text += std::string(depth, ']');
    const JsonValue deep = parse(text);
    EXPECT_EQ(compact(deep), text);

    std::string tooDeep(5000, '[');
    tooDeep += std::string(5000, ']');
    JsonValue value;
    hexrt::Result result;
    EXPECT_FALSE(value.fromString(tooDeep, result));
    EXPECT_NE(std::string(result.what()).find("nesting"), std::string::npos) << result.what();
}

struct BadCase {
    const char* name;
    const char* input;
    const char* mentions;
};

// Places count from 1 and point to where reading stopped. The six characters of the truncated
// object put its end at column 7, and in "[tru]" column 5 is the bracket found where an "e" was
// needed.
static const BadCase kBadCases[] = {
    {"empty text", "", "line 1, column 1"},
    {"truncated object", R"({"a": )", "line 1, column 7"},
    {"bad literal", "[tru]", "line 1, column 5"},
    {"trailing comma", "[1,]", "column 4"},
    {"trailing text", "{} x", "column 4"},
    {"unterminated string on line 2", "{\n\"a", "line 2"},
    {"single quotes", "{'a': 1}", "column 2"},
    {"raw control character", "\"a\x01\"", "control character"},
};

TEST(JsonValue, InvalidTextFailsWithPlace) {
    for (const auto& c : kBadCases) {
        // Starts with content so that the null check below proves a failed parse clears the old
        // value.
        JsonValue value = parse("[1]");
        hexrt::Result result;
        EXPECT_FALSE(value.fromString(c.input, result)) << c.name;
        EXPECT_TRUE(result.error()) << c.name;
        EXPECT_TRUE(value.isNull()) << c.name;
        EXPECT_NE(std::string(result.what()).find(c.mentions), std::string::npos) << c.name << ": " << result.what();
    }
}

TEST(JsonValue, ThrowingResultThrowsAndStaysClean) {
    JsonValue value;
    EXPECT_THROW(value.fromString("{", hexrt::Result::s_throwingResult), std::exception);
    // The throwing result is one shared object, so an error left in it would leak into later calls
    // that pass it.
    EXPECT_FALSE(hexrt::Result::s_throwingResult.error());
    EXPECT_TRUE(value.fromString("{}", hexrt::Result::s_throwingResult));
    EXPECT_TRUE(value.isObject());
}

TEST(JsonValue, ResultClearsAfterSuccess) {
    JsonValue value;
    hexrt::Result result;
    // The same result object takes a failure and then a success, which must wipe the earlier
    // error.
    EXPECT_FALSE(value.fromString("nope", result));
    EXPECT_TRUE(value.fromString("true", result));
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(value.boolean());
}
