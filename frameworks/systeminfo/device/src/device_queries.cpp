// Computer, operating system, displays, processors, graphics adapters, memory and disks.

#include "device_queries.h"

#include <cmath>
#include <cstdlib>

#include "systeminfo/windows_device_info_collector.h"
#include "systeminfo/wmi_query.h"

namespace sysinf {

namespace {

const char* const kCimv2 = "ROOT\\CIMV2";
constexpr double kMillimetresPerInch = 25.4;

// Looks a property up (an absent one reads empty) and takes it out of the map.
std::string take(AttributeMap& attributes, const std::string& name)
{
    // The index operator inserts an empty entry for an absent name; the erase below removes it
    // again, so a lookup leaves no blank attribute behind.
    std::string value = attributes[name];
    attributes.erase(name);
    return value;
}

// Both pointers refer to string literals, so a returned value stays valid without owning anything.
struct Architecture {
    const char* arch;
    const char* bitness;
};

Architecture architectureOf(const std::string& machine)
{
    if (machine == "x86_64" || machine == "amd64")
        return {"x64", "64-bit"};
    // Matches i386, i486, i586 and i686: four characters, an i first and 86 last, whatever the
    // digit between them.
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        return {"x86", "32-bit"};
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // armv7l passes, and aarch64 needs its own comparison.
    if (machine.rfind("arm", 0) == 0 || machine == "aarch64")
        return {"ARM", "ARM"};
    if (machine == "ia64")
        return {"Intel Itanium", "IA64"};
    return {"", ""};
}

// Writes one code point as one to four bytes: a lead byte that tells the length, then six bits per
// following byte. 0x20AC takes the third branch and becomes E2 82 AC. Nothing is checked here, so
// the caller must keep lone surrogates out.
void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// Three outcomes can be told apart: "error" when the query did not open, "N/A" for a property that
// was not a string, and the text otherwise. With several rows, a later row's strings replace the
// earlier ones.
ComputerSystemTexts queryComputerSystem(const wmi::Sources& sources)
{
    ComputerSystemTexts texts;
    WmiQuery query(sources, kCimv2, "SELECT Manufacturer, Model, SystemType FROM Win32_ComputerSystem");
    if (query.status() < 0) {
        texts.manufacturer = texts.model = texts.systemType = "error";
        return texts;
    }
    while (const wmi::Object* row = query.nextRow()) {
        readWmiString(*row, "Manufacturer", texts.manufacturer);
        readWmiString(*row, "Model", texts.model);
        readWmiString(*row, "SystemType", texts.systemType);
    }
    // Firmware often carries this placeholder instead of a real model, so the system type is shown
    // in its place. It runs after the loop, when the system type is final.
    if (texts.model == "System Product Name")
        texts.model = texts.systemType;
    return texts;
}

OsInfo osInfoFrom(const wmi::OsVersion& version)
{
    OsInfo os;
    // With neither text there is nothing to describe, and the default record goes back. With a
    // kernel release alone the name falls back, so an x86_64 machine gets the long name "Linux
    // 64-bit".
    if (version.prettyName.empty() && version.kernelRelease.empty())
        return os;
    const Architecture architecture = architectureOf(version.machine);
    os.name = version.prettyName.empty() ? "Linux" : version.prettyName;
    os.longName = os.name + " " + architecture.bitness;
    os.shortName = "linux";
    os.arch = architecture.arch;
    os.build = "OS Build " + version.kernelRelease;
    return os;
}

std::string textFromUtf16Units(const std::vector<int32_t>& units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
        // The mask drops the upper half of the element, so a unit stored with its sign extended
        // still compares correctly with the ranges below.
        const uint32_t unit = static_cast<uint32_t>(units[i]) & 0xFFFF;
        if (unit == 0)
            break;
        // A high surrogate needs a low one right after it, and the bounds test comes before that
        // element is read. D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size()) {
            const uint32_t low = static_cast<uint32_t>(units[i + 1]) & 0xFFFF;
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Steps over the low half, which would otherwise be taken for a lone surrogate and
                // add a blank.
                ++i;
                continue;
            }
        }
        // A surrogate that gets here has no partner. It has no valid UTF-8 form, so one blank
        // takes its place.
        if (unit >= 0xD800 && unit < 0xE000)
            text += ' ';
        else
            appendUtf8(text, unit);
    }
    return text;
}

