#include "classes.h"

#include <strings.h>

namespace wmi::classes {

namespace {

struct Entry {
    const char* nameSpace;
    const char* className;
    Provider provider;
};

const Entry kClasses[] = {
    {"root\\cimv2", "Win32_ComputerSystem", computerSystem},
    {"root\\cimv2", "Win32_Processor", processors},
    {"root\\cimv2", "CIM_PhysicalMemory", physicalMemory},
    {"root\\cimv2", "Win32_PhysicalMemory", physicalMemory},
    {"root\\cimv2", "Win32_DiskDrive", diskDrives},
    {"root\\cimv2", "CIM_PCVideoController", videoControllers},
    {"root\\cimv2", "Win32_VideoController", videoControllers},
    {"root\\cimv2", "Win32_Battery", batteries},
    {"root\\cimv2", "Win32_PortableBattery", portableBatteries},
    {"root\\cimv2", "Win32_PnPEntity", pnpEntities},
    {"root\\cimv2", "Win32_NetworkAdapter", networkAdapters},
    {"root\\wmi", "WmiMonitorID", monitorIds},
};

} // namespace

Provider find(const std::string& nameSpace, const std::string& className)
{
    for (const auto& entry : kClasses) {
        if (strcasecmp(entry.nameSpace, nameSpace.c_str()) == 0
            && strcasecmp(entry.className, className.c_str()) == 0)
            return entry.provider;
    }
    return nullptr;
}

Object makeObject(const std::string& className)
{
    Object object;
    object.set("__CLASS", Variant::string(className));
    return object;
}

} // namespace wmi::classes
