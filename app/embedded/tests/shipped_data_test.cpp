// Checks the compiled-in descriptions, test lists and localisation files against what the
// catalogue and the test libraries expect of them.

#include <gtest/gtest.h>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/Exception.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "embedded/embedded_resources.h"
#include "testfw/descriptor.h"

namespace {

// Copies by the reported size, so the closing NUL stays out of the string. An unknown name gives
// an empty string and no test failure at this point.
std::string resource(const std::string& name) {
    int32_t size = 0;
    const char* data = EmbeddedResources::find(name.c_str(), &size);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

hexrt::JsonValue parseJson(const std::string& text) {
    hexrt::JsonValue value;
    value.fromString(text, hexrt::Result::s_throwingResult);
    return value;
}

// Keeps the order of the table, which is byte order by name; the language list further down relies
// on that.
std::vector<std::string> names(const char* prefix) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < EmbeddedResources::count(); ++i) {
        const std::string name = EmbeddedResources::nameAt(i);
        // Searching backwards from position 0 can match at the very start and nowhere else, which
        // makes this a prefix test.
        if (name.rfind(prefix, 0) == 0) {
            out.push_back(name);
        }
    }
    return out;
}

std::string apiText(const tfw::ApiDefinition& api) {
    return tfw::ApiDefinition::typeToString(api.type) + " " + std::to_string(api.major) + "." +
           std::to_string(api.minor);
}

// Joins the versions in the order they are stored, for example "GL 4.3, ES 3.1". Comparing the
// text therefore checks the order of the versions too, not just which ones are present.
std::string versionsText(const std::vector<tfw::ApiDefinition>& versions) {
    std::string text;
    for (const auto& api : versions) {
        text += (text.empty() ? "" : ", ") + apiText(api);
    }
    return text;
}

// A failed read is reported with the test id and the reader's message, and the descriptor is still
// returned, so the caller's own checks run on whatever it holds. A fatal ASSERT cannot be used
// here, as it needs a function returning void.
tfw::Descriptor description(const std::string& testId) {
    tfw::Descriptor descriptor;
    std::string error;
    EXPECT_TRUE(descriptor.fromJSONString(resource("config/" + testId + ".json"), &error)) << testId << ": " << error;
    return descriptor;
}

// Settings that a group of descriptions has in common. The engines must hold either one entry or
// as many as there are test ids, since with more than one they are indexed by the test id's
// position.
struct Family {
    std::vector<std::string> testIds;
    const char* factory;  // null: the test id
    const char* library;
    const char* versions;
    std::vector<std::string> engines;  // one for all, or one per test id
    const char* sceneFile;             // null: none; "scene5": by quality
};

