/*
 * Runs the whole query path against a made-up laptop written into a temporary folder. Each Laptop
 * test starts from the tree that SetUp fills, may add files, and then queries classes or calls the
 * state readers on it. The query helper goes through Locator, Services and Enumerator as a client
 * would, and text turns a property into a string to compare. Files written in the middle of a test
 * are expected to show up in its next query. The last test uses the running machine instead.
 */
#include "wmi/system_state.h"
#include "wmi/wmi.h"

#include <gtest/gtest.h>

#include "wmi/testing/fixture_tree.h"

namespace {

using namespace wmi;

// Written into the serial, UUID and address files below; NoSerialUuidOrAddressReachesAProperty
// searches the results for it.
const char* const kSecret = "SECRET-7f3a";

// A laptop: two packages of two logical processors, one memory module, a disk and a loop
// device, a graphics card with a named monitor and an unnamed one, a battery, a webcam with a
// metadata node, a wireless adapter, Bluetooth and an accelerometer. Serial numbers, UUIDs
// and addresses carry a marker that must never reach a property.
class Laptop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // WBEM_S_FALSE would fail here: the count on this thread has to be back at 0, which the
        // uninitialize in TearDown sees to.
        ASSERT_EQ(initialize(), WBEM_S_NO_ERROR);
        tree.write("sys/class/dmi/id/sys_vendor", "Maker Inc.\n");
        tree.write("sys/class/dmi/id/product_name", "Book 13\n");
        tree.write("sys/class/dmi/id/product_serial", kSecret);
        tree.write("sys/class/dmi/id/product_uuid", kSecret);
        tree.write("proc/sys/kernel/hostname", "host1\n");
        tree.write("proc/sys/kernel/osrelease", "6.1.0-test\n");
        std::string cpuinfo;
        // Processors 0 and 1 form package 0, processors 2 and 3 package 1, each package with cores
        // 0 and 1.
        for (int i = 0; i < 4; ++i)
            cpuinfo += "processor\t: " + std::to_string(i) + "\nvendor_id\t: VendorX\nmodel name\t: Chip " + std::to_string(i / 2)
                + "\nphysical id\t: " + std::to_string(i / 2) + "\ncore id\t: " + std::to_string(i % 2)
                + "\ncpu cores\t: 2\ncpu MHz\t: 1800.6\n\n";
        tree.write("proc/cpuinfo", cpuinfo);
        // Only cpu0 gets a maximum frequency, in kHz, so package 1 has nothing but its cpu MHz
        // lines.
        tree.write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3400000\n");
        tree.write("proc/meminfo", "MemTotal:       16303772 kB\nMemFree: 1 kB\n");
        tree.write("sys/block/nvme0n1/device/model", "Disk 512GB   \n");
        tree.write("sys/block/nvme0n1/device/serial", kSecret);
        // Counted in sectors of 512 bytes, whatever the disk's own sector size.
        tree.write("sys/block/nvme0n1/size", "1000215216\n");
        tree.write("sys/block/nvme0n1/removable", "0\n");
        // A block device without a device folder; it must not show up as a disk.
        tree.write("sys/block/loop0/size", "8\n");
        tree.write("sys/block/sdb/device/model", "Stick\n");
        tree.write("sys/block/sdb/size", "100\n");
        tree.write("sys/block/sdb/removable", "1\n");
        tree.write("sys/class/drm/card0/device/uevent",
            "DRIVER=gfxdrv\nPCI_ID=8086:5912\nPCI_SUBSYS_ID=17AA:2248\n");
        tree.write("sys/module/gfxdrv/version", "2.5\n");
        tree.write("sys/class/drm/card0-eDP-1/status", "connected\n");
        tree.write("sys/class/drm/card0-eDP-1/modes", "2560x1600\n1920x1200\n");
        tree.writeBytes("sys/class/drm/card0-eDP-1/edid", test::edidWithName("Panel One"));
        // No edid file is written for this connector, which makes it the unnamed monitor.
        tree.write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
        tree.write("sys/class/drm/card0-HDMI-A-1/modes", "1920x1080\n");
        tree.write("sys/class/drm/card0-DP-1/status", "disconnected\n");
        tree.write("sys/class/power_supply/AC/type", "Mains\n");
        tree.write("sys/class/power_supply/AC/online", "1\n");
        tree.write("sys/class/power_supply/BAT0/type", "Battery\n");
        tree.write("sys/class/power_supply/BAT0/status", "Charging\n");
        tree.write("sys/class/power_supply/BAT0/technology", "Li-ion\n");
        // The quotes in the name exercise the escapes of WQL literals.
        tree.write("sys/class/power_supply/BAT0/model_name", "Cell \"A\"\n");
        tree.write("sys/class/power_supply/BAT0/serial_number", kSecret);
        // sysfs gives energy in microwatt-hours and voltage in microvolts, hence three more zeros
        // than in the expected values.
        tree.write("sys/class/power_supply/BAT0/energy_full_design", "50000000\n");
        tree.write("sys/class/power_supply/BAT0/energy_full", "40000000\n");
        tree.write("sys/class/power_supply/BAT0/energy_now", "10000000\n");
        tree.write("sys/class/power_supply/BAT0/voltage_min_design", "11400000\n");
        tree.write("sys/class/power_supply/BAT0/capacity", "25\n");
        tree.write("sys/class/power_supply/hid-mouse/type", "Battery\n");
        // Scope Device marks the battery of an attached device, which must not count as one of the
        // system's.
        tree.write("sys/class/power_supply/hid-mouse/scope", "Device\n");
        tree.write("sys/class/video4linux/video0/name", "Integrated Webcam\n");
        tree.write("sys/class/video4linux/video0/index", "0\n");
        tree.write("sys/class/video4linux/video1/name", "Integrated Webcam\n");
        // A second node of the same webcam: the names are equal, and only the index tells the two
        // apart.
        tree.write("sys/class/video4linux/video1/index", "1\n");
        tree.write("sys/bus/iio/devices/iio:device0/name", "accel_3d\n");
        tree.write("sys/bus/iio/devices/iio:device0/in_accel_x_raw", "0\n");
        tree.write("sys/class/net/lo/address", kSecret);
        tree.write("sys/class/net/wlp2s0/address", kSecret);
        // wlp2s0 gets a wireless folder and enp0s1 none, as on a real system.
        tree.folder("sys/class/net/wlp2s0/wireless");
        tree.write("sys/class/net/enp0s1/address", kSecret);
        tree.write("sys/class/bluetooth/hci0/address", kSecret);
        // A connection of hci0 rather than a second adapter.
        tree.folder("sys/class/bluetooth/hci0:42");
    }
    void TearDown() override { uninitialize(); }

    std::vector<Object> query(const std::string& wql, const std::string& nameSpace = "ROOT\\CIMV2")
    {
        std::unique_ptr<Locator> locator;
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT returns without a value and so
        // fits only void functions.
        EXPECT_EQ(Locator::create(tree.sources(), locator), WBEM_S_NO_ERROR);
        std::unique_ptr<Services> services;
        EXPECT_EQ(locator->connectServer(nameSpace, services), WBEM_S_NO_ERROR);
        std::unique_ptr<Enumerator> rows;
        EXPECT_EQ(services->execQuery("WQL", wql, rows), WBEM_S_NO_ERROR);
        std::vector<Object> result;
        std::unique_ptr<Object> row;
        // rows stays null when execQuery failed, and the loop is then skipped.
        while (rows && rows->next(row) == WBEM_S_NO_ERROR)
            result.push_back(*row);
        return result;
    }

    // The two markers keep an absent property apart from one that is present but null.
    static std::string text(const Object& o, const std::string& name)
    {
        Variant v;
        if (o.get(name, v) != WBEM_S_NO_ERROR)
            return "<missing>";
        return v.toText().value_or("<null>");
    }

    // GoogleTest makes a new fixture object for each test, so files added by one test are not seen
    // by another.
    test::FixtureTree tree;
};

