#pragma once
// Reading the online service's merged answer back: the refreshed device record and the tests
// that the service restricts on this device.

#include <map>
#include <string>

#include "systeminfo/property_map.h"
#include "systeminfo/system_info.h"

namespace sysinf {

// Lists never grow past this many elements, whatever count the answer gives.
inline constexpr int64_t kMaxMergedListElements = 256;

// Writes the device, operating system, display, processor, adapter, memory, storage, battery
// and camera keys into the record, each with the field's current value as the default, and adds
// the server's feature and sensor entries. Touches no API data and no other presence flag.
void updateFromProperties(SystemInfo& info, const PropertyMap& properties);

// Test name to reason, from the keys "server/restriction_reason/<test>[/...]"; of several keys
// for one test the last in key order wins.
std::map<std::string, std::string> restrictionsFrom(const PropertyMap& properties);

// The text after the last "/", or the whole key without one.
std::string lastKeySegment(const std::string& key);

} // namespace sysinf