// Built on the first call and kept until the process ends, so the reference stays valid. The rows
// hold 52 test ids, fewer than the 122 descriptions shipped; the others are covered by the general
// checks alone.
const std::vector<Family>& catalogueFamilies() {
    static const std::vector<Family> families = {
        {{"gl_5_high", "gl_5_high_off", "gl_5_normal", "gl_5_normal_off"}, "gl_5", "vtrl_5", "GL 4.3, ES 3.1",
         {"Engine4"}, "scene5"},
        {{"vulkan_5_high", "vulkan_5_high_off", "vulkan_5_normal", "vulkan_5_normal_off"}, "gl_5", "vtrl_5",
         "VULKAN 1.0", {"Engine4"}, "scene5"},
        {{"dx_5_high", "dx_5_high_off", "dx_5_normal", "dx_5_normal_off"}, "gl_5", "vtrl_5", "DX 11.0", {"Engine4"},
         "scene5"},
        {{"dx12_5_high", "dx12_5_high_off", "dx12_5_normal", "dx12_5_normal_off"}, "gl_5", "vtrl_5", "DX12 11.0",
         {"Engine4"}, "scene5"},
        {{"gl_4", "gl_4_off"}, nullptr, "vantrel40_gl", "GL 4.3, ES 3.1", {"Engine4"}, "skarrow/scene_4.xml"},
        {{"gl_velmora311_wqhd_off"}, "gl_velmora31_off", "vantrel40_gl", "GL 4.3, ES 3.1, DX 10.0", {"Engine31"},
         "velmora31/scene_31.xml"},
        {{"gl_velmora31", "gl_velmora31_off", "gl_velmora31_battery"}, nullptr, "vantrel40_gl",
         "GL 4.3, ES 3.1, DX 10.0", {"Engine31"}, "velmora31/scene_31.xml"},
        {{"gl_velmora", "gl_velmora_off"}, nullptr, "vantrel40_gl", "GL 4.1, ES 3.0, DX 10.0", {"Engine3"},
         "velmora/scene_3.xml"},
        {{"gl_fangor", "gl_fangor_off", "gl_fangor_qmatch", "gl_fangor_qmatch_highp", "gl_fangor_battery"}, nullptr,
         "vantrel40_gl", "GL 3.0, ES 2.0, DX 9.3", {"Engine2"}, "fangor/scene_fangor.xml"},
        {{"gl_tess", "gl_tess_off"}, nullptr, "vantrel40_gl", "GL 4.0, ES 3.1", {"tess_test"}, "scene4/scene_4.xml"},
        {{"gl_alu2", "gl_alu2_off", "gl_fill2", "gl_fill2_off"}, nullptr, "vantrel40_gl", "GL 4.0, ES 3.0, DX 9.3",
         {"alu_test2", "alu_test2", "compressed_fill_test2", "compressed_fill_test2"}, nullptr},
        {{"gl_driver2", "gl_driver2_off"}, nullptr, "vantrel40_gl", "GL 4.0, ES 3.0", {"driver_overhead_test2"},
         nullptr},
        {{"dx_velmora", "dx_velmora_off"}, nullptr, "vantrel30_dx", "DX 10.0", {"Engine3"}, "velmora/scene_3.xml"},
        {{"dx_fangor", "dx_fangor_off", "dx_fangor_qmatch", "dx_fangor_qmatch_highp", "dx_fangor_battery"}, nullptr,
         "vantrel30_dx", "DX 9.3", {"Engine2"}, "fangor/scene_fangor.xml"},
        {{"dx_alu", "dx_alu_off", "dx_blending", "dx_blending_off", "dx_driver", "dx_driver_off", "dx_fill",
          "dx_fill_off"},
         nullptr, "vantrel30_dx", "DX 9.3",
         {"alu_test", "alu_test", "ui_test", "ui_test", "cpu_overhead_test", "cpu_overhead_test",
          "compressed_fill_test", "compressed_fill_test"},
         nullptr},
    };
    return families;
}

// The length test must come first: sizes are unsigned, so the subtraction would wrap for a text
// shorter than the tail. With "gl_4_off" and "_off" the comparison starts at 8 - 4 = 4.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(ShippedDescriptions, EveryDescriptionReadsAndNamesItself) {
    const auto configs = names("config/");
    ASSERT_EQ(configs.size(), 122u);
    for (const std::string& name : configs) {
        ASSERT_TRUE(endsWith(name, ".json")) << name;
        // Cuts the 7 characters of "config/" and the 5 of ".json", 12 together: "config/gl_4.json"
        // has 16 characters, which leaves the 4 of "gl_4". The check of the ending above makes
        // this cut valid.
        const std::string testId = name.substr(7, name.size() - 12);
        const tfw::Descriptor descriptor = description(testId);
        EXPECT_EQ(descriptor.version, 1) << name;
        EXPECT_EQ(descriptor.test_id, testId) << name;
        EXPECT_FALSE(descriptor.factory_method.empty()) << name;
        EXPECT_FALSE(descriptor.preload_libs.empty()) << name;
        EXPECT_FALSE(descriptor.data_prefix.empty()) << name;
        EXPECT_FALSE(descriptor.env.graphics.versions.empty()) << name;
        EXPECT_TRUE(descriptor.raw_config.isObject()) << name;
        // Writes the descriptor, reads that text back and writes it again. Equal texts show that
        // what the writer puts out survives its own reader.
        const std::string written = descriptor.toJSONString(false);
        tfw::Descriptor reread;
        ASSERT_TRUE(reread.fromJSONString(written)) << name;
        EXPECT_EQ(reread.toJSONString(false), written) << name;

        // The raw JSON is read as well, because these checks are about whether a key is present in
        // the file, not about the value a descriptor ends up with.
        const hexrt::JsonValue json = parseJson(resource(name));
        EXPECT_FALSE(json.hasMember("jclass")) << name;
        EXPECT_FALSE(json["env"].hasMember("compute")) << name;
        for (const char* key : {"versions", "config", "fullscreen"}) {
            EXPECT_TRUE(json["env"]["graphics"].hasMember(key)) << name << " " << key;
        }
    }
}

