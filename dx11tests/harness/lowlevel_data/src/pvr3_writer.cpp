/*
 * Builds a PVR version 3 file in memory and writes it in one go: thirteen 32-bit words make a
 * 52-byte header, and the level data follows unchanged. MakePVR3 does no checks, so the format,
 * size and level count must already fit the data. WritePVR3 makes missing parent folders first and
 * reports failures through its error text.
 */
#include "dx11tests/pvr3_writer.h"

#include <filesystem>
#include <fstream>

namespace dx11 {

namespace {

// PutU32 writes the low byte first, so the file begins with the bytes 50 56 52 03.
constexpr std::uint32_t kVersion3 = 0x03525650;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

} // namespace

std::vector<std::uint8_t> MakePVR3(const PvrImage& image) {
    std::vector<std::uint8_t> file;
    file.reserve(52 + image.data.size());
    PutU32(file, kVersion3);
    PutU32(file, 0); // flags
    // Low half first, which keeps the whole 64-bit format little-endian.
    PutU32(file, static_cast<std::uint32_t>(image.pixelFormat));
    PutU32(file, static_cast<std::uint32_t>(image.pixelFormat >> 32));
    PutU32(file, 0); // linear colour space
    PutU32(file, 0); // unsigned normalised bytes
    // The header holds the height before the width.
    PutU32(file, image.height);
    PutU32(file, image.width);
    PutU32(file, 1); // depth
    PutU32(file, 1); // surfaces
    PutU32(file, 1); // faces
    PutU32(file, image.levelCount);
    PutU32(file, 0); // metadata bytes
    file.insert(file.end(), image.data.begin(), image.data.end());
    return file;
}

bool WritePVR3(const std::string& path, const PvrImage& image, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        error = "cannot create the folder of " + path + ": " + ec.message();
        return false;
    }
    const std::vector<std::uint8_t> bytes = MakePVR3(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so the check below catches a failed open, write or flush.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace dx11