TEST_F(Laptop, ComputerProcessorsMemoryAndDisks)
{
    const auto computer = query("SELECT Manufacturer, Model, SystemType FROM Win32_ComputerSystem");
    ASSERT_EQ(computer.size(), 1u);
    EXPECT_EQ(text(computer[0], "Manufacturer"), "Maker Inc.");
    EXPECT_EQ(text(computer[0], "Model"), "Book 13");
    EXPECT_EQ(text(computer[0], "SystemType"), "x64-based PC");

    const auto cpus = query("SELECT * FROM Win32_Processor");
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(text(cpus[0], "Name"), "Chip 0");
    // Package 0 takes the 3400000 kHz of cpu0; package 1 falls back to 1800.6 MHz, rounded to
    // 1801.
    EXPECT_EQ(text(cpus[0], "MaxClockSpeed"), "3400");
    EXPECT_EQ(text(cpus[1], "MaxClockSpeed"), "1801");
    EXPECT_EQ(text(cpus[1], "NumberOfCores"), "2");
    EXPECT_EQ(text(cpus[1], "NumberOfLogicalProcessors"), "2");

    const auto memory = query("SELECT Capacity, MemoryType, Speed FROM CIM_PhysicalMemory");
    ASSERT_EQ(memory.size(), 1u);
    // Without firmware tables a single module stands for the whole MemTotal, given in units of
    // 1024 bytes, and its speed is unknown.
    EXPECT_EQ(text(memory[0], "Capacity"), std::to_string(16303772ull * 1024));
    EXPECT_EQ(text(memory[0], "Speed"), "<null>");

    const auto disks = query("SELECT * FROM Win32_DiskDrive");
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(text(disks[0], "Caption"), "Disk 512GB");
    // 1000215216 sectors make 512110190592 bytes.
    EXPECT_EQ(text(disks[0], "Size"), std::to_string(1000215216ull * 512));
    EXPECT_EQ(text(disks[1], "MediaType"), "Removable Media");
}