TEST(ShippedDescriptions, CatalogueFamilies) {
    std::size_t count = 0;
    for (const Family& family : catalogueFamilies()) {
        for (std::size_t i = 0; i < family.testIds.size(); ++i) {
            const std::string& testId = family.testIds[i];
            const tfw::Descriptor descriptor = description(testId);
            ++count;
            // Without a factory in the row the test id itself is expected, so "gl_4_off" must name
            // "gl_4_off", while all four gl_5 variants must name "gl_5".
            EXPECT_EQ(descriptor.factory_method, family.factory ? family.factory : testId) << testId;
            // Comparing with a list of one demands exactly this library and no second one.
            EXPECT_EQ(descriptor.preload_libs, std::vector<std::string>{family.library}) << testId;
            EXPECT_EQ(versionsText(descriptor.env.graphics.versions), family.versions) << testId;
            // With several engines the position decides: "gl_fill2" is at index 2 of its row and
            // so gets "compressed_fill_test2".
            const std::string& engine = family.engines.size() == 1 ? family.engines[0] : family.engines[i];
            // The fallback "missing" matches none of the expected engines, so an absent key fails
            // the comparison.
            EXPECT_EQ(descriptor.getString("engine", "missing"), engine) << testId;

            std::string sceneFile = family.sceneFile ? family.sceneFile : "";
            if (sceneFile == "scene5") {
                // "gl_5_high_off" contains "_high" and takes the scene5_high file; "gl_5_normal"
                // takes the scene5_normal one. The search would also hit "gl_fangor_qmatch_highp",
                // but that row names its scene file directly and does not get here.
                sceneFile = testId.find("_high") != std::string::npos ? "scene5_high/scene_5.xml"
                                                                       : "scene5_normal/scene_5.xml";
            }
            // A row without a scene file requires the key to be absent altogether; an empty value
            // in the description would fail.
            if (sceneFile.empty()) {
                EXPECT_FALSE(descriptor.raw_config.hasMember("scenefile")) << testId;
            } else {
                EXPECT_EQ(descriptor.getString("scenefile", "missing"), sceneFile) << testId;
            }
        }
    }
    // Guards the table itself: a row lost from it would otherwise just mean fewer checks. Test
    // list 5.0 must yield the same number of ids.
    EXPECT_EQ(count, 52u);
}

// The keys that the two test libraries read as required, and the screen mode of "_off".
TEST(ShippedDescriptions, TestLibrarySettings) {
    std::map<std::string, int> loaders;
    for (const std::string& name : names("config/")) {
        const tfw::Descriptor descriptor = description(name.substr(7, name.size() - 12));
        const std::string& library = descriptor.preload_libs.at(0);
        ++loaders[library];
        // Descriptions for other libraries are counted in loaders but skip the checks below.
        if (library != "vtrl_5" && library != "vantrel30_dx") {
            continue;
        }
        SCOPED_TRACE(descriptor.test_id);
        std::vector<const char*> numbers = {"play_time", "color_bpp", "depth_bpp", "stencil_bpp", "screenmode"};
        for (const char* key : numbers) {
            EXPECT_NO_THROW(descriptor.requireNumber(key)) << key;
        }
        EXPECT_NO_THROW(descriptor.requireString("engine"));
        EXPECT_NO_THROW(descriptor.requireString("texture_type"));
        // The screen mode follows from the id: "gl_5_high_off" needs 1 and "gl_5_high" needs 0.
        // The fallback of -1 equals neither, so a missing key fails.
        EXPECT_EQ(descriptor.getNumber("screenmode", -1), endsWith(descriptor.test_id, "_off") ? 1 : 0);
        EXPECT_EQ(descriptor.getNumber("start_animation_time", -1), 0);
        // Tens of seconds per run, not minutes.
        EXPECT_GE(descriptor.getNumber("play_time", 0), 5000);
        // Both bounds are inclusive. A missing play_time reads as 0 and is caught by the lower
        // one.
        EXPECT_LE(descriptor.getNumber("play_time", 0), 60000);
        if (library == "vantrel30_dx") {
            const std::set<std::string> supported = {"Auto", "DXT1", "888", "ETC1to888"};
            EXPECT_EQ(supported.count(descriptor.requireString("texture_type")), 1u);
        }
    }
    // The sixteen are the four families of four that name this library. For a library that was not
    // met, the map's index operator supplies 0, so the check fails with a plain count.
    EXPECT_EQ(loaders["vtrl_5"], 16);
    // The catalogue families name this library for 15 test ids (2 + 5 + 8), so two of the 17 are
    // descriptions outside that table.
    EXPECT_EQ(loaders["vantrel30_dx"], 17);
}

