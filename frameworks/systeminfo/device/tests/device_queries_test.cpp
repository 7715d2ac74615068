/*
 * Checks how the device queries turn raw system data into the collector's records. Some tests
 * write /sys, /proc and /etc files into a fixture tree and run a collector on its sources; others
 * pass literal values straight to conversion functions such as displaysFrom and memoryInfoFrom. A
 * root directory that does not exist plays the failed query, which is a different case from a tree
 * that exists but holds no files.
 */
#include "device_queries.h"
#include "systeminfo/windows_device_info_collector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "wmi/testing/fixture_tree.h"

namespace {

using namespace sysinf;

TEST(ComputerSystem, ModelFallsBackToSystemTypeAndFailuresReadError)
{
    wmi::test::FixtureTree tree;
    tree.write("sys/class/dmi/id/sys_vendor", "Board Maker\n");
    // This placeholder is not accepted as a model name, so the expected name is the system type,
    // "x64-based PC".
    tree.write("sys/class/dmi/id/product_name", "System Product Name\n");
    const DeviceInfo device = WindowsDeviceInfoCollector(tree.sources()).getDeviceInfo();
    EXPECT_EQ(device.name, "x64-based PC");
    EXPECT_EQ(device.manufacturer, "Board Maker");
    EXPECT_TRUE(device.image.empty());

    wmi::test::FixtureTree bare;
    // The tree exists but is empty: the query succeeds without values, and both fields read "N/A".
    const DeviceInfo unknown = WindowsDeviceInfoCollector(bare.sources()).getDeviceInfo();
    EXPECT_EQ(unknown.name, "N/A");
    EXPECT_EQ(unknown.manufacturer, "N/A");

    // The root itself is absent, so the query fails and both fields read "error" instead of "N/A".
    const DeviceInfo failed = WindowsDeviceInfoCollector({bare.root() / "absent", "x86_64"}).getDeviceInfo();
    EXPECT_EQ(failed.name, "error");
    EXPECT_EQ(failed.manufacturer, "error");
}

TEST(OperatingSystem, NameArchitectureAndBuild)
{
    wmi::test::FixtureTree tree;
    tree.write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    tree.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    const OsInfo os = WindowsDeviceInfoCollector(tree.sources()).getOsInfo();
    EXPECT_EQ(os.name, "Debian GNU/Linux 12 (bookworm)");
    // The quotes and the line end of the file are gone, and the long name is the plain name plus a
    // suffix for the architecture.
    EXPECT_EQ(os.longName, "Debian GNU/Linux 12 (bookworm) 64-bit");
    EXPECT_EQ(os.shortName, "linux");
    EXPECT_EQ(os.arch, "x64");
    EXPECT_EQ(os.build, "OS Build 6.1.0-18-amd64");
    EXPECT_FALSE(os.hasMajorMinor);
    EXPECT_TRUE(os.attributes.empty());

    struct Case { const char* machine; const char* arch; const char* longName; };
    const Case cases[] = {
        {"i686", "x86", "Linux 32-bit"},
        {"aarch64", "ARM", "Linux ARM"},
        {"ia64", "Intel Itanium", "Linux IA64"},
        {"riscv64", "", "Linux "},
    };
    for (const auto& c : cases) {
        // No name is given, so the long names start from "Linux". For riscv64 the architecture
        // stays empty and the long name ends in the bare space.
        const OsInfo other = osInfoFrom({"", "6.1", c.machine});
        EXPECT_EQ(other.arch, c.arch) << c.machine;
        EXPECT_EQ(other.longName, c.longName) << c.machine;
    }
    // Entirely empty input gives a default record, without the "Linux" fallback used in the cases
    // above.
    EXPECT_EQ(osInfoFrom({}), OsInfo{});
}

TEST(Displays, NamesOnlyWhenTheyMatchTheMonitors)
{
    const std::vector<wmi::Monitor> three{{"a", 0, 0, 1920, 1080}, {"b", 1920, 0, 0, 1200}, {"c", 0, 0, 800, 600}};
    // Two names cannot be matched to three monitors, so none is used, not even for the first two.
    const auto generic = displaysFrom(three, 0, {"One", "Two"});
    ASSERT_EQ(generic.size(), 3u);
    for (const auto& d : generic)
        EXPECT_EQ(d.name, "Generic PnP Display");
    // Monitor b has a width of 0 but must report 1920, while its own height of 1200 is kept.
    EXPECT_EQ(generic[1].widthPixels, 1920);
    EXPECT_EQ(generic[1].heightPixels, 1200);
    EXPECT_EQ(generic[1].diagonal, -1.0);

    // With equal counts the names are assigned by position.
    const auto named = displaysFrom(three, 0, {"One", "Two", "Three"});
    EXPECT_EQ(named[2].name, "Three");
    // A negative second argument marks the names as failed, so they are ignored although their
    // number fits.
    const auto failed = displaysFrom(three, -1, {"One", "Two", "Three"});
    EXPECT_EQ(failed[2].name, "Generic PnP Display");
}

TEST(Displays, DiagonalAndDensitiesFromThePhysicalSize)
{
    const std::vector<wmi::Monitor> monitors{{"x", 0, 0, 1920, 1080, 488, 274}, {"y", 0, 0, 1280, 1024, 0, 0}};
    const auto displays = displaysFrom(monitors, -1, {});
    ASSERT_EQ(displays.size(), 2u);
    // 488 x 274 mm has a diagonal of about 559.7 mm, and dividing by 25.4 gives 22.03 inches. The
    // densities use each side on its own: 1920 * 25.4 / 488 is 99.93 and 1080 * 25.4 / 274 is
    // 100.12.
    EXPECT_NEAR(displays[0].diagonal, 22.03, 0.01);
    EXPECT_NEAR(displays[0].xDpi, 99.93, 0.01);
    EXPECT_NEAR(displays[0].yDpi, 100.12, 0.01);
    // Nothing tells the second one's size: its figures stay unknown.
    EXPECT_EQ(displays[1].diagonal, -1.0);
    EXPECT_EQ(displays[1].xDpi, -1.0);
    EXPECT_EQ(displays[1].yDpi, -1.0);
}

TEST(Displays, MonitorNamesFromEdid)
{
    wmi::test::FixtureTree tree;
    tree.write("sys/class/drm/card0-DP-1/status", "connected\n");
    tree.write("sys/class/drm/card0-DP-1/modes", "2560x1440\n");
    tree.writeBytes("sys/class/drm/card0-DP-1/edid", wmi::test::edidWithName("Wide 27"));
    tree.write("sys/class/drm/card0-DP-2/status", "connected\n");
    tree.write("sys/class/drm/card0-DP-2/modes", "1024x768\n");
    const auto displays = WindowsDeviceInfoCollector(tree.sources()).getDisplayInfo();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].name, "Wide 27");
    EXPECT_EQ(displays[0].widthPixels, 2560);
    EXPECT_EQ(displays[0].heightPixels, 1440);
    // A connected output without an EDID still counts as a display. Its name differs from the
    // generic one used when names and monitors do not match.
    EXPECT_EQ(displays[1].name, "Default Display");
}

