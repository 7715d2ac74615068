/*
 * Drives the platform object against fake proc and sys trees written into a temporary folder, so
 * readings depend on known text instead of the machine. A test writes its files first, then
 * creates the object over those roots, then compares what the getters return. The object under
 * test normally sits in the global g_os, which is also the pointer that logging depends on. The
 * fixture releases that global after each test, so a test that keeps its object elsewhere must
 * delete it itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qxc/os_impl.h"
#include "qxc/testing/temp_folder.h"

using QXC::Testing::TempFolder;

namespace {

using QXC::OSImpl;

// Creates the platform object as the harness does and releases it afterwards.
class QxcPlatform : public ::testing::Test {
protected:
    // Runs even when an assertion has ended the test early. A test that has already released the
    // object is fine, because Release accepts a pointer that is already null.
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // Stores the new object in g_os and returns the same pointer, so the caller must not delete it
    // or use it after Release. The roots have no trailing slash.
    OSImpl* CreateWith(const TempFolder& dir) {
        OSImpl::Roots roots;
        roots.proc = dir.Path().string() + "/proc";
        roots.sys = dir.Path().string() + "/sys";
        OSImpl* os = OSImpl::Create("", roots);
        QXC::g_os = os;
        return os;
    }
};

TEST_F(QxcPlatform, InterruptStatusFollowsTheFlag) {
    QXC::g_os = OSImpl::Create("");
    EXPECT_EQ(QXC::g_os->GetInterruptStatus(), QXC::QXC_OK);
    QXC::g_os->SetInterrupted();
    EXPECT_EQ(QXC::g_os->GetInterruptStatus(), QXC::QXC_INTERRUPTED);
}

TEST_F(QxcPlatform, LogWritesOnePrefixedLineToStandardError) {
    QXC::g_os = OSImpl::Create("");
    ::testing::internal::CaptureStderr();
    QXC::g_os->Log("Total free memory in MB: %d", 512);
    // A 5000-character message must come out whole, so the log can't rely on a short fixed buffer
    // that cuts its text.
    QXC::g_os->Log("%s", std::string(5000, 'x').c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Log: Total free memory in MB: 512\nLog: " + std::string(5000, 'x') + "\n");
}

TEST_F(QxcPlatform, ReleaseTwiceLeavesThePointerNull) {
    QXC::g_os = OSImpl::Create("tag");
    EXPECT_STREQ(QXC::g_os->GetTag(), "tag");
    QXC::OS::Release(&QXC::g_os);
    EXPECT_EQ(QXC::g_os, nullptr);
    QXC::OS::Release(&QXC::g_os);
    EXPECT_EQ(QXC::g_os, nullptr);
}

// Unlike a log message, a tag has a length limit: of 3000 characters the first 2047 remain.
TEST_F(QxcPlatform, LongTagIsCut) {
    OSImpl* os = OSImpl::Create(std::string(3000, 't').c_str());
    QXC::g_os = os;
    EXPECT_EQ(std::string(os->GetTag()), std::string(2047, 't'));
}

TEST_F(QxcPlatform, ClockAdvancesAcrossSleep) {
    QXC::g_os = OSImpl::Create("");
    const double start = QXC::g_os->GetTimeMs();
    QXC::g_os->Sleep(5);
    // Half a millisecond of slack below the requested 5 ms absorbs clock granularity. There is no
    // upper limit, since a busy machine may sleep much longer.
    EXPECT_GE(QXC::g_os->GetTimeMs() - start, 4.5);
    EXPECT_GT(QXC::g_os->GetCpuCoreCount(), 0);
    EXPECT_EQ(QXC::g_os->GetGpuFrequency(), -1);
}

// Sensor files hold thousandths of a degree, so 45500 reads as 45.5. The first positive zone wins,
// and hwmon is consulted when no zone gives one. Zones go by number: plain text order would put
// thermal_zone10 before thermal_zone2 and give 70 instead of 52. Among hwmon files,
// hwmon0/temp2_input comes before hwmon1/temp1_input, and temp1_label is ignored although it holds
// a number.
TEST_F(QxcPlatform, TemperatureFromThermalZonesElseHwmon) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;  // below sys/class
        float celsius;
    };
    const Case cases[] = {
        {"no sensors", {}, -1.0f},
        {"first zone", {{"thermal/thermal_zone0/temp", "45500\n"}, {"thermal/thermal_zone1/temp", "60000\n"}}, 45.5f},
        {"zones in number order", {{"thermal/thermal_zone10/temp", "70000\n"}, {"thermal/thermal_zone2/temp", "52000\n"}}, 52.0f},
        {"zero and garbage skipped", {{"thermal/thermal_zone0/temp", "0\n"}, {"thermal/thermal_zone1/temp", "n/a\n"},
                                      {"thermal/thermal_zone2/temp", "38000\n"}}, 38.0f},
        {"hwmon when no zone reports", {{"thermal/thermal_zone0/temp", "-5000\n"}, {"hwmon/hwmon1/temp1_input", "61000\n"},
                                        {"hwmon/hwmon0/temp2_input", "49000\n"}, {"hwmon/hwmon0/temp1_label", "99000\n"}}, 49.0f},
        {"nothing positive", {{"thermal/thermal_zone0/temp", "0\n"}, {"hwmon/hwmon0/temp1_input", "\n"}}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // Makes sys/class exist even for the case without sensor files.
        dir.Write("sys/class/.keep", "");
        for (const auto& [path, contents] : c.files) {
            dir.Write(std::string("sys/class/") + path, contents);
        }
        OSImpl* os = CreateWith(dir);
        EXPECT_FLOAT_EQ(os->GetTemperature(), c.celsius);
        EXPECT_EQ(os->GetGpuFrequency(), -1);
        // The next round overwrites g_os, so without this release the current object would leak.
        QXC::OS::Release(&QXC::g_os);
    }
}

// The files hold kHz and the result is whole MHz, cut and not rounded: 799999 gives 799.
// Unreadable text, a core without a file and a negative core number all give 0.
TEST_F(QxcPlatform, CpuFrequencyFromCpufreq) {
    TempFolder dir;
    dir.Write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
    dir.Write("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "799999\n");
    dir.Write("sys/devices/system/cpu/cpu2/cpufreq/scaling_cur_freq", "unknown\n");
    OSImpl* os = CreateWith(dir);
    EXPECT_EQ(os->GetCpuFrequency(0), 2400);
    EXPECT_EQ(os->GetCpuFrequency(1), 799);
    EXPECT_EQ(os->GetCpuFrequency(2), 0);
    EXPECT_EQ(os->GetCpuFrequency(3), 0);
    EXPECT_EQ(os->GetCpuFrequency(-1), 0);
}

TEST_F(QxcPlatform, FreeMemoryIsWholeMebibytesAndLogged) {
    TempFolder dir;
    // 6 GiB and a fraction: 6291456 KiB + 1000 KiB.
    dir.Write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    6292456 kB\n");
    // MemAvailable is the line that counts: 6292456 / 1024 is 6144.98, cut to 6144. MemTotal would
    // have given 15625 and MemFree 0.
    OSImpl* os = CreateWith(dir);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os->GetFreeMemoryMB(), 6144);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log: Total free memory in MB: 6144\n");
}

TEST_F(QxcPlatform, FreeMemoryWithoutThePlatformPointerLogsNothing) {
    TempFolder dir;
    dir.Write("proc/meminfo", "MemAvailable: 2048 kB\n");
    OSImpl::Roots roots;
    roots.proc = dir.Path().string() + "/proc";
    // Kept out of g_os on purpose, so the global stays null while the memory is read. TearDown
    // therefore can't free this object, hence the delete at the end.
    OSImpl* os = OSImpl::Create("", roots);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os->GetFreeMemoryMB(), 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    delete os;
}

// With no battery present the mains state is not decisive: the adapter says offline, yet the
// answer is still full and on charger.
TEST_F(QxcPlatform, NoBatteryReportsFullAndOnCharger) {
    TempFolder dir;
    dir.Write("sys/class/power_supply/AC/type", "Mains\n");
    dir.Write("sys/class/power_supply/AC/online", "0\n");
    OSImpl* os = CreateWith(dir);
    EXPECT_EQ(os->GetBatteryLevel(), 1.0);
    EXPECT_TRUE(os->IsOnCharger());
}

// The level is energy_now / energy_full, so 12500000 / 50000000 gives 0.25. Either a Charging
// status or an online adapter counts as on charger. A battery with Device scope is passed over, so
// the mouse's own 0.5 is not reported. With two batteries the later one replaces the earlier:
// 15000000 / 20000000 gives 0.75, not the 0.42 of their sums.
TEST_F(QxcPlatform, BatteryStates) {
    struct Supply { const char* name; const char* type; const char* scope; const char* status; const char* full; const char* now; };
    struct Case { const char* name; std::vector<Supply> supplies; const char* acOnline; double level; bool onCharger; };
    const Case cases[] = {
        {"discharging system battery", {{"BAT0", "Battery", nullptr, "Discharging", "50000000", "12500000"}}, "0", 0.25, false},
        {"charging", {{"BAT0", "Battery", nullptr, "Charging", "50000000", "25000000"}}, "0", 0.5, true},
        {"mains online", {{"BAT0", "Battery", nullptr, "Discharging", "40000000", "40000000"}}, "1", 1.0, true},
        {"device battery only", {{"hid-mouse", "Battery", "Device", "Discharging", "1000000", "500000"}}, "0", 4294967295.0 / 1000.0, true},
        {"later battery wins", {{"BAT0", "Battery", nullptr, "Discharging", "40000000", "10000000"},
                                {"BAT1", "Battery", nullptr, "Discharging", "20000000", "15000000"}}, "0", 0.75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        dir.Write("sys/class/power_supply/AC/type", "Mains\n");
        dir.Write("sys/class/power_supply/AC/online", std::string(c.acOnline) + "\n");
        for (const Supply& s : c.supplies) {
            const std::string base = std::string("sys/class/power_supply/") + s.name + "/";
            dir.Write(base + "type", std::string(s.type) + "\n");
            // A null scope means that no scope file is written, which is how the system batteries
            // in the table appear.
            if (s.scope) {
                dir.Write(base + "scope", std::string(s.scope) + "\n");
            }
            dir.Write(base + "status", std::string(s.status) + "\n");
            dir.Write(base + "energy_full", std::string(s.full) + "\n");
            dir.Write(base + "energy_now", std::string(s.now) + "\n");
        }
        OSImpl* os = CreateWith(dir);
        EXPECT_DOUBLE_EQ(os->GetBatteryLevel(), c.level);
        EXPECT_EQ(os->IsOnCharger(), c.onCharger);
        QXC::OS::Release(&QXC::g_os);
    }
}

} // namespace
