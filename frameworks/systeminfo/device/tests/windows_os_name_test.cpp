/*
 * Checks the display name and the OS record derived from raw Windows version numbers. A small
 * helper builds the input, one table pins down osDisplayName, and a second test follows the same
 * input through windowsOsInfo, where maker, bitness and build are added around that name.
 */
#include "windows_os_name.h"

#include <gtest/gtest.h>

namespace {

using sysinf::WindowsVersion;

// The defaults describe architecture 9, expected below as "x64", with no product kind and no suite
// bits, so a row spells out only what it tests.
WindowsVersion version(uint32_t major, uint32_t minor, uint32_t productType, uint32_t kind = 0, uint32_t suite = 0,
                       uint32_t architecture = 9) {
    WindowsVersion v;
    v.major = major;
    v.minor = minor;
    v.productType = productType;
    v.productKind = kind;
    v.suiteMask = suite;
    v.architecture = architecture;
    return v;
}

TEST(WindowsOsName, VersionsAndEditions) {
    struct Case {
        // Printed when a row fails, since the loop would otherwise not tell which one it was.
        const char* row;
        WindowsVersion version;
        const char* name;
    };
    // The R2 flag and the service pack text are not parameters of the helper, so these two inputs
    // are finished by hand before the table copies them.
    WindowsVersion r2 = version(5, 2, 3, 0, 0x80, 0);
    r2.isServerR2 = true;
    WindowsVersion xpPack = version(5, 1, 1, 0, 0, 0);
    xpPack.servicePack = "Service Pack 3";
    // Spacing is part of the expectation, including double, absent and trailing blanks. The same
    // number can read differently by version: kind 48 is "Pro" under 10.0 but "Professional" under
    // 6.1. Product type 1 against 3 separates "Windows 10" from "Windows Server 2016". With suite
    // 0x4000 | 0x80 the name is Compute Cluster, so 0x4000 has to win over 0x80. Versions outside
    // the known ones fall back to a bare server name chosen by suite.
    const Case cases[] = {
        {"10 Pro", version(10, 0, 1, 48), "Windows 10 Pro"},
        {"10 Home", version(10, 0, 1, 101), "Windows 10 Home"},
        {"10 Enterprise N Evaluation", version(10, 0, 1, 84), "Windows 10 Enterprise N Evaluation"},
        {"10 unknown kind", version(10, 0, 1, 200), "Windows 10"},
        {"Server 2016", version(10, 0, 3, 4), "Windows Server 2016 Enterprise"},
        {"10 with a minor", version(10, 1, 1, 48), "Windows [10.1]  Pro"},
        {"Vista Ultimate", version(6, 0, 1, 1), "Windows Vista Ultimate Edition"},
        {"7 Professional", version(6, 1, 1, 48), "Windows 7 Professional"},
        {"8.1", version(6, 3, 1), "Windows 8.1"},
        {"Server 2008 R2 Enterprise", version(6, 1, 3, 10), "Windows Server 2008 R2 Enterprise Edition"},
        {"Server 2012 core", version(6, 2, 3, 12), "Windows Server 2012 Datacenter Edition (core installation)"},
        {"6 with an unknown minor", version(6, 4, 1, 0), "Windows [6.4] "},
        {"2003 R2 Datacenter", r2, "Windows Server 2003 R2, Datacenter Edition"},
        {"Storage Server", version(5, 2, 3, 0, 0x2000, 0), "Windows Storage Server 2003Standard Edition"},
        {"Home Server", version(5, 2, 3, 0, 0x8000, 0), "Windows Home ServerStandard Edition"},
        {"XP x64", version(5, 2, 1, 0, 0, 9), "Windows XP Professional x64 Edition"},
        {"2003 Itanium Enterprise", version(5, 2, 3, 0, 0x2, 6),
         "Windows Server 2003, Enterprise Edition for Itanium-based Systems"},
        {"2003 Itanium plain", version(5, 2, 3, 0, 0, 6), "Windows Server 2003, "},
        {"2003 x64 Standard", version(5, 2, 3, 0, 0, 9), "Windows Server 2003, Standard x64 Edition"},
        {"2003 Compute Cluster", version(5, 2, 3, 0, 0x4000 | 0x80, 0), "Windows Server 2003, Compute Cluster Edition"},
        {"2003 Web", version(5, 2, 3, 0, 0x400, 0), "Windows Server 2003, Web Edition"},
        {"XP Home", version(5, 1, 1, 0, 0x200, 0), "Windows XP Home Edition"},
        {"XP Professional with a service pack", xpPack, "Windows XP Professional Service Pack 3"},
        {"2000 Professional", version(5, 0, 1, 0, 0, 0), "Windows 2000 Professional"},
        {"2000 Server", version(5, 0, 3, 0, 0, 0), "Windows 2000 "},
        {"other Datacenter", version(7, 0, 3, 0, 0x80), "Datacenter Server"},
        {"other Advanced", version(5, 3, 3, 0, 0x2), "Advanced Server"},
        {"other", version(11, 0, 1), "Server"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sysinf::osDisplayName(c.version), c.name) << c.row;
    }
}

TEST(WindowsOsName, TheRecordNamesTheMakerBitnessAndBuild) {
    WindowsVersion pro = version(10, 0, 1, 48, 0, 9);
    pro.build = 19045;
    const sysinf::OsInfo os = sysinf::windowsOsInfo(pro);
    EXPECT_EQ(os.name, "Windows 10 Pro");
    // Maker, display name and bitness are joined with blanks: "Microsoft Corporation" + "Windows
    // 10 Pro" + "64-bit".
    EXPECT_EQ(os.longName, "Microsoft Corporation Windows 10 Pro 64-bit");
    EXPECT_EQ(os.shortName, "windows");
    EXPECT_EQ(os.arch, "x64");
    EXPECT_EQ(os.build, "OS Build 19045");
    EXPECT_TRUE(os.attributes.empty());

    struct Case { uint32_t architecture; const char* arch; const char* longName; };
    // Architecture 12 is not recognised: arch stays empty and the long name ends in the blank that
    // would precede the bitness.
    const Case architectures[] = {
        {0, "x86", "Microsoft Corporation Windows 7 32-bit"},
        {5, "ARM", "Microsoft Corporation Windows 7 ARM"},
        {6, "Intel Itanium", "Microsoft Corporation Windows 7 IA64"},
        {12, "", "Microsoft Corporation Windows 7 "},
    };
    for (const Case& c : architectures) {
        const sysinf::OsInfo seven = sysinf::windowsOsInfo(version(6, 1, 1, 0, 0, c.architecture));
        EXPECT_EQ(seven.arch, c.arch) << c.architecture;
        EXPECT_EQ(seven.longName, c.longName) << c.architecture;
    }
    // Before 6 no architecture is told; 4 and less is no record at all.
    EXPECT_EQ(sysinf::windowsOsInfo(version(5, 1, 1, 0, 0, 9)).longName,
              "Microsoft Corporation Windows XP Professional ");
    // The whole record is compared with a default one, so even the short name must stay empty
    // here.
    EXPECT_EQ(sysinf::windowsOsInfo(version(4, 0, 1)), sysinf::OsInfo{});
}

} // namespace