namespace {

// One expected entry of test list 5.0. The name joined with each postfix gives the test ids, so an
// empty postfix stands for the name itself. The minimum API is written the way versionsText joins
// it, and each result is a pair of result postfix and unit.
struct ListedTest {
    const char* name;
    const char* group;
    int runOrder;
    std::vector<std::string> postfixes;
    const char* minimumApi;
    std::vector<std::string> requirements;
    std::vector<std::pair<std::string, std::string>> results;
};

// These shared values must stay above kTestList50: objects in one source file are initialised in
// the order of their definition, and the table copies from them.
const std::vector<std::string> kOnOff = {"", "_off"};
const std::vector<std::pair<std::string, std::string>> kFrames = {{"", "Frames"}};
const std::vector<std::pair<std::string, std::string>> kBattery = {{"_performance", "Frame"}, {"_lifetime", "min"}};
const std::vector<std::pair<std::string, std::string>> kPsnr = {{"", "mB PSNR"}};
const std::vector<std::pair<std::string, std::string>> kTexels = {{"", "MTexel/s"}};
const std::vector<std::string> kBatteryNeeds = {"battery", "runalone"};

// In the order of the shipped list, since entries are compared index by index. The minimum API
// here is a separate value from the versions in the catalogue families: "gl_alu2" has "GL 3.0, ES
// 3.0" here but "GL 4.0, ES 3.0, DX 9.3" there, so one cannot be copied from the other.
const ListedTest kTestList50[] = {
    {"gl_5_high", "group_high_level", 1, kOnOff, "GL 4.3, ES 3.1", {}, kFrames},
    {"gl_5_normal", "group_high_level", 1, kOnOff, "GL 4.3, ES 3.1", {}, kFrames},
    {"vulkan_5_high", "group_high_level", 1, kOnOff, "VULKAN 1.0", {}, kFrames},
    {"vulkan_5_normal", "group_high_level", 1, kOnOff, "VULKAN 1.0", {}, kFrames},
    {"dx_5_high", "group_high_level", 1, kOnOff, "DX 11.0", {}, kFrames},
    {"dx_5_normal", "group_high_level", 1, kOnOff, "DX 11.0", {}, kFrames},
    {"dx12_5_high", "group_high_level", 1, kOnOff, "DX12 11.0", {}, kFrames},
    {"dx12_5_normal", "group_high_level", 1, kOnOff, "DX12 11.0", {}, kFrames},
    {"gl_4", "group_high_level", 1, kOnOff, "GL 4.3, ES 3.1", {}, kFrames},
    {"gl_velmora311_wqhd", "group_high_level", 1, {"_off"}, "GL 4.3, ES 3.1", {}, kFrames},
    {"gl_velmora31", "group_high_level", 1, kOnOff, "GL 4.3, ES 3.1", {}, kFrames},
    {"gl_velmora", "group_high_level", 1, kOnOff, "GL 4.1, ES 3.0", {}, kFrames},
    {"gl_fangor", "group_high_level", 1, kOnOff, "GL 3.0, ES 2.0", {}, kFrames},
    {"gl_tess", "group_low_level", 0, kOnOff, "GL 4.0, ES 3.1", {}, kFrames},
    {"gl_alu2", "group_low_level", 0, kOnOff, "GL 3.0, ES 3.0", {}, kFrames},
    {"gl_driver2", "group_low_level", 0, kOnOff, "GL 3.0, ES 3.0", {}, kFrames},
    {"gl_fill2", "group_low_level", 0, kOnOff, "GL 3.0, ES 3.0", {}, kTexels},
    {"gl_fangor_qmatch", "group_special", 2, {""}, "GL 3.0, ES 2.0", {}, kPsnr},
    {"gl_fangor_qmatch_highp", "group_special", 2, {""}, "GL 3.0, ES 2.0", {}, kPsnr},
    {"gl_velmora31_battery", "group_battery", 3, {""}, "GL 4.3, ES 3.1", kBatteryNeeds, kBattery},
    {"gl_fangor_battery", "group_battery", 3, {""}, "GL 3.0, ES 2.0", kBatteryNeeds, kBattery},
    {"dx_velmora", "group_high_level", 1, kOnOff, "DX 10.0", {}, kFrames},
    {"dx_fangor", "group_high_level", 1, kOnOff, "DX 9.1", {}, kFrames},
    {"dx_alu", "group_low_level", 0, kOnOff, "DX 9.1", {}, kFrames},
    {"dx_blending", "group_low_level", 0, kOnOff, "DX 9.1", {}, kFrames},
    {"dx_driver", "group_low_level", 0, kOnOff, "DX 9.1", {}, kFrames},
    {"dx_fill", "group_low_level", 0, kOnOff, "DX 9.1", {}, kTexels},
    {"dx_fangor_qmatch", "group_special", 2, {""}, "DX 9.1", {}, kPsnr},
    {"dx_fangor_qmatch_highp", "group_special", 2, {""}, "DX 9.1", {}, kPsnr},
    {"dx_fangor_battery", "group_battery", 3, {""}, "DX 9.1", kBatteryNeeds,
     {{"_performance", "Frame"}, {"_lifetime", "min"}, {"_diagram", "chart"}}},
};

// An element that is not a text becomes a marker instead of being skipped, so the list keeps its
// length and a comparison shows the position of the wrong element.
std::vector<std::string> texts(const hexrt::JsonValue& array) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < array.size(); ++i) {
        out.push_back(array[i].isString() ? array[i].text() : "<not a text>");
    }
    return out;
}

