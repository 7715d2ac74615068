/*
 * Lays out small power-supply folders and checks what the Linux reader makes of them: which supply
 * it picks, how it maps the status and which level source wins. The processor test reads the
 * machine's real sysfs instead, so it checks limits and not exact frequencies.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <linkmoor/testing/community_process.h>

#include "runtime/LinuxRuntimeInfo.h"

namespace {

namespace fs = std::filesystem;

// Each supply becomes a folder and each map entry a one-line file in it.
class PowerSupplyTree {
public:
    void add(const std::string& name, const std::map<std::string, std::string>& files) {
        const fs::path supply = fs::path(root_.path()) / name;
        fs::create_directories(supply);
        for (const auto& [file, content] : files) std::ofstream(supply / file) << content << "\n";
    }
    // The reader holds just the folder's path, so the tree must outlive it.
    tfw::LinuxRuntimeInfo info() const { return tfw::LinuxRuntimeInfo(root_.path()); }

private:
    linkmoor::testing::TemporaryFolder root_{"vantrel-power"};
};

TEST(LinuxRuntimeInfoTest, ReadsTheFirstBattery) {
    struct Case {
        std::map<std::string, std::string> files;
        std::int32_t state;
        double level;
    };
    // The second row gives both energy counters and a capacity of 55, and expects 500/9, so the
    // counters must win. The third works out as 12500 * 100 / 50000 = 25. The last has no level
    // source at all and reads as 0.
    const Case cases[] = {
        {{{"type", "Battery"}, {"status", "Charging"}, {"capacity", "87"}}, tfw::BATTERY_CHARGING, 87.0},
        {{{"type", "Battery"}, {"status", "Discharging"}, {"energy_full", "9000000"}, {"energy_now", "5000000"},
          {"capacity", "55"}},
         tfw::BATTERY_DISCHARGING, 500.0 / 9.0},
        {{{"type", "Battery"}, {"status", "Not charging"}, {"charge_full", "50000"}, {"charge_now", "12500"}},
         tfw::BATTERY_NOT_CHARGING, 25.0},
        {{{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}}, tfw::BATTERY_FULL, 100.0},
        {{{"type", "Battery"}, {"status", "Strange"}}, tfw::BATTERY_UNKNOWN, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.at("status"));
        PowerSupplyTree tree;
        // AC sorts ahead of BAT0 but is passed over for its type. BAT1 is also a battery, and its
        // level of 3 would show up if the order were wrong.
        tree.add("AC", {{"type", "Mains"}, {"online", "1"}});
        tree.add("BAT0", c.files);
        tree.add("BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "3"}});
        tfw::LinuxRuntimeInfo info = tree.info();
        EXPECT_EQ(info.isDischarging(), c.state);
        EXPECT_DOUBLE_EQ(info.batteryLevel(), c.level);
    }
}

TEST(LinuxRuntimeInfoTest, WithoutBatteryReadsAsChargingAtZero) {
    PowerSupplyTree tree;
    tree.add("AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_EQ(tree.info().isDischarging(), tfw::BATTERY_CHARGING);
    EXPECT_EQ(tree.info().batteryLevel(), 0.0);

    // A root that does not exist must read the same as one without a battery, with no exception.
    tfw::LinuxRuntimeInfo missingRoot("/nonexistent/power_supply");
    EXPECT_EQ(missingRoot.isDischarging(), tfw::BATTERY_CHARGING);
    EXPECT_EQ(missingRoot.batteryLevel(), 0.0);
}

TEST(LinuxRuntimeInfoTest, ProcessorIndexOutsideTheCountIsRefused) {
    tfw::LinuxRuntimeInfo info;
    ASSERT_GE(info.cpuCount(), 1);
    // A machine may offer no frequency files, which reads as 0, so nothing stricter can be
    // expected.
    EXPECT_GE(info.cpuMaxFrequency(0), 0.0);
    // The count itself is the first index past the end.
    EXPECT_THROW(info.cpuMaxFrequency(info.cpuCount()), std::out_of_range);
    EXPECT_THROW(info.cpuCurrentFrequency(-1), std::out_of_range);
}

} // namespace
