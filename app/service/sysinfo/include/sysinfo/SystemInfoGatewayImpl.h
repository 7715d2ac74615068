#pragma once
// The service's system-information gateway: owns the one device record, fills it once by running
// the collectors, and derives from it the configurations, the device page's items, the flat
// properties for the online service, and, after the server's answer, the refreshed record and the
// tests' restrictions.
//
// Threads: constructed on any thread; every other call from the service's command thread, one
// at a time. No locks. Only `collect` catches exceptions, those of its collectors.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/SystemInfoGateway.h"
#include "sysinfo/CollectionSteps.h"

class SystemInfoGatewayImpl : public SystemInfoGateway {
public:
    // The platform's collectors.
    SystemInfoGatewayImpl();
    explicit SystemInfoGatewayImpl(CollectionSteps steps);
    ~SystemInfoGatewayImpl() override;

    SystemInfoGatewayImpl(const SystemInfoGatewayImpl&) = delete;
    SystemInfoGatewayImpl& operator=(const SystemInfoGatewayImpl&) = delete;

    // Direct3D, the device collector, OpenCL, CUDA, Vulkan, OpenGL. A step that throws is logged
    // and leaves its members as far as it had stored them; the next step runs all the same. When
    // the device collector listed no graphics adapter, those the interfaces found are listed.
    void collect() override;
    // An independent copy of the record.
    sysinf::SystemInfo getSystemInfo() override;
    // The record's keys, then "api/cl/configuration_count" and the OpenCL rows' names and types.
    sysinf::PropertyMap getProperties() override;
    void updateFromProperties(const sysinf::PropertyMap& properties) override;
    std::vector<SystemInfoItem> getSystemInfoItems(const std::string& imageFolder) override;
    // The OpenCL rows, then the CUDA rows, then the graphics rows.
    std::vector<Configuration> getConfigurations() override;
    std::map<std::string, std::string> getRestrictions(const sysinf::PropertyMap& properties) override;

    // Asks the OpenCL driver anew on every call.
    std::vector<Configuration> getCLConfigurations();
    std::vector<Configuration> getCudaConfigurations();
    std::vector<Configuration> getGraphicsConfigurations();

private:
    CollectionSteps steps_;
    std::unique_ptr<sysinf::SystemInfo> systemInfo_;
};
