// Computer, processors, memory modules and disk drives.

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "classes.h"
#include "sysfs.h"

namespace wmi::classes {

namespace fs = std::filesystem;

namespace {

Variant textOrNull(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return Variant::null();
    return Variant::string(*text);
}

std::string systemType(const std::string& machine)
{
    if (machine == "x86_64")
        return "x64-based PC";
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        return "X86-based PC";
    if (machine == "aarch64" || machine == "arm64")
        return "ARM64-based PC";
    return machine + "-based PC";
}

// One block of /proc/cpuinfo: "key : value" lines up to a blank line.
using CpuBlock = std::map<std::string, std::string>;

std::vector<CpuBlock> readCpuInfo(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<CpuBlock> blocks(1);
    std::string line;
    while (std::getline(in, line)) {
        if (sysfs::trim(line).empty()) {
            if (!blocks.back().empty())
                blocks.emplace_back();
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        blocks.back()[sysfs::trim(line.substr(0, colon))] = sysfs::trim(line.substr(colon + 1));
    }
    if (blocks.back().empty())
        blocks.pop_back();
    std::vector<CpuBlock> processors;
    for (auto& block : blocks) {
        if (block.count("processor"))
            processors.push_back(std::move(block));
    }
    return processors;
}

std::string valueOr(const CpuBlock& block, const char* key, const std::string& fallback)
{
    const auto it = block.find(key);
    return it == block.end() ? fallback : it->second;
}

uint32_t toUint(const std::string& text)
{
    try {
        return static_cast<uint32_t>(std::stoul(text));
    } catch (const std::exception&) {
        return 0;
    }
}

// SMBIOS memory device type to the class's MemoryType: the types it names, 0 for the rest.
uint32_t memoryTypeOf(uint8_t smbiosType)
{
    switch (smbiosType) {
    case 0x12: return 20; // DDR
    case 0x13: return 21; // DDR2
    case 0x18: return 24; // DDR3
    default: return 0;
    }
}

struct MemoryDevice {
    uint64_t capacityBytes = 0;
    uint32_t memoryType = 0;
    uint32_t speed = 0;
};

// Memory device structures (type 17) of the firmware tables, installed modules only. The
// serial number and part strings are not read.
std::vector<MemoryDevice> readSmbiosMemory(const fs::path& entries)
{
    std::vector<MemoryDevice> devices;
    for (const auto& name : sysfs::listFolder(entries)) {
        if (name.rfind("17-", 0) != 0)
            continue;
        std::ifstream in(entries / name / "raw", std::ios::binary);
        const std::vector<uint8_t> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (raw.size() < 0x17 || raw[1] < 0x17)
            continue;
        const auto word = [&](size_t at) { return static_cast<uint32_t>(raw[at] | (raw[at + 1] << 8)); };
        const uint32_t size = word(0x0C);
        if (size == 0 || size == 0xFFFF)
            continue;
        MemoryDevice d;
        if (size == 0x7FFF && raw.size() >= 0x20 && raw[1] >= 0x20)
            d.capacityBytes = static_cast<uint64_t>(word(0x1C) | (word(0x1E) << 16)) << 20;
        else if (size & 0x8000)
            d.capacityBytes = static_cast<uint64_t>(size & 0x7FFF) << 10;
        else
            d.capacityBytes = static_cast<uint64_t>(size) << 20;
        d.memoryType = memoryTypeOf(raw[0x12]);
        d.speed = word(0x15);
        devices.push_back(d);
    }
    return devices;
}

std::optional<uint64_t> memTotalBytes(const fs::path& meminfo)
{
    std::ifstream in(meminfo);
    std::string key;
    uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemTotal:")
            return value * 1024;
    }
    return std::nullopt;
}

bool isDiskName(const std::string& name)
{
    for (const char* skipped : {"loop", "ram", "zram", "dm-", "md", "sr", "nbd"}) {
        if (name.rfind(skipped, 0) == 0)
            return false;
    }
    return true;
}

} // namespace

std::vector<Object> computerSystem(const Sources& sources)
{
    const fs::path dmi = sources.root / "sys/class/dmi/id";
    Object o = makeObject("Win32_ComputerSystem");
    o.set("Manufacturer", textOrNull(sysfs::readText(dmi / "sys_vendor")));
    o.set("Model", textOrNull(sysfs::readText(dmi / "product_name")));
    o.set("Name", textOrNull(sysfs::readText(sources.root / "proc/sys/kernel/hostname")));
    o.set("SystemType", Variant::string(systemType(sources.machine)));
    return {o};
}

std::vector<Object> processors(const Sources& sources)
{
    // One object per physical package, in order of the package's first logical processor.
    std::vector<std::string> packageOrder;
    std::map<std::string, std::vector<CpuBlock>> packages;
    for (auto& block : readCpuInfo(sources.root / "proc/cpuinfo")) {
        const std::string id = valueOr(block, "physical id", "0");
        if (!packages.count(id))
            packageOrder.push_back(id);
        packages[id].push_back(std::move(block));
    }
    const std::string hostName = sysfs::readTextOr(sources.root / "proc/sys/kernel/hostname", "");
    std::vector<Object> rows;
    for (size_t i = 0; i < packageOrder.size(); ++i) {
        const auto& logical = packages[packageOrder[i]];
        const CpuBlock& first = logical.front();
        std::set<std::string> coreIds;
        for (const auto& block : logical)
            coreIds.insert(valueOr(block, "core id", valueOr(block, "processor", "")));
        const std::string cores = valueOr(first, "cpu cores", std::to_string(coreIds.size()));
        const fs::path freq = sources.root / "sys/devices/system/cpu"
            / ("cpu" + valueOr(first, "processor", "0")) / "cpufreq/cpuinfo_max_freq";
        uint32_t maxMHz = 0;
        if (auto khz = sysfs::readNumber(freq); khz && *khz > 0)
            maxMHz = static_cast<uint32_t>(*khz / 1000);
        else
            maxMHz = static_cast<uint32_t>(std::lround(std::atof(valueOr(first, "cpu MHz", "0").c_str())));

        Object o = makeObject("Win32_Processor");
        o.set("DeviceID", Variant::string("CPU" + std::to_string(i)));
        o.set("Manufacturer", textOrNull(valueOr(first, "vendor_id", "")));
        o.set("MaxClockSpeed", Variant::uint32(maxMHz));
        o.set("Name", textOrNull(valueOr(first, "model name", valueOr(first, "Processor", sources.machine))));
        o.set("NumberOfCores", Variant::uint32(toUint(cores)));
        o.set("NumberOfLogicalProcessors", Variant::uint32(static_cast<uint32_t>(logical.size())));
        o.set("SystemName", textOrNull(hostName));
        rows.push_back(std::move(o));
    }
    return rows;
}

std::vector<Object> physicalMemory(const Sources& sources)
{
    std::vector<Object> rows;
    auto modules = readSmbiosMemory(sources.root / "sys/firmware/dmi/entries");
    if (modules.empty()) {
        // Without readable firmware tables the installed memory is one module of unknown
        // type and speed.
        const auto total = memTotalBytes(sources.root / "proc/meminfo");
        if (!total)
            return rows;
        Object o = makeObject("Win32_PhysicalMemory");
        o.set("Capacity", Variant::string(std::to_string(*total)));
        o.set("MemoryType", Variant::null());
        o.set("Speed", Variant::null());
        rows.push_back(std::move(o));
        return rows;
    }
    for (const auto& m : modules) {
        Object o = makeObject("Win32_PhysicalMemory");
        o.set("Capacity", Variant::string(std::to_string(m.capacityBytes)));
        o.set("MemoryType", Variant::uint32(m.memoryType));
        o.set("Speed", Variant::uint32(m.speed));
        rows.push_back(std::move(o));
    }
    return rows;
}

std::vector<Object> diskDrives(const Sources& sources)
{
    const fs::path block = sources.root / "sys/block";
    std::vector<Object> rows;
    uint32_t index = 0;
    for (const auto& name : sysfs::listFolder(block)) {
        const fs::path folder = block / name;
        if (!isDiskName(name) || !fs::exists(folder / "device"))
            continue;
        const std::string model = sysfs::readTextOr(folder / "device/model", name);
        const auto sectors = sysfs::readNumber(folder / "size").value_or(0);
        const bool removable = sysfs::readNumber(folder / "removable").value_or(0) == 1;
        Object o = makeObject("Win32_DiskDrive");
        o.set("Caption", Variant::string(model));
        o.set("DeviceID", Variant::string("/dev/" + name));
        o.set("Index", Variant::uint32(index++));
        o.set("MediaType", Variant::string(removable ? "Removable Media" : "Fixed hard disk media"));
        o.set("Model", Variant::string(model));
        o.set("Size", Variant::string(std::to_string(static_cast<uint64_t>(sectors) * 512)));
        rows.push_back(std::move(o));
    }
    return rows;
}

} // namespace wmi::classes
