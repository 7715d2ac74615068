#include "sysinfo/SystemInfoGatewayImpl.h"

#include <utility>

#include "sysinf/keys.h"
#include "sysinfo/Configurations.h"
#include "sysinfo/ItemArchive.h"
#include "sysinfo/PropertyArchive.h"
#include "sysinfo/ServerMerge.h"

namespace {

void runStep(const CollectionSteps::Step& step, sysinf::SystemInfo& info) {
    if (step) {
        step(info);
    }
}

} // namespace

SystemInfoGatewayImpl::SystemInfoGatewayImpl() : SystemInfoGatewayImpl(CollectionSteps::platform()) {}

SystemInfoGatewayImpl::SystemInfoGatewayImpl(CollectionSteps steps)
    : steps_(std::move(steps)), systemInfo_(std::make_unique<sysinf::SystemInfo>()) {}

SystemInfoGatewayImpl::~SystemInfoGatewayImpl() = default;

void SystemInfoGatewayImpl::collect() {
    sysinf::SystemInfo& info = *systemInfo_;
    runStep(steps_.collectDirectX, info);
    if (steps_.createDeviceCollector) {
        const std::unique_ptr<sysinf::DeviceInfoCollector> collector = steps_.createDeviceCollector();
        collector->collect(info);
    }
    runStep(steps_.collectOpenCL, info);
    runStep(steps_.collectCuda, info);
    runStep(steps_.collectVulkan, info);
    runStep(steps_.collectOpenGL, info);
}

sysinf::SystemInfo SystemInfoGatewayImpl::getSystemInfo() { return *systemInfo_; }

sysinf::PropertyMap SystemInfoGatewayImpl::getProperties() {
    namespace cl = sysinf::keys::cl;
    sysinf::PropertyMap properties = sysinf::deviceProperties(*systemInfo_);
    const std::vector<Configuration> rows = getCLConfigurations();
    properties.set(sysinf::keys::join(cl::kRoot, cl::kConfigurationCount), rows.size());
    const std::string configurations = sysinf::keys::join(cl::kRoot, cl::kConfigurations);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        properties.set(sysinf::keys::join(configurations, i, cl::configuration::kName), rows[i].getName());
        properties.set(sysinf::keys::join(configurations, i, cl::configuration::kType), rows[i].getType());
    }
    return properties;
}

void SystemInfoGatewayImpl::updateFromProperties(const sysinf::PropertyMap& properties) {
    sysinf::updateFromProperties(*systemInfo_, properties);
}

std::vector<SystemInfoItem> SystemInfoGatewayImpl::getSystemInfoItems(const std::string& imageFolder) {
    return sysinf::systemInfoItems(*systemInfo_, imageFolder);
}

std::vector<Configuration> SystemInfoGatewayImpl::getConfigurations() {
    std::vector<Configuration> rows = getCLConfigurations();
    for (Configuration& row : getCudaConfigurations()) {
        rows.push_back(std::move(row));
    }
    for (Configuration& row : getGraphicsConfigurations()) {
        rows.push_back(std::move(row));
    }
    return rows;
}

std::map<std::string, std::string> SystemInfoGatewayImpl::getRestrictions(const sysinf::PropertyMap& properties) {
    return sysinf::restrictionsFrom(properties);
}

std::vector<Configuration> SystemInfoGatewayImpl::getCLConfigurations() {
    const std::vector<sysinf::OpenCLDeviceReport> devices =
        steps_.listOpenCLDevices ? steps_.listOpenCLDevices() : std::vector<sysinf::OpenCLDeviceReport>();
    return sysinf::openCLConfigurations(devices, sysinf::graphicsDefinition(getGraphicsConfigurations()));
}

std::vector<Configuration> SystemInfoGatewayImpl::getCudaConfigurations() {
    return sysinf::cudaConfigurations(*systemInfo_);
}

std::vector<Configuration> SystemInfoGatewayImpl::getGraphicsConfigurations() {
    return sysinf::graphicsConfigurations(*systemInfo_);
}
