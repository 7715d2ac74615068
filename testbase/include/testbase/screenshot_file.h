#pragma once
// Turns the read-back colour target of a frame into a TGA file in the asset core's write folder.
// The graphics test base reads the target back and hands the pixels here; the TGA encoder is
// passed in, so that this runs before and apart from the image library.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ORQ {

// The graphics layer's read-back: RGBA, 4 bytes per pixel.
struct FramePixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    // The image's top row comes first (a frame of an upper-left origin without the NDC flip,
    // whose read-back reverses rows that already start at the bottom); else the bottom row.
    bool topRowFirst = false;
};

// Writes width × height 24-bit RGB pixels as an uncompressed TGA file at `path`, flipped
// vertically when `flip` is set; true on success.
using TgaWriter = std::function<bool(const std::string& path, uint32_t width, uint32_t height,
                                     const std::vector<uint8_t>& rgb, bool flip)>;

// Saves the pixels, flipped unless their top row comes first, as "<write path><name>.tga" and logs "Screenshot captured: <path>"
// (severity 3) or "Can not save screenshot: <path>" (5). A failed read-back (`captured` false),
// an empty frame or fewer bytes than the size needs logs "Could not capture screen to <name>" (5)
// and writes nothing.
void SaveScreenshotFile(const char* name, bool captured, const FramePixels& pixels, const TgaWriter& writeTga);

// Whether a colour target read back on a back end of the `NGL_ORIGIN` value comes top row first.
bool ReadBackTopRowFirst(int32_t origin);

} // namespace ORQ
