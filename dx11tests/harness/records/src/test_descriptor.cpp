#include "dx11/test_descriptor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ORQ {
namespace {

// The number at the start of the text as atoi reads it (blanks and a sign allowed, stops at the
// first non-digit, 0 without a number), held to the int range instead of overflowing.
std::int32_t LeadingNumber(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

void AppendToken(const std::string& token, std::vector<std::int32_t>& frames) {
    std::int32_t first = LeadingNumber(token);
    std::int32_t last = first;
    const std::size_t dash = token.find('-');
    if (dash != std::string::npos) {
        last = LeadingNumber(token.substr(dash + 1));
    }
    if (first > last) {
        return;
    }
    for (std::int32_t frame = first;; ++frame) {
        frames.push_back(frame);
        if (frame == last) {
            break;
        }
    }
}

} // namespace

std::vector<std::int32_t> ParseFrameList(const std::string& text) {
    std::vector<std::int32_t> frames;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > begin) {
            AppendToken(text.substr(begin, end - begin), frames);
        }
        begin = end + 1;
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

TestDescriptor& TestDescriptor::ParseScreenshotFrames(const std::string& text) {
    screenshotFramesText = text;
    screenshotFrames = ParseFrameList(text);
    return *this;
}

TestDescriptor& TestDescriptor::ParseParticleSaveFrames(const std::string& text) {
    particleSaveFrames = ParseFrameList(text);
    return *this;
}

std::string TestDescriptor::GetTextureType() const {
    return textureType == "Auto" ? std::string("DXT1") : textureType;
}

bool TestDescriptor::IsTextureTypeSupported() const {
    return textureType == "Auto" || textureType == "DXT1" || textureType == "888" || textureType == "ETC1to888";
}

} // namespace ORQ
