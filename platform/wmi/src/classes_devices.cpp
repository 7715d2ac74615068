// Graphics adapters, monitors, batteries, plug-and-play devices and network adapters.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>

#include "classes.h"
#include "linux_devices.h"
#include "sysfs.h"

namespace wmi::classes {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "KEY=value" lines of a uevent file.
std::map<std::string, std::string> readUevent(const fs::path& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// "0x10de" from sysfs to "10DE".
std::string hexId(const std::string& text)
{
    return upper(text.rfind("0x", 0) == 0 ? text.substr(2) : text);
}

// The vendor and device names of the system's PCI id list, when it has them.
std::string pciName(const Sources& sources, const std::string& vendor, const std::string& device)
{
    for (const char* list : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
        std::ifstream in(sources.root / list);
        if (!in)
            continue;
        std::string line, vendorName;
        const std::string v = lower(vendor);
        const std::string d = lower(device);
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            if (line[0] != '\t') {
                if (!vendorName.empty())
                    break;
                if (line.rfind(v + "  ", 0) == 0)
                    vendorName = line.substr(v.size() + 2);
            } else if (!vendorName.empty() && line.size() > 1 && line[1] != '\t'
                && line.rfind("\t" + d + "  ", 0) == 0) {
                return vendorName + " " + line.substr(d.size() + 3);
            }
        }
    }
    return {};
}

uint32_t batteryStatus(const std::string& status)
{
    if (status == "Discharging")
        return 1;
    if (status == "Full")
        return 3;
    if (status == "Charging")
        return 6;
    return 2; // on mains, not charging, or unknown
}

uint32_t chemistry(const std::string& technology)
{
    if (technology == "Li-ion" || technology == "LiFe" || technology == "LiMn")
        return 6;
    if (technology == "Li-poly")
        return 8;
    if (technology == "NiMH")
        return 5;
    if (technology == "NiCd")
        return 4;
    return 2;
}

Variant uint32OrNull(const std::optional<uint32_t>& value)
{
    return value ? Variant::uint32(*value) : Variant::null();
}

// Voltages are 64-bit in the class, which arrive as strings.
Variant voltageOrNull(const std::optional<uint32_t>& value)
{
    return value ? Variant::string(std::to_string(*value)) : Variant::null();
}

std::string batteryName(const linux_devices::Battery& b)
{
    return b.modelName.empty() ? b.entry : b.modelName;
}

} // namespace

std::vector<Object> videoControllers(const Sources& sources)
{
    const fs::path drm = sources.root / "sys/class/drm";
    const std::string kernel = sysfs::readTextOr(sources.root / "proc/sys/kernel/osrelease", "");
    std::vector<Object> rows;
    for (const auto& name : sysfs::listFolder(drm)) {
        if (!linux_devices::isCardName(name))
            continue;
        const fs::path device = drm / name / "device";
        auto uevent = readUevent(device / "uevent");
        const std::string driver = uevent["DRIVER"];
        std::string vendor = hexId(sysfs::readTextOr(device / "vendor", ""));
        std::string model = hexId(sysfs::readTextOr(device / "device", ""));
        if (const auto& id = uevent["PCI_ID"]; id.size() == 9) {
            vendor = upper(id.substr(0, 4));
            model = upper(id.substr(5, 4));
        }
        std::string pnp;
        std::string description;
        if (!vendor.empty() && !model.empty()) {
            pnp = "PCI\\VEN_" + vendor + "&DEV_" + model;
            if (const auto& sub = uevent["PCI_SUBSYS_ID"]; sub.size() == 9)
                pnp += "&SUBSYS_" + upper(sub.substr(5, 4) + sub.substr(0, 4));
            description = pciName(sources, vendor, model);
            if (description.empty())
                description = "Graphics adapter " + vendor + ":" + model;
        } else {
            pnp = "ROOT\\DISPLAY\\" + name;
            description = "Graphics adapter " + (driver.empty() ? name : driver);
        }
        const std::string version = driver.empty() ? kernel
                                                    : sysfs::readTextOr(sources.root / "sys/module" / driver / "version", kernel);
        Object o = makeObject("Win32_VideoController");
        o.set("Description", Variant::string(description));
        o.set("DeviceID", Variant::string(name));
        o.set("DriverVersion", version.empty() ? Variant::null() : Variant::string(version));
        o.set("InstalledDisplayDrivers", driver.empty() ? Variant::null() : Variant::string(driver));
        o.set("Name", Variant::string(description));
        o.set("PNPDeviceID", Variant::string(pnp));
        rows.push_back(std::move(o));
    }
    return rows;
}

