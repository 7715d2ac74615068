/*
 * Checks that objects survive being written to JSON and read back, first in memory and then
 * through files. One Serialize method serves both directions; the flag given to the JsonSerializer
 * decides whether members are written to its value or filled from it. SaveParameters and
 * LoadParameters put file handling around that same method. File's paths and g_os are global
 * state, so the fixture sets them before each test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "qxc/file.h"
#include "qxc/io_exception.h"
#include "qxc/object.h"
#include "qxc/os_impl.h"
#include "qxc/testing/temp_folder.h"

using QXC::Testing::TempFolder;

namespace {

using hexrt::JsonValue;
using QXC::JsonSerializer;
using QXC::Vector3;

// Uses EXPECT because the fatal ASSERT macros need a function returning void. On bad text the test
// is marked failed and the value is returned anyway.
JsonValue Parse(const char* text) {
    JsonValue v;
    hexrt::Result result;
    EXPECT_TRUE(v.fromString(text, result)) << text << ": " << result.what();
    return v;
}

// A lamp with one member of each form.
class Lamp : public QXC::Object {
public:
    explicit Lamp(const std::string& name) : Object(QXC::OBJECT_LIGHT, name) {}

    // The order of these calls is the order of the keys in the written text, which the round-trip
    // test compares literally. The base goes first, so name and type lead.
    void Serialize(JsonSerializer& s) override {
        Object::Serialize(s);
        s.Serialize("intensity", intensity);
        s.Serialize("count", count);
        s.Serialize("enabled", enabled);
        s.Serialize("shape", shape);
        s.Serialize("position", position);
        s.SerializeColor("color", color);
    }
    // Supplies the path when SaveParameters or LoadParameters is called with an empty one.
    std::string GetParameterFilename() override { return fileName; }
    // Only records the path, so a test can tell that a load found no file and which path it had
    // settled on.
    void Persist(const std::string& path) override { persisted = path; }

    float intensity = 1.5f;
    int count = 3;
    bool enabled = true;
    std::string shape = "sphere";
    Vector3 position{1, 2, 3};
    Vector3 color{1.0f, 0.5f, 0.0f};
    std::string fileName = "lights/lamp.json";
    std::string persisted;
};

class QxcSerializable : public ::testing::Test {
protected:
    void SetUp() override {
        QXC::g_os = QXC::OSImpl::Create("");
        QXC::File::ClearDataPaths();
        // Root() must end in a slash, since the folder name is appended directly. Reads start in
        // data and writes go to out, so a saved file is not found by a load until a test points
        // the search there.
        QXC::File::SetWorkingDirectory(dir_.Root() + "data");
        QXC::File::SetWritePath(dir_.Root() + "out");
    }
    void TearDown() override {
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
    }
    TempFolder dir_;
};

TEST_F(QxcSerializable, ObjectNameAndTypeRoundTrip) {
    Lamp lamp("lamp");
    JsonSerializer out(true);
    lamp.Serialize(out);
    EXPECT_EQ(out.value.toString(false),
              R"({"name": "lamp","type": 2,"intensity": 1.5,"count": 3,"enabled": true,"shape": "sphere",)"
              R"("position": [1,2,3],"color": "#FF7F00"})");

    // A plain Object reads its two keys from the lamp's value and ignores the rest. Name and type
    // are replaced, and the parameter file name follows the new name, but the label keeps the text
    // given at construction.
    QXC::Object other(QXC::OBJECT_ROOM, "other");
    JsonSerializer in(out.value, false);
    other.Serialize(in);
    EXPECT_EQ(other.GetName(), "lamp");
    EXPECT_EQ(other.GetType(), QXC::OBJECT_LIGHT);
    EXPECT_EQ(other.GetLabel(), "other");
    EXPECT_EQ(other.GetParameterFilename(), "lamp");
}

// A key is applied only if its kind fits exactly: true is no integer, 1 is no boolean, and a
// colour needs its leading sign. Anything else leaves the member as constructed, so older or
// partial files still load.
TEST_F(QxcSerializable, LoadingKeepsMembersForAbsentOrMistypedKeys) {
    struct Case { const char* name; const char* json; };
    const Case cases[] = {
        {"empty object", "{}"},
        {"wrong kinds", R"({"name": 5, "type": "x", "intensity": "a", "count": true, "enabled": 1,)"
                        R"( "shape": [], "position": "p", "color": 12})"},
        {"not an object", "[1, 2]"},
        {"colour without sign", R"({"color": "00FF00"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lamp lamp("lamp");
        JsonSerializer in(Parse(c.json), false);
        lamp.Serialize(in);
        EXPECT_EQ(lamp.GetName(), "lamp");
        EXPECT_EQ(lamp.GetType(), QXC::OBJECT_LIGHT);
        EXPECT_EQ(lamp.intensity, 1.5f);
        EXPECT_EQ(lamp.count, 3);
        EXPECT_TRUE(lamp.enabled);
        EXPECT_EQ(lamp.shape, "sphere");
        EXPECT_EQ(lamp.position, Vector3(1, 2, 3));
        EXPECT_EQ(lamp.color, Vector3(1.0f, 0.5f, 0.0f));
    }
}

// Fractions are cut towards zero, so -7.9 gives -7 and not -8. Values outside the target's range
// stop at its limits, because a plain cast of 1e20 to int is undefined in C++. For an unsigned
// target, -3 becomes 0 instead of wrapping round.
TEST_F(QxcSerializable, NumbersTruncateAndSaturateIntoIntegers) {
    struct Case { const char* json; int expected; };
    const Case cases[] = {{R"({"count": 7.9})", 7}, {R"({"count": -7.9})", -7}, {R"({"count": 1e20})", std::numeric_limits<int>::max()},
                          {R"({"count": -1e20})", std::numeric_limits<int>::min()}};
    for (const Case& c : cases) {
        Lamp lamp("lamp");
        JsonSerializer in(Parse(c.json), false);
        lamp.Serialize(in);
        EXPECT_EQ(lamp.count, c.expected) << c.json;
    }
    unsigned u = 5;
    JsonSerializer in(Parse(R"({"u": -3})"), false);
    in.Serialize("u", u);
    EXPECT_EQ(u, 0u);
}

TEST_F(QxcSerializable, ShortVectorArrayKeepsTheRemainingComponents) {
    Lamp lamp("lamp");
    JsonSerializer in(Parse(R"({"position": [7, 8]})"), false);
    lamp.Serialize(in);
    EXPECT_EQ(lamp.position, Vector3(7, 8, 3));

    QXC::Vector4 v4(1, 2, 3, 4);
    // Here the serializer's own value is the array, without a key. The text in second place leaves
    // y at 2 but still uses up its position, so 6 lands in z, and w keeps 4.
    JsonSerializer own(Parse(R"([5, "x", 6])"), false);
    QXC::SerializeVector4(v4, own);
    EXPECT_EQ(v4, QXC::Vector4(5, 2, 6, 4));

    QXC::Vector2 v2(1, 2);
    JsonSerializer out(true);
    out.Serialize("v", v2);
    EXPECT_EQ(out.value.toString(false), R"({"v": [1,2]})");
}

TEST_F(QxcSerializable, ColourTexts) {
    struct Write { Vector3 colour; const char* text; };
    // Each component is multiplied by 255 and cut: 0.5 gives 127.5, hence 7F. There is no
    // clamping; the low byte is kept, so 2.0 gives 510 and FE, and -0.5 gives -127 and 81.
    const Write writes[] = {{{1.0f, 0.5f, 0.0f}, "#FF7F00"}, {{0, 0, 0}, "#000000"}, {{0.2f, 0.4f, 1.0f}, "#3366FF"}, {{2.0f, -0.5f, 0}, "#FE8100"}};
    for (const Write& w : writes) {
        Vector3 c = w.colour;
        JsonSerializer out(true);
        out.SerializeColor("c", c);
        EXPECT_STREQ(out.value["c"].stringD(""), w.text);
    }
    struct Read { const char* text; Vector3 expected; };
    // Either # or $ is accepted as the sign. Digits that are not hexadecimal read as zero, whereas
    // a missing sign leaves the colour alone. The starting colour is not black, so these two
    // outcomes can be told apart.
    const Read reads[] = {
        {"#FF7F00", {1.0f, 127.0f / 255.0f, 0.0f}},
        {"$00FF00", {0, 1, 0}},
        {"#ZZZZZZ", {0, 0, 0}},
        {"FF7F00", {0.1f, 0.2f, 0.3f}},
    };
    for (const Read& r : reads) {
        Vector3 c(0.1f, 0.2f, 0.3f);
        JsonValue v;
        v["c"] = r.text;
        JsonSerializer in(v, false);
        in.SerializeColor("c", c);
        EXPECT_NEAR(c.x, r.expected.x, 1e-6f) << r.text;
        EXPECT_NEAR(c.y, r.expected.y, 1e-6f) << r.text;
        EXPECT_NEAR(c.z, r.expected.z, 1e-6f) << r.text;
    }
}

TEST_F(QxcSerializable, SaveCreatesFoldersAndLoadReadsItBack) {
    Lamp lamp("lamp");
    lamp.intensity = 4.25f;
    // The empty path selects lights/lamp.json, and the lights folder does not exist yet below out,
    // so saving has to create it.
    ASSERT_TRUE(lamp.SaveParameters(""));
    const std::filesystem::path saved = dir_.Path() / "out/lights/lamp.json";
    ASSERT_TRUE(std::filesystem::exists(saved));

    QXC::File::AddDataPath(dir_.Root() + "out");  // read back through the data-path search
    QXC::File::SetWorkingDirectory("");
    Lamp copy("copy");
    EXPECT_TRUE(copy.LoadParameters(""));
    EXPECT_EQ(copy.GetName(), "lamp");
    EXPECT_EQ(copy.intensity, 4.25f);
}

TEST_F(QxcSerializable, SaveThatCannotOpenLogsAndFails) {
    // A plain file takes the folder's name, so neither the folder nor the file inside it can be
    // created.
    dir_.Write("out/blocked", "a file where a folder should be");
    Lamp lamp("lamp");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lamp.SaveParameters("blocked/lamp.json"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Log: Serializable::SaveParameters - Error: Can not open parameter file: " + dir_.Root() + "out/blocked/lamp.json\n"),
              std::string::npos) << err;
}

TEST_F(QxcSerializable, MissingFileCallsPersistAndKeepsDefaults) {
    Lamp lamp("lamp");
    EXPECT_FALSE(lamp.LoadParameters("missing.json"));
    EXPECT_EQ(lamp.persisted, "missing.json");
    EXPECT_EQ(lamp.intensity, 1.5f);
    // The empty path is resolved to the object's own file name before Persist receives it.
    EXPECT_FALSE(lamp.LoadParameters(""));
    EXPECT_EQ(lamp.persisted, "lights/lamp.json");
}

TEST_F(QxcSerializable, UnparsableFileLogsAndThrows) {
    dir_.Write("data/broken.json", "{");
    Lamp lamp("lamp");
    ::testing::internal::CaptureStderr();
    try {
        lamp.LoadParameters("broken.json");
        FAIL() << "no exception";
    } catch (const QXC::IOException& e) {
        const std::string what = e.what();
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the parser's own wording open.
        EXPECT_EQ(what.rfind("Serializable::LoadParameters - Error: Can not parse: broken.json ", 0), 0u) << what;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Log: " + what + "\n"), std::string::npos) << err;
        // The file's contents are logged as well as the error.
        EXPECT_NE(err.find("Log: {\n"), std::string::npos) << err;
    }
    EXPECT_EQ(lamp.intensity, 1.5f);
}

} // namespace