TEST(Displays, PhysicalSizeFromTheKernelsEdid)
{
    // 597 x 336 mm in the first detailed timing; 60 x 34 cm in the basic block.
    std::vector<uint8_t> timed = wmi::test::edidWithName("Wide 27");
    // Bytes 12 and 13 of the timing hold the low eight bits of width and height, and byte 14 holds
    // the high bits, width in the upper half. 597 is 0x255 and 336 is 0x150, which gives 0x55,
    // 0x50 and 0x21.
    timed[54 + 12] = 597 & 0xFF;
    timed[54 + 13] = 336 & 0xFF;
    timed[54 + 14] = static_cast<uint8_t>(((597 >> 8) << 4) | (336 >> 8));
    std::vector<uint8_t> basic = wmi::test::edidWithName("Basic");
    // A zero pixel clock means the descriptor is not a timing, so the size has to come from bytes
    // 21 and 22, which are in whole centimetres.
    basic[54] = basic[55] = 0;
    basic[21] = 60;
    basic[22] = 34;
    wmi::test::FixtureTree tree;
    tree.write("sys/class/drm/card0-DP-1/status", "connected\n");
    tree.write("sys/class/drm/card0-DP-1/modes", "2560x1440\n");
    tree.writeBytes("sys/class/drm/card0-DP-1/edid", timed);
    tree.write("sys/class/drm/card0-DP-2/status", "connected\n");
    tree.write("sys/class/drm/card0-DP-2/modes", "1920x1080\n");
    tree.writeBytes("sys/class/drm/card0-DP-2/edid", basic);
    tree.write("sys/class/drm/card0-DP-3/status", "connected\n");
    tree.write("sys/class/drm/card0-DP-3/modes", "1024x768\n");
    const auto displays = WindowsDeviceInfoCollector(tree.sources()).getDisplayInfo();
    ASSERT_EQ(displays.size(), 3u);
    // The tight tolerance shows that the millimetre size of the timing was used; a size rounded to
    // centimetres would miss it.
    EXPECT_NEAR(displays[0].diagonal, std::hypot(597.0, 336.0) / 25.4, 1e-9);
    EXPECT_NEAR(displays[0].xDpi, 2560 * 25.4 / 597, 1e-9);
    // The 34 cm of the basic block count as 340 mm, giving about 80.68 dots per inch.
    EXPECT_NEAR(displays[1].yDpi, 1080 * 25.4 / 340, 1e-9);
    EXPECT_EQ(displays[2].diagonal, -1.0);
}