int32_t queryMonitorNames(const wmi::Sources& sources, std::vector<std::string>& names)
{
    WmiQuery query(sources, "ROOT\\WMI", "select * from WmiMonitorID");
    if (query.status() < 0)
        return query.status();
    int32_t status = wmi::WBEM_S_NO_ERROR;
    // Declared outside the loop, so a row whose name cannot be read repeats the previous name, or
    // an empty one at the start. Either way the row adds one entry, which keeps the count in step
    // with the rows.
    std::string name;
    while (const wmi::Object* row = query.nextRow()) {
        wmi::Variant length;
        status = row->get("UserFriendlyNameLength", length);
        // A length of zero means the monitor reports no name, so the array is not asked for.
        if (static_cast<int32_t>(length.number) == 0) {
            name = "Default Display";
        } else {
            wmi::Variant units;
            if (row->get("UserFriendlyName", units) >= 0 && units.type == wmi::VarType::I4Array)
                name = textFromUtf16Units(units.array);
        }
        names.push_back(name);
    }
    return status;
}

std::vector<DisplayInfo> displaysFrom(const std::vector<wmi::Monitor>& monitors, int32_t namesStatus,
    const std::vector<std::string>& names)
{
    // Names and monitors come from separate sources and are paired by position alone. If the
    // counts differ, no pairing can be relied on: two monitors with one name both get the generic
    // text.
    const bool useNames = namesStatus >= 0 && names.size() == monitors.size();
    std::vector<DisplayInfo> displays;
    for (size_t i = 0; i < monitors.size(); ++i) {
        DisplayInfo display;
        display.name = useNames ? names[i] : "Generic PnP Display";
        // The absolute value gives a size whichever edge has the larger coordinate; a monitor from
        // -1920 to 0 is 1920 wide.
        display.widthPixels = std::abs(monitors[i].right - monitors[i].left);
        display.heightPixels = std::abs(monitors[i].bottom - monitors[i].top);
        // Diagonal and densities only where the platform tells the physical size; -1 otherwise.
        const int32_t widthMm = monitors[i].widthMm;
        const int32_t heightMm = monitors[i].heightMm;
        if (widthMm > 0 && heightMm > 0) {
            // A 508 by 381 mm panel has a diagonal of 635 mm, which is 25 inches. At 1920 by 1440
            // pixels both densities come out as 96. Multiplying by the double first keeps integer
            // division out.
            display.diagonal = std::hypot(widthMm, heightMm) / kMillimetresPerInch;
            display.xDpi = display.widthPixels * kMillimetresPerInch / widthMm;
            display.yDpi = display.heightPixels * kMillimetresPerInch / heightMm;
        }
        displays.push_back(std::move(display));
    }
    return displays;
}

void takePnpIds(const std::string& pnpDeviceId, GpuInfo& gpu)
{
    if (pnpDeviceId.size() < 4)
        return;
    // A match guarantees that position at + 4 is within the text or at its end, so substr cannot
    // throw; a cut-off id gives fewer than four characters. VEN_1234&DEV_5678 yields 0x1234 here
    // and 0x5678 below.
    if (const auto at = pnpDeviceId.find("VEN_"); at != std::string::npos)
        gpu.vendor = "0x" + pnpDeviceId.substr(at + 4, 4);
    if (const auto at = pnpDeviceId.find("DEV_"); at != std::string::npos)
        gpu.ids = "0x" + pnpDeviceId.substr(at + 4, 4);
}