TEST_F(Laptop, MemoryModulesFromFirmwareTables)
{
    // A raw SMBIOS type 17 record of 0x28 bytes. Two-byte numbers have the low byte first: 0x00
    // 0x20 is 0x2000 = 8192, and 0x40 0x06 is 0x0640 = 1600.
    std::vector<uint8_t> module(0x28, 0);
    module[0] = 17;
    module[1] = 0x28;
    module[0x0C] = 0x00; // 8192 MB
    module[0x0D] = 0x20;
    module[0x12] = 0x18; // DDR3
    module[0x15] = 0x40; // 1600
    module[0x16] = 0x06;
    tree.writeBytes("sys/firmware/dmi/entries/17-0/raw", module);
    // The same record with size 0, which stands for a slot without a module.
    std::vector<uint8_t> empty = module;
    empty[0x0C] = empty[0x0D] = 0;
    tree.writeBytes("sys/firmware/dmi/entries/17-1/raw", empty);

    const auto memory = query("SELECT Capacity, MemoryType, Speed FROM CIM_PhysicalMemory");
    // One row: the filled record replaces the figure from meminfo, and the empty slot is skipped.
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_EQ(text(memory[0], "Capacity"), "8589934592");
    EXPECT_EQ(text(memory[0], "MemoryType"), "24");
    EXPECT_EQ(text(memory[0], "Speed"), "1600");
}

TEST_F(Laptop, GraphicsAdapterAndMonitors)
{
    const auto gpus = query("SELECT * FROM CIM_PCVideoController");
    ASSERT_EQ(gpus.size(), 1u);
    // PCI_SUBSYS_ID has the vendor first, 17AA:2248, while the SUBSYS part wants the device first.
    EXPECT_EQ(text(gpus[0], "PNPDeviceID"), "PCI\\VEN_8086&DEV_5912&SUBSYS_224817AA");
    EXPECT_EQ(text(gpus[0], "DriverVersion"), "2.5");
    // Without a pci.ids file the description falls back to the bare IDs.
    EXPECT_EQ(text(gpus[0], "Description"), "Graphics adapter 8086:5912");

    // The list holds near misses: 5912 under another vendor, a neighbouring device 5911, and a
    // subsystem line with two tabs. Only the 5912 under 8086 is right.
    tree.write("usr/share/misc/pci.ids", "# list\n1234  Other\n\t5912  Not this\n8086  Chips Corp\n\t5911  Older\n\t5912  Graphics 630\n\t\t17aa 2248  Sub\n");
    EXPECT_EQ(text(query("SELECT * FROM CIM_PCVideoController")[0], "Description"), "Chips Corp Graphics 630");

    const auto names = query("select * from WmiMonitorID", "ROOT\\WMI");
    ASSERT_EQ(names.size(), 2u);
    // Connectors in name order: eDP-1 sorts after HDMI-A-1.
    EXPECT_EQ(text(names[0], "UserFriendlyNameLength"), "0");
    Variant friendly;
    ASSERT_EQ(names[1].get("UserFriendlyName", friendly), WBEM_S_NO_ERROR);
    ASSERT_EQ(friendly.type, VarType::I4Array);
    std::string name;
    // The name comes as one character code per element; zeros only pad the array and are skipped.
    for (int32_t unit : friendly.array)
        if (unit)
            name += static_cast<char>(unit);
    EXPECT_EQ(name, "Panel One");

    // tree.sources() names no X display, so the layout comes from the connectors: the HDMI output
    // spans 0 to 1920 and the eDP one 1920 to 4480.
    const auto monitors = enumerateMonitors(tree.sources());
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].right - monitors[0].left, 1920);
    EXPECT_EQ(monitors[1].right - monitors[1].left, 2560);
    EXPECT_EQ(monitors[1].bottom - monitors[1].top, 1600);
}

