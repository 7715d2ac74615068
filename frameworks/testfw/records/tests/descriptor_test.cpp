/*
 * Fixes the JSON form of a test description: the required members, the message for each bad one,
 * the defaults that fill gaps, and a round trip that loses nothing. The helper read expects
 * success and hands back the record, while withEnv wraps an env object in the three required
 * members. Output is compared as exact text, so a change to a written member or its position shows
 * up in kMinimalWritten or in the full round trip. The last test turns to the typed getters that
 * look into raw_config.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testfw/descriptor.h"

using tfw::Descriptor;

namespace {

// A refused text is recorded as a failure without stopping the test, and the caller still gets
// whatever had been read. The message is streamed after the read has run, so it carries that
// read's error.
Descriptor read(const std::string& text) {
    Descriptor descriptor;
    std::string error;
    EXPECT_TRUE(descriptor.fromJSONString(text, &error)) << text << ": " << error;
    return descriptor;
}

// A minimal valid description with `env` spliced in.
std::string withEnv(const std::string& env) {
    // The argument is pasted as it stands, so it has to be a complete JSON value.
    return R"({"version": 1, "test_id": "t", "factory_method": "f", "env": )" + env + "}";
}

// The output for a description holding only its three required members. An empty preload_libs is
// left out, whereas an empty versions list is written as [].
const char* const kMinimalWritten =
    R"({"version": 1,"test_id": "t","factory_method": "f","data_prefix": "","env": {"width": 0,"height": 0,)"
    R"("read_path": "","write_path": "","graphics": {"versions": [],"config": {"red_size": 5,"green_size": 6,)"
    R"("blue_size": 5,"depth_size": 16,"alpha_size": -1,"samples": -1,"stencil_size": -1,"exact": false,)"
    R"("vsync": true},"fullscreen": false,"deviceid": "","device_index": -1},"compute": {"type": "UNSET",)"
    R"("config_index": 0,"iter_count": -1,"dump": false,"warmup": true,"fastmath": true,"verify": false,)"
    R"("verifyEps": 0},"locale": "","device": "","os": "","timestamp": ""},"raw_config": null,"jclass": ""})";

} // namespace

TEST(Descriptor, ReadFailures) {
    struct Case {
        const char* name;
        // Owned text, because withEnv returns a temporary string.
        std::string input;
        const char* error;
    };
    // The messages show the order of the checks: version, then test_id, then factory_method, so
    // each case supplies the members that come before the one it breaks. Spacing is part of the
    // comparison: the description's own members give two spaces after "field", the compute and API
    // types one.
    const Case kCases[] = {
        {"null value", "null", "Object is null."},
        {"empty object", "{}", "Value of required field is null: 'version'"},
        {"not an object", "[1, 2]", "Value of required field is null: 'version'"},
        {"version as text", R"({"version": "1"})", "Type of required field  is incorrect: 'version'"},
        {"version null", R"({"version": null})", "Value of required field is null: 'version'"},
        {"no test id", R"({"version": 1})", "Value of required field is null: 'test_id'"},
        {"test id a number", R"({"version": 1, "test_id": 5})", "Type of required field  is incorrect: 'test_id'"},
        {"no factory", R"({"version": 1, "test_id": "t"})", "Value of required field is null: 'factory_method'"},
        {"factory an array", R"({"version": 1, "test_id": "t", "factory_method": []})",
         "Type of required field  is incorrect: 'factory_method'"},
        {"number among libraries", R"({"version": 1, "test_id": "t", "factory_method": "f",
          "preload_libs": ["a", 3]})",
         "preload_libs array must contain strings"},
        {"compute without type", withEnv(R"({"compute": {}})"), "Required field is null: 'type'"},
        {"compute type a number", withEnv(R"({"compute": {"type": 1}})"),
         "Type of required field is incorrect: 'type'"},
        {"compute type lower case", withEnv(R"({"compute": {"type": "cl"}})"),
         "Value of required field is incorrect: 'type'"},
        {"version with unknown api", withEnv(R"({"graphics": {"versions": [{"type": "gl"}]}})"),
         "Incorrect api type string"},
        {"version without api type", withEnv(R"({"graphics": {"versions": [{"major": 4}]}})"),
         "Type of required field is incorrect: 'type'"},
    };
    for (const Case& c : kCases) {
        // A new descriptor per case keeps values from an earlier case out of the next one.
        Descriptor descriptor;
        std::string error;
        EXPECT_FALSE(descriptor.fromJSONString(c.input, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(Descriptor, WithoutEnvWritesEveryDefault) {
    const Descriptor descriptor = read(R"({"version": 1, "test_id": "t", "factory_method": "f"})");
    EXPECT_EQ(descriptor.env.width, 0);
    EXPECT_TRUE(descriptor.env.graphics.versions.empty());
    EXPECT_EQ(descriptor.env.compute.type, tfw::Compute::UNSET);
    // A missing raw_config is a JSON null in memory and is also written as null.
    EXPECT_TRUE(descriptor.raw_config.isNull());
    EXPECT_EQ(descriptor.toJSONString(false), kMinimalWritten);
    EXPECT_EQ(Descriptor().toJSONString(false).find(R"("preload_libs")"), std::string::npos);
}

TEST(Descriptor, PreloadLibs) {
    EXPECT_TRUE(read(R"({"version": 1, "test_id": "t", "factory_method": "f", "preload_libs": []})")
                    .preload_libs.empty());

    Descriptor descriptor;
    descriptor.preload_libs = {"kept"};
    // The bad entry follows a good one on purpose: "a" must not reach the record, so the old list
    // survives until the whole array has proved to be strings.
    EXPECT_FALSE(descriptor.fromJSONString(
        R"({"version": 1, "test_id": "t", "factory_method": "f", "preload_libs": ["a", 3]})"));
    EXPECT_EQ(descriptor.preload_libs, std::vector<std::string>{"kept"});

    // A value that is not an array does not fail the read; it leaves the list as it was.
    ASSERT_TRUE(descriptor.fromJSONString(
        R"({"version": 1, "test_id": "t", "factory_method": "f", "preload_libs": "not a list"})"));
    EXPECT_EQ(descriptor.preload_libs, std::vector<std::string>{"kept"});
    // A valid array replaces the list, unlike the extensions of an ApiDefinition, which are
    // appended.
    ASSERT_TRUE(descriptor.fromJSONString(
        R"({"version": 1, "test_id": "t", "factory_method": "f", "preload_libs": ["x", "y"]})"));
    EXPECT_EQ(descriptor.preload_libs, (std::vector<std::string>{"x", "y"}));
}

TEST(Descriptor, RawConfigIsStoredUnchanged) {
    // The compact writer puts a space after a colon and none after a comma, so the inputs are
    // spelled that way to compare equal to the output.
    for (const char* raw : {"42", R"([1,"two",{"three": 3}])", R"({"play_time": 30000,"nested": {"a": [true]}})"}) {
        const Descriptor descriptor =
            read(std::string(R"({"version": 1, "test_id": "t", "factory_method": "f", "raw_config": )") + raw + "}");
        EXPECT_EQ(descriptor.raw_config.toString(false), raw);
        // Including the jclass key that follows makes the search match the whole value; without
        // it, 42 would also be found in 420.
        EXPECT_NE(descriptor.toJSONString(false).find(std::string(R"("raw_config": )") + raw + R"(,"jclass")"),
                  std::string::npos);
    }
}

TEST(Descriptor, ConfigKeysAndDefaults) {
    const Descriptor descriptor =
        read(withEnv(R"({"graphics": {"config": {"samples": 4, "stencil_size": 8, "red_size": 8}}})"));
    // Keys that are given replace their defaults one by one: red_size goes from 5 to 8, while
    // green_size keeps 6 and depth_size keeps 16.
    const tfw::Config& config = descriptor.env.graphics.config;
    EXPECT_EQ(config.samples, 4);
    EXPECT_EQ(config.stencil_size, 8);
    EXPECT_EQ(config.red_size, 8);
    EXPECT_EQ(config.green_size, 6);
    EXPECT_EQ(config.depth_size, 16);
    EXPECT_TRUE(config.vsync);
    // vsync is on by default, so only a false in the input proves that the key is read.
    EXPECT_FALSE(read(withEnv(R"({"graphics": {"config": {"vsync": false}}})")).env.graphics.config.vsync);
}

TEST(Descriptor, GraphicsMembersReadOnlyWhenOfTheirKind) {
    // Text is not converted to a number, so "3" leaves the index at -1, while 3.0 is a number and
    // reads as 3.
    EXPECT_EQ(read(withEnv(R"({"graphics": {"device_index": "3"}})")).env.graphics.device_index, -1);
    EXPECT_EQ(read(withEnv(R"({"graphics": {"device_index": 3.0}})")).env.graphics.device_index, 3);
    EXPECT_EQ(read(withEnv(R"({"graphics": {"deviceid": 7}})")).env.graphics.deviceid, "");

    // An object in place of the array counts as no versions, and it is written back as an empty
    // array.
    const Descriptor objectVersions = read(withEnv(R"({"graphics": {"versions": {"type": "GL"}}})"));
    EXPECT_TRUE(objectVersions.env.graphics.versions.empty());
    EXPECT_NE(objectVersions.toJSONString(false).find(R"("versions": [])"), std::string::npos);

    // A second read resizes the list: surplus definitions go, the rest are read again.
    Descriptor descriptor =
        read(withEnv(R"({"graphics": {"versions": [{"type": "GL", "major": 4}, {"type": "ES", "major": 3}]}})"));
    ASSERT_EQ(descriptor.env.graphics.versions.size(), 2u);
    ASSERT_TRUE(descriptor.fromJSONString(withEnv(R"({"graphics": {"versions": [{"type": "DX", "major": 11}]}})")));
    // Asserted, since the lines below index element 0.
    ASSERT_EQ(descriptor.env.graphics.versions.size(), 1u);
    EXPECT_EQ(descriptor.env.graphics.versions[0].type, tfw::ApiDefinition::DX);
    EXPECT_EQ(descriptor.env.graphics.versions[0].major, 11);
}

TEST(Descriptor, VersionIsTruncated) {
    EXPECT_EQ(read(R"({"version": 1.7, "test_id": "t", "factory_method": "f"})").version, 1);
    // The fraction is dropped toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(read(R"({"version": -2.9, "test_id": "t", "factory_method": "f"})").version, -2);
}

TEST(Descriptor, ComputeRoundTrips) {
    // Each value differs from its default, so a member that was not read would show. 0.25 has an
    // exact binary form and is written back with the same digits.
    const Descriptor descriptor = read(withEnv(
        R"({"compute": {"type": "CL", "config_index": 2, "iter_count": 10, "dump": true, "warmup": false,
            "fastmath": false, "verify": true, "verifyEps": 0.25}})"));
    const tfw::Compute& compute = descriptor.env.compute;
    EXPECT_EQ(compute.type, tfw::Compute::CL);
    EXPECT_EQ(compute.config_index, 2);
    EXPECT_EQ(compute.iter_count, 10);
    EXPECT_TRUE(compute.dump);
    EXPECT_FALSE(compute.warmup);
    EXPECT_FALSE(compute.fastmath);
    EXPECT_TRUE(compute.verify);
    EXPECT_FLOAT_EQ(compute.verifyEps, 0.25f);
    EXPECT_EQ(compute.toJSON().toString(false),
              R"({"type": "CL","config_index": 2,"iter_count": 10,"dump": true,"warmup": false,)"
              R"("fastmath": false,"verify": true,"verifyEps": 0.25})");

    tfw::Compute outside;
    // A kind without a text drops the type key altogether, where an ApiDefinition writes an empty
    // text. Such a compute object cannot be read back, because its type is required.
    outside.type = static_cast<tfw::Compute::Type>(9);
    EXPECT_EQ(outside.toJSON().toString(false).find("type"), std::string::npos);
}

TEST(Descriptor, FullDescriptionRoundTripsByteIdentically) {
    // Written in the writer's own key order and spacing, so input and output can be compared
    // directly. The ES version has no extensions, which shows that the key is left out there.
    const std::string text =
        R"({"version": 1,"test_id": "gl_5_high","factory_method": "gl_5","data_prefix": "scene5",)"
        R"("preload_libs": ["vtrl_5"],"env": {"width": 1920,"height": 1080,"read_path": "/data/scene5/",)"
        R"("write_path": "/data/","graphics": {"versions": [{"type": "GL","major": 4,"minor": 3,)"
        R"("extensions": ["GL_ARB_compute_shader"]},{"type": "ES","major": 3,"minor": 1}],)"
        R"("config": {"red_size": 8,"green_size": 8,"blue_size": 8,"depth_size": 24,"alpha_size": 8,)"
        R"("samples": 4,"stencil_size": 8,"exact": true,"vsync": false},"fullscreen": true,)"
        R"("deviceid": "llvmpipe","device_index": 0},"compute": {"type": "CS","config_index": 1,)"
        R"("iter_count": 3,"dump": false,"warmup": true,"fastmath": true,"verify": false,"verifyEps": 0.5},)"
        R"("locale": "en","device": "box","os": "linux","timestamp": "2026-12-15"},)"
        R"("raw_config": {"play_time": 20000,"engine": "Engine4"},"jclass": "Scene"})";
    const Descriptor first = read(text);
    EXPECT_EQ(first.toJSONString(false), text);
    // A second pass over the written text confirms that the output is itself valid input.
    EXPECT_EQ(read(first.toJSONString(false)).toJSONString(false), text);

    Descriptor copy = first;
    // Only the copy is moved from, and the moved record still has to write the whole text.
    Descriptor moved = std::move(copy);
    EXPECT_EQ(moved.toJSONString(false), text);
}

TEST(Descriptor, TypedRawConfigReads) {
    const Descriptor descriptor = read(R"({"version": 1, "test_id": "t", "factory_method": "f",
        "raw_config": {"flag": true, "number": 30000.5, "text": "Engine4", "wrong": "1"}})");
    EXPECT_TRUE(descriptor.getBool("flag", false));
    // A number is not taken as a truth value, so the fallback is returned.
    EXPECT_FALSE(descriptor.getBool("number", false));
    EXPECT_EQ(descriptor.getNumber("number", -1), 30000.5);
    // The text "1" is not converted either, so the fallback of -1 comes back.
    EXPECT_EQ(descriptor.getNumber("wrong", -1), -1);
    EXPECT_EQ(descriptor.getString("text", ""), "Engine4");
    EXPECT_EQ(descriptor.getString("missing", "none"), "none");
    EXPECT_EQ(descriptor.requireNumber("number"), 30000.5);
    EXPECT_EQ(descriptor.requireString("text"), "Engine4");

    // Runs a getter and returns the message it throws. The parameter hides the read helper above,
    // and it is auto because each lambda passed in has its own type. An exception of a kind other
    // than runtime_error escapes and fails the test.
    const auto requireError = [&](auto read) {
        try {
            read();
        } catch (const std::runtime_error& failure) {
            return std::string(failure.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(requireError([&] { descriptor.requireNumber("wrong"); }), "'wrong' not set or invalid type");
    EXPECT_EQ(requireError([&] { descriptor.requireString("missing"); }), "'missing' not set or invalid type");
    // Here raw_config is null and not an object, and the lookup must still end in the message that
    // names the key.
    EXPECT_EQ(requireError([&] { Descriptor().requireNumber("play_time"); }), "'play_time' not set or invalid type");
}