// The attributes are read first, and each named one is then moved out, so no value appears both as
// a field and as an attribute. A missing number arrives as empty text, which atoi turns into 0.
CpuInfo cpuInfoFrom(const wmi::Object& row)
{
    CpuInfo cpu;
    cpu.attributes = readWmiProperties(row);
    cpu.name = take(cpu.attributes, "Name");
    cpu.frequency = std::atoi(take(cpu.attributes, "MaxClockSpeed").c_str());
    cpu.cores = std::atoi(take(cpu.attributes, "NumberOfCores").c_str());
    cpu.threads = std::atoi(take(cpu.attributes, "NumberOfLogicalProcessors").c_str());
    return cpu;
}

// The device id is looked up in place rather than taken, so a row without one gains an empty
// PNPDeviceID attribute and takePnpIds leaves both ids alone.
GpuInfo gpuInfoFrom(const wmi::Object& row)
{
    GpuInfo gpu;
    gpu.attributes = readWmiProperties(row);
    gpu.name = take(gpu.attributes, "Description");
    gpu.driver = take(gpu.attributes, "DriverVersion");
    // The device id stays among the attributes.
    takePnpIds(gpu.attributes["PNPDeviceID"], gpu);
    return gpu;
}

StorageInfo storageInfoFrom(const wmi::Object& row)
{
    StorageInfo disk;
    disk.attributes = readWmiProperties(row);
    disk.name = take(disk.attributes, "Caption");
    // Disk sizes in bytes exceed 32 bits, as 500107862016 does, so the 64-bit parser is needed.
    disk.size = std::atoll(take(disk.attributes, "Size").c_str());
    return disk;
}

std::vector<MemoryModule> queryMemoryModules(const wmi::Sources& sources)
{
    std::vector<MemoryModule> modules;
    WmiQuery query(sources, kCimv2, "SELECT Capacity, MemoryType, Speed FROM CIM_PhysicalMemory");
    if (query.status() < 0)
        return modules;
    // A property that cannot be read repeats the previous module's value; zero before the first.
    int64_t capacity = 0;
    int32_t memoryType = 0;
    uint32_t speed = 0;
    while (const wmi::Object* row = query.nextRow()) {
        wmi::Variant value;
        // The capacity is delivered as decimal text, and the type is checked before that text is
        // parsed.
        if (row->get("Capacity", value) >= 0 && value.type == wmi::VarType::Bstr)
            capacity = std::atoll(value.text.c_str());
        if (row->get("MemoryType", value) >= 0)
            memoryType = static_cast<int32_t>(value.number);
        if (row->get("Speed", value) >= 0)
            speed = static_cast<uint32_t>(value.number);
        modules.push_back({memoryTypeText(memoryType), memorySpeedText(speed), capacity});
    }
    return modules;
}

std::string memoryTypeText(int32_t memoryType)
{
    // 0 is the class's "unknown": a module described by no firmware table has no type to show.
    if (memoryType == 0)
        return kUnknownText;
    if (memoryType == 20)
        return "DDR";
    if (memoryType == 21)
        return "DDR2";
    // The two DDR codes and 0 are already handled, so this takes the other codes below 20. Codes
    // above 21, and negative ones, fall through to the last return.
    if (memoryType >= 1 && memoryType <= 19)
        return "non-DDR memory";
    return "DDR3";
}

std::string memorySpeedText(uint32_t speedMHz)
{
    // The class reports an unknown speed as 0.
    return speedMHz == 0 ? kUnknownText : std::to_string(speedMHz) + " MHz";
}

// A linear search per module, fine for the few a machine holds. Modules A, A, B give B once, then
// A twice, because new groups go in front.
std::vector<MemoryGroup> groupMemoryModules(const std::vector<MemoryModule>& modules)
{
    std::vector<MemoryGroup> groups;
    for (const auto& module : modules) {
        bool found = false;
        for (auto& group : groups) {
            // The comparison uses the texts, not the codes, so types 1 and 19, which share a text,
            // fall into one group when speed and capacity agree.
            if (group.type == module.type && group.speed == module.speed && group.capacity == module.capacity) {
                ++group.count;
                found = true;
                break;
            }
        }
        if (!found)
            groups.insert(groups.begin(), {module.type, module.speed, module.capacity, 1});
    }
    return groups;
}

