// The gateway over the running machine's collectors. Slower than the other gateway tests (it
// creates graphics contexts and compute devices), so it carries a label of its own.

// GCC 12 reports std::regex's own state copies as maybe uninitialised under the sanitizers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sysinfo/SystemInfoGatewayImpl.h"

namespace {

// Runs the gateway's collectors on the real machine and checks what they report, first for
// agreement between the gateway's own views, then against lscpu, /proc/meminfo, glxinfo and
// xdpyinfo. Each test builds its own gateway and calls collect() before it reads anything. The
// helpers run a shell command, cut one value out of its text with a regular expression, and look
// up items and attributes by name. The lscpu and xdpyinfo comparisons drop out when the tool gives
// no matching text.
bool hasRowOfType(const std::vector<Configuration>& rows, tfw::ApiDefinition::Type type) {
    for (const Configuration& row : rows) {
        // Only the last definition of a row decides its type, and back() needs at least one
        // definition in the list.
        if (row.getApiDefinitions().back().type == type) {
            return true;
        }
    }
    return false;
}

TEST(MachineCollectionTest, TheGatewayDescribesTheRunningMachine) {
    SystemInfoGatewayImpl gateway;
    gateway.collect();
    const sysinf::SystemInfo info = gateway.getSystemInfo();
    ASSERT_FALSE(info.cpu.empty());
    EXPECT_GT(info.memory.size, 0);
    EXPECT_FALSE(info.hasDirectX);
    // The machine under test needs an OpenCL and a Vulkan driver. OpenGL is demanded only when a
    // display is set, because its context depends on one.
    EXPECT_TRUE(info.hasCL);
    EXPECT_TRUE(info.hasVulkan);
    if (std::getenv("DISPLAY")) {
        EXPECT_TRUE(info.hasGL);
    }

    const std::vector<Configuration> rows = gateway.getConfigurations();
    EXPECT_TRUE(hasRowOfType(rows, tfw::ApiDefinition::VULKAN));
    EXPECT_FALSE(hasRowOfType(rows, tfw::ApiDefinition::DX));
    EXPECT_EQ(hasRowOfType(rows, tfw::ApiDefinition::GL), info.hasGL);
    for (const Configuration& row : rows) {
        EXPECT_NE(row.getType(), "CPU") << row.getName();
    }

    const sysinf::PropertyMap properties = gateway.getProperties();
    // The fallback 0 cannot pass for a real count, since the CPU list was asserted to be non-empty
    // above.
    EXPECT_EQ(properties.getInt64("cpu/count", 0), static_cast<int64_t>(info.cpu.size()));
    EXPECT_TRUE(properties.has("api/vulkan/devices/0/deviceName"));
    EXPECT_TRUE(properties.has("api/cl/configuration_count"));

    const std::vector<SystemInfoItem> items = gateway.getSystemInfoItems("img");
    // Stops the test before the indexed reads below could run past the end.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].name, "device");
    EXPECT_EQ(items[1].name, "os");

    // Feeds the gateway its own properties back: the round trip must keep the number of CPUs.
    gateway.updateFromProperties(properties);
    EXPECT_EQ(gateway.getSystemInfo().cpu.size(), info.cpu.size());
    EXPECT_TRUE(gateway.getRestrictions(properties).empty());
}

// What a command prints on its standard output; empty when it cannot run.
std::string commandOutput(const std::string& command) {
    std::string output;
    // The shell runs the command, so a prefix such as LC_ALL=C works, and error messages stay out
    // of the text that gets matched.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return output;
    }
    char buffer[4096];
    // A read of zero bytes, at the end or on an error, ends the loop. Appending by length means
    // the buffer needs no terminator.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    ::pclose(pipe);
    return output;
}

// The first group of the first match of `pattern` in `text`; empty when none.
std::string firstMatch(const std::string& text, const char* pattern) {
    std::smatch match;
    const std::regex expression(pattern);
    // The match refers into `text`, so the group is copied out before returning.
    return std::regex_search(text, match, expression) ? match[1].str() : std::string();
}

// The result points into `items`, so the vector must outlive it unchanged; null when no item has
// the name.
const SystemInfoItem* firstItem(const std::vector<SystemInfoItem>& items, const std::string& name) {
    for (const SystemInfoItem& item : items) {
        if (item.name == name) {
            return &item;
        }
    }
    return nullptr;
}

// Null when the item lacks the attribute; otherwise valid only as long as the item is.
const SystemInfoAttribute* attributeOf(const SystemInfoItem& item, const std::string& name) {
    for (const SystemInfoAttribute& attribute : item.attributes) {
        if (attribute.name == name) {
            return &attribute;
        }
    }
    return nullptr;
}

