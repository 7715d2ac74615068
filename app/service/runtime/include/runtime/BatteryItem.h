#pragma once
// The battery item of the device page, rewritten from the run-time information at each refresh.

#include <cstdint>
#include <string>
#include <vector>

#include <cursors/SystemInfoItem.h>

#include "runtime/RuntimeInfo.h"

// The item's title among the device items.
inline constexpr const char* kBatteryItemName = "battery";

// The state's text; null for a state outside the known ones.
const char* batteryStateText(tfw::BatteryState state);
// The level in percent with at most six significant digits: "87%", "55.5556%".
std::string batteryLevelText(double level);

// Sets the major text of the first battery item from the state (an unknown state keeps it) and
// its minor text from the level. False when there is no battery item.
bool refreshBatteryItem(std::vector<SystemInfoItem>& items, tfw::RuntimeInfo& runtime);
