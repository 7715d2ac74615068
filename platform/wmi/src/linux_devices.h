#pragma once
// Devices of the Linux system as the management classes and the state readers both need them.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wmi/sources.h"

namespace wmi::linux_devices {

// "card0", "card12": a DRM card rather than one of its connectors.
bool isCardName(const std::string& name);

struct Connector {
    std::string name;        // "card0-HDMI-A-1"
    std::string preferredMode; // first line of modes, "1920x1080"; empty without modes
    std::vector<uint8_t> edid;
};
// Connected display connectors of every DRM card, in name order.
std::vector<Connector> connectedConnectors(const Sources& sources);

// The image size of an EDID block in millimetres (width, height): the first detailed timing's,
// else the basic block's centimetres; 0, 0 for a block too short to tell.
std::pair<int32_t, int32_t> edidImageSizeMm(const std::vector<uint8_t>& edid);

// The monitor name of an EDID block (display descriptor 0xFC); none when it has none.
std::optional<std::string> edidMonitorName(const std::vector<uint8_t>& edid);

struct Battery {
    std::string entry;   // power_supply folder name
    std::string modelName;
    std::string status;  // "Charging", "Discharging", "Full", "Not charging", "Unknown"
    std::string technology;
    std::optional<uint32_t> designCapacityMWh;
    std::optional<uint32_t> designVoltageMV;
    std::optional<uint32_t> remainingMWh;
    std::optional<uint32_t> fullMWh;
    std::optional<uint32_t> capacityPercent;
};
// System batteries (type "Battery", not the batteries of attached devices), in name order.
std::vector<Battery> batteries(const Sources& sources);
// True when a mains supply reports online.
bool mainsOnline(const Sources& sources);

} // namespace wmi::linux_devices
