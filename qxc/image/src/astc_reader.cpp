/*
 * Joins a texture stored as one ASTC file per mip level into a single buffer without the file
 * headers. ImportASTC passes the top file and then each numbered level file to ReadLevel, which
 * sizes the data from that file's own header. The blocks are then copied in level order, top level
 * first. The out parameters are written after the last possible failure, so a null result leaves
 * them as they were.
 */
#include <string>
#include <vector>

#include "image_checks.h"
#include "little_endian.h"
#include "qxc/file.h"
#include "qxc/image_files.h"
#include "qxc/os.h"

namespace QXC {

namespace {

constexpr std::uint32_t kMagic = 0x5CA1AB13;
constexpr std::size_t kHeaderBytes = 16;
constexpr int kLevelFiles = 9;

struct AstcLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// Depth 1 is a flat block, and 2 is refused. Refusing zero here also keeps Blocks from dividing by
// it.
bool AcceptedBlock(unsigned width, unsigned height, unsigned depth) {
    return width >= 3 && width <= 12 && height >= 3 && height <= 12 && (depth == 1 || (depth >= 3 && depth <= 12));
}

// Rounds up, since a partly covered block is stored whole: 10 pixels in blocks of 4 give (10 + 4 -
// 1) / 4 = 3.
std::uint64_t Blocks(std::uint32_t pixels, std::uint32_t block) {
    return (static_cast<std::uint64_t>(pixels) + block - 1) / block;
}

// Reads one open level file whole; logs the block and short-read messages.
bool ReadLevel(File& file, const std::string& path, AstcLevel& level) {
    std::uint8_t header[kHeaderBytes];
    if (file.Read(header, 1, kHeaderBytes) != kHeaderBytes || ReadU32(header) != kMagic) {
        return false;
    }
    const unsigned blockWidth = header[4];
    const unsigned blockHeight = header[5];
    const unsigned blockDepth = header[6];
    if (!AcceptedBlock(blockWidth, blockHeight, blockDepth)) {
        if (g_os) {
            g_os->Log("File %s not recognized %d %d %d\n", path.c_str(), blockWidth, blockHeight, blockDepth);
        }
        return false;
    }
    level.width = ReadU24(header + 7);
    level.height = ReadU24(header + 10);
    const std::uint32_t depth = ReadU24(header + 13);
    if (!CheckImageSize(path, level.width, level.height)) {
        return false;
    }
    // An ASTC block takes 16 bytes whatever its footprint. A 10 x 10 level in 4 x 4 blocks, depth
    // 1, needs 3 x 3 x 1 x 16 = 144 bytes. The saturating products turn an overflow into a size
    // that the next check can refuse.
    const std::uint64_t size = SaturatingMul(
        SaturatingMul(Blocks(level.width, blockWidth), Blocks(level.height, blockHeight)),
        SaturatingMul(Blocks(depth, blockDepth), 16));
    if (!CheckPixelBytes(path, size)) {
        return false;
    }
    level.bytes.resize(size);
    if (file.Read(level.bytes.data(), 1, size) != size) {
        if (g_os) {
            g_os->Log("Failed to read file %s\n", path.c_str());
        }
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<std::uint8_t[]> ImportASTC(const std::string& path, std::uint64_t& dataSizeOut, std::uint32_t& widthOut,
                                           std::uint32_t& heightOut, std::uint32_t& mipCountOut) {
    std::vector<AstcLevel> levels(kLevelFiles + 1);
    {
        AssetFile top(path, true);
        if (!top.Opened() || !ReadLevel(top, path, levels[0])) {
            return nullptr;
        }
    }
    // Cuts at the first dot, so "a.b.astc" leads to "a_mip_1.astc".
    const std::string stem = path.substr(0, path.find('.'));
    std::uint64_t total = levels[0].bytes.size();
    for (int i = 1; i <= kLevelFiles; ++i) {
        const std::string levelPath = stem + "_mip_" + std::to_string(i) + ".astc";
        AssetFile file(levelPath, true);
        if (!file.Opened()) {
            if (g_os) {
                g_os->Log("Missing ASTC mipmaps!!!");
            }
            return nullptr;
        }
        if (!ReadLevel(file, levelPath, levels[static_cast<std::size_t>(i)])) {
            return nullptr;
        }
        total += levels[static_cast<std::size_t>(i)].bytes.size();
        // The limit holds for the running sum as well, because all levels share one buffer.
        if (!CheckPixelBytes(path, total)) {
            return nullptr;
        }
    }
    // The buffer can stay unfilled because the level sizes add up to exactly total and the loop
    // copies each of them.
    std::unique_ptr<std::uint8_t[]> joined = AllocateUnfilledPixels(total);
    if (!joined) {
        RefuseImage(path, "pixel data cannot be allocated");
        return nullptr;
    }
    std::uint8_t* out = joined.get();
    for (const AstcLevel& level : levels) {
        out = std::copy(level.bytes.begin(), level.bytes.end(), out);
    }
    dataSizeOut = total;
    widthOut = levels[0].width;
    heightOut = levels[0].height;
    // Counts the levels below the top one, so the buffer holds one level more than this number.
    mipCountOut = kLevelFiles;
    return joined;
}

} // namespace QXC