TEST_F(Laptop, BatteriesAndSystemBatteryState)
{
    const auto batteries = query("SELECT Name, BatteryStatus, Caption, Chemistry, Description, DesignCapacity, "
                                 "DesignVoltage, EstimatedChargeRemaining FROM Win32_Battery");
    ASSERT_EQ(batteries.size(), 1u);
    const Object& b = batteries[0];
    EXPECT_EQ(text(b, "Name"), "Cell \"A\"");
    Variant status;
    ASSERT_EQ(b.get("BatteryStatus", status), WBEM_S_NO_ERROR);
    // Checked on the Variant itself, as text would give "6" for a signed value or a string too.
    EXPECT_EQ(status.type, VarType::UI4);
    EXPECT_EQ(status.number, 6);
    EXPECT_EQ(text(b, "Chemistry"), "6");
    EXPECT_EQ(text(b, "DesignCapacity"), "50000");
    Variant voltage;
    ASSERT_EQ(b.get("DesignVoltage", voltage), WBEM_S_NO_ERROR);
    EXPECT_EQ(voltage.type, VarType::Bstr);
    EXPECT_EQ(voltage.text, "11400");
    EXPECT_EQ(text(b, "EstimatedChargeRemaining"), "25");

    // Once C++ has read its escapes, the query says Name = "Cell \"A\"", and the tokenizer then
    // drops the backslashes.
    const auto portable = query("SELECT Name, DesignCapacity, CapacityMultiplier FROM Win32_PortableBattery "
                                "WHERE Name = \"Cell \\\"A\\\"\"");
    ASSERT_EQ(portable.size(), 1u);
    EXPECT_EQ(text(portable[0], "CapacityMultiplier"), "1");
    // The = test compares the whole text, so a name without its quotes finds nothing.
    EXPECT_TRUE(query("SELECT Name FROM Win32_PortableBattery WHERE Name = \"Cell A\"").empty());

    const auto state = readBatteryState(tree.sources());
    EXPECT_TRUE(state.acOnLine);
    EXPECT_EQ(state.remainingCapacity, 10000u);
    EXPECT_EQ(state.maxCapacity, 40000u);
}

TEST_F(Laptop, BatteryCapacityFromChargeAndVoltage)
{
    tree.write("sys/class/power_supply/BAT1/type", "Battery\n");
    // No energy files here, only charge in microampere-hours: 4 Ah at 7.6 V is 30.4 Wh, the 30400
    // mWh expected below.
    tree.write("sys/class/power_supply/BAT1/charge_full_design", "4000000\n");
    tree.write("sys/class/power_supply/BAT1/voltage_min_design", "7600000\n");
    const auto batteries = query("SELECT * FROM Win32_Battery WHERE DeviceID = 'BAT1'");
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(text(batteries[0], "DesignCapacity"), "30400");
    // BAT1 has no status, technology or model_name file: status and chemistry show 2 for unknown,
    // and Name falls back to the folder name.
    EXPECT_EQ(text(batteries[0], "BatteryStatus"), "2");
    EXPECT_EQ(text(batteries[0], "Chemistry"), "2");
    EXPECT_EQ(text(batteries[0], "Name"), "BAT1");
}

