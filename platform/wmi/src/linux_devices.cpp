#include "linux_devices.h"

#include <fstream>
#include <iterator>

#include "sysfs.h"

namespace wmi::linux_devices {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<uint32_t> milli(std::optional<long long> micro)
{
    if (!micro || *micro <= 0)
        return std::nullopt;
    return static_cast<uint32_t>(*micro / 1000);
}

// Energy in mWh from a charge in µAh at a voltage in µV.
std::optional<uint32_t> energyFromCharge(std::optional<long long> chargeMicroAh,
    std::optional<long long> voltageMicroV)
{
    if (!chargeMicroAh || !voltageMicroV || *chargeMicroAh <= 0 || *voltageMicroV <= 0)
        return std::nullopt;
    return static_cast<uint32_t>(static_cast<double>(*chargeMicroAh) * static_cast<double>(*voltageMicroV) / 1e9);
}

} // namespace

bool isCardName(const std::string& name)
{
    return name.size() > 4 && name.rfind("card", 0) == 0
        && name.find_first_not_of("0123456789", 4) == std::string::npos;
}

std::vector<Connector> connectedConnectors(const Sources& sources)
{
    const fs::path drm = sources.root / "sys/class/drm";
    std::vector<Connector> result;
    for (const auto& name : sysfs::listFolder(drm)) {
        if (!isCardName(name.substr(0, name.find('-'))) || name.find('-') == std::string::npos)
            continue;
        const fs::path folder = drm / name;
        if (sysfs::readTextOr(folder / "status", "") != "connected")
            continue;
        Connector c;
        c.name = name;
        const std::string modes = sysfs::readTextOr(folder / "modes", "");
        c.preferredMode = modes.substr(0, modes.find('\n'));
        c.edid = readBytes(folder / "edid");
        result.push_back(std::move(c));
    }
    return result;
}

std::pair<int32_t, int32_t> edidImageSizeMm(const std::vector<uint8_t>& edid)
{
    if (edid.size() < 128)
        return {0, 0};
    // Detailed timing descriptor 1 (a non-zero pixel clock): 12-bit sizes in millimetres.
    const uint8_t* d = edid.data() + 54;
    if (d[0] != 0 || d[1] != 0) {
        const int32_t width = d[12] | ((d[14] & 0xF0) << 4);
        const int32_t height = d[13] | ((d[14] & 0x0F) << 8);
        if (width > 0 && height > 0)
            return {width, height};
    }
    return {edid[21] * 10, edid[22] * 10};
}

std::optional<std::string> edidMonitorName(const std::vector<uint8_t>& edid)
{
    if (edid.size() < 128)
        return std::nullopt;
    for (size_t offset = 54; offset + 18 <= 126; offset += 18) {
        const uint8_t* d = edid.data() + offset;
        if (d[0] != 0 || d[1] != 0 || d[3] != 0xFC)
            continue;
        std::string name;
        for (size_t i = 5; i < 18 && d[i] != 0x0A; ++i)
            name += static_cast<char>(d[i]);
        return sysfs::trim(name);
    }
    return std::nullopt;
}

std::vector<Battery> batteries(const Sources& sources)
{
    const fs::path supplies = sources.root / "sys/class/power_supply";
    std::vector<Battery> result;
    for (const auto& entry : sysfs::listFolder(supplies)) {
        const fs::path folder = supplies / entry;
        if (sysfs::readTextOr(folder / "type", "") != "Battery")
            continue;
        if (sysfs::readTextOr(folder / "scope", "System") == "Device")
            continue;
        Battery b;
        b.entry = entry;
        b.modelName = sysfs::readTextOr(folder / "model_name", "");
        b.status = sysfs::readTextOr(folder / "status", "Unknown");
        b.technology = sysfs::readTextOr(folder / "technology", "Unknown");
        const auto voltage = sysfs::readNumber(folder / "voltage_min_design");
        b.designVoltageMV = milli(voltage);
        const auto now = sysfs::readNumber(folder / "voltage_now");
        const auto volts = voltage ? voltage : now;
        if (auto e = milli(sysfs::readNumber(folder / "energy_full_design")))
            b.designCapacityMWh = e;
        else
            b.designCapacityMWh = energyFromCharge(sysfs::readNumber(folder / "charge_full_design"), volts);
        if (auto e = milli(sysfs::readNumber(folder / "energy_now")))
            b.remainingMWh = e;
        else
            b.remainingMWh = energyFromCharge(sysfs::readNumber(folder / "charge_now"), volts);
        if (auto e = milli(sysfs::readNumber(folder / "energy_full")))
            b.fullMWh = e;
        else
            b.fullMWh = energyFromCharge(sysfs::readNumber(folder / "charge_full"), volts);
        if (auto p = sysfs::readNumber(folder / "capacity"); p && *p >= 0)
            b.capacityPercent = static_cast<uint32_t>(*p);
        result.push_back(std::move(b));
    }
    return result;
}

bool mainsOnline(const Sources& sources)
{
    const fs::path supplies = sources.root / "sys/class/power_supply";
    for (const auto& entry : sysfs::listFolder(supplies)) {
        if (sysfs::readTextOr(supplies / entry / "type", "") == "Mains"
            && sysfs::readNumber(supplies / entry / "online").value_or(0) == 1)
            return true;
    }
    return false;
}

} // namespace wmi::linux_devices
