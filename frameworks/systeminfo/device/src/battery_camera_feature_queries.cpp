// Batteries, cameras, features, sensors and the multi-adapter state.

#include "device_queries.h"

#include "systeminfo/multi_gpu.h"
#include "systeminfo/video_input.h"
#include "systeminfo/windows_device_info_collector.h"
#include "systeminfo/wmi_query.h"

namespace sysinf {

namespace {

const char* const kCimv2 = "ROOT\\CIMV2";
// Two blanks after the asterisk, as the network-adapter queries have always been written.
const char* const kWifiQuery = "select *  from Win32_NetworkAdapter where NetConnectionID like '%Wireless%' "
                               "or Description like '%Wireless%'";
// Adjacent literals join into one string, so the first ends in a blank to keep its closing quote
// and the word "or" apart. The percent signs let the word stand anywhere in either column.
const char* const kBluetoothQuery = "select *  from Win32_NetworkAdapter where NetConnectionID like '%Bluetooth%' "
                                    "or Description like '%Bluetooth%'";
const char* const kAccelerometerQuery = "select * from Win32_PnPEntity where Description like '%Accelerometer%'";

// Fills what the battery class could not tell from the portable-battery class.
void completeBattery(const wmi::Sources& sources, BatteryRecord& record)
{
    // The name is the key into the second class. It goes in escaped, since a quote inside it would
    // otherwise end the literal early and break the statement.
    WmiQuery query(sources, kCimv2,
        "SELECT Name, BatteryStatus, Chemistry, DesignCapacity, CapacityMultiplier, DesignVoltage "
        "FROM Win32_PortableBattery WHERE Name = "
            + wqlStringLiteral(record.name));
    if (query.status() < 0)
        return;
    // One row is enough; when no row matches, the record keeps what it had.
    if (const wmi::Object* row = query.nextRow())
        completeBatteryFrom(*row, record);
}

} // namespace

// Tests each field against its own unknown value first, so a reading the battery class did supply
// is kept. Status and chemistry start at 2 in a new record, so 2 covers both "not read" and
// "reported as unknown".
void completeBatteryFrom(const wmi::Object& row, BatteryRecord& record)
{
    if (record.status == 2)
        readWmiUint32(row, "BatteryStatus", record.status);
    if (record.chemistry == 2)
        readWmiUint32(row, "Chemistry", record.chemistry);
    uint32_t capacity = 0;
    // The reader needs a 32-bit variable, while the field has 64 bits. Without a multiplier the
    // plain capacity stands: 5000 stays 5000, and a multiplier of 10 makes it 50000.
    if (record.designCapacity == 0 && readWmiUint32(row, "DesignCapacity", capacity)) {
        record.designCapacity = capacity;
        uint32_t multiplier = 0;
        // The cast must come before the multiplication: 3000000000 times 2 gives 6000000000, where
        // a 32-bit product would wrap.
        if (readWmiUint32(row, "CapacityMultiplier", multiplier))
            record.designCapacity = static_cast<uint64_t>(capacity) * multiplier;
    }
    if (record.designVoltage == 0)
        readWmiNumber(row, "DesignVoltage", record.designVoltage);
}

// Puts a backslash before each backslash or quote and copies other characters as they are, so
// A"B\C becomes "A\"B\\C" with its outer quotes.
std::string wqlStringLiteral(const std::string& text)
{
    std::string literal = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

// A query that fails to open gives the same empty list as a machine without batteries; callers
// cannot tell the two apart.
std::vector<BatteryRecord> queryBatteries(const wmi::Sources& sources)
{
    std::vector<BatteryRecord> records;
    WmiQuery query(sources, kCimv2,
        "SELECT Name, BatteryStatus, Caption, Chemistry, Description, DesignCapacity, DesignVoltage, "
        "EstimatedChargeRemaining FROM Win32_Battery");
    if (query.status() < 0)
        return records;
    while (const wmi::Object* row = query.nextRow()) {
        BatteryRecord record;
        readWmiString(*row, "Name", record.name);
        readWmiString(*row, "Caption", record.caption);
        readWmiString(*row, "Description", record.description);
        readWmiUint32(*row, "BatteryStatus", record.status);
        readWmiUint32(*row, "Chemistry", record.chemistry);
        if (uint32_t capacity = 0; readWmiUint32(*row, "DesignCapacity", capacity))
            record.designCapacity = capacity;
        readWmiUint32(*row, "EstimatedChargeRemaining", record.chargeRemaining);
        readWmiNumber(*row, "DesignVoltage", record.designVoltage);
        // The lookup goes by name, so a nameless record is left as it is. The second query runs
        // while this one is still open; the current row's values are already copied into the
        // record.
        if (!record.name.empty()
            && (record.status == 2 || record.chemistry == 2 || record.designCapacity == 0xFFFFFFFFu))
            completeBattery(sources, record);
        records.push_back(std::move(record));
    }
    return records;
}

// Combines what the class says about one battery with the system's power state: the level comes
// from the state, the rest from the record.
BatteryInfo batteryInfoFrom(const BatteryRecord& record, const wmi::BatteryState& state)
{
    BatteryInfo battery;
    switch (record.status) {
    case 2:
    case 3:
        battery.isConnected = true;
        break;
    // These four codes count as charging, which implies being connected; 2 and 3 set connected
    // alone. Other codes leave both flags at their defaults.
    case 6:
    case 7:
    case 8:
    case 9:
        battery.isCharging = true;
        battery.isConnected = true;
        break;
    default:
        break;
    }
    // A fraction, not a percentage: 30000 of 40000 gives 0.75. The test avoids a division by zero
    // and leaves the default level when no capacity is known.
    if (state.maxCapacity != 0)
        battery.level = static_cast<double>(state.remainingCapacity) / static_cast<double>(state.maxCapacity);
    // Milliwatt-hours times 1000 over millivolts gives milliamp-hours: 48000 at 12000 is 4000.
    // Both values must be known, and a zero voltage must not reach the division.
    if (record.designCapacity != 0 && record.designVoltage != 0)
        battery.mah = static_cast<double>(record.designCapacity) * 1000.0 / static_cast<double>(record.designVoltage);
    switch (record.chemistry) {
    case 3: battery.technology = "Lead Acid"; break;
    case 4: battery.technology = "Nickel Cadmium"; break;
    case 5: battery.technology = "Nickel Metal Hydride"; break;
    case 6: battery.technology = "Lithium-ion"; break;
    case 7: battery.technology = "Zinc air"; break;
    case 8: battery.technology = "Lithium Polymer"; break;
    default: battery.technology = "Unknown"; break;
    }
    return battery;
}

// The empty text stands for a failed query, no matching device and a description that is not a
// string alike. getFeatures relies on this to tell whether a camera is present.
std::string queryWebcamDescription(const wmi::Sources& sources)
{
    WmiQuery query(sources, kCimv2,
        "select Description from Win32_PnPEntity where Description like '%Webcam%' or Description like '%USB Video%'");
    std::string description;
    if (query.status() < 0)
        return description;
    if (const wmi::Object* row = query.nextRow())
        readWmiString(*row, "Description", description);
    return description;
}

bool queryHasRows(const wmi::Sources& sources, const std::string& text)
{
    WmiQuery query(sources, kCimv2, text);
    // Fetching one row settles the question, so the remaining rows are not read. A failed query
    // counts as no rows.
    return query.status() >= 0 && query.nextRow() != nullptr;
}

WindowsDeviceInfoCollector::WindowsDeviceInfoCollector() : sources_(wmi::Sources::host()) {}

WindowsDeviceInfoCollector::WindowsDeviceInfoCollector(wmi::Sources sources) : sources_(std::move(sources)) {}

std::vector<BatteryInfo> WindowsDeviceInfoCollector::getBatteryInfo()
{
    const auto records = queryBatteries(sources_);
    std::vector<BatteryInfo> batteries;
    if (records.empty())
        return batteries;
    // Read once, after the empty check, and shared by the records, so the batteries of one call
    // get the same level.
    const wmi::BatteryState state = wmi::readBatteryState(sources_);
    for (const auto& record : records)
        batteries.push_back(batteryInfoFrom(record, state));
    return batteries;
}

// Joins two sources: the webcam description comes from the management query on sources_, while the
// video inputs are opened on the running machine whatever sources_ names.
std::vector<CameraInfo> WindowsDeviceInfoCollector::getCameraInfo()
{
    const auto inputs = openVideoInputs();
    return camerasFrom(queryWebcamDescription(sources_), *inputs);
}

// The four keys are set whatever the queries find, with false for a failed one. The map is
// therefore never empty, and collect sets hasFeatures even when no feature is present.
std::map<std::string, bool> WindowsDeviceInfoCollector::getFeatures()
{
    std::map<std::string, bool> features;
    features["wifi"] = queryHasRows(sources_, kWifiQuery);
    features["bluetooth"] = queryHasRows(sources_, kBluetoothQuery);
    features["accelerometer"] = queryHasRows(sources_, kAccelerometerQuery);
    features["camera (face)"] = !queryWebcamDescription(sources_).empty();
    return features;
}

std::map<std::string, std::string> WindowsDeviceInfoCollector::getSensors()
{
    return {};
}

// The kits are held in locals so that they outlive the call that borrows them. The call must name
// the namespace, because inside this class the plain name finds the member function instead.
MultiGpuInfo WindowsDeviceInfoCollector::getMultiGpuInfo()
{
    const auto nvapi = vendorgpu::openNvApi();
    const auto d3d9 = vendorgpu::openDirect3D9();
    const auto ags = vendorgpu::openAgs();
    // The platform flags no display device as primary, so the first one is asked.
    return sysinf::getMultiGpuInfo(*nvapi, *d3d9, *ags, 0);
}

} // namespace sysinf
