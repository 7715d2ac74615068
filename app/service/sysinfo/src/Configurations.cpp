/*
 * Builds Configuration rows from a collected system record, for graphics APIs, CUDA and OpenCL.
 * Graphics rows come straight from the record's API parts, in a fixed order with OpenGL ES ahead
 * of OpenGL. CUDA and OpenCL rows carry two definitions, the graphics one first and the compute
 * one second; the CUDA path picks its graphics definition out of freshly built graphics rows,
 * while the OpenCL path receives it from the caller. Compute devices that fail a rule stay in the
 * result as disabled rows with an error status.
 */
#include "sysinfo/Configurations.h"

#include <cstddef>

namespace sysinf {

namespace {

constexpr int64_t kMemoryOf2GbDevice = 1610612736; // 1.5 GiB: what a "2 GB" device reports at least

// Shifts the letters a to z only, independent of the locale: 'n' (110) becomes 110 - 97 + 65 = 78,
// 'N'. Other bytes, such as those of UTF-8 sequences, pass unchanged.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

Configuration graphicsRow(const std::string& name, const tfw::ApiDefinition& definition,
                          const std::vector<std::string>& features) {
    Configuration row;
    row.setName(name);
    row.setType("GPU");
    row.setApiDefinitions({definition});
    row.setFeatures(features);
    return row;
}

// The adapter is known only by its renderer string here, so `device` and `device_index` keep their
// defaults, unlike in the Direct3D, Vulkan and Metal rows.
Configuration openGLRow(const GLInfo& gl, tfw::ApiDefinition::Type type, const std::vector<std::string>& features) {
    tfw::ApiDefinition definition;
    definition.type = type;
    definition.major = gl.versionMajor;
    definition.minor = gl.versionMinor;
    definition.extensions = gl.GL_EXTENSIONS;
    return graphicsRow(gl.GL_RENDERER, definition, features);
}

// Direct3D and Vulkan rows name their adapter "<name>;<luid>"; the Direct3D 11 context finds its
// adapter by the number after the last ";".
void appendAdapterRows(std::vector<Configuration>& rows, const DXInfo& dx, tfw::ApiDefinition::Type type,
                       const std::vector<std::string>& features) {
    for (std::size_t i = 0; i < dx.devices.size(); ++i) {
        const DXDeviceInfo& adapter = dx.devices[i];
        tfw::ApiDefinition definition;
        definition.type = type;
        definition.major = adapter.featureLevelMajor;
        definition.minor = adapter.featureLevelMinor;
        definition.device = adapter.name + ";" + std::to_string(adapter.luid);
        // The index counts within this one API and starts at 0 again for the next, so the same
        // adapter can have different indices in its Direct3D 11 and Direct3D 12 rows.
        definition.device_index = static_cast<int32_t>(i);
        rows.push_back(graphicsRow(adapter.name, definition, features));
    }
}

} // namespace

std::vector<Configuration> graphicsConfigurations(const SystemInfo& info) {
    std::vector<std::string> features;
    // The battery feature describes the machine, not an adapter, so it is decided once and every
    // graphics row starts from it.
    if (!info.battery.empty()) {
        features.push_back("battery");
    }
    std::vector<Configuration> rows;
    // OpenGL ES goes in before OpenGL, and graphicsDefinition takes the first match: with both
    // present, compute rows are paired with the ES definition.
    if (info.hasGLES) {
        rows.push_back(openGLRow(info.gles, tfw::ApiDefinition::ES, features));
    }
    if (info.hasGL) {
        rows.push_back(openGLRow(info.gl, tfw::ApiDefinition::GL, features));
    }
    if (info.hasDirectX) {
        appendAdapterRows(rows, info.directx, tfw::ApiDefinition::DX, features);
    }
    if (info.hasDirectX12) {
        appendAdapterRows(rows, info.directx12, tfw::ApiDefinition::DX12, features);
    }
    if (info.hasVulkan) {
        for (std::size_t i = 0; i < info.vulkan.devices.size(); ++i) {
            const VulkanDeviceInfo& device = info.vulkan.devices[i];
            tfw::ApiDefinition definition;
            definition.type = tfw::ApiDefinition::VULKAN;
            definition.major = device.apiVersionMajor;
            definition.minor = device.apiVersionMinor;
            definition.device = device.deviceName + ";" + std::to_string(device.luid);
            definition.device_index = static_cast<int32_t>(i);
            rows.push_back(graphicsRow(device.deviceName, definition, features));
        }
    }
    if (info.hasMetal) {
        // The features accumulate: a Metal row also carries those of the Metal rows before it.
        for (std::size_t i = 0; i < info.metal.devices.size(); ++i) {
            const MetalDeviceInfo& device = info.metal.devices[i];
            tfw::ApiDefinition definition;
            definition.type = tfw::ApiDefinition::METAL;
            // Metal rows carry the constant version 1.0, and their device text is the bare name
            // without a ";<luid>" part.
            definition.parseVersion("1.0");
            definition.device = device.DEVICE_NAME;
            definition.device_index = static_cast<int32_t>(i);
            // A device that is not mobile qualifies whatever the memory size. A mobile one needs
            // more than the limit: 3 GiB (3221225472) passes, 1 GiB (1073741824) does not.
            if (!device.isMobile || info.memory.size > kMemoryOf2GbDevice) {
                features.push_back("memory2gb");
            }
            if (device.TESSELLATION_SUPPORT) {
                features.push_back("tessellation");
            }
            rows.push_back(graphicsRow(device.DEVICE_NAME, definition, features));
        }
    }
    return rows;
}

// Finds the OpenGL or OpenGL ES definition to pair with a compute API. Rows of the other graphics
// APIs are passed over; with no match the result is a default-constructed definition, which
// callers put into their rows all the same.
tfw::ApiDefinition graphicsDefinition(const std::vector<Configuration>& graphicsRows) {
    for (const Configuration& row : graphicsRows) {
        const std::vector<tfw::ApiDefinition> definitions = row.getApiDefinitions();
        if (!definitions.empty() &&
            (definitions.front().type == tfw::ApiDefinition::GL || definitions.front().type == tfw::ApiDefinition::ES)) {
            return definitions.front();
        }
    }
    return tfw::ApiDefinition();
}

std::vector<Configuration> cudaConfigurations(const SystemInfo& info) {
    std::vector<Configuration> rows;
    if (!info.hasCuda) {
        return rows;
    }
    // Computed once before the loop, since the graphics half is the same for all CUDA devices.
    const tfw::ApiDefinition graphics = graphicsDefinition(graphicsConfigurations(info));
    for (const CudaDeviceInfo& device : info.cuda.devices) {
        tfw::ApiDefinition cuda;
        cuda.type = tfw::ApiDefinition::CUDA;
        // The version is the device's compute capability, not the driver's version: 7 and 5 give
        // "7.5".
        cuda.parseVersion(std::to_string(device.ccMajor) + "." + std::to_string(device.ccMinor));
        Configuration row;
        row.setName(device.cuDeviceGetName);
        row.setType("GPU");
        row.setApiDefinitions({graphics, cuda});
        // Capability 2.1 is disabled here, 3.0 is not. The row is still appended, so the device
        // stays visible together with its reason.
        if (device.ccMajor < 3) {
            row.setEnabled(false);
            row.setError("STATUS_CUDA_LOWER_30");
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<Configuration> openCLConfigurations(const std::vector<OpenCLDeviceReport>& devices,
                                                const tfw::ApiDefinition& graphics) {
    static const std::string kWhiteSpace = " \t\r\n";
    std::vector<Configuration> rows;
    for (const OpenCLDeviceReport& device : devices) {
        // `typeBits` is a bit field, so this drops a device as soon as the CPU bit is set, even
        // beside other bits. The lister reports CPU devices too; this is where they leave the
        // configurations.
        if (device.typeBits & kOpenCLDeviceTypeCpu) {
            continue;
        }
        // Driver strings may hold padding and runs of blanks. They are cleaned before the row name
        // is joined and before the version tests, whose patterns expect exactly one space, as in
        // "OpenCL 1.1".
        const std::string name = collapseWhitespace(device.name, " ", kWhiteSpace);
        const std::string vendor = collapseWhitespace(device.vendor, " ", kWhiteSpace);
        const std::string version = collapseWhitespace(device.version, " ", kWhiteSpace);
        tfw::ApiDefinition cl;
        cl.type = tfw::ApiDefinition::CL;
        cl.parseVersion(version);

        Configuration row;
        row.setName(vendor + ": " + name);
        row.setType(clDeviceTypeText(device));
        row.setApiDefinitions({graphics, cl});
        row.setFeatures({"single_context"});
        // Each rule that holds replaces the error of the rules before it.
        const auto fail = [&row](const char* status) {
            row.setError(status);
            row.setEnabled(false);
        };
        if (contains(vendor, "GenuineIntel")) {
            fail("STATUS_INTEL_ON_AMD");
        }
        if (contains(version, "OpenCL 1.0")) {
            fail("STATUS_OCL10");
        }
        // The vendor is compared in upper case, so its spelling does not matter for the exemption.
        // This rule comes last: a "GenuineIntel" device reporting "OpenCL 1.1" ends with
        // STATUS_OCL_OLDDRIVER, not STATUS_INTEL_ON_AMD.
        if (!contains(upperAscii(vendor), "NVIDIA") && contains(version, "OpenCL 1.1")) {
            fail("STATUS_OCL_OLDDRIVER");
        }
        rows.push_back(row);
    }
    return rows;
}

// Copies the stretches between runs of characters from `set` and puts one `replacement` between
// two stretches. With a blank for both, " a  b " gives "a b": "a" is copied from position 1, the
// next stretch starts at 4, and nothing follows "b". Text made up solely of such characters gives
// an empty string.
std::string collapseWhitespace(const std::string& text, const std::string& replacement, const std::string& set) {
    std::string result;
    std::size_t position = text.find_first_not_of(set);
    while (position != std::string::npos) {
        const std::size_t runStart = text.find_first_of(set, position);
        result += text.substr(position, runStart == std::string::npos ? std::string::npos : runStart - position);
        if (runStart == std::string::npos) {
            break;
        }
        position = text.find_first_not_of(set, runStart);
        // The replacement is added only once another stretch is known to follow, which keeps a
        // trailing run from leaving one at the end.
        if (position != std::string::npos) {
            result += replacement;
        }
    }
    return result;
}

// The tests run in order and the first set bit decides, so CPU wins over GPU and GPU over
// accelerator. A device with none of the three bits, for example after a failed type query that
// left 0, gives an empty text.
std::string clDeviceTypeText(const OpenCLDeviceReport& device) {
    if (device.typeBits & kOpenCLDeviceTypeCpu) {
        return "CPU";
    }
    if (device.typeBits & kOpenCLDeviceTypeGpu) {
        return device.hasHostUnifiedMemory ? "iGPU" : "dGPU";
    }
    if (device.typeBits & kOpenCLDeviceTypeAccelerator) {
        return "ACC";
    }
    return std::string();
}

} // namespace sysinf
