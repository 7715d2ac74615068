/*
 * Checks how a SystemInfo record and a list of OpenCL device reports become Configuration rows.
 * The graphics and CUDA tests start from a hand-made record, mostly the one from
 * discreteAdapter(), change a few fields and compare names, API definitions, features and errors.
 * The OpenCL tests pass device reports directly, together with the graphics definition that the
 * rows should carry. Row order is part of what is checked, since the expected values are compared
 * by index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysinfo/Configurations.h"

namespace {

using sysinf::OpenCLDeviceReport;
using sysinf::SystemInfo;

// Reduces the rows to their names in row order, so that one comparison covers both the number of
// rows and their sequence.
std::vector<std::string> names(const std::vector<Configuration>& rows) {
    std::vector<std::string> result;
    for (const Configuration& row : rows) {
        result.push_back(row.getName());
    }
    return result;
}

// One discrete adapter with OpenGL, Direct3D 11 and 12 and Vulkan.
SystemInfo discreteAdapter() {
    SystemInfo info;
    info.hasGL = true;
    info.gl.GL_RENDERER = "Renderer";
    info.gl.versionMajor = 4;
    info.gl.versionMinor = 5;
    info.gl.GL_EXTENSIONS = {"GL_ARB_compute_shader", "GL_ARB_gl_spirv"};
    sysinf::DXDeviceInfo adapter;
    adapter.name = "Adapter";
    // The two Direct3D entries differ just in this identifier, which shows up in the expected
    // device texts as \"Adapter;0\" and \"Adapter;4660\".
    adapter.luid = 0;
    adapter.featureLevelMajor = 12;
    adapter.featureLevelMinor = 1;
    info.hasDirectX = true;
    // The list takes a copy of the adapter, so changing luid afterwards affects the Direct3D 12
    // entry alone.
    info.directx.devices = {adapter};
    adapter.luid = 0x1234;
    info.hasDirectX12 = true;
    info.directx12.devices = {adapter};
    sysinf::VulkanDeviceInfo vulkan;
    vulkan.deviceName = "Vulkan adapter";
    vulkan.apiVersionMajor = 1;
    vulkan.apiVersionMinor = 3;
    vulkan.luid = 0;
    info.hasVulkan = true;
    // Both Vulkan devices share one name on purpose; the second gets luid 1 below, so that the
    // rows can be told apart by device text and index.
    info.vulkan.devices = {vulkan, vulkan};
    info.vulkan.devices[1].luid = 1;
    return info;
}

TEST(ConfigurationsTest, GraphicsRowsComeOnePerInterfaceAndAdapter) {
    const std::vector<Configuration> rows = sysinf::graphicsConfigurations(discreteAdapter());
    // This must be an ASSERT: the loop below indexes kExpected by row, and its five entries match
    // these five names.
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Renderer", "Adapter", "Adapter", "Vulkan adapter", "Vulkan adapter"}));
    struct Expected { tfw::ApiDefinition::Type type; int32_t major; int32_t minor; const char* device; int32_t index; };
    // OpenGL offers no choice of adapter, hence \"no device\" and index -1. The other interfaces
    // give the name and the luid in decimal, so 0x1234 becomes 4660, and their index restarts at 0
    // for each interface.
    static const Expected kExpected[] = {
        {tfw::ApiDefinition::GL, 4, 5, "no device", -1},
        {tfw::ApiDefinition::DX, 12, 1, "Adapter;0", 0},
        {tfw::ApiDefinition::DX12, 12, 1, "Adapter;4660", 0},
        {tfw::ApiDefinition::VULKAN, 1, 3, "Vulkan adapter;0", 0},
        {tfw::ApiDefinition::VULKAN, 1, 3, "Vulkan adapter;1", 1},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<tfw::ApiDefinition> definitions = rows[i].getApiDefinitions();
        ASSERT_EQ(definitions.size(), 1u) << i;
        EXPECT_EQ(definitions[0].type, kExpected[i].type) << i;
        EXPECT_EQ(definitions[0].major, kExpected[i].major) << i;
        EXPECT_EQ(definitions[0].minor, kExpected[i].minor) << i;
        EXPECT_EQ(definitions[0].device, kExpected[i].device) << i;
        EXPECT_EQ(definitions[0].device_index, kExpected[i].index) << i;
        EXPECT_EQ(rows[i].getType(), "GPU");
        EXPECT_TRUE(rows[i].isEnabled());
        EXPECT_EQ(rows[i].getError(), "");
        EXPECT_TRUE(rows[i].getFeatures().empty());
    }
    // The extension list travels with the OpenGL definition; the Direct3D row has none.
    EXPECT_EQ(rows[0].getApiDefinitions()[0].extensions,
              (std::vector<std::string>{"GL_ARB_compute_shader", "GL_ARB_gl_spirv"}));
    EXPECT_TRUE(rows[1].getApiDefinitions()[0].extensions.empty());
}

TEST(ConfigurationsTest, EveryGraphicsRowListsTheBatteryOnce) {
    SystemInfo info = discreteAdapter();
    // Two batteries must still give a single \"battery\" feature, because the feature says that a
    // battery exists and not how many there are.
    info.battery.resize(2);
    for (const Configuration& row : sysinf::graphicsConfigurations(info)) {
        EXPECT_EQ(row.getFeatures(), (std::vector<std::string>{"battery"})) << row.getName();
    }
}

// Features gathered for one Metal device carry over to the rows after it, so the order of the
// devices affects the result.
TEST(ConfigurationsTest, MetalRowsAccumulateTheirFeatures) {
    SystemInfo info;
    info.hasMetal = true;
    // With the size unknown, the first mobile device does not get \"memory2gb\", while the desktop
    // device gets it regardless of the size.
    info.memory.size = -1;
    info.battery.resize(1);
    info.metal.devices.resize(3);
    info.metal.devices[0].DEVICE_NAME = "Mobile";
    info.metal.devices[0].isMobile = true;
    info.metal.devices[1].DEVICE_NAME = "Desktop";
    info.metal.devices[1].TESSELLATION_SUPPORT = true;
    info.metal.devices[2].DEVICE_NAME = "Mobile again";
    info.metal.devices[2].isMobile = true;
    const std::vector<Configuration> rows = sysinf::graphicsConfigurations(info);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].getFeatures(), (std::vector<std::string>{"battery"}));
    EXPECT_EQ(rows[1].getFeatures(), (std::vector<std::string>{"battery", "memory2gb", "tessellation"}));
    // The third device is mobile and sets no tessellation support, yet it shows both features
    // because the desktop row before it added them.
    EXPECT_EQ(rows[2].getFeatures(), (std::vector<std::string>{"battery", "memory2gb", "tessellation"}));
    EXPECT_EQ(rows[2].getApiDefinitions()[0].type, tfw::ApiDefinition::METAL);
    EXPECT_EQ(rows[2].getApiDefinitions()[0].major, 1);
    EXPECT_EQ(rows[2].getApiDefinitions()[0].minor, 0);
    // A Metal definition names the device without a luid suffix, unlike the Direct3D and Vulkan
    // ones.
    EXPECT_EQ(rows[2].getApiDefinitions()[0].device, "Mobile again");
    EXPECT_EQ(rows[2].getApiDefinitions()[0].device_index, 2);

    // This is 1.5 GiB plus one byte: 1610612736 + 1. A mobile device with this much memory does
    // get \"memory2gb\", and with one device left the feature cannot come from an earlier row.
    info.memory.size = 1610612737;
    info.metal.devices.resize(1);
    EXPECT_EQ(sysinf::graphicsConfigurations(info)[0].getFeatures(), (std::vector<std::string>{"battery", "memory2gb"}));
}

TEST(ConfigurationsTest, OpenGLESComesBeforeOpenGLAndGivesTheGraphicsDefinition) {
    // The record keeps its OpenGL 4.5 data, so both interfaces are present and the test shows
    // which one takes precedence.
    SystemInfo info = discreteAdapter();
    info.hasGLES = true;
    info.gles.GL_RENDERER = "ES";
    info.gles.versionMajor = 3;
    info.gles.versionMinor = 2;
    const std::vector<Configuration> rows = sysinf::graphicsConfigurations(info);
    EXPECT_EQ(rows[0].getName(), "ES");
    // The definition comes from the OpenGL ES row, giving ES with major 3 rather than GL with
    // major 4.
    const tfw::ApiDefinition graphics = sysinf::graphicsDefinition(rows);
    EXPECT_EQ(graphics.type, tfw::ApiDefinition::ES);
    EXPECT_EQ(graphics.major, 3);
}

TEST(ConfigurationsTest, GraphicsDefinitionWithoutOpenGLIsTheDefault) {
    SystemInfo info = discreteAdapter();
    // Direct3D and Vulkan rows remain, which shows that they are not accepted as the graphics
    // definition.
    info.hasGL = false;
    const tfw::ApiDefinition graphics = sysinf::graphicsDefinition(sysinf::graphicsConfigurations(info));
    // The default definition also has the type GL, so the version -1.-1 is what tells it apart
    // from a real OpenGL context.
    EXPECT_EQ(graphics.type, tfw::ApiDefinition::GL);
    EXPECT_EQ(graphics.major, -1);
    EXPECT_EQ(graphics.minor, -1);
    EXPECT_EQ(graphics.device, "no device");
}

// A device below compute capability 3.0 keeps its row but is disabled and carries an error, so the
// list still shows it. The values 2.1 and 3.0 lie on either side of the limit.
TEST(ConfigurationsTest, CudaRowsNeedComputeCapability3) {
    SystemInfo info = discreteAdapter();
    info.hasCuda = true;
    info.cuda.devices.resize(3);
    info.cuda.devices[0].cuDeviceGetName = "Old";
    info.cuda.devices[0].ccMajor = 2;
    info.cuda.devices[0].ccMinor = 1;
    info.cuda.devices[1].cuDeviceGetName = "Kepler";
    info.cuda.devices[1].ccMajor = 3;
    info.cuda.devices[1].ccMinor = 0;
    info.cuda.devices[2].cuDeviceGetName = "Ampere";
    info.cuda.devices[2].ccMajor = 8;
    info.cuda.devices[2].ccMinor = 6;
    const std::vector<Configuration> rows = sysinf::cudaConfigurations(info);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Old", "Kepler", "Ampere"}));
    EXPECT_FALSE(rows[0].isEnabled());
    EXPECT_EQ(rows[0].getError(), "STATUS_CUDA_LOWER_30");
    EXPECT_TRUE(rows[1].isEnabled());
    EXPECT_EQ(rows[1].getError(), "");
    const std::vector<tfw::ApiDefinition> definitions = rows[2].getApiDefinitions();
    // The graphics definition comes first and the CUDA one second, with the compute capability 8.6
    // as the version of the latter.
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0].type, tfw::ApiDefinition::GL);
    EXPECT_EQ(definitions[0].major, 4);
    EXPECT_EQ(definitions[1].type, tfw::ApiDefinition::CUDA);
    EXPECT_EQ(definitions[1].major, 8);
    EXPECT_EQ(definitions[1].minor, 6);
    EXPECT_EQ(rows[2].getType(), "GPU");
    EXPECT_TRUE(rows[2].getFeatures().empty());

    // The devices are still in the list here; clearing the flag alone is enough to drop the rows.
    info.hasCuda = false;
    EXPECT_TRUE(sysinf::cudaConfigurations(info).empty());
}

// Builds a discrete GPU report, so that vendor and version are the only inputs that vary between
// the rule cases.
OpenCLDeviceReport gpuDevice(const std::string& vendor, const std::string& version) {
    return OpenCLDeviceReport{"Device", vendor, version, sysinf::kOpenCLDeviceTypeGpu, false};
}

// Several rules can match one device and a later match replaces the earlier status. GenuineIntel
// on OpenCL 1.1 matches the Intel rule and then the old driver rule, so it ends as
// STATUS_OCL_OLDDRIVER; on 2.0 only the Intel status is left.
TEST(ConfigurationsTest, OpenCLRulesKeepTheLastFailingStatus) {
    struct Case { const char* name; const char* vendor; const char* version; const char* error; };
    // NVIDIA is exempt from the old driver rule in either letter case, whereas \"genuineintel\"
    // and \"opencl 1.0\" in lower case match no rule at all.
    static const Case kCases[] = {
        {"current driver", "Advanced Micro Devices, Inc.", "OpenCL 2.0 AMD-APP", ""},
        {"old driver of another vendor", "Advanced Micro Devices, Inc.", "OpenCL 1.1 AMD-APP", "STATUS_OCL_OLDDRIVER"},
        {"old driver of NVIDIA", "NVIDIA Corporation", "OpenCL 1.1 CUDA", ""},
        {"NVIDIA in lower case", "nvidia corporation", "OpenCL 1.1 CUDA", ""},
        {"OpenCL 1.0", "Vendor", "OpenCL 1.0", "STATUS_OCL10"},
        {"Intel on 1.1: last rule wins", "GenuineIntel", "OpenCL 1.1", "STATUS_OCL_OLDDRIVER"},
        {"Intel on 1.0", "GenuineIntel", "OpenCL 1.0", "STATUS_OCL10"},
        {"Intel on 2.0", "GenuineIntel", "OpenCL 2.0", "STATUS_INTEL_ON_AMD"},
        {"case-sensitive containment", "genuineintel", "opencl 1.0", ""},
    };
    for (const Case& c : kCases) {
        const std::vector<Configuration> rows =
            sysinf::openCLConfigurations({gpuDevice(c.vendor, c.version)}, tfw::ApiDefinition());
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].getError(), c.error) << c.name;
        // A row is enabled exactly when its error text is empty, so both expectations derive from
        // the same column.
        EXPECT_EQ(rows[0].isEnabled(), std::string(c.error).empty()) << c.name;
        EXPECT_EQ(rows[0].getFeatures(), (std::vector<std::string>{"single_context"})) << c.name;
    }
}

TEST(ConfigurationsTest, OpenCLRowsLeaveOutCpusAndNameTheirType) {
    // The last field separates \"iGPU\" from \"dGPU\" for GPUs. The CPU bit excludes a device even
    // when the GPU bit is set as well, which is why \"Both\" is missing below, while a type
    // without a known name keeps its row with an empty type text.
    const std::vector<OpenCLDeviceReport> devices = {
        {"cpu-haswell", "GenuineIntel", "OpenCL 3.0 PoCL", sysinf::kOpenCLDeviceTypeCpu, true},
        {"Integrated", "Vendor", "OpenCL 3.0", sysinf::kOpenCLDeviceTypeGpu, true},
        {"Discrete", "Vendor", "OpenCL 3.0", sysinf::kOpenCLDeviceTypeGpu, false},
        {"Accelerator", "Vendor", "OpenCL 3.0", sysinf::kOpenCLDeviceTypeAccelerator, false},
        {"Custom", "Vendor", "OpenCL 3.0", 1u << 4, false},
        {"Both", "Vendor", "OpenCL 3.0", sysinf::kOpenCLDeviceTypeCpu | sysinf::kOpenCLDeviceTypeGpu, false},
    };
    tfw::ApiDefinition graphics(tfw::ApiDefinition::GL, 4, 5);
    const std::vector<Configuration> rows = sysinf::openCLConfigurations(devices, graphics);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Vendor: Integrated", "Vendor: Discrete", "Vendor: Accelerator",
                                                     "Vendor: Custom"}));
    EXPECT_EQ(rows[0].getType(), "iGPU");
    EXPECT_EQ(rows[1].getType(), "dGPU");
    EXPECT_EQ(rows[2].getType(), "ACC");
    EXPECT_EQ(rows[3].getType(), "");
    const std::vector<tfw::ApiDefinition> definitions = rows[1].getApiDefinitions();
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0].type, tfw::ApiDefinition::GL);
    EXPECT_EQ(definitions[0].major, 4);
    EXPECT_EQ(definitions[1].type, tfw::ApiDefinition::CL);
    EXPECT_EQ(definitions[1].major, 3);
    // The version is read from the text \"OpenCL 3.0\", giving 3 and 0. The device stays at \"no
    // device\" although the row itself has a name.
    EXPECT_EQ(definitions[1].minor, 0);
    EXPECT_EQ(definitions[1].device, "no device");
}

// Name, vendor and version are cleaned before they are used. The version \" OpenCL  1.1 \" has two
// inner spaces and still triggers the old driver rule, so the rules see the collapsed text.
TEST(ConfigurationsTest, OpenCLTextsCollapseTheirWhiteSpace) {
    const std::vector<Configuration> rows = sysinf::openCLConfigurations(
        {{"  Big \t GPU    X \r\n", "\tVendor  Inc. ", " OpenCL  1.1 ", sysinf::kOpenCLDeviceTypeGpu, false}},
        tfw::ApiDefinition());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].getName(), "Vendor Inc.: Big GPU X");
    EXPECT_EQ(rows[0].getError(), "STATUS_OCL_OLDDRIVER");
}

// A run of the listed characters becomes one replacement, and runs at either end disappear. \"  a
// b  \" therefore gives \"a b\", text made of white space alone gives an empty string, and the
// replacement may be longer than the run, as in \"a--b\".
TEST(ConfigurationsTest, CollapseWhitespace) {
    struct Case { const char* input; const char* replacement; const char* output; };
    static const Case kCases[] = {
        {"  a  b  ", " ", "a b"},
        {"a\t\r\nb", "_", "a_b"},
        {"word", " ", "word"},
        {" \t\r\n ", " ", ""},
        {"", " ", ""},
        {"a b", "--", "a--b"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(sysinf::collapseWhitespace(c.input, c.replacement, " \t\r\n"), c.output) << c.input;
    }
}

} // namespace
