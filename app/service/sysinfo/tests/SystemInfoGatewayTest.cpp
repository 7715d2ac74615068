/*
 * Runs SystemInfoGatewayImpl on scripted collection steps, so that order, failures and results do
 * not depend on the machine. The steps and the device collector write their names into a journal
 * owned by the test, which must be declared before the gateway because they hold it by reference.
 * A test calls collect, then reads the record, the configuration rows, the items or the
 * properties, and may merge an answer back with updateFromProperties. Tests that need another
 * behaviour replace single steps before they hand the steps over. The last test alone asks the
 * real OpenCL driver.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sysinfo/SystemInfoGatewayImpl.h"

namespace {

using sysinf::SystemInfo;

// Answers fixed parts and notes in the shared journal when it is destroyed.
class ScriptedDeviceCollector : public sysinf::DeviceInfoCollector {
public:
    explicit ScriptedDeviceCollector(std::vector<std::string>& journal) : journal_(journal) {}
    // The entry shows when the gateway lets go of the collector, which the order tests compare
    // with the API steps.
    ~ScriptedDeviceCollector() override { journal_.push_back("device collector destroyed"); }

    sysinf::DeviceInfo getDeviceInfo() override {
        // The other queries write nothing, so this one entry stands for the whole device step in
        // the journal.
        journal_.push_back("device");
        sysinf::DeviceInfo device;
        device.name = "Workstation";
        return device;
    }
    sysinf::OsInfo getOsInfo() override { return {}; }
    // One default element is enough to tell a query that was made from one that was skipped, as an
    // empty list could not. The battery below serves the same purpose.
    std::vector<sysinf::DisplayInfo> getDisplayInfo() override { return {sysinf::DisplayInfo{}}; }
    std::vector<sysinf::CpuInfo> getCpuInfo() override { return {}; }
    std::vector<sysinf::GpuInfo> getGpuInfo() override { return {}; }
    sysinf::MultiGpuInfo getMultiGpuInfo() override {
        sysinf::MultiGpuInfo multiGpu;
        multiGpu.gpuCount = 2;
        multiGpu.name = "sli";
        return multiGpu;
    }
    sysinf::MemoryInfo getMemoryInfo() override { return {}; }
    std::vector<sysinf::StorageInfo> getStorageInfo() override { return {}; }
    std::vector<sysinf::BatteryInfo> getBatteryInfo() override { return {sysinf::BatteryInfo{}}; }
    std::vector<sysinf::CameraInfo> getCameraInfo() override { return {}; }
    std::map<std::string, bool> getFeatures() override { return {{"wifi", true}}; }
    std::map<std::string, std::string> getSensors() override { return {}; }

private:
    std::vector<std::string>& journal_;
};

// Every step notes its name; the API steps set their flag and one recognisable value.
CollectionSteps scriptedSteps(std::vector<std::string>& journal) {
    // The lambdas keep a reference to the journal, not a copy, so the steps may not be run after
    // the journal is gone.
    CollectionSteps steps;
    steps.collectDirectX = [&journal](SystemInfo& info) {
        journal.push_back("directx");
        info.hasDirectX = true;
        info.directx.devices.resize(1);
        info.directx.devices[0].name = "Adapter";
    };
    steps.createDeviceCollector = [&journal] { return std::make_unique<ScriptedDeviceCollector>(journal); };
    steps.collectOpenCL = [&journal](SystemInfo& info) {
        journal.push_back("opencl");
        info.hasCL = true;
    };
    // Leaves the record alone, so there are no CUDA rows unless a test replaces this step.
    steps.collectCuda = [&journal](SystemInfo&) { journal.push_back("cuda"); };
    steps.collectVulkan = [&journal](SystemInfo& info) {
        journal.push_back("vulkan");
        info.hasVulkan = true;
        info.vulkan.devices.resize(1);
        info.vulkan.devices[0].deviceName = "llvmpipe";
    };
    steps.collectOpenGL = [&journal](SystemInfo& info) {
        journal.push_back("opengl");
        info.hasGL = true;
        info.gl.GL_RENDERER = "Renderer";
        info.gl.versionMajor = 4;
        info.gl.versionMinor = 5;
    };
    // The three devices cover different outcomes: a name with surplus blanks that must be tidied,
    // a CPU that must not become a configuration, and an accelerator whose OpenCL 1.0 leads to an
    // error status.
    steps.listOpenCLDevices = [&journal] {
        journal.push_back("list opencl devices");
        return std::vector<sysinf::OpenCLDeviceReport>{
            {"  Discrete  GPU ", "Vendor", "OpenCL 3.0", sysinf::kOpenCLDeviceTypeGpu, false},
            {"cpu", "Vendor", "OpenCL 3.0", sysinf::kOpenCLDeviceTypeCpu, true},
            {"Accelerator", "Vendor", "OpenCL 1.0", sysinf::kOpenCLDeviceTypeAccelerator, false},
        };
    };
    return steps;
}

TEST(SystemInfoGatewayTest, CollectRunsTheCollectorsInTheirOrder) {
    std::vector<std::string> journal;
    SystemInfoGatewayImpl gateway(scriptedSteps(journal));
    gateway.collect();
    // The collector must be gone before the OpenCL step starts, and DirectX comes before the
    // device queries. Comparing the whole journal also catches a step that runs twice.
    EXPECT_EQ(journal, (std::vector<std::string>{"directx", "device", "device collector destroyed", "opencl", "cuda",
                                                 "vulkan", "opengl"}));
    const SystemInfo info = gateway.getSystemInfo();
    EXPECT_EQ(info.device.name, "Workstation");
    EXPECT_EQ(info.display.size(), 1u);
    // The count of two reaches the record, but it does not raise the flag by itself.
    EXPECT_FALSE(info.hasMultiGpu);
    EXPECT_EQ(info.multiGpu.gpuCount, 2);
    // The script gives one feature and no sensors, and the two flags follow from that.
    EXPECT_TRUE(info.hasFeatures);
    EXPECT_FALSE(info.hasSensors);
    EXPECT_TRUE(info.hasDirectX);
    EXPECT_TRUE(info.hasGL);
}

TEST(SystemInfoGatewayTest, AFailingStepCostsItsOwnRecordAndTheCollectionGoesOn) {
    std::vector<std::string> journal;
    CollectionSteps steps = scriptedSteps(journal);
    // Vulkan is the last step but one, so an entry from OpenGL afterwards proves that the
    // exception ended only its own step.
    steps.collectVulkan = [](SystemInfo&) { throw std::runtime_error("vulkan broke"); };
    SystemInfoGatewayImpl gateway(std::move(steps));
    EXPECT_NO_THROW(gateway.collect());
    EXPECT_EQ(journal.back(), "opengl");
    const SystemInfo info = gateway.getSystemInfo();
    EXPECT_FALSE(info.hasVulkan);
    EXPECT_TRUE(info.hasGL);
    EXPECT_TRUE(info.hasDirectX);
    EXPECT_TRUE(info.hasCL);
    EXPECT_EQ(info.device.name, "Workstation");
    // Items can still be built from a record in which one part is missing.
    EXPECT_EQ(gateway.getSystemInfoItems("").front().name, "device");
}

// Fails in the middle of the device queries. The inherited destructor still writes its entry, so
// the journal shows that the collector is released after an exception too.
class FailingDeviceCollector : public ScriptedDeviceCollector {
public:
    using ScriptedDeviceCollector::ScriptedDeviceCollector;
    std::vector<sysinf::CpuInfo> getCpuInfo() override { throw std::runtime_error("no processors"); }
};

TEST(SystemInfoGatewayTest, AFailingDeviceQueryDestroysTheCollectorAndTheApisAreStillCollected) {
    std::vector<std::string> journal;
    CollectionSteps steps = scriptedSteps(journal);
    steps.createDeviceCollector = [&journal] { return std::make_unique<FailingDeviceCollector>(journal); };
    SystemInfoGatewayImpl gateway(std::move(steps));
    EXPECT_NO_THROW(gateway.collect());
    EXPECT_EQ(journal, (std::vector<std::string>{"directx", "device", "device collector destroyed", "opencl", "cuda",
                                                 "vulkan", "opengl"}));
    const SystemInfo info = gateway.getSystemInfo();
    // Device and display were stored before the processor query threw, and they stay. The script
    // would also give a battery and a wifi feature; their absence shows that the remaining device
    // queries were given up.
    EXPECT_EQ(info.device.name, "Workstation");
    EXPECT_EQ(info.display.size(), 1u);
    EXPECT_TRUE(info.battery.empty());
    EXPECT_FALSE(info.hasFeatures);
    EXPECT_TRUE(info.hasGL);
}

TEST(SystemInfoGatewayTest, WithoutAnyInterfaceTheGatewayDescribesTheDefaultRecord) {
    // No step is set at all, so collect has to pass over each missing one instead of calling it.
    SystemInfoGatewayImpl gateway{CollectionSteps()};
    gateway.collect();
    EXPECT_EQ(gateway.getSystemInfo(), SystemInfo());
    EXPECT_TRUE(gateway.getConfigurations().empty());
    const sysinf::PropertyMap properties = gateway.getProperties();
    // The fallback text separates a count that was written as 0 from a key that is not there.
    EXPECT_EQ(properties.getString("api/cl/configuration_count", "<absent>"), "0");
    EXPECT_FALSE(properties.has("api/cl/configurations/0/name"));
    EXPECT_EQ(gateway.getSystemInfoItems("img").size(), 3u);
}

TEST(SystemInfoGatewayTest, CopiesOfTheRecordAreIndependent) {
    std::vector<std::string> journal;
    SystemInfoGatewayImpl gateway(scriptedSteps(journal));
    // Taken before collect and compared again at the end, so a later collection must not reach
    // into a copy handed out earlier.
    SystemInfo before = gateway.getSystemInfo();
    EXPECT_EQ(before, SystemInfo());
    gateway.collect();
    SystemInfo first = gateway.getSystemInfo();
    SystemInfo second = gateway.getSystemInfo();
    // Changes to one copy may show up neither in the other copy nor in the gateway's own record.
    first.device.name = "changed";
    first.display.clear();
    EXPECT_EQ(second.device.name, "Workstation");
    EXPECT_EQ(gateway.getSystemInfo(), second);
    EXPECT_EQ(before, SystemInfo());
}

TEST(SystemInfoGatewayTest, ConfigurationsListOpenCLThenCudaThenGraphics) {
    std::vector<std::string> journal;
    CollectionSteps steps = scriptedSteps(journal);
    // Takes the place of the scripted step, which adds no device, so that a CUDA row exists to be
    // placed between the others.
    steps.collectCuda = [](SystemInfo& info) {
        info.hasCuda = true;
        info.cuda.devices.resize(1);
        info.cuda.devices[0].cuDeviceGetName = "Cuda GPU";
        info.cuda.devices[0].ccMajor = 8;
    };
    SystemInfoGatewayImpl gateway(std::move(steps));
    gateway.collect();
    const std::vector<Configuration> rows = gateway.getConfigurations();
    std::vector<std::string> rowNames;
    for (const Configuration& row : rows) {
        rowNames.push_back(row.getName());
    }
    // Three OpenCL devices give two rows, as the CPU is left out. The graphics rows come in the
    // order OpenGL, DirectX, Vulkan, which differs from the order of collection.
    EXPECT_EQ(rowNames, (std::vector<std::string>{"Vendor: Discrete GPU", "Vendor: Accelerator", "Cuda GPU", "Renderer",
                                                  "Adapter", "llvmpipe"}));
    // A device that is too old stays in the list and carries its reason as an error, rather than
    // disappearing.
    EXPECT_EQ(rows[1].getError(), "STATUS_OCL10");
    EXPECT_EQ(rows[0].getApiDefinitions()[0].major, 4);
    EXPECT_EQ(rows[3].getFeatures(), (std::vector<std::string>{"battery"}));
}

TEST(SystemInfoGatewayTest, PropertiesAddTheOpenCLConfigurationsAskedAnew) {
    std::vector<std::string> journal;
    SystemInfoGatewayImpl gateway(scriptedSteps(journal));
    gateway.collect();
    // Drops the entries of collect, so what follows comes from getProperties alone: it lists the
    // OpenCL devices once more and repeats no collection step.
    journal.clear();
    const sysinf::PropertyMap properties = gateway.getProperties();
    EXPECT_EQ(journal, (std::vector<std::string>{"list opencl devices"}));
    EXPECT_EQ(properties.getString("api/cl/configuration_count", ""), "2");
    EXPECT_EQ(properties.getString("api/cl/configurations/0/name", ""), "Vendor: Discrete GPU");
    EXPECT_EQ(properties.getString("api/cl/configurations/0/type", ""), "dGPU");
    EXPECT_EQ(properties.getString("api/cl/configurations/1/type", ""), "ACC");
    EXPECT_EQ(properties.getString("device/name", ""), "Workstation");
    EXPECT_EQ(properties.getString("api/gl/features/GL_RENDERER", ""), "Renderer");
    // This count describes the collected record, where the scripted step sets only hasCL. It is
    // independent of the two configurations counted above.
    EXPECT_EQ(properties.getString("api/cl/platforms/count", ""), "0");
}

// The service's first initialisation: collect, send the properties, merge the answer, refresh.
TEST(SystemInfoGatewayTest, TheServersAnswerRefreshesTheRecordAndItsItems) {
    std::vector<std::string> journal;
    SystemInfoGatewayImpl gateway(scriptedSteps(journal));
    gateway.collect();
    // The map that was sent is also the one that takes the answer, so the later merge sees the
    // collected keys together with the server's.
    sysinf::PropertyMap working = gateway.getProperties();
    const std::vector<SystemInfoItem> collected = gateway.getSystemInfoItems("img");
    EXPECT_EQ(collected.front().minor, "Workstation");
    const std::vector<Configuration> configurations = gateway.getConfigurations();
    // The counts and sizes arrive as JSON numbers and the rest as strings; the merge below must be
    // able to read both.
    working.mergeJson(R"({"device/name": "Vantrel Tower", "display/count": 2, "display/1/res/x": 1920,
                          "features/server/nfc": "1", "server/restriction_reason/gl_alu": "Too slow"})");
    gateway.updateFromProperties(working);
    const std::vector<SystemInfoItem> refreshed = gateway.getSystemInfoItems("img");
    // The record now takes its texts from the keys it sent: the minor text stays the sent one.
    EXPECT_EQ(refreshed.front().minor, "Workstation");
    ASSERT_EQ(refreshed.front().attributes[1].name, "name");
    EXPECT_EQ(refreshed.front().attributes[1].value.text, "Vantrel Tower");
    // The script collected one display. The answer's count of 2 adds the second, and
    // display/1/res/x gives it a width.
    EXPECT_EQ(gateway.getSystemInfo().display.size(), 2u);
    EXPECT_EQ(gateway.getSystemInfo().display[1].widthPixels, 1920);
    EXPECT_TRUE(gateway.getSystemInfo().features.at("nfc"));
    EXPECT_EQ(gateway.getRestrictions(working), (std::map<std::string, std::string>{{"gl_alu", "Too slow"}}));
    // The merge changes the description of the machine, not the number of configurations it
    // offers.
    EXPECT_EQ(gateway.getConfigurations().size(), configurations.size());
}

} // namespace

namespace {

// The machines of this project carry a CPU OpenCL driver, which the configurations leave out.
TEST(SystemInfoGatewayTest, ThePlatformListerReadsTheOpenCLDriver) {
    const std::vector<sysinf::OpenCLDeviceReport> devices = sysinf::listOpenCLDevices();
    ASSERT_FALSE(devices.empty());
    bool hasCpu = false;
    for (const sysinf::OpenCLDeviceReport& device : devices) {
        EXPECT_FALSE(device.name.empty());
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix: 0 if it is there, npos if not.
        EXPECT_EQ(device.version.rfind("OpenCL ", 0), 0u) << device.version;
        // The type is a set of bits, hence the mask instead of a comparison for equality.
        hasCpu = hasCpu || (device.typeBits & sysinf::kOpenCLDeviceTypeCpu) != 0;
    }
    EXPECT_TRUE(hasCpu);
    SystemInfoGatewayImpl gateway;
    // Called without collect. A machine whose only OpenCL device is the CPU gives no rows, and the
    // loop then has nothing to check.
    for (const Configuration& row : gateway.getCLConfigurations()) {
        EXPECT_NE(row.getType(), "CPU");
    }
}

} // namespace
