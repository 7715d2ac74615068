#pragma once
// What the service asks of the system-information gateway. Every operation runs on the command
// thread. `collect` runs once, before any other operation.

#include <map>
#include <string>
#include <vector>

#include "cursors/Configuration.h"
#include "cursors/SystemInfoItem.h"
#include "systeminfo/property_map.h"
#include "systeminfo/system_info.h"

class SystemInfoGateway {
public:
    virtual ~SystemInfoGateway() = default;

    virtual void collect() = 0;
    virtual sysinf::PropertyMap getProperties() = 0;
    virtual sysinf::SystemInfo getSystemInfo() = 0;
    // Refreshes the device record after the server's answer was merged into `properties`.
    virtual void updateFromProperties(const sysinf::PropertyMap& properties) = 0;
    // The rows of the device page, each with `imagePrefix` as its image folder.
    virtual std::vector<SystemInfoItem> getSystemInfoItems(const std::string& imagePrefix) = 0;
    // OpenCL devices, CUDA devices and graphics configurations, in that order; id and checked
    // flag left to the catalogue.
    virtual std::vector<Configuration> getConfigurations() = 0;
    // Test id to the server's reason why the test may not run.
    virtual std::map<std::string, std::string> getRestrictions(const sysinf::PropertyMap& properties) = 0;
};