// Every test id of a list, each checked to have its description.
std::set<std::string> checkListForm(const std::string& listName, const hexrt::JsonValue& list) {
    // The fallback 0 differs from the expected 1, so a list without a version fails.
    EXPECT_EQ(list["version"].numberD(0), 1) << listName;
    EXPECT_FALSE(list.hasMember("featured")) << listName;
    std::set<std::string> testIds;
    for (std::size_t i = 0; i < list["tests"].size(); ++i) {
        const hexrt::JsonValue& test = list["tests"][i];
        SCOPED_TRACE(listName + " " + test["test_name"].stringD("?"));
        EXPECT_TRUE(test["test_name"].isString());
        EXPECT_TRUE(test["group_name"].isString());
        EXPECT_TRUE(test["run_order"].isNumber());
        EXPECT_TRUE(test["requirements"].isArray());
        EXPECT_TRUE(test["results"].isArray());
        EXPECT_FALSE(test.hasMember("minimum_compute_api"));
        EXPECT_TRUE(test["minimum_api"].isArray());
        for (std::size_t a = 0; a < test["minimum_api"].size(); ++a) {
            // The object is made just to run its constructor, which must accept the entry.
            EXPECT_NO_THROW(tfw::ApiDefinition definition(test["minimum_api"][a]));
        }
        // The name "gl_velmora311_wqhd" with the postfix "_off" must lead to
        // "config/gl_velmora311_wqhd_off.json". The lookup passes no size, as only the file's
        // existence matters.
        for (const std::string& postfix : texts(test["variant_postfixes"])) {
            const std::string testId = test["test_name"].stringD("") + postfix;
            EXPECT_NE(EmbeddedResources::find(("config/" + testId + ".json").c_str(), nullptr), nullptr) << testId;
            // A set drops repeats, so an id listed twice makes the result smaller than the count a
            // caller expects.
            testIds.insert(testId);
        }
    }
    return testIds;
}

} // namespace

