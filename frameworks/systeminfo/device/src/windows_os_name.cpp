/*
 * Builds the display name and system record of a Windows version from plain numbers, without
 * asking the running system. osDisplayName chooses a naming function by major and minor version;
 * that function combines product type, product kind, suite flags and architecture, and the service
 * pack is added last. windowsOsInfo puts the result into a record together with architecture and
 * build. Numbers that the tables don't know lead to shorter or generic names, not to an error.
 */
#include "windows_os_name.h"

namespace sysinf {

namespace {

struct Kind {
    uint32_t kind;
    const char* text;
};

// An unknown kind gives an empty string, never null, so callers can append the result unchecked
// and the name simply lacks an edition.
const char* kindText(const Kind* table, size_t count, uint32_t kind) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].kind == kind)
            return table[i].text;
    return "";
}

// Takes the row count from the array type, so a row can be added to a table without changing a
// number elsewhere.
template <size_t N>
const char* kindText(const Kind (&table)[N], uint32_t kind) {
    return kindText(table, N, kind);
}

// The texts start with a space because they are appended directly to the system name. Versions 10
// and 6 need separate tables, as the same kind reads differently: 48 is " Pro" here and "
// Professional" below.
const Kind kWindows10Kinds[] = {
    {4, " Enterprise"},     {27, " Enterprise N"},           {48, " Pro"},
    {49, " Pro N"},         {70, " Enterprise E"},           {72, " Enterprise Evaluation"},
    {84, " Enterprise N Evaluation"}, {98, " Home N"},       {99, " Home China"},
    {100, " Home Single Language"},   {101, " Home"},
};

const Kind kWindows6Kinds[] = {
    {1, " Ultimate Edition"},          {2, " Home Basic Edition"},
    {3, " Home Premium Edition"},      {4, " Enterprise Edition"},
    {10, " Enterprise Edition"},       {6, " Business Edition"},
    {7, " Standard Edition"},          {8, " Datacenter Edition"},
    {9, " Small Business Server"},     {11, " Starter Edition"},
    {12, " Datacenter Edition (core installation)"}, {13, " Standard Edition (core installation)"},
    {14, " Enterprise Edition (core installation)"}, {15, " Enterprise Edition for Itanium-based Systems"},
    {17, " Web Server Edition"},       {18, " Cluster Server Edition"},
    {25, " Small Business Server Premium Edition"},  {48, " Professional"},
};

constexpr uint32_t kWorkstation = 1;
constexpr uint32_t kItanium = 6;
constexpr uint32_t kX64 = 9;

bool has(const WindowsVersion& v, uint32_t suite) { return (v.suiteMask & suite) != 0; }

std::string windows10Name(const WindowsVersion& v) {
    std::string name;
    // A minor version other than 0 has no known name and is shown in brackets, as in "Windows
    // [10.1] ".
    if (v.minor != 0)
        name = "Windows [10." + std::to_string(v.minor) + "] ";
    else
        name = v.productType == kWorkstation ? "Windows 10" : "Windows Server 2016";
    return name + kindText(kWindows10Kinds, v.productKind);
}

std::string windows6Name(const WindowsVersion& v) {
    // Both arrays are indexed by the minor version and must stay equally long; the test for minor
    // <= 3 below is their bounds check and has to grow with them. Minor 1 with product type 3 and
    // kind 10 gives "Windows Server 2008 R2 Enterprise Edition".
    static const char* const workstations[] = {"Windows Vista", "Windows 7", "Windows 8", "Windows 8.1"};
    static const char* const servers[] = {"Windows Server 2008", "Windows Server 2008 R2", "Windows Server 2012",
                                          "Windows Server 2012 R2"};
    std::string name;
    if (v.minor <= 3)
        name = v.productType == kWorkstation ? workstations[v.minor] : servers[v.minor];
    else
        name = "Windows [6." + std::to_string(v.minor) + "] ";
    return name + kindText(kWindows6Kinds, v.productKind);
}

