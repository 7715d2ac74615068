/*
 * Fills one SystemInfo record by running the collection steps in a fixed order, then answers
 * queries from that record as a copy, a property map, a list of items or configuration rows. The
 * record exists from construction with its default values, so queries made before collect() or
 * updateFromProperties() describe an empty system. The OpenCL rows are the exception: their
 * devices are listed anew through steps_ on each request and are not read from the record.
 * Failures inside a step are logged by the helpers below, and what the step had already stored
 * stays in the record.
 */
#include "sysinfo/SystemInfoGatewayImpl.h"

#include <exception>
#include <utility>

#include <hexrt/log.h>

#include "systeminfo/keys.h"
#include "sysinfo/Configurations.h"
#include "sysinfo/InterfaceAdapters.h"
#include "sysinfo/ItemArchive.h"
#include "sysinfo/PropertyArchive.h"
#include "sysinfo/ServerMerge.h"

namespace {

// A collector that throws (a driver that misbehaves) loses what it had not stored yet; the
// collection goes on with the next step, so start-up never ends on one driver.
template <typename Work>
void runGuarded(const char* name, Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        hexrt::log::Logger::log(hexrt::log::Error, "System information: the %s collector failed: %s", name,
                                error.what());
    }
}

// An unset step is skipped without a log entry, so a caller can supply just the steps it needs, as
// the tests do with a lone OpenGL step.
void runStep(const char* name, const CollectionSteps::Step& step, sysinf::SystemInfo& info) {
    if (step) {
        runGuarded(name, [&] { step(info); });
    }
}

} // namespace

SystemInfoGatewayImpl::SystemInfoGatewayImpl() : SystemInfoGatewayImpl(CollectionSteps::platform()) {}

SystemInfoGatewayImpl::SystemInfoGatewayImpl(CollectionSteps steps)
    : steps_(std::move(steps)), systemInfo_(std::make_unique<sysinf::SystemInfo>()) {}

SystemInfoGatewayImpl::~SystemInfoGatewayImpl() = default;

void SystemInfoGatewayImpl::collect() {
    sysinf::SystemInfo& info = *systemInfo_;
    runStep("Direct3D", steps_.collectDirectX, info);
    if (steps_.createDeviceCollector) {
        runGuarded("device", [&] {
            // The factory runs inside the guard too, so a failure to create the collector is
            // logged like a failure to collect. The collector is destroyed before the OpenCL step
            // begins.
            const std::unique_ptr<sysinf::DeviceInfoCollector> collector = steps_.createDeviceCollector();
            collector->collect(info);
        });
    }
    runStep("OpenCL", steps_.collectOpenCL, info);
    runStep("CUDA", steps_.collectCuda, info);
    runStep("Vulkan", steps_.collectVulkan, info);
    runStep("OpenGL", steps_.collectOpenGL, info);
    // A system that lists no display controller still has the adapter its interfaces render on.
    if (info.gpu.empty()) {
        info.gpu = sysinf::adaptersFromInterfaces(info);
    }
}

sysinf::SystemInfo SystemInfoGatewayImpl::getSystemInfo() { return *systemInfo_; }

sysinf::PropertyMap SystemInfoGatewayImpl::getProperties() {
    namespace cl = sysinf::keys::cl;
    sysinf::PropertyMap properties = sysinf::deviceProperties(*systemInfo_);
    // Just the OpenCL rows are written to the properties; the CUDA and graphics rows are reachable
    // through getConfigurations().
    const std::vector<Configuration> rows = getCLConfigurations();
    // The count is stored even when it is zero. Two rows give a count of 2 and entries under the
    // indices 0 and 1.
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
    // The returned vector lives until the loop ends, so its rows can be moved out instead of
    // copied. The result keeps the order OpenCL, CUDA, graphics.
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
    // The graphics rows are built first because each OpenCL row also carries the OpenGL or OpenGL
    // ES definition found among them.
    return sysinf::openCLConfigurations(devices, sysinf::graphicsDefinition(getGraphicsConfigurations()));
}

std::vector<Configuration> SystemInfoGatewayImpl::getCudaConfigurations() {
    return sysinf::cudaConfigurations(*systemInfo_);
}

std::vector<Configuration> SystemInfoGatewayImpl::getGraphicsConfigurations() {
    return sysinf::graphicsConfigurations(*systemInfo_);
}