TEST(ShippedTestLists, TestList50MatchesTheCatalogueTable) {
    const hexrt::JsonValue list = parseJson(resource("testlist_5.0.json"));
    const hexrt::JsonValue& tests = list["tests"];
    // Fatal, because the loop runs over the shipped entries and indexes the expected table with
    // the same position; a longer list would read past its end.
    ASSERT_EQ(tests.size(), std::size(kTestList50));
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const ListedTest& expected = kTestList50[i];
        const hexrt::JsonValue& test = tests[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(test["test_name"].stringD(""), std::string(expected.name));
        EXPECT_EQ(test["group_name"].stringD(""), std::string(expected.group));
        EXPECT_EQ(test["run_order"].numberD(-1), expected.runOrder);
        EXPECT_EQ(texts(test["variant_postfixes"]), expected.postfixes);
        std::vector<tfw::ApiDefinition> minimum;
        for (std::size_t a = 0; a < test["minimum_api"].size(); ++a) {
            minimum.emplace_back(test["minimum_api"][a]);
        }
        EXPECT_EQ(versionsText(minimum), expected.minimumApi);
        EXPECT_EQ(texts(test["requirements"]), expected.requirements);
        std::vector<std::pair<std::string, std::string>> results;
        for (std::size_t r = 0; r < test["results"].size(); ++r) {
            // The fallback is "?" because an empty result postfix is a normal value, as in
            // kFrames; falling back to an empty text would hide a missing key.
            results.emplace_back(test["results"][r]["result_postfix"].stringD("?"),
                                 test["results"][r]["unit"].stringD("?"));
        }
        EXPECT_EQ(results, expected.results);
    }
    // Of the 30 entries, 22 have two variants and 8 have one: 44 + 8 = 52 different ids.
    EXPECT_EQ(checkListForm("testlist_5.0.json", list).size(), 52u);
}

TEST(ShippedTestLists, OlderListsShareTheForm) {
    const std::map<std::string, std::size_t> sizes = {
        {"testlist_2.0.json", 8}, {"testlist_3.0.json", 8}, {"testlist_3.1.json", 11}, {"testlist_4.0.json", 13}};
    // The four lists above and testlist_5.0.json. A further list fails here until it is given its
    // own entry and size.
    EXPECT_EQ(names("testlist_").size(), 5u);
    for (const auto& [name, size] : sizes) {
        const hexrt::JsonValue list = parseJson(resource(name));
        EXPECT_EQ(list["tests"].size(), size) << name;
        // Called for the checks it makes; the returned ids are not needed.
        checkListForm(name, list);
    }
}

namespace {

// Key to text of one localisation file; fails the test on malformed XML or a repeated key.
std::map<std::string, std::string> readStrings(const std::string& name) {
    std::map<std::string, std::string> strings;
    Poco::XML::DOMParser parser;
    // The parser hands over a document that the caller must release, which the AutoPtr does. The
    // root pointer taken below belongs to the document and is valid while it lives.
    Poco::AutoPtr<Poco::XML::Document> document;
    try {
        document = parser.parseString(resource(name));
    } catch (const Poco::Exception& failure) {
        ADD_FAILURE() << name << ": " << failure.displayText();
        // Returning the empty map after the reported failure keeps the code below from using a
        // document that was not created.
        return strings;
    }
    const Poco::XML::Element* root = document->documentElement();
    EXPECT_EQ(root->nodeName(), "resources") << name;
    // The DOM call also returns an object to be released, hence the second AutoPtr.
    Poco::AutoPtr<Poco::XML::NodeList> elements = root->getElementsByTagName("string");
    for (unsigned long i = 0; i < elements->length(); ++i) {
        // The cast is sound because a search by tag name yields elements and no other kind of
        // node.
        const auto* element = static_cast<const Poco::XML::Element*>(elements->item(i));
        const std::string key = element->getAttribute("name");
        // The DOM gives an empty string for an attribute that is absent, so this catches a missing
        // name as well as an empty one.
        EXPECT_FALSE(key.empty()) << name;
        EXPECT_FALSE(element->innerText().empty()) << name << " " << key;
        // On a repeated key emplace inserts nothing and answers false: the test fails and the
        // first text is kept.
        EXPECT_TRUE(strings.emplace(key, element->innerText()).second) << name << " repeats " << key;
    }
    return strings;
}

// Drops the texts, which differ between languages, so that files can be compared by their keys
// alone.
std::set<std::string> keysOf(const std::map<std::string, std::string>& strings) {
    std::set<std::string> keys;
    for (const auto& entry : strings) {
        keys.insert(entry.first);
    }
    return keys;
}

} // namespace