std::string windows2003Name(const WindowsVersion& v) {
    std::string name;
    // The first match wins, so the R2 flag outranks the storage and home server suites.
    if (v.isServerR2)
        name = "Windows Server 2003 R2, ";
    else if (has(v, 0x2000))
        name = "Windows Storage Server 2003";
    else if (has(v, 0x8000))
        name = "Windows Home Server";
    else if (v.productType == kWorkstation && v.architecture == kX64)
        name = "Windows XP Professional x64 Edition";
    else
        name = "Windows Server 2003, ";
    // A workstation name is complete here; the editions below are for servers.
    if (v.productType == kWorkstation)
        return name;
    if (v.architecture == kItanium) {
        if (has(v, 0x80))
            return name + "Datacenter Edition for Itanium-based Systems";
        if (has(v, 0x2))
            return name + "Enterprise Edition for Itanium-based Systems";
        return name;
    }
    // Datacenter is tested before enterprise, so a mask with both bits, 0x82, is named Datacenter.
    // An R2 server on x64 with mask 0x2 becomes "Windows Server 2003 R2, Enterprise x64 Edition".
    if (v.architecture == kX64) {
        if (has(v, 0x80))
            return name + "Datacenter x64 Edition";
        if (has(v, 0x2))
            return name + "Enterprise x64 Edition";
        return name + "Standard x64 Edition";
    }
    // Reached for architectures other than Itanium and x64. The order again ranks the flags, and
    // Standard is what remains when none of the four is set.
    if (has(v, 0x4000))
        return name + "Compute Cluster Edition";
    if (has(v, 0x80))
        return name + "Datacenter Edition";
    if (has(v, 0x2))
        return name + "Enterprise Edition";
    if (has(v, 0x400))
        return name + "Web Edition";
    return name + "Standard Edition";
}

// The fallback for versions without a name of their own, such as 5.3 or 7.0. It looks at the suite
// flags alone, with datacenter ahead of enterprise.
std::string otherServerName(const WindowsVersion& v) {
    if (has(v, 0x80))
        return "Datacenter Server";
    if (has(v, 0x2))
        return "Advanced Server";
    return "Server";
}

struct Architecture {
    const char* arch;
    const char* bitness;
};

Architecture architectureOf(uint32_t architecture) {
    switch (architecture) {
    case 0: return {"x86", "32-bit"};
    case 5: return {"ARM", "ARM"};
    case kItanium: return {"Intel Itanium", "IA64"};
    case kX64: return {"x64", "64-bit"};
    // Empty strings and not null, because windowsOsInfo joins bitness into a string.
    default: return {"", ""};
    }
}

} // namespace

std::string osDisplayName(const WindowsVersion& v) {
    std::string name;
    // Majors 10 and 6 are matched whatever the minor, since their functions handle unlisted minors
    // themselves. For major 5 the minor decides.
    if (v.major == 10)
        name = windows10Name(v);
    else if (v.major == 6)
        name = windows6Name(v);
    else if (v.major == 5 && v.minor == 2)
        name = windows2003Name(v);
    else if (v.major == 5 && v.minor == 1)
        name = std::string("Windows XP ") + (has(v, 0x200) ? "Home Edition" : "Professional");
    else if (v.major == 5 && v.minor == 0)
        name = v.productType == kWorkstation ? "Windows 2000 Professional" : "Windows 2000 ";
    else
        name = otherServerName(v);
    if (!v.servicePack.empty())
        name += " " + v.servicePack;
    return name;
}

OsInfo windowsOsInfo(const WindowsVersion& version) {
    OsInfo os;
    if (version.major <= 4)
        return os;
    // Below version 6 the architecture isn't recorded, even when the input has one, so arch and
    // bitness stay empty there.
    const Architecture architecture =
        version.major >= 6 ? architectureOf(version.architecture) : Architecture{"", ""};
    os.name = osDisplayName(version);
    // Version 10.0 on an x64 workstation of kind 48 gives "Microsoft Corporation Windows 10 Pro
    // 64-bit".
    os.longName = "Microsoft Corporation " + os.name + " " + architecture.bitness;
    os.shortName = "windows";
    os.arch = architecture.arch;
    os.build = "OS Build " + std::to_string(version.build);
    return os;
}

} // namespace sysinf
