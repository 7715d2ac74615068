#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <linkmoor/testing/community_process.h>

#include "runtime/BatteryItem.h"
#include "runtime/LinuxRuntimeInfo.h"

namespace {

namespace fs = std::filesystem;

// Answers the given state and level unchanged, including values outside the named states. The
// other answers are fillers that the refresh does not ask for.
class FixedRuntimeInfo : public tfw::RuntimeInfo {
public:
    FixedRuntimeInfo(tfw::BatteryState state, double level) : state_(state), level_(level) {}
    int cpuCount() override { return 1; }
    double extraMetric1() override { return 0.0; }
    double cpuMaxFrequency(int) override { return 0.0; }
    double cpuCurrentFrequency(int) override { return 0.0; }
    double extraMetric2() override { return 0.0; }
    tfw::BatteryState isDischarging() override { return state_; }
    double batteryLevel() override { return level_; }
    double extraMetric3() override { return 0.0; }

private:
    tfw::BatteryState state_;
    double level_;
};

// Two items share the battery name, so a test can tell that the first alone is rewritten. The old
// major text shows whether a refresh replaced or kept it.
std::vector<SystemInfoItem> deviceItems() {
    std::vector<SystemInfoItem> items(3);
    items[0].name = "device";
    items[1].name = "battery";
    items[1].major = "Old state";
    items[2].name = "battery";
    return items;
}

TEST(BatteryItemTest, TextsFromSysfsFixtureTrees) {
    struct Case {
        std::map<std::string, std::string> files;
        const char* major;
        const char* minor;
    };
    // The second row has no capacity file, so its level comes from the charge counters: 5000 * 100
    // / 9000 is 55.555..., shown with six digits.
    const Case cases[] = {
        {{{"status", "Charging"}, {"capacity", "87"}}, "Charging", "87%"},
        {{{"status", "Discharging"}, {"charge_full", "9000"}, {"charge_now", "5000"}}, "Discharging", "55.5556%"},
        {{{"status", "Full"}, {"capacity", "100"}}, "Full", "100%"},
        {{{"status", "Not charging"}, {"capacity", "60"}}, "Not charging", "60%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        linkmoor::testing::TemporaryFolder root("vantrel-battery");
        const fs::path battery = fs::path(root.path()) / "BAT0";
        fs::create_directories(battery);
        // The type file is what marks the folder as a battery; its name BAT0 affects the sorting
        // alone.
        std::ofstream(battery / "type") << "Battery\n";
        for (const auto& [file, content] : c.files) std::ofstream(battery / file) << content << "\n";
        tfw::LinuxRuntimeInfo runtime(root.path());

        std::vector<SystemInfoItem> items = deviceItems();
        EXPECT_TRUE(refreshBatteryItem(items, runtime));
        EXPECT_EQ(items[1].major, c.major);
        EXPECT_EQ(items[1].minor, c.minor);
        // The second battery item stays empty because the refresh returns after its first match.
        EXPECT_EQ(items[2].minor, "");
        EXPECT_EQ(items[0].minor, "");
    }
}

TEST(BatteryItemTest, UnknownStateKeepsTheMajorText) {
    // The enum has a fixed underlying type, so casting 5 is well defined although no enumerator
    // has that value. Its text is null.
    FixedRuntimeInfo runtime(static_cast<tfw::BatteryState>(5), 42.5);
    std::vector<SystemInfoItem> items = deviceItems();
    EXPECT_TRUE(refreshBatteryItem(items, runtime));
    EXPECT_EQ(items[1].major, "Old state");
    // The level is still refreshed when the state is not.
    EXPECT_EQ(items[1].minor, "42.5%");
}

TEST(BatteryItemTest, DeviceWithoutBatteryItemIsLeftAlone) {
    FixedRuntimeInfo runtime(tfw::BATTERY_DISCHARGING, 50.0);
    std::vector<SystemInfoItem> items(1);
    // The capital letter matters: names are compared exactly, so this item does not count as the
    // battery.
    items[0].name = "Battery";
    EXPECT_FALSE(refreshBatteryItem(items, runtime));
    EXPECT_EQ(items[0].major, "");
}

} // namespace