TEST(Displays, Utf16UnitsToText)
{
    // A zero unit ends the text, so the "c" behind it is dropped.
    EXPECT_EQ(textFromUtf16Units({'A', 'b', 0, 'c'}), "Ab");
    // Only the low 16 bits of a unit count: 0x1005A is read as 0x5A, the letter Z.
    EXPECT_EQ(textFromUtf16Units({0x10000 + 'Z'}), "Z");
    EXPECT_EQ(textFromUtf16Units({0xE9}), "\xC3\xA9");
    // A surrogate pair joins into one code point, here U+1F600, written as four UTF-8 bytes.
    EXPECT_EQ(textFromUtf16Units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    // A low surrogate without its partner becomes a space, and the text after it is kept.
    EXPECT_EQ(textFromUtf16Units({'x', 0xDC00, 'y'}), "x y");
}

TEST(Processors, FieldsTakenOutOfTheAttributes)
{
    wmi::Object row;
    row.set("__CLASS", wmi::Variant::string("Win32_Processor"));
    row.set("Name", wmi::Variant::string("Chip"));
    row.set("MaxClockSpeed", wmi::Variant::uint32(3400));
    row.set("NumberOfLogicalProcessors", wmi::Variant::uint32(8));
    row.set("Manufacturer", wmi::Variant::string("VendorX"));
    row.set("SystemName", wmi::Variant::string("host"));
    const CpuInfo cpu = cpuInfoFrom(row);
    EXPECT_EQ(cpu.name, "Chip");
    EXPECT_EQ(cpu.frequency, 3400.0);
    // The row has no core count, and a missing number reads as 0.
    EXPECT_EQ(cpu.cores, 0);
    EXPECT_EQ(cpu.threads, 8);
    // Values that went into fields are not repeated here, and __CLASS and SystemName are dropped,
    // so only the manufacturer is left.
    EXPECT_EQ(cpu.attributes, (AttributeMap{{"Manufacturer", "VendorX"}}));
}

TEST(Processors, FromCpuInfo)
{
    wmi::test::FixtureTree tree;
    // Two blocks describing the same chip merge into one processor: threads counts the blocks,
    // while cores comes from the "cpu cores" line.
    tree.write("proc/cpuinfo", "processor : 0\nmodel name : Chip\ncpu cores : 2\ncpu MHz : 2000\n\n"
                               "processor : 1\nmodel name : Chip\ncpu cores : 2\ncpu MHz : 2000\n");
    const auto cpus = WindowsDeviceInfoCollector(tree.sources()).getCpuInfo();
    ASSERT_EQ(cpus.size(), 1u);
    EXPECT_EQ(cpus[0].cores, 2);
    EXPECT_EQ(cpus[0].threads, 2);
    EXPECT_EQ(cpus[0].frequency, 2000.0);
    // A failed query gives an empty list here, where getDeviceInfo() returns a record filled with
    // "error".
    EXPECT_TRUE(WindowsDeviceInfoCollector({tree.root() / "absent", "x86_64"}).getCpuInfo().empty());
}

TEST(GraphicsAdapters, VendorAndDeviceFromThePnpId)
{
    struct Case { const char* pnp; const char* vendor; const char* ids; };
    const Case cases[] = {
        {"PCI\\VEN_8086&DEV_5912&SUBSYS_2248", "0x8086", "0x5912"},
        {"PCI\\VEN_10de&DEV_1b80", "0x10de", "0x1b80"},
        {"ROOT\\DISPLAY\\0000", "", ""},
        {"VEN_12", "0x12", ""},
        {"DEV", "", ""},
    };
    for (const auto& c : cases) {
        GpuInfo gpu;
        // The digits are copied behind "0x" with their case unchanged, so VEN_10de gives 0x10de. A
        // short id such as VEN_12 yields what is there, and a missing marker leaves its field
        // empty.
        takePnpIds(c.pnp, gpu);
        EXPECT_EQ(gpu.vendor, c.vendor) << c.pnp;
        EXPECT_EQ(gpu.ids, c.ids) << c.pnp;
    }
}

TEST(GraphicsAdapters, FromDrmCards)
{
    wmi::test::FixtureTree tree;
    // PCI_ID holds vendor and device separated by a colon; it comes back both as the two ids and
    // as a PNPDeviceID attribute.
    tree.write("sys/class/drm/card0/device/uevent", "DRIVER=gfx\nPCI_ID=10DE:1B80\n");
    tree.write("proc/sys/kernel/osrelease", "6.1.0\n");
    const auto gpus = WindowsDeviceInfoCollector(tree.sources()).getGpuInfo();
    ASSERT_EQ(gpus.size(), 1u);
    EXPECT_EQ(gpus[0].vendor, "0x10DE");
    EXPECT_EQ(gpus[0].ids, "0x1B80");
    // The driver field carries the kernel release and not the DRIVER name from uevent.
    EXPECT_EQ(gpus[0].driver, "6.1.0");
    EXPECT_EQ(gpus[0].memory, -1);
    EXPECT_EQ(gpus[0].attributes.at("PNPDeviceID"), "PCI\\VEN_10DE&DEV_1B80");
    EXPECT_EQ(gpus[0].attributes.count("Description"), 0u);
}

TEST(Memory, GroupsDetailsAndSizes)
{
    const MemoryModule a{"DDR3", "1600 MHz", 8ll << 30};
    const MemoryModule b{"DDR", "400 MHz", 1ll << 30};
    const MemoryInfo two = memoryInfoFrom({a, a});
    EXPECT_EQ(two.details, "2 x 8 GiB DDR3 1600 MHz");
    // Twice 8 GiB does not fit in 32 bits, so this also checks that the sum is made in 64 bits.
    EXPECT_EQ(two.size, 17179869184);

    const auto groups = groupMemoryModules({a, b, a});
    ASSERT_EQ(groups.size(), 2u);
    // The DDR module was passed second but its group comes first, so the order of the groups is
    // not the order of the input. The two equal DDR3 modules share one group.
    EXPECT_EQ(groups[0].type, "DDR");
    EXPECT_EQ(groups[1].count, 2);
    EXPECT_EQ(memoryInfoFrom({a, b, a}).details, "1 x 1 GiB DDR 400 MHz, 2 x 8 GiB DDR3 1600 MHz");

    EXPECT_EQ(memoryInfoFrom({}), (MemoryInfo{false, "", "", "", 0}));
    // Sizes are cut down to whole units: 1536 MiB is 1.5 GiB and prints as 1 GiB. The next two
    // checks sit on either side of the step from bytes to KiB.
    EXPECT_EQ(memorySizeText(1536ll << 20), "1 GiB");
    EXPECT_EQ(memorySizeText(1023), "1023 B");
    EXPECT_EQ(memorySizeText(1024), "1 KiB");

    struct Case { int32_t type; const char* text; };
    // The codes 1 and 19 share the non-DDR text, 0 means unknown, and 22 and 24 both give DDR3.
    const Case types[] = {{20, "DDR"}, {21, "DDR2"}, {1, "non-DDR memory"}, {19, "non-DDR memory"},
        {0, "Unknown"}, {22, "DDR3"}, {24, "DDR3"}};
    for (const auto& c : types)
        EXPECT_EQ(memoryTypeText(c.type), c.text) << c.type;
    EXPECT_EQ(memorySpeedText(1600), "1600 MHz");
    EXPECT_EQ(memorySpeedText(0), "Unknown");
}

TEST(Memory, FromTheSystem)
{
    wmi::test::FixtureTree tree;
    tree.write("proc/meminfo", "MemTotal:       16384000 kB\n");
    const MemoryInfo memory = WindowsDeviceInfoCollector(tree.sources()).getMemoryInfo();
    // MemTotal is in kB, so the size is 16777216000 bytes. That is 15.625 GiB, which the details
    // below cut to 15.
    EXPECT_EQ(memory.size, 16384000ll * 1024);
    // Without firmware tables neither the type nor the speed is known.
    EXPECT_EQ(memory.details, "1 x 15 GiB Unknown Unknown");

    wmi::test::FixtureTree empty;
    const MemoryInfo none = WindowsDeviceInfoCollector({empty.root() / "absent", "x86_64"}).getMemoryInfo();
    EXPECT_EQ(none.size, 0);
    EXPECT_TRUE(none.details.empty());
}

TEST(Storage, DisksWithSizes)
{
    wmi::test::FixtureTree tree;
    tree.write("sys/block/sda/device/model", "Disk\n");
    tree.write("sys/block/sda/size", "1000\n");
    const auto disks = WindowsDeviceInfoCollector(tree.sources()).getStorageInfo();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].name, "Disk");
    // The kernel gives the size in 512-byte sectors: 1000 * 512 is 512000.
    EXPECT_EQ(disks[0].size, 512000);
    // The tree has no removable entry for the disk, and it then counts as fixed.
    EXPECT_FALSE(disks[0].isRemovable);
    EXPECT_EQ(disks[0].attributes.at("MediaType"), "Fixed hard disk media");
}

} // namespace
