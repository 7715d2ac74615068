/*
 * Builds short display strings from numeric hardware fields, with no state shared between the
 * functions. Negative core or thread counts are left out, while display, CUDA and Direct3D numbers
 * are printed as they are.
 */
#include <array>
#include <string>

#include "RecordSerializers.h"

namespace sysinf {

// Integer division drops the remainder at each step, so 1536 gives "1 KiB". Values below 1024,
// negative ones included, stay in B.
std::string formatByteSize(int64_t bytes) {
    static const std::array<const char*, 9> kUnits = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < kUnits.size()) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + kUnits[unit];
}

std::string processorText(const CpuInfo& cpu) {
    std::string text;
    if (cpu.cores >= 0) {
        text = "Number of cores: " + std::to_string(cpu.cores);
    }
    if (cpu.threads >= 0) {
        // The comma is needed only when the core count was written; with both counts negative the
        // text stays empty.
        if (!text.empty()) {
            text += ", ";
        }
        text += "Number of logical processors: " + std::to_string(cpu.threads);
    }
    return text;
}

std::string displayText(const DisplayInfo& display) {
    return std::to_string(display.widthPixels) + "x" + std::to_string(display.heightPixels);
}

std::string cudaText(const CudaDeviceInfo& device) {
    return "CUDA " + std::to_string(device.ccMajor) + "." + std::to_string(device.ccMinor) + " (driver version " +
           std::to_string(device.cuDriverGetVersion) + ")";
}

std::string direct3DText(const DXDeviceInfo& device) {
    return "Feature level: " + std::to_string(device.featureLevelMajor) + "." + std::to_string(device.featureLevelMinor);
}

} // namespace sysinf
