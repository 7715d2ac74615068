/*
 * Draws the two pictures once, each with its full mip chain, then walks every fill type and writes
 * one PVR file per type and picture. The levels pass through Encode, which packs them into a
 * single run of bytes, and on to WritePVR3. The first failed write is reported and ends the run,
 * so files written before it stay on disk.
 */
#include "dx11tests/fill_textures.h"

#include <vector>

#include "dx11tests/block_encoders.h"
#include "dx11tests/fill_pictures.h"
#include "dx11tests/pvr3_writer.h"

namespace dx11 {

// ETC1 and ETC1to888 share a pixel format, so their files have the same bytes and differ only in
// folder.
const FillTextureType kFillTextureTypes[4] = {
    {"888", kPvrRGBA8888}, {"DXT1", kPvrBC1}, {"ETC1", kPvrETC1}, {"ETC1to888", kPvrETC1}};

namespace {

// Every level of the chain in the format, the largest first.
PvrImage Encode(const std::vector<RgbaPicture>& levels, std::uint64_t pixelFormat) {
    PvrImage image;
    image.pixelFormat = pixelFormat;
    // The chain must not be empty; its first level gives the header its size.
    image.width = levels.front().width;
    image.height = levels.front().height;
    image.levelCount = static_cast<std::uint32_t>(levels.size());
    for (const RgbaPicture& level : levels) {
        // A format that is neither ETC1 nor BC1 gets the raw RGBA bytes.
        const std::vector<std::uint8_t> data = pixelFormat == kPvrETC1  ? EncodeETC1(level)
                                               : pixelFormat == kPvrBC1 ? EncodeBC1(level)
                                                                        : level.pixels;
        image.data.insert(image.data.end(), data.begin(), data.end());
    }
    return image;
}

} // namespace

bool WriteFillTextures(const std::string& dataFolder, std::ostream& errors) {
    struct Picture {
        const char* fileName;
        std::vector<RgbaPicture> levels;
    };
    const Picture pictures[] = {{"Monoscope.pvr", MipChain(MakeTestCard(kTestCardSize))},
                                {"LowLevelLightMap.pvr", MipChain(MakeLightMap(kLightMapSize))}};
    for (const FillTextureType& type : kFillTextureTypes) {
        for (const Picture& picture : pictures) {
            const std::string path = dataFolder + "/fill/images_" + type.name + "/" + picture.fileName;
            std::string error;
            if (!WritePVR3(path, Encode(picture.levels, type.pixelFormat), error)) {
                errors << error << '\n';
                return false;
            }
        }
    }
    return true;
}

} // namespace dx11