TEST(ShippedLocalization, EveryLanguageHasTheEnglishKeys) {
    const std::vector<std::string> files = names("localization/");
    std::vector<std::string> languages;
    for (const std::string& file : files) {
        // Cuts the 21 characters in front of the language and the 4 of ".xml" behind it:
        // "localization/strings_es-AR.xml" has 30 characters, and 30 - 25 leaves the 5 of "es-AR".
        languages.push_back(file.substr(std::string("localization/strings_").size(),
                                        file.size() - std::string("localization/strings_.xml").size()));
    }
    // The order is that of the full file names. "zh-TW" comes before "zh" because the character
    // after "zh" is "-" in one name and "." in the other, and "-" is the smaller byte.
    EXPECT_EQ(languages, (std::vector<std::string>{"de", "en", "es-AR", "ja", "pt-BR", "ru", "zh-TW", "zh"}));

    const std::set<std::string> english = keysOf(readStrings("localization/strings_en.xml"));
    for (const std::string& file : files) {
        // Comparing whole sets fails both for a key the language lacks and for one that English
        // does not have.
        EXPECT_EQ(keysOf(readStrings(file)), english) << file;
    }
}

TEST(ShippedLocalization, EnglishCoversTheServiceKeys) {
    const std::map<std::string, std::string> english = readStrings("localization/strings_en.xml");
    std::vector<std::string> required = {
        "Loading", "LoadingDeviceInfo", "ConnectingToServer", "Synchronization", "STATUS_FAILED",
        "STATUS_CANCELLED", "Results_NA", "BestResults", "ApiNotSupported", "Missing_battery", "group_high_level",
        "group_low_level", "group_special", "group_battery", "Battery", "Charging", "Discharging", "Not charging",
        "Full", "Unknown", "STATUS_INTEL_ON_AMD", "STATUS_OCL10", "STATUS_OCL_OLDDRIVER"};
    // Each id stands for two keys: "FocusLost" requires "FocusLostTitle" and "FocusLostBody".
    for (const char* id : {"AlreadyRunning", "BatteryConnected", "BenchmarkError", "STATUS_CANNOT_CREATE_TEST",
                           "DatabaseError", "EmailTakenDialog", "FocusLost", "InternalError", "InvalidCredentials",
                           "InvalidEmailDialog", "NetworkError", "OutdatedDialog", "PrimaryScreen",
                           "SyncErrorDialog", "UsernameTakenDialog"}) {
        required.push_back(std::string(id) + "Title");
        required.push_back(std::string(id) + "Body");
    }
    // One description text per listed name, without the variant postfixes: "gl_4_desc" is
    // required, but "gl_4_off_desc" is not. A test added to the table therefore needs a new key in
    // the English file, and through the comparison above in the other languages too.
    for (const ListedTest& test : kTestList50) {
        required.push_back(std::string(test.name) + "_desc");
    }
    for (const std::string& key : required) {
        // Not fatal, so one run reports all the missing keys.
        EXPECT_EQ(english.count(key), 1u) << key;
    }
    EXPECT_EQ(english.at("STATUS_OCL10"), "OpenCL 1.0 devices are not supported");
    // This key must stay out of the English file, and by the key comparison out of the other
    // languages.
    EXPECT_EQ(english.count("STATUS_CUDA_LOWER_30"), 0u);
}