std::string memorySizeText(int64_t bytes)
{
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"};
    size_t unit = 0;
    // 17179869184 is divided three times and gives "16 GiB", while 1023 stays "1023 B". Each
    // division drops the remainder, so 1536 MiB reads "1 GiB". The bound on unit keeps the index
    // inside the table.
    while (bytes > 1023 && unit < 8) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + kUnits[unit];
}

MemoryInfo memoryInfoFrom(const std::vector<MemoryModule>& modules)
{
    MemoryInfo memory;
    // Set before the sum, so an empty module list gives a size of 0.
    memory.size = 0;
    for (const auto& module : modules)
        memory.size += module.capacity;
    // Two 8 GiB modules followed by one of 4 GiB, all DDR3 at 1600 MHz, read "1 x 4 GiB DDR3 1600
    // MHz, 2 x 8 GiB DDR3 1600 MHz". The separator goes in front of every group but the first.
    for (const auto& group : groupMemoryModules(modules)) {
        if (!memory.details.empty())
            memory.details += ", ";
        memory.details += std::to_string(group.count) + " x " + memorySizeText(group.capacity) + " " + group.type
            + " " + group.speed;
    }
    return memory;
}

// The system type is not passed on by itself; it shows only when queryComputerSystem has put it in
// place of the model. After a failed query both fields read "error".
DeviceInfo WindowsDeviceInfoCollector::getDeviceInfo()
{
    const ComputerSystemTexts texts = queryComputerSystem(sources_);
    DeviceInfo device;
    device.name = texts.model;
    device.manufacturer = texts.manufacturer;
    return device;
}

OsInfo WindowsDeviceInfoCollector::getOsInfo()
{
    return osInfoFrom(wmi::readOsVersion(sources_));
}

// The monitor list decides how many displays are returned. The name query can fail without losing
// any; they then carry the generic name.
std::vector<DisplayInfo> WindowsDeviceInfoCollector::getDisplayInfo()
{
    const auto monitors = wmi::enumerateMonitors(sources_);
    std::vector<std::string> names;
    const int32_t status = queryMonitorNames(sources_, names);
    return displaysFrom(monitors, status, names);
}

std::vector<CpuInfo> WindowsDeviceInfoCollector::getCpuInfo()
{
    std::vector<CpuInfo> cpus;
    WmiQuery query(sources_, kCimv2, "SELECT * FROM Win32_Processor");
    if (query.status() < 0)
        return cpus;
    // A row is valid only until the next request, so cpuInfoFrom copies what it needs into the
    // record before the loop goes on.
    while (const wmi::Object* row = query.nextRow())
        cpus.push_back(cpuInfoFrom(*row));
    return cpus;
}

std::vector<GpuInfo> WindowsDeviceInfoCollector::getGpuInfo()
{
    std::vector<GpuInfo> gpus;
    WmiQuery query(sources_, kCimv2, "SELECT * FROM CIM_PCVideoController");
    if (query.status() < 0)
        return gpus;
    while (const wmi::Object* row = query.nextRow())
        gpus.push_back(gpuInfoFrom(*row));
    return gpus;
}

MemoryInfo WindowsDeviceInfoCollector::getMemoryInfo()
{
    return memoryInfoFrom(queryMemoryModules(sources_));
}

// A failed query and a machine without disks both give an empty list.
std::vector<StorageInfo> WindowsDeviceInfoCollector::getStorageInfo()
{
    std::vector<StorageInfo> disks;
    WmiQuery query(sources_, kCimv2, "SELECT * FROM Win32_DiskDrive");
    if (query.status() < 0)
        return disks;
    while (const wmi::Object* row = query.nextRow())
        disks.push_back(storageInfoFrom(*row));
    return disks;
}

} // namespace sysinf
