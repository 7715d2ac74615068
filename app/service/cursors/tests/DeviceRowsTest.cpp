/*
 * Checks the row types SystemInfoItem, SystemInfoAttribute and Language, first on their own and
 * then inside a ListCursor. The helpers attribute and item build the rows, and the tests read
 * icons, JSON texts and cells from them. The name of an item steers much of the outcome: it
 * selects the icon, can disable the row and decides which attributes enter the compact JSON. In
 * the cursor tests the rows go into a named vector first, because setRows exchanges its contents
 * with those of the cursor.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cursors/Language.h"
#include "cursors/ListCursor.h"
#include "cursors/SystemInfoItem.h"

namespace {

SystemInfoAttribute attribute(const std::string& name, CursorValue value) {
    return SystemInfoAttribute{name, std::move(value)};
}

// Gives the item a fixed image prefix, so that an expected icon is ":/images" followed by the file
// name. Attributes and minor may be left out, as most icons depend on the name alone.
SystemInfoItem item(const std::string& name, std::vector<SystemInfoAttribute> attributes = {}, const std::string& minor = "") {
    SystemInfoItem result;
    result.name = name;
    result.minor = minor;
    result.imagePrefix = ":/images";
    result.attributes = std::move(attributes);
    return result;
}

// Names are matched with regard to case, and an unmatched one gives none.png. A camera is told
// apart by its minor text. An OpenCL device goes by its first type attribute: with vendor, CPU and
// GPU in that order, the vendor is passed over and the CPU decides. Without a type it falls back
// to gpu.png.
TEST(SystemInfoItem, IconsByName) {
    const SystemInfoAttribute cpu = attribute("type", CursorValue::fromText("CL_DEVICE_TYPE_CPU"));
    const SystemInfoAttribute gpu = attribute("type", CursorValue::fromText("CL_DEVICE_TYPE_GPU"));
    const SystemInfoAttribute other = attribute("vendor", CursorValue::fromText("acme"));
    struct Case { const char* name; SystemInfoItem item; const char* file; };
    const Case cases[] = {
        {"device", item("device"), "/device.png"},
        {"memory", item("memory"), "/ram.png"},
        {"os", item("os"), "/windows.png"},
        {"graphics api", item("DirectX 12 device"), "/3d_api.png"},
        {"cuda", item("Cuda device"), "/gpu.png"},
        {"front camera item", item("frontCamera"), "/front_camera.png"},
        {"camera front", item("camera", {}, "CAMERA_TYPE_FRONT"), "/front_camera.png"},
        {"camera back", item("camera", {}, "CAMERA_TYPE_BACK"), "/back_camera.png"},
        {"camera other", item("camera", {}, "CAMERA_TYPE_EXTERNAL"), "/none.png"},
        {"case matters", item("Device"), "/none.png"},
        {"opencl cpu first", item("OpenCL device", {other, cpu, gpu}), "/cpu.png"},
        {"opencl gpu first", item("OpenCL device", {gpu, cpu}), "/gpu.png"},
        {"opencl neither", item("OpenCL device", {other}), "/gpu.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.item.getIcon(), std::string(":/images") + c.file) << c.name;
    }
}

TEST(SystemInfoItem, EnabledOnlyWithAttributesAndNotForFeaturesOrCameras) {
    const SystemInfoAttribute one = attribute("width", CursorValue::fromInteger(1920));
    // Without attributes the row is disabled; a single one is enough to enable a display.
    EXPECT_EQ(item("display").getValue(5).integer, 0);
    EXPECT_EQ(item("display", {one}).getValue(5).integer, 1);
    // Features and cameras stay disabled even with an attribute.
    EXPECT_EQ(item("features", {one}).getValue(5).integer, 0);
    EXPECT_EQ(item("backCamera", {one}).getValue(5).integer, 0);
}

TEST(SystemInfoItem, AttributesJsonKeepsTypesAndLetsLaterNamesWin) {
    // No attributes give an empty string and not an empty JSON object.
    EXPECT_EQ(item("display").getAttributesJson(), "");
    const SystemInfoItem display = item("display", {
        attribute("width", CursorValue::fromInteger(1920)),
        attribute("dpi", CursorValue::fromReal(96.5)),
        attribute("name", CursorValue::fromText("Panel \"A\"")),
        attribute("serial", CursorValue::null()),
        attribute("width", CursorValue::fromInteger(2560)),
    });
    // The name width occurs twice: the later value 2560 wins but stands at the place of the first,
    // before dpi. Quotes inside a text are escaped, and a null value is written as null rather
    // than left out.
    EXPECT_EQ(display.getAttributesJson(), R"({"width": 2560,"dpi": 96.5,"name": "Panel \"A\"","serial": null})");
    EXPECT_EQ(display.getValue(6).text, display.getAttributesJson());
}

// For a camera only the HDR and flash attributes are kept, under new names; megapixels is dropped
// although it is an integer. For features the integers are kept under their own names. Other items
// give an empty string.
TEST(SystemInfoItem, CompactAttributesJson) {
    const std::vector<SystemInfoAttribute> cameraAttributes = {
        attribute("hasHdr", CursorValue::fromInteger(1)),
        attribute("hasFlash", CursorValue::fromInteger(0)),
        attribute("resolution", CursorValue::fromText("12 MP")),
        attribute("megapixels", CursorValue::fromInteger(12)),
    };
    EXPECT_EQ(item("frontCamera", cameraAttributes).getCompactAttributesJson(), R"({"Camera_HDR": 1,"Camera_Flash": 0})");
    EXPECT_EQ(item("display", cameraAttributes).getCompactAttributesJson(), "");
    EXPECT_EQ(item("features").getCompactAttributesJson(), "");
    const SystemInfoItem features = item("features", {
        attribute("tessellation", CursorValue::fromInteger(1)),
        attribute("ratio", CursorValue::fromReal(1.0)),
        attribute("battery", CursorValue::fromInteger(0)),
    });
    // The ratio 1.0 is left out because it is a real, even though its value is whole. The battery
    // stays, as zero is still an integer.
    EXPECT_EQ(features.getCompactAttributesJson(), R"({"tessellation": 1,"battery": 0})");
    EXPECT_EQ(features.getValue(7).text, features.getCompactAttributesJson());
}

TEST(SystemInfoItem, ColumnsThroughACursor) {
    auto cursor = std::make_shared<ListCursor<SystemInfoItem>>();
    SystemInfoItem cpu = item("cpu", {attribute("cores", CursorValue::fromInteger(8))});
    // Unlike an attribute row, an item carries an id of its own, which column 0 returns.
    cpu.id = 42;
    cpu.major = "Processor";
    std::vector<SystemInfoItem> rows = {cpu};
    cursor->setRows(rows);
    ASSERT_TRUE(cursor->moveToPosition(0));
    EXPECT_EQ(cursor->getColumnCount(), 8);
    const char* const names[] = {"_id", "title", "icon", "major", "minor", "isEnabled", "attributesJson", "compactAttributesJson"};
    for (int column = 0; column < 8; ++column) {
        EXPECT_STREQ(cursor->getColumnName(column), names[column]);
    }
    // Index 8 is one past the last column: its name is empty and, further down, its cell is null.
    EXPECT_STREQ(cursor->getColumnName(8), "");
    EXPECT_EQ(cursor->getLong(0), 42);
    const char* text = nullptr;
    std::size_t length = 0;
    cursor->getString(2, &text, &length);
    EXPECT_STREQ(text, ":/images/cpu.png");
    cursor->getString(3, &text, &length);
    EXPECT_STREQ(text, "Processor");
    EXPECT_TRUE(cursor->isNull(8));
}

TEST(SystemInfoAttribute, IdIsTheRowAddressAndValueKeepsItsType) {
    auto cursor = std::make_shared<ListCursor<SystemInfoAttribute>>();
    std::vector<SystemInfoAttribute> rows = {
        attribute("cores", CursorValue::fromInteger(8)),
        attribute("clock", CursorValue::fromReal(3.5)),
        attribute("name", CursorValue::fromText("cpu0")),
        attribute("missing", CursorValue::null()),
    };
    cursor->setRows(rows);
    ASSERT_TRUE(cursor->moveToPosition(0));
    const std::int64_t firstId = cursor->getLong(0);
    EXPECT_EQ(cursor->getLong(0), firstId);
    // The id is the address of the row inside the cursor's own vector, so it is compared with
    // rows() and not with the local vector, which no longer holds these rows.
    EXPECT_EQ(firstId, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&cursor->rows()[0])));
    // Column 2 passes the value on with its type, so integer, real, text and null can follow one
    // another in the same column.
    EXPECT_EQ(cursor->getType(2), CursorValue::TYPE_INTEGER);
    ASSERT_TRUE(cursor->moveToPosition(1));
    EXPECT_NE(cursor->getLong(0), firstId);
    EXPECT_EQ(cursor->getType(2), CursorValue::TYPE_REAL);
    ASSERT_TRUE(cursor->moveToPosition(2));
    EXPECT_EQ(cursor->getType(2), CursorValue::TYPE_TEXT);
    ASSERT_TRUE(cursor->moveToPosition(3));
    EXPECT_TRUE(cursor->isNull(2));
    EXPECT_STREQ(cursor->getColumnName(1), "title");
    EXPECT_STREQ(cursor->getColumnName(3), "");
}

// A language has a single column, and the index is ignored: out-of-range and negative indexes give
// the same title and code. The other row types answer such an index with an empty name and null.
TEST(Language, EveryColumnIsTheCode) {
    auto cursor = std::make_shared<ListCursor<Language>>();
    std::vector<Language> rows = {{"de"}, {"en"}};
    cursor->setRows(rows);
    EXPECT_EQ(cursor->getColumnCount(), 1);
    EXPECT_STREQ(cursor->getColumnName(0), "title");
    EXPECT_STREQ(cursor->getColumnName(5), "title");
    EXPECT_STREQ(cursor->getColumnName(-1), "title");
    ASSERT_TRUE(cursor->moveToPosition(1));
    for (int column : {0, 3, -2}) {
        EXPECT_EQ(cursor->getType(column), CursorValue::TYPE_TEXT);
        EXPECT_FALSE(cursor->isNull(column));
        const char* text = nullptr;
        std::size_t length = 0;
        cursor->getString(column, &text, &length);
        EXPECT_STREQ(text, "en");
    }
}

} // namespace
