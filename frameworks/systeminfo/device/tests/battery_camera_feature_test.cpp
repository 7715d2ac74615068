/*
 * Tests the battery, camera and feature queries at two levels. The first tests pass hand-made
 * records and rows to the conversion functions; the later ones write a small sysfs tree into a
 * fixture folder and run the whole collector on it. Nothing is read from the machine's own
 * hardware, so the expected numbers follow from the values written in the test.
 */
#include "device_queries.h"
#include "systeminfo/windows_device_info_collector.h"

#include <gtest/gtest.h>

#include "wmi/testing/fixture_tree.h"

namespace {

using namespace sysinf;

TEST(Batteries, RecordToBatteryInfo)
{
    BatteryRecord record;
    record.status = 2;
    record.chemistry = 6;
    record.designCapacity = 50000;
    record.designVoltage = 11400;
    // The level is 25000 / 50000 = 0.5, from the system-wide status and not from the record. The
    // charge is 50000 * 1000 / 11400 = 4385.96 mAh.
    const BatteryInfo battery = batteryInfoFrom(record, {true, 25000, 50000});
    EXPECT_TRUE(battery.isConnected);
    EXPECT_FALSE(battery.isCharging);
    EXPECT_EQ(battery.technology, "Lithium-ion");
    EXPECT_NEAR(battery.mah, 4385.964912, 1e-6);
    EXPECT_EQ(battery.level, 0.5);
    EXPECT_TRUE(battery.name.empty());

    struct Case { uint32_t status; bool charging; bool connected; };
    // 6 and 9 mean charging and connected, 2 and 3 connected without charging, and 1, 4 and 10
    // neither. The default system status has no capacity to divide by, so the level is -1 for all
    // of them.
    const Case statuses[] = {{1, false, false}, {2, false, true}, {3, false, true}, {4, false, false},
        {6, true, true}, {9, true, true}, {10, false, false}};
    for (const auto& c : statuses) {
        record.status = c.status;
        const BatteryInfo b = batteryInfoFrom(record, {});
        EXPECT_EQ(b.isCharging, c.charging) << c.status;
        EXPECT_EQ(b.isConnected, c.connected) << c.status;
        EXPECT_EQ(b.level, -1.0) << c.status;
    }

    struct Chem { uint32_t chemistry; const char* text; };
    // The last two rows check that 1 and 2 both read as "Unknown".
    const Chem chemistries[] = {{3, "Lead Acid"}, {4, "Nickel Cadmium"}, {5, "Nickel Metal Hydride"},
        {7, "Zinc air"}, {8, "Lithium Polymer"}, {2, "Unknown"}, {1, "Unknown"}};
    for (const auto& c : chemistries) {
        record.chemistry = c.chemistry;
        EXPECT_EQ(batteryInfoFrom(record, {}).technology, c.text) << c.chemistry;
    }

    // Without a design capacity no charge can be computed, and -1 says so where 0 would look like
    // a measured value.
    record.designCapacity = 0;
    EXPECT_EQ(batteryInfoFrom(record, {}).mah, -1.0);
}

TEST(Batteries, ACompletedCapacityTimesItsMultiplierDoesNotWrap)
{
    wmi::Object row;
    // 5000000 * 1000 is 5000000000, more than 32 bits hold; a 32-bit product would come out as
    // 705032704. The row also mixes types, with the voltage as a 64-bit value and the other two as
    // 32-bit ones.
    row.set("DesignCapacity", wmi::Variant::uint32(5000000));
    row.set("CapacityMultiplier", wmi::Variant::uint32(1000));
    row.set("DesignVoltage", wmi::Variant::uint64(11400));
    BatteryRecord record;
    completeBatteryFrom(row, record);
    EXPECT_EQ(record.designCapacity, 5000000000u);
    EXPECT_NEAR(batteryInfoFrom(record, {}).mah, 5000000000.0 * 1000.0 / 11400.0, 1e-3);

    // An ordinary product, 5000 * 10, and a row without DesignVoltage: the capacity is completed
    // all the same.
    wmi::Object small;
    small.set("DesignCapacity", wmi::Variant::uint32(5000));
    small.set("CapacityMultiplier", wmi::Variant::uint32(10));
    BatteryRecord other;
    completeBatteryFrom(small, other);
    EXPECT_EQ(other.designCapacity, 50000u);
}

TEST(Batteries, WqlLiteralEscapesQuotesAndBackslashes)
{
    EXPECT_EQ(wqlStringLiteral("plain"), "\"plain\"");
    // Quotes and backslashes inside the text each gain a backslash, and the whole is put in double
    // quotes. Unescaped, the quote before b would end the literal early and break the query.
    EXPECT_EQ(wqlStringLiteral("a \"b\" c\\d"), "\"a \\\"b\\\" c\\\\d\"");
}

class PowerSupplies : public ::testing::Test {
protected:
    // Writes one battery folder as the kernel lays it out, with a newline after each value. Energy
    // is in microwatt-hours and voltage in microvolts: 57 Wh at 11.4 V make the 5000 mAh expected
    // below, and 12500000 of 50000000 make the level 0.25.
    void battery(const std::string& entry, const std::string& model, const std::string& status)
    {
        const std::string dir = "sys/class/power_supply/" + entry + "/";
        tree.write(dir + "type", "Battery\n");
        tree.write(dir + "model_name", model + "\n");
        tree.write(dir + "status", status + "\n");
        tree.write(dir + "technology", "Li-poly\n");
        tree.write(dir + "energy_full_design", "57000000\n");
        tree.write(dir + "voltage_min_design", "11400000\n");
        tree.write(dir + "energy_full", "50000000\n");
        tree.write(dir + "energy_now", "12500000\n");
    }
    wmi::test::FixtureTree tree;
};

TEST_F(PowerSupplies, BatteriesWithTheSystemWideLevel)
{
    battery("BAT0", "Main", "Charging");
    // A model name with quotes and a backslash checks that such characters survive the way through
    // the collector.
    battery("BAT1", "Quote \"q\" and \\ back", "Unknown");
    ::testing::internal::CaptureStdout();
    const auto batteries = WindowsDeviceInfoCollector(tree.sources()).getBatteryInfo();
    const std::string output = ::testing::internal::GetCapturedStdout();
    // WmiQuery reports a refused query on standard output as "Query failed." and then just yields
    // no rows, so the captured text is searched as well as the result.
    EXPECT_EQ(output.find("failed"), std::string::npos) << output;
    // ASSERT and not EXPECT, because the lines below index into the vector.
    ASSERT_EQ(batteries.size(), 2u);
    EXPECT_TRUE(batteries[0].isCharging);
    EXPECT_EQ(batteries[0].technology, "Lithium Polymer");
    EXPECT_EQ(batteries[0].mah, 5000.0);
    // Both batteries hold 12.5 of 50 Wh, so the level over the whole system, 25 of 100, is 0.25 as
    // well.
    EXPECT_EQ(batteries[0].level, 0.25);
    EXPECT_EQ(batteries[1].level, 0.25);
    // The status "Unknown" counts as connected but not charging.
    EXPECT_TRUE(batteries[1].isConnected);
    EXPECT_FALSE(batteries[1].isCharging);
}

TEST_F(PowerSupplies, ADesktopHasNoBattery)
{
    // A mains adapter is listed in the same folder as batteries and must be told apart by its type
    // file.
    tree.write("sys/class/power_supply/AC/type", "Mains\n");
    tree.write("sys/class/power_supply/AC/online", "1\n");
    EXPECT_TRUE(WindowsDeviceInfoCollector(tree.sources()).getBatteryInfo().empty());
    // A root that doesn't exist gives the same empty list and no exception.
    EXPECT_TRUE(WindowsDeviceInfoCollector({tree.root() / "absent", "x86_64"}).getBatteryInfo().empty());
}

TEST(CamerasAndFeatures, ALaptopWithEverything)
{
    wmi::test::FixtureTree tree;
    tree.write("sys/class/video4linux/video0/name", "USB Video Camera\n");
    tree.folder("sys/class/net/wlan0/wireless");
    tree.folder("sys/class/bluetooth/hci0");
    tree.write("sys/bus/iio/devices/iio:device0/in_accel_x_raw", "1\n");
    WindowsDeviceInfoCollector collector(tree.sources());

    const auto cameras = collector.getCameraInfo();
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].name, "USB Video Camera");
    EXPECT_EQ(cameras[0].type, "CAMERA_TYPE_FRONT");
    // The tree holds a name for the camera but no frame sizes, so the width keeps its "not known"
    // value of -1.
    EXPECT_EQ(cameras[0].pictureWidthPixels, -1);

    const std::map<std::string, bool> all{
        {"accelerometer", true}, {"bluetooth", true}, {"camera (face)", true}, {"wifi", true}};
    EXPECT_EQ(collector.getFeatures(), all);
    // The accelerometer counts as a feature, yet the sensor list stays empty.
    EXPECT_TRUE(collector.getSensors().empty());
}

