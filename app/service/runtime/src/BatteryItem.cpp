/*
 * Turns a battery state and level into display text and writes both into the first item with the
 * battery name.
 */
#include "runtime/BatteryItem.h"

#include <sstream>

const char* batteryStateText(tfw::BatteryState state) {
    switch (state) {
    case tfw::BATTERY_CHARGING: return "Charging";
    case tfw::BATTERY_DISCHARGING: return "Discharging";
    case tfw::BATTERY_NOT_CHARGING: return "Not charging";
    case tfw::BATTERY_FULL: return "Full";
    case tfw::BATTERY_UNKNOWN: return "Unknown";
    // A value such as 5 ends here, and the null makes the caller keep its old text.
    // BATTERY_UNKNOWN does not: it overwrites with "Unknown".
    default: return nullptr;
    }
}

std::string batteryLevelText(double level) {
    std::ostringstream text;
    // The stream's default precision gives the six digits.
    text << level << "%";
    return text.str();
}

bool refreshBatteryItem(std::vector<SystemInfoItem>& items, tfw::RuntimeInfo& runtime) {
    for (SystemInfoItem& item : items) {
        if (item.name != kBatteryItemName) continue;
        if (const char* state = batteryStateText(runtime.isDischarging())) item.major = state;
        item.minor = batteryLevelText(runtime.batteryLevel());
        return true;
    }
    return false;
}