// The page's items against what the system's own tools report while the test runs.
TEST(MachineCollectionTest, TheItemsAgreeWithTheSystemsOwnTools) {
    SystemInfoGatewayImpl gateway;
    gateway.collect();
    const std::vector<SystemInfoItem> items = gateway.getSystemInfoItems("img");

    const SystemInfoItem* cpu = firstItem(items, "cpu");
    ASSERT_NE(cpu, nullptr);
    // The C locale keeps the labels in English, which the patterns rely on.
    const std::string lscpu = commandOutput("LC_ALL=C lscpu");
    const std::string modelName = firstMatch(lscpu, R"(Model name:\s+([^\n]*\S))");
    if (!modelName.empty()) {
        EXPECT_EQ(cpu->major, modelName);
    }
    const sysinf::SystemInfo info = gateway.getSystemInfo();
    // The leading newline ties the label to the start of a line, so "On-line CPU(s) list" or a
    // NUMA line cannot match.
    if (const std::string cpus = firstMatch(lscpu, R"(\nCPU\(s\):\s+(\d+))"); !cpus.empty()) {
        int threads = 0;
        // lscpu counts logical CPUs over the whole machine, so the threads of all processors are
        // added up first.
        for (const sysinf::CpuInfo& processor : info.cpu) {
            threads += processor.threads;
        }
        EXPECT_EQ(threads, std::stoi(cpus));
    }

    std::ifstream meminfo("/proc/meminfo");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string meminfoText((std::istreambuf_iterator<char>(meminfo)), std::istreambuf_iterator<char>());
    const std::string totalKiB = firstMatch(meminfoText, R"(MemTotal:\s+(\d+) kB)");
    ASSERT_FALSE(totalKiB.empty());
    const SystemInfoItem* memory = firstItem(items, "memory");
    ASSERT_NE(memory, nullptr);
    if (!std::filesystem::exists("/sys/firmware/dmi/entries")) {
        // Without firmware tables the installed memory is the kernel's total, of unknown kind.
        EXPECT_EQ(attributeOf(*memory, "size")->value.integer, std::stoll(totalKiB) * 1024);
        EXPECT_EQ(memory->minor.find("DDR"), std::string::npos) << memory->minor;
        EXPECT_EQ(memory->minor.find(" 0 MHz"), std::string::npos) << memory->minor;
    }

    // Everything below needs an X display; without one the test ends here with the CPU and memory
    // checks done.
    if (!std::getenv("DISPLAY")) {
        return;
    }
    const std::string glxinfo = commandOutput("glxinfo -B");
    const std::string renderer = firstMatch(glxinfo, R"(OpenGL renderer string: ([^\n]*))");
    if (!renderer.empty() && info.gpu.size() == 1 && info.gpu[0].name == renderer) {
        // No display controller on a bus: the adapter is the renderer, as glxinfo tells it.
        const SystemInfoItem* gpu = firstItem(items, "gpu");
        ASSERT_NE(gpu, nullptr);
        EXPECT_EQ(gpu->major, renderer);
        EXPECT_EQ(gpu->minor, firstMatch(glxinfo, R"(\n\s+Version: ([^\n]*))"));
        const std::string videoMiB = firstMatch(glxinfo, R"(Video memory: (\d+)MB)");
        ASSERT_FALSE(videoMiB.empty());
        // glxinfo counts in units of 1024 * 1024 bytes: 1024MB must come out as 1073741824.
        EXPECT_EQ(attributeOf(*gpu, "memory")->value.integer, std::stoll(videoMiB) * 1024 * 1024);
    }
    const SystemInfoItem* gl = firstItem(items, "gl");
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->major, renderer) << "the headline names the renderer";
    ASSERT_NE(attributeOf(*gl, "GL_SHADING_LANGUAGE_VERSION"), nullptr);
    EXPECT_EQ(attributeOf(*gl, "GL_SHADING_LANGUAGE_VERSION")->value.text,
              firstMatch(glxinfo, R"(\nOpenGL shading language version string: ([^\n]*))"));

    const std::string xdpyinfo = commandOutput("xdpyinfo");
    const std::string dimensions = firstMatch(xdpyinfo, R"(dimensions:\s+(\d+x\d+) pixels)");
    const std::string millimetres = firstMatch(xdpyinfo, R"(pixels \((\d+)x\d+ millimeters\))");
    // With several displays the tool's single size could not be matched to one of them.
    if (info.display.size() == 1 && !dimensions.empty() && !millimetres.empty()) {
        const sysinf::DisplayInfo& display = info.display[0];
        EXPECT_EQ(std::to_string(display.widthPixels) + "x" + std::to_string(display.heightPixels), dimensions);
        // There are 25.4 mm to an inch: 1920 pixels over 508 mm, or 20 inches, give 96 dpi.
        const double dpi = display.widthPixels * 25.4 / std::stoi(millimetres);
        EXPECT_NEAR(display.xDpi, dpi, 1e-9);
        EXPECT_GT(display.diagonal, 0.0);
    }
}

} // namespace
