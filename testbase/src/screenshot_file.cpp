/*
 * Converts a frame read back as RGBA to RGB and hands it to the given TGA writer under the write
 * path. A failed capture or write is only logged, so the run goes on.
 */
#include "testbase/screenshot_file.h"

#include "hexrt/log.h"
#include "ngl/ngl_enums.h"
#include "qxc/file.h"

namespace ORQ {

void SaveScreenshotFile(const char* name, bool captured, const FramePixels& pixels, const TgaWriter& writeTga) {
    // Widened before multiplying, so that large dimensions can not overflow 32 bits and slip past
    // the size check.
    const uint64_t pixelCount = static_cast<uint64_t>(pixels.width) * pixels.height;
    // A short read-back would make the conversion read past the bytes the layer gave.
    if (!captured || pixelCount == 0 || pixels.rgba.empty() || pixels.rgba.size() < pixelCount * 4) {
        hexrt::log::Logger::log(hexrt::log::Error, "Could not capture screen to %s", name);
        return;
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(pixelCount * 3);
    for (uint64_t pixel = 0; pixel < pixelCount; ++pixel) {
        const uint8_t* source = &pixels.rgba[pixel * 4];
        // Copies red, green and blue and drops alpha: two pixels shrink from 8 bytes to 6.
        rgb.insert(rgb.end(), source, source + 3);
    }
    const std::string path = QXC::File::GetWritePath() + name + ".tga";
    // The last argument asks the writer to flip the rows when the read-back started with the
    // bottom one.
    if (writeTga(path, pixels.width, pixels.height, rgb, !pixels.topRowFirst)) {
        hexrt::log::Logger::log(hexrt::log::Info, "Screenshot captured: %s", path);
    } else {
        hexrt::log::Logger::log(hexrt::log::Error, "Can not save screenshot: %s", path);
    }
}

bool ReadBackTopRowFirst(int32_t origin) { return origin == NGL_ORIGIN_UPPER_LEFT; }

} // namespace ORQ
