/*
 * Converts frame-list text into stored lists and answers which texture type applies, with "Auto"
 * resolved to DXT1.
 */
#include "dx11tests/test_descriptor.h"

#include <testfw/frame_list.h>

namespace ORQ {

TestDescriptor& TestDescriptor::ParseScreenshotFrames(const std::string& text) {
    // The original text is kept beside the parsed list; the particle variant below keeps only the
    // list.
    screenshotFramesText = text;
    screenshotFrames = tfw::ParseFrameList(text);
    return *this;
}

TestDescriptor& TestDescriptor::ParseParticleSaveFrames(const std::string& text) {
    particleSaveFrames = tfw::ParseFrameList(text);
    return *this;
}

std::string TestDescriptor::GetTextureType() const {
    return textureType == "Auto" ? std::string("DXT1") : textureType;
}

bool TestDescriptor::IsTextureTypeSupported() const {
    return textureType == "Auto" || textureType == "DXT1" || textureType == "888" || textureType == "ETC1to888";
}

} // namespace ORQ