TEST(CamerasAndFeatures, WirelessWithoutBluetoothStillGivesFourKeys)
{
    wmi::test::FixtureTree tree;
    // Here a phy80211 folder marks the wireless interface, where the test above uses one named
    // wireless; both must count. eth0 has neither.
    tree.folder("sys/class/net/wlan0/phy80211");
    tree.folder("sys/class/net/eth0");
    // The video node is made as in the test above, apart from its name. With this name it is
    // neither a camera in the list nor a "camera (face)" feature.
    tree.write("sys/class/video4linux/video0/name", "Capture Card\n");
    WindowsDeviceInfoCollector collector(tree.sources());
    const std::map<std::string, bool> expected{
        {"accelerometer", false}, {"bluetooth", false}, {"camera (face)", false}, {"wifi", true}};
    EXPECT_EQ(collector.getFeatures(), expected);
    EXPECT_TRUE(collector.getCameraInfo().empty());

    // Even without a tree to read, the four keys are there and false, so callers can look them up
    // without testing for absence.
    const auto failed = WindowsDeviceInfoCollector({tree.root() / "absent", "x86_64"}).getFeatures();
    EXPECT_EQ(failed.size(), 4u);
    for (const auto& [name, present] : failed)
        EXPECT_FALSE(present) << name;
}

} // namespace
