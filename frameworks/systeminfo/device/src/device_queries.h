#pragma once
// The steps of the collector's operations, apart so that tests reach them one by one.

#include <cstdint>
#include <string>
#include <vector>

#include "systeminfo/device_records.h"
#include "wmi/object.h"
#include "wmi/sources.h"
#include "wmi/system_state.h"

namespace sysinf {

struct ComputerSystemTexts {
    std::string manufacturer = "N/A";
    std::string model = "N/A";
    std::string systemType = "N/A";
};
ComputerSystemTexts queryComputerSystem(const wmi::Sources& sources);

OsInfo osInfoFrom(const wmi::OsVersion& version);

// Friendly names of the monitors in query order; negative when the query failed or the last
// row's name length could not be read.
int32_t queryMonitorNames(const wmi::Sources& sources, std::vector<std::string>& names);
// UTF-16 code units (the low 16 bits of each element) up to the first zero, as UTF-8; units
// that form no character become blanks.
std::string textFromUtf16Units(const std::vector<int32_t>& units);
std::vector<DisplayInfo> displaysFrom(const std::vector<wmi::Monitor>& monitors, int32_t namesStatus,
    const std::vector<std::string>& names);

// A record from a row: its properties as attributes, the named ones taken out into fields (a
// missing number reads 0).
CpuInfo cpuInfoFrom(const wmi::Object& row);
GpuInfo gpuInfoFrom(const wmi::Object& row);
StorageInfo storageInfoFrom(const wmi::Object& row);

// Vendor and device ids of a graphics adapter from its PNPDeviceID.
void takePnpIds(const std::string& pnpDeviceId, GpuInfo& gpu);

struct MemoryModule {
    std::string type;
    std::string speed;
    int64_t capacity = 0;
};
struct MemoryGroup {
    std::string type;
    std::string speed;
    int64_t capacity = 0;
    int32_t count = 0;
};
std::vector<MemoryModule> queryMemoryModules(const wmi::Sources& sources);
// The text of a value the platform could not determine.
inline const std::string kUnknownText = "Unknown";
// The class's memory type; 0 (unknown) gives "Unknown".
std::string memoryTypeText(int32_t memoryType);
// "1600 MHz"; 0 (unknown) gives "Unknown".
std::string memorySpeedText(uint32_t speedMHz);
// Equal modules counted together; a new group goes before the existing ones.
std::vector<MemoryGroup> groupMemoryModules(const std::vector<MemoryModule>& modules);
// "1 GiB": whole binary units, rounded down.
std::string memorySizeText(int64_t bytes);
MemoryInfo memoryInfoFrom(const std::vector<MemoryModule>& modules);

struct BatteryRecord {
    std::string name;
    std::string caption;
    std::string description;
    uint32_t status = 2;
    uint32_t chemistry = 2;
    // Milliwatt-hours; 64 bits, so a capacity times its multiplier cannot wrap.
    uint64_t designCapacity = 0;
    uint32_t chargeRemaining = 0;
    int64_t designVoltage = 0;
};
std::vector<BatteryRecord> queryBatteries(const wmi::Sources& sources);
// What a portable-battery row adds to a record the battery class left unknown: status and
// chemistry still 2, capacity 0 (times the row's multiplier) and voltage 0.
void completeBatteryFrom(const wmi::Object& row, BatteryRecord& record);
// A WQL string literal: the text between double quotes, backslashes and quotes escaped.
std::string wqlStringLiteral(const std::string& text);
BatteryInfo batteryInfoFrom(const BatteryRecord& record, const wmi::BatteryState& state);

// The first webcam's description; empty when there is none.
std::string queryWebcamDescription(const wmi::Sources& sources);
// True when the query opens and yields a row.
bool queryHasRows(const wmi::Sources& sources, const std::string& query);

} // namespace sysinf
