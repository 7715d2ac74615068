/*
 * Expands text such as "7,2-4,3" into the sorted frames 2, 3, 3, 4, 7. Pieces are split at commas,
 * each adds a single number or a range with both ends included, and duplicates stay.
 */
#include "testfw/frame_list.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tfw {

namespace {

// atoi's reading, saturating instead of overflowing.
int32_t LeadingNumber(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(
        std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void AppendPiece(const std::string& piece, std::vector<int32_t>& frames) {
    const int32_t first = LeadingNumber(piece.c_str());
    const std::size_t dash = piece.find('-');
    // A piece without a dash is a range of one frame. In "5-3" the end lies before the start, so
    // nothing is added.
    const int32_t last = dash == std::string::npos ? first : LeadingNumber(piece.c_str() + dash + 1);
    // Counted in 64 bits so that a range ending at the largest frame stops there.
    for (int64_t frame = first; frame <= last; ++frame) {
        frames.push_back(static_cast<int32_t>(frame));
    }
}

} // namespace

std::vector<int32_t> ParseFrameList(const std::string& text) {
    std::vector<int32_t> frames;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > begin) {
            AppendPiece(text.substr(begin, end - begin), frames);
        }
        // After the last piece end equals text.size(), so begin moves one past it and the loop
        // stops. Empty pieces, as in "1,,2", add nothing.
        begin = end + 1;
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

} // namespace tfw