std::vector<Object> monitorIds(const Sources& sources)
{
    std::vector<Object> rows;
    for (const auto& connector : linux_devices::connectedConnectors(sources)) {
        const std::string name = linux_devices::edidMonitorName(connector.edid).value_or("");
        std::vector<int32_t> units;
        for (unsigned char c : name)
            units.push_back(c);
        if (!units.empty())
            units.push_back(0);
        Object o = makeObject("WmiMonitorID");
        o.set("Active", Variant::boolean(true));
        o.set("InstanceName", Variant::string("DISPLAY\\" + connector.name));
        o.set("UserFriendlyName", units.empty() ? Variant::null() : Variant::int32Array(units));
        o.set("UserFriendlyNameLength", Variant::int32(static_cast<int32_t>(units.size())));
        rows.push_back(std::move(o));
    }
    return rows;
}

std::vector<Object> batteries(const Sources& sources)
{
    std::vector<Object> rows;
    for (const auto& b : linux_devices::batteries(sources)) {
        Object o = makeObject("Win32_Battery");
        o.set("BatteryStatus", Variant::uint32(batteryStatus(b.status)));
        o.set("Caption", Variant::string("Internal Battery"));
        o.set("Chemistry", Variant::uint32(chemistry(b.technology)));
        o.set("Description", Variant::string("Internal Battery"));
        o.set("DesignCapacity", uint32OrNull(b.designCapacityMWh));
        o.set("DesignVoltage", voltageOrNull(b.designVoltageMV));
        o.set("DeviceID", Variant::string(b.entry));
        o.set("EstimatedChargeRemaining", uint32OrNull(b.capacityPercent));
        o.set("Name", Variant::string(batteryName(b)));
        rows.push_back(std::move(o));
    }
    return rows;
}

std::vector<Object> portableBatteries(const Sources& sources)
{
    std::vector<Object> rows;
    for (const auto& b : linux_devices::batteries(sources)) {
        Object o = makeObject("Win32_PortableBattery");
        o.set("BatteryStatus", Variant::uint32(batteryStatus(b.status)));
        o.set("CapacityMultiplier", Variant::uint32(1));
        o.set("Chemistry", Variant::uint32(chemistry(b.technology)));
        o.set("DesignCapacity", uint32OrNull(b.designCapacityMWh));
        o.set("DesignVoltage", voltageOrNull(b.designVoltageMV));
        o.set("DeviceID", Variant::string(b.entry));
        o.set("Name", Variant::string(batteryName(b)));
        rows.push_back(std::move(o));
    }
    return rows;
}

std::vector<Object> pnpEntities(const Sources& sources)
{
    std::vector<Object> rows;
    const auto add = [&](const std::string& id, const std::string& description, const char* pnpClass) {
        Object o = makeObject("Win32_PnPEntity");
        o.set("Description", Variant::string(description));
        o.set("DeviceID", Variant::string(id));
        o.set("Name", Variant::string(description));
        o.set("PNPClass", Variant::string(pnpClass));
        rows.push_back(std::move(o));
    };
    // A capture device lists several nodes (video, metadata); its first node stands for it.
    const fs::path v4l = sources.root / "sys/class/video4linux";
    for (const auto& node : sysfs::listFolder(v4l)) {
        if (node.rfind("video", 0) != 0 || sysfs::readNumber(v4l / node / "index").value_or(0) != 0)
            continue;
        add("V4L\\" + node, sysfs::readTextOr(v4l / node / "name", node), "Camera");
    }
    const fs::path iio = sources.root / "sys/bus/iio/devices";
    for (const auto& device : sysfs::listFolder(iio)) {
        const auto files = sysfs::listFolder(iio / device);
        const bool accel = std::any_of(files.begin(), files.end(),
            [](const std::string& f) { return f.rfind("in_accel_", 0) == 0; });
        if (accel)
            add("IIO\\" + device, sysfs::readTextOr(iio / device / "name", device) + " Accelerometer", "Sensor");
    }
    return rows;
}

std::vector<Object> networkAdapters(const Sources& sources)
{
    std::vector<Object> rows;
    uint32_t index = 0;
    const auto add = [&](const std::string& description, const std::string& connection) {
        Object o = makeObject("Win32_NetworkAdapter");
        o.set("Description", Variant::string(description));
        o.set("DeviceID", Variant::string(std::to_string(index)));
        o.set("Index", Variant::uint32(index++));
        o.set("Name", Variant::string(description));
        o.set("NetConnectionID", Variant::string(connection));
        rows.push_back(std::move(o));
    };
    const fs::path net = sources.root / "sys/class/net";
    for (const auto& name : sysfs::listFolder(net)) {
        if (name == "lo")
            continue;
        const bool wireless = fs::exists(net / name / "wireless") || fs::exists(net / name / "phy80211");
        add(wireless ? "Wireless network adapter" : "Network adapter", name);
    }
    const fs::path bluetooth = sources.root / "sys/class/bluetooth";
    for (const auto& name : sysfs::listFolder(bluetooth)) {
        if (name.find(':') == std::string::npos)
            add("Bluetooth Device (Personal Area Network)", "Bluetooth Network Connection " + name);
    }
    return rows;
}

} // namespace wmi::classes
