#pragma once
// The display name of a Windows version, from the version data the management layer gives:
// pure logic, so every version and edition is testable on any machine. The running Linux
// machine keeps its own record (os-release, osInfoFrom).

#include <cstdint>
#include <string>

#include "systeminfo/device_records.h"

namespace sysinf {

struct WindowsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    // 1 for a workstation, 2 and 3 for servers.
    uint32_t productType = 0;
    // The suite flags (0x2 enterprise, 0x80 datacenter, 0x200 personal, ...).
    uint32_t suiteMask = 0;
    // "Service Pack 1", or empty.
    std::string servicePack;
    // The product kind the system tells for this version (4 enterprise, 48 professional, ...).
    uint32_t productKind = 0;
    // The processor architecture: 0 x86, 5 ARM, 6 Itanium, 9 x64.
    uint32_t architecture = 0;
    // True when the system metric of the 2003 R2 server is set.
    bool isServerR2 = false;
};

// "Windows 10 Pro", "Windows Server 2008 R2 Enterprise Edition", "Windows XP Professional
// Service Pack 3".
std::string osDisplayName(const WindowsVersion& version);

// The record of a Windows version: name, "Microsoft Corporation <name> <bitness>", short name
// "windows", architecture and "OS Build <build>"; the default record for a version of 4 or less.
OsInfo windowsOsInfo(const WindowsVersion& version);

} // namespace sysinf
