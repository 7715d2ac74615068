#pragma once
// Frame lists of the test descriptions ("screenshot_frames", "particle_save_frames"): frame
// numbers or animation times in milliseconds, written as comma-separated numbers and inclusive
// ranges such as "100-103,50".

#include <cstdint>
#include <string>
#include <vector>

namespace tfw {

// The numbers of `text`, sorted ascending with duplicates kept. Empty pieces are skipped; a piece
// with a "-" is the range from the number at its start to the number after its first "-" (nothing
// when the end is below the start); any other piece is one number. Numbers are read as atoi reads
// them (leading blanks, a sign, digits; a piece without digits reads 0), held to the 32-bit range.
std::vector<int32_t> ParseFrameList(const std::string& text);

} // namespace tfw