TEST_F(Laptop, DevicesForFeaturesAndCameras)
{
    const auto webcams = query("select Description from Win32_PnPEntity where Description like '%Webcam%' "
                               "or Description like '%USB Video%'");
    // The second video node of the webcam must not add a row.
    ASSERT_EQ(webcams.size(), 1u);
    EXPECT_EQ(text(webcams[0], "Description"), "Integrated Webcam");
    // The word Accelerometer has to come from the provider, since the tree only says accel_3d.
    EXPECT_EQ(query("select * from Win32_PnPEntity where Description like '%Accelerometer%'").size(), 1u);
    const auto wifi = query("select *  from Win32_NetworkAdapter where NetConnectionID like '%Wireless%' "
                            "or Description like '%Wireless%'");
    ASSERT_EQ(wifi.size(), 1u);
    // wlp2s0 does not contain Wireless, so the row was found through its Description.
    EXPECT_EQ(text(wifi[0], "NetConnectionID"), "wlp2s0");
    EXPECT_EQ(query("select *  from Win32_NetworkAdapter where NetConnectionID like '%Bluetooth%' "
                    "or Description like '%Bluetooth%'").size(), 1u);
}

TEST_F(Laptop, NoSerialUuidOrAddressReachesAProperty)
{
    // A class added to the layer is covered only once it is listed here with its namespace.
    const std::pair<const char*, const char*> classes[] = {
        {"ROOT\\CIMV2", "Win32_ComputerSystem"}, {"ROOT\\CIMV2", "Win32_Processor"},
        {"ROOT\\CIMV2", "CIM_PhysicalMemory"}, {"ROOT\\CIMV2", "Win32_DiskDrive"},
        {"ROOT\\CIMV2", "CIM_PCVideoController"}, {"ROOT\\CIMV2", "Win32_Battery"},
        {"ROOT\\CIMV2", "Win32_PortableBattery"}, {"ROOT\\CIMV2", "Win32_PnPEntity"},
        {"ROOT\\CIMV2", "Win32_NetworkAdapter"}, {"ROOT\\WMI", "WmiMonitorID"},
    };
    for (const auto& [nameSpace, cls] : classes) {
        const auto rows = query(std::string("SELECT * FROM ") + cls, nameSpace);
        // An empty result would pass the search below without testing anything.
        EXPECT_FALSE(rows.empty()) << cls;
        for (const auto& row : rows)
            for (const auto& [name, value] : row.properties())
                EXPECT_EQ(value.toText().value_or("").find(kSecret), std::string::npos) << cls << "." << name;
    }
}

TEST_F(Laptop, OsVersionFromOsRelease)
{
    tree.write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    const auto version = readOsVersion(tree.sources());
    EXPECT_EQ(version.prettyName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(version.kernelRelease, "6.1.0-test");
    EXPECT_EQ(version.machine, "x86_64");

    // The write replaces the whole file, so PRETTY_NAME is gone and NAME takes its place.
    tree.write("etc/os-release", "NAME=Plain\n");
    EXPECT_EQ(readOsVersion(tree.sources()).prettyName, "Plain");
}

// Reads the real system root, so it asks for no more than a first row: the values depend on the
// machine it runs on.
TEST(WmiHost, TheRunningMachineAnswersItsProcessors)
{
    ASSERT_EQ(initialize(), WBEM_S_NO_ERROR);
    std::unique_ptr<Locator> locator;
    ASSERT_EQ(Locator::create(Sources::host(), locator), WBEM_S_NO_ERROR);
    std::unique_ptr<Services> services;
    ASSERT_EQ(locator->connectServer("ROOT\\CIMV2", services), WBEM_S_NO_ERROR);
    std::unique_ptr<Enumerator> rows;
    ASSERT_EQ(services->execQuery("WQL", "SELECT * FROM Win32_Processor", rows), WBEM_S_NO_ERROR);
    std::unique_ptr<Object> row;
    EXPECT_EQ(rows->next(row), WBEM_S_NO_ERROR);
    uninitialize();
}

} // namespace
