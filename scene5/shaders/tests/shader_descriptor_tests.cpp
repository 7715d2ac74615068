/*
 * Checks how a shader descriptor renders its defines, compares with another and passes through
 * JSON. The define forms run from one table and are judged by the text of GetDefinesText. The JSON
 * tests call the same Serialize for both directions: the serializer's flag picks writing (true) or
 * reading (false). A read works on the descriptor as it stands, so what it held before decides
 * part of the outcome.
 */
#include <gtest/gtest.h>

#include <functional>

#include "hexrt/result.h"

#include "scene5/shader_descriptor.h"

namespace VTRL {
namespace {

// One row of the define table: add runs on a fresh descriptor, text is the complete expected
// output and label names the row when it fails.
struct DefineCase
{
    const char* label;
    std::function<void(ShaderDescriptor&)> add;
    std::string text;
};

TEST(ShaderDescriptorDefines, TypedFormsGiveTheirTexts)
{
    // The float forms print eleven decimals of the stored value, so 1e12f gives 999999995904, the
    // float nearest to 10^12, and not 1000000000000. An unsigned value gets the suffix u and a
    // half the suffix h. Defines come out sorted by name, and a second value for a name replaces
    // the first.
    const DefineCase cases[] = {
        {"flag", [](ShaderDescriptor& d) { d.AddDefine("A"); }, "#define A 1\n"},
        {"int", [](ShaderDescriptor& d) { d.AddDefine("A", -3); }, "#define A -3\n"},
        {"unsigned", [](ShaderDescriptor& d) { d.AddDefine("A", 8u); }, "#define A 8u\n"},
        {"float", [](ShaderDescriptor& d) { d.AddDefine("A", 0.5f); }, "#define A 0.50000000000\n"},
        {"large float", [](ShaderDescriptor& d) { d.AddDefine("A", 1e12f); }, "#define A 999999995904.00000000000\n"},
        {"half", [](ShaderDescriptor& d) { d.AddHalfDefine("A", 0.5f); }, "#define A 0.50000000000h\n"},
        {"text", [](ShaderDescriptor& d) { d.AddDefine("A", "x + 1"); }, "#define A x + 1\n"},
        {"float2", [](ShaderDescriptor& d) { d.AddDefine("A", QXC::Vector2(1.0f, 2.0f)); },
         "#define A float2(1.00000000000, 2.00000000000)\n"},
        {"last value wins", [](ShaderDescriptor& d) { d.AddDefine("A", 1).AddDefine("A", 8u); }, "#define A 8u\n"},
        {"name order", [](ShaderDescriptor& d) { d.AddDefine("ZED").AddDefine("ALPHA", 2); },
         "#define ALPHA 2\n#define ZED 1\n"},
        {"none", [](ShaderDescriptor&) {}, ""},
    };
    for (const DefineCase& c : cases) {
        ShaderDescriptor descriptor;
        c.add(descriptor);
        EXPECT_EQ(descriptor.GetDefinesText(), c.text) << c.label;
    }
}

TEST(ShaderDescriptorEquality, NameIsIgnoredButOrderOfHeadersCounts)
{
    ShaderDescriptor a("main.vert", "main.frag");
    // The defines go in as B, A here and as A, B below; their order of arrival must not affect
    // equality.
    a.SetName("main").AddHeaderFile("common.h").AddHeaderFile("light.h").AddDefine("B").AddDefine("A", 2);
    ShaderDescriptor b("main.vert", "main.frag");
    b.SetName("other").AddHeaderFile("common.h").AddHeaderFile("light.h").AddDefine("A", 2).AddDefine("B");
    EXPECT_TRUE(a.Equals(b));

    ShaderDescriptor swapped("main.vert", "main.frag");
    // The defines match those of a and the absent name does not count, so the reversed headers
    // alone make the difference.
    swapped.AddHeaderFile("light.h").AddHeaderFile("common.h").AddDefine("A", 2).AddDefine("B");
    EXPECT_FALSE(a.Equals(swapped));

    ShaderDescriptor sized = b;
    sized.SetWorkgroupSize(1, 1, 1);
    EXPECT_FALSE(a.Equals(sized));

    ShaderDescriptor own_table = b;
    own_table.UniformTable().push_back({"model", 0, 0, 1});
    EXPECT_FALSE(a.Equals(own_table));

    // The one-argument constructor fills the compute stage, so the same file name in the vertex
    // stage is another shader.
    ShaderDescriptor compute("main.vert");
    EXPECT_FALSE(compute.Equals(ShaderDescriptor("main.vert", "")));
}

TEST(ShaderDescriptorName, NullAndEmptyBothEmptyTheName)
{
    ShaderDescriptor descriptor;
    // Setting x first shows that null clears an existing name instead of leaving it alone.
    descriptor.SetName("x").SetName(nullptr);
    EXPECT_EQ(descriptor.Name(), "");
    descriptor.SetName("x").SetName("");
    EXPECT_EQ(descriptor.Name(), "");
    descriptor.SetName("sky");
    EXPECT_EQ(descriptor.GetParameterFilename(), "engine/sky.json");
}

TEST(ShaderDescriptorJson, RoundTrips)
{
    ShaderDescriptor original("main.vert", "main.frag");
    original.SetName("main").AddHeaderFile("velocity.h").AddHeaderFile("fog.h").AddDefine("ALPHA_TEST").AddDefine("K", 0.25f);
    original.SetComputeShader("blur.comp").SetWorkgroupSize(8, 4, 1);

    QXC::JsonSerializer writer(true);
    original.Serialize(writer);
    EXPECT_EQ(writer.value["shader_tcs"].text(), "");
    EXPECT_EQ(writer.value["defines"][0]["key"].text(), "ALPHA_TEST");
    EXPECT_EQ(writer.value["defines"][0]["value"].text(), "1");

    hexrt::JsonValue parsed;
    hexrt::Result result;
    // Going through text and a parse tests the stored form too; a failed parse must stop the test,
    // as the read below depends on it.
    ASSERT_TRUE(parsed.fromString(writer.value.toString(), result));
    ShaderDescriptor copy;
    QXC::JsonSerializer reader(parsed, false);
    copy.Serialize(reader);
    EXPECT_TRUE(copy.Equals(original));
    EXPECT_EQ(copy.Name(), "main");
    EXPECT_EQ(copy.WorkgroupSizeX(), 8u);
}

TEST(ShaderDescriptorJson, ReadRules)
{
    // The starting values differ from what the JSON brings, so kept and overwritten fields can be
    // told apart.
    ShaderDescriptor descriptor("keep.vert", "keep.frag");
    descriptor.AddHeaderFile("old.h").AddDefine("KEPT", 3).SetWorkgroupSize(0, 0, 0);

    hexrt::JsonValue value = hexrt::JsonValue::object();
    value["shader_fs"] = "new.frag";
    value["shader_vs"] = 5;  // of another type: kept
    QXC::JsonSerializer reader(value, false);
    descriptor.Serialize(reader);
    EXPECT_TRUE(descriptor.HeaderFiles().empty());  // missing list empties it
    EXPECT_EQ(descriptor.GetDefinesText(), "#define KEPT 3\n");  // missing defines keep them
    EXPECT_EQ(descriptor.StageFile(0), "keep.vert");
    EXPECT_EQ(descriptor.StageFile(1), "new.frag");
    EXPECT_EQ(descriptor.WorkgroupSizeX(), 0u);

    hexrt::JsonValue more = hexrt::JsonValue::object();
    hexrt::JsonValue headers = hexrt::JsonValue::array();
    headers.push_back("a.h");
    // A header entry that is not text keeps its place in the list as an empty string.
    headers.push_back(7);
    more["header_files"] = headers;
    hexrt::JsonValue defines = hexrt::JsonValue::array();
    hexrt::JsonValue entry = hexrt::JsonValue::object();
    entry["key"] = "KEPT";
    entry["value"] = "9";
    defines.push_back(entry);
    // An entry without a value still defines its name, with nothing after the space.
    hexrt::JsonValue no_value = hexrt::JsonValue::object();
    no_value["key"] = "EMPTY";
    defines.push_back(no_value);
    more["defines"] = defines;
    // The fraction is cut, not rounded: 7.9 gives 7.
    more["compute_workgroup_size_x"] = 7.9;
    QXC::JsonSerializer second(more, false);
    descriptor.Serialize(second);
    EXPECT_EQ(descriptor.HeaderFiles(), (std::vector<std::string>{"a.h", ""}));
    EXPECT_EQ(descriptor.GetDefinesText(), "#define EMPTY \n#define KEPT 9\n");
    EXPECT_EQ(descriptor.WorkgroupSizeX(), 7u);
}

}  // namespace
}  // namespace VTRL
