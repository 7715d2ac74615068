/*
 * Pins down what a merge of key and text properties may change in a SystemInfo record that already
 * holds values. Most tests prepare a record, pass a small property map to updateFromProperties and
 * compare the result, and one builds its map with deviceProperties to check the round trip.
 * Together they fix the precedence: a field key overwrites its field, while attributes and
 * features already in the record win over incoming ones. A list is visited only as far as its
 * count key says. The last two tests cover restrictionsFrom and lastKeySegment, which work on keys
 * without a record.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sysinfo/PropertyArchive.h"
#include "sysinfo/ServerMerge.h"

namespace {

using sysinf::PropertyMap;
using sysinf::SystemInfo;

// std::map sorts the entries, so setString gets them in key order however a test writes them. A
// key written twice in the braces keeps its first text.
PropertyMap mapOf(const std::map<std::string, std::string>& entries) {
    PropertyMap properties;
    for (const auto& [key, text] : entries) {
        properties.setString(key, text);
    }
    return properties;
}

// Fields other than name and width keep their defaults. Each call builds a fresh record, so a test
// can call it again for an unchanged reference.
SystemInfo twoDisplays() {
    SystemInfo info;
    info.display.resize(2);
    info.display[0].name = "First";
    info.display[0].widthPixels = 1920;
    info.display[1].name = "Second";
    info.display[1].widthPixels = 1280;
    return info;
}

TEST(ServerMergeTest, AMapWithoutKnownKeysOnlyMarksTheSingleRecords) {
    SystemInfo info = twoDisplays();
    info.device.name = "Model";
    info.memory.size = 1024;
    info.features = {{"wifi", true}};
    // Copied before the merge, so the comparison of whole records also covers what must stay as it
    // was: the displays get no mark because no display/count came, and neither foreign key turns
    // into an attribute.
    SystemInfo expected = info;
    expected.device.hasMajorMinor = true;
    expected.os.hasMajorMinor = true;
    expected.memory.hasMajorMinor = true;
    sysinf::updateFromProperties(info, mapOf({{"unrelated/key", "1"}, {"appinfo/version", "5.0.1"}}));
    EXPECT_EQ(info, expected);
}

TEST(ServerMergeTest, TheCountGrowsAListAndLimitsTheUpdatedElements) {
    SystemInfo grown = twoDisplays();
    // Count 3 on a list of two appends index 2 and updates indexes 0 to 2.
    sysinf::updateFromProperties(grown, mapOf({{"display/count", "3"}, {"display/2/name", "Third"},
                                               {"display/1/name", "Renamed"}}));
    ASSERT_EQ(grown.display.size(), 3u);
    EXPECT_EQ(grown.display[1].name, "Renamed");
    EXPECT_EQ(grown.display[2].name, "Third");
    // No width or diagonal was sent for the appended element, so it shows the defaults of a new
    // one.
    EXPECT_EQ(grown.display[2].widthPixels, -1);
    EXPECT_EQ(grown.display[2].diagonal, -1.0);
    EXPECT_TRUE(grown.display[2].hasMajorMinor);

    SystemInfo limited = twoDisplays();
    // Count 1 on a list of two visits index 0 only. The list keeps its second element, and the key
    // for display/1 has no effect.
    sysinf::updateFromProperties(limited, mapOf({{"display/count", "1"}, {"display/0/name", "Renamed"},
                                                 {"display/1/name", "Ignored"}}));
    ASSERT_EQ(limited.display.size(), 2u);
    EXPECT_EQ(limited.display[0].name, "Renamed");
    EXPECT_TRUE(limited.display[0].hasMajorMinor);
    EXPECT_EQ(limited.display[1], twoDisplays().display[1]);
}

TEST(ServerMergeTest, CountsOutsideTheBoundNeitherShrinkNorExplodeTheList) {
    struct Case { const char* count; std::size_t size; };
    // Negative, zero, empty and non-numeric counts leave the two displays alone. The last count
    // does not fit in 32 bits and is cut to 256 elements, so a bad answer cannot make the list
    // grow without limit.
    static const Case kCases[] = {
        {"-4", 2u}, {"0", 2u}, {"", 2u}, {"many", 2u}, {"1000000000000", 256u},
    };
    for (const Case& c : kCases) {
        SystemInfo info = twoDisplays();
        sysinf::updateFromProperties(info, mapOf({{"display/count", c.count}, {"cpu/count", c.count}}));
        EXPECT_EQ(info.display.size(), c.size) << c.count;
        // The processor list starts empty, so only the upper bound is checked here.
        EXPECT_LE(info.cpu.size(), 256u) << c.count;
    }
}

TEST(ServerMergeTest, AListLevelMajorOverridesEveryElement) {
    SystemInfo info = twoDisplays();
    // Element 0 brings its own major text and loses it to display/major; element 1 brings none and
    // gets the same title. The minor text has no list-level key here, so it stays a matter of each
    // element.
    sysinf::updateFromProperties(info, mapOf({{"display/count", "2"}, {"display/major", "Server title"},
                                              {"display/0/major", "Own title"}, {"display/1/minor", "Own minor"}}));
    EXPECT_EQ(info.display[0].major, "Server title");
    EXPECT_EQ(info.display[1].major, "Server title");
    EXPECT_EQ(info.display[0].minor, "");
    EXPECT_EQ(info.display[1].minor, "Own minor");
}

TEST(ServerMergeTest, FieldKeysFillFieldsAndOtherKeysBecomeNewAttributes) {
    SystemInfo info;
    // Eleven elements make index 10 valid. Its keys also begin with the characters display/1, so
    // they would land in element 1 if the index were matched without its closing slash.
    info.display.resize(11);
    info.display[1].attributes["vendor"] = "old";
    sysinf::updateFromProperties(info, mapOf({
        {"display/count", "11"},
        {"display/1/res/x", "2560"},
        {"display/1/dpi/y", "108.5"},
        {"display/1/panel/kind", "IPS"},
        {"display/1/vendor", "new"},
        {"display/10/refresh", "144"},
    }));
    EXPECT_EQ(info.display[1].widthPixels, 2560);
    EXPECT_EQ(info.display[1].yDpi, 108.5);
    // The attribute name is the last segment, so panel/kind becomes kind. The vendor already
    // present keeps its old text, and res/x and dpi/y are missing here because they filled fields.
    EXPECT_EQ(info.display[1].attributes,
              (sysinf::AttributeMap{{"kind", "IPS"}, {"vendor", "old"}}));
    EXPECT_EQ(info.display[10].attributes, (sysinf::AttributeMap{{"refresh", "144"}}));
}

TEST(ServerMergeTest, SingleRecordsTakeTheirKeysAndTheRestAsAttributes) {
    SystemInfo info;
    info.device.attributes["board"] = "kept";
    sysinf::updateFromProperties(info, mapOf({
        {"device/name", "Server model"},
        {"device/major", "Maker"},
        {"device/board", "replaced?"},
        {"device/chipset", "X670"},
        {"os/long", "Debian 12"},
        {"os/build_details/kernel", "6.1"},
        {"memory/size", "17179869184"},
        {"memory/details", "DDR5"},
    }));
    EXPECT_EQ(info.device.name, "Server model");
    EXPECT_EQ(info.device.major, "Maker");
    EXPECT_EQ(info.device.chipset, "X670");
    // The major text appears both as field and as attribute, whereas name and chipset fill their
    // fields alone. The board from before the merge is kept.
    EXPECT_EQ(info.device.attributes, (sysinf::AttributeMap{{"board", "kept"}, {"major", "Maker"}}));
    EXPECT_EQ(info.os.longName, "Debian 12");
    EXPECT_EQ(info.os.attributes, (sysinf::AttributeMap{{"kernel", "6.1"}}));
    // 17179869184 is 16 times 2^30, so the size must be parsed and stored in more than 32 bits.
    EXPECT_EQ(info.memory.size, 17179869184);
    EXPECT_EQ(info.memory.details, "DDR5");
}

TEST(ServerMergeTest, ProcessorClockComesFromTheServersMegahertzKey) {
    SystemInfo info;
    info.cpu.resize(1);
    // Three different clocks tell the sources apart: 3000 was in the record, 4200 comes under
    // frequency and 5100 under frequencyMHz. The expected 5100 shows that the record's value is
    // replaced, and not by the 4200.
    info.cpu[0].frequency = 3000.0;
    sysinf::updateFromProperties(info, mapOf({{"cpu/count", "1"}, {"cpu/0/frequency", "4200"},
                                              {"cpu/0/frequencyMHz", "5100"}, {"cpu/0/cores", "16"}}));
    EXPECT_EQ(info.cpu[0].frequency, 5100.0);
    EXPECT_EQ(info.cpu[0].cores, 16);
    // The device's own clock key names the field, never an attribute beside it.
    EXPECT_TRUE(info.cpu[0].attributes.empty());
}

TEST(ServerMergeTest, CameraFlagsAndBatteryFieldsAreReadPerElement) {
    SystemInfo info;
    info.camera.resize(1);
    info.battery.resize(1);
    sysinf::updateFromProperties(info, mapOf({
        {"camera/count", "1"}, {"camera/0/has/flash", "1"}, {"camera/0/pic/x", "1920"},
        {"camera/0/type", "CAMERA_TYPE_FRONT"},
        {"battery/count", "1"}, {"battery/0/name", "BAT0"}, {"battery/0/mah", "4800.5"},
        {"battery/0/level", "0.2"},
    }));
    EXPECT_TRUE(info.camera[0].hasFlash);
    EXPECT_FALSE(info.camera[0].hasFaceDetection);
    EXPECT_EQ(info.camera[0].pictureWidthPixels, 1920);
    EXPECT_EQ(info.camera[0].type, "CAMERA_TYPE_FRONT");
    EXPECT_EQ(info.battery[0].name, "BAT0");
    EXPECT_EQ(info.battery[0].mah, 4800.5);
    // The 0.2 sent as battery/0/level is not taken over, so the level keeps its default.
    EXPECT_EQ(info.battery[0].level, -1.0);

    // This second map has no has/flash key. The flag set by the first merge must survive, since a
    // missing key means no change rather than false.
    sysinf::updateFromProperties(info, mapOf({{"camera/count", "1"}, {"camera/0/has/face_detection", "1"}}));
    EXPECT_TRUE(info.camera[0].hasFlash);
    EXPECT_TRUE(info.camera[0].hasFaceDetection);
}

TEST(ServerMergeTest, ServerFeaturesAndSensorsJoinWithoutReplacing) {
    SystemInfo info;
    // The record already says false for wifi and the server says 1. The local answer stays, and
    // only the unknown nfc is added.
    info.features = {{"wifi", false}};
    sysinf::updateFromProperties(info, mapOf({{"features/server/nfc", "1"}, {"features/server/wifi", "1"},
                                              {"sensor/server/light", "12 lx"}}));
    EXPECT_TRUE(info.hasFeatures);
    EXPECT_EQ(info.features, (std::map<std::string, bool>{{"nfc", true}, {"wifi", false}}));
    EXPECT_TRUE(info.hasSensors);
    EXPECT_EQ(info.sensor, (std::map<std::string, std::string>{{"light", "12 lx"}}));

    SystemInfo untouched;
    // Without the server segment the key is not a server feature, so neither flag is raised.
    sysinf::updateFromProperties(untouched, mapOf({{"features/wifi", "1"}}));
    EXPECT_FALSE(untouched.hasFeatures);
    EXPECT_FALSE(untouched.hasSensors);
}

TEST(ServerMergeTest, PropertiesMergedIntoAnEmptyRecordRebuildTheDescribedParts) {
    SystemInfo source;
    source.device.name = "Model";
    source.device.manufacturer = "Maker";
    source.display.resize(1);
    source.display[0].name = "Panel";
    source.display[0].widthPixels = 3840;
    // The height is left unset on purpose: its default of -1 travels along in the minor text,
    // which arrives as 3840x-1.
    source.display[0].xDpi = 163.18;
    source.gpu.resize(1);
    source.gpu[0].name = "Adapter";
    source.gpu[0].memory = 8589934592;
    source.storage.resize(1);
    source.storage[0].size = 500107862016;
    source.storage[0].isRemovable = true;
    source.camera.resize(1);
    source.camera[0].hasHdr = true;
    SystemInfo rebuilt;
    sysinf::updateFromProperties(rebuilt, sysinf::deviceProperties(source));
    EXPECT_EQ(rebuilt.device.name, "Model");
    // The source sets a manufacturer and no major text, so the major text here was derived from it
    // when the properties were written.
    EXPECT_EQ(rebuilt.device.major, "Maker");
    ASSERT_EQ(rebuilt.display.size(), 1u);
    EXPECT_EQ(rebuilt.display[0].widthPixels, 3840);
    EXPECT_EQ(rebuilt.display[0].xDpi, 163.18);
    EXPECT_EQ(rebuilt.display[0].minor, "3840x-1");
    EXPECT_EQ(rebuilt.gpu[0].memory, 8589934592);
    EXPECT_EQ(rebuilt.storage[0].size, 500107862016);
    EXPECT_TRUE(rebuilt.storage[0].isRemovable);
    EXPECT_TRUE(rebuilt.camera[0].hasHdr);
}

TEST(ServerMergeTest, RestrictionsTakeTheTestNameAfterThePrefix) {
    // Two keys lead to the name gl_manhattan, as the name ends at the next slash, and the text of
    // the longer key is the one expected. The bare prefix, the prefix with an empty name and the
    // not_supported key must give no entry.
    const PropertyMap properties = mapOf({
        {"server/restriction_reason/gl_manhattan", "too slow"},
        {"server/restriction_reason/gl_manhattan/detail", "driver bug"},
        {"server/restriction_reason/vk_alu", "no Vulkan"},
        {"server/restriction_reason", "no test"},
        {"server/restriction_reason/", "empty name"},
        {"server/not_supported/gl_trex", "1"},
    });
    EXPECT_EQ(sysinf::restrictionsFrom(properties),
              (std::map<std::string, std::string>{{"gl_manhattan", "driver bug"}, {"vk_alu", "no Vulkan"}}));
    EXPECT_TRUE(sysinf::restrictionsFrom(mapOf({{"device/name", "x"}})).empty());
}

// This is the naming the merge tests expect, where display/1/panel/kind became the attribute kind.
// A key without a slash is its own last segment, and a trailing slash gives an empty one.
TEST(ServerMergeTest, LastKeySegment) {
    EXPECT_EQ(sysinf::lastKeySegment("features/server/nfc"), "nfc");
    EXPECT_EQ(sysinf::lastKeySegment("plain"), "plain");
    EXPECT_EQ(sysinf::lastKeySegment("trailing/"), "");
}

} // namespace
