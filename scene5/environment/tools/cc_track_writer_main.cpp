// Writes a camera-cut track for a test scene:
//   scene5_cc_track_writer <scene folder> <start ms>:<shot> [<start ms>:<shot> ...]
// e.g. "scene5_cc_track_writer data/scene 0:0 4000:1 9000:2" writes data/scene/animations/cc_track.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "scene5/testing/cc_track_writer.h"

namespace {

// Splits at the first colon and accepts the text only if both numbers fill their side completely.
// For "4000:1" the start parse must stop on the colon and the shot parse at the end, so "100:1q"
// and "1:2:3" fail. A number too large for its type fails through the error code. After a failure,
// step may be half filled.
bool ParseStep(const std::string& text, VTRL::Testing::ShotStep& step)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto start = std::from_chars(begin, begin + colon, step.start_ms);
    const auto shot = std::from_chars(begin + colon + 1, end, step.shot);
    return start.ec == std::errc() && start.ptr == begin + colon && shot.ec == std::errc() && shot.ptr == end &&
           step.start_ms >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means bad arguments, 1 a failed write and 0 success.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <scene folder> <start ms>:<shot> [<start ms>:<shot> ...]\n", argv[0]);
        return 2;
    }
    std::vector<VTRL::Testing::ShotStep> steps;
    for (int i = 2; i < argc; ++i) {
        VTRL::Testing::ShotStep step;
        // Start times must rise strictly, so two steps at the same time are refused. The whole
        // list is checked before anything is written.
        if (!ParseStep(argv[i], step) || (!steps.empty() && step.start_ms <= steps.back().start_ms)) {
            std::fprintf(stderr, "bad step \"%s\": steps are <start ms>:<shot> with rising start times\n", argv[i]);
            return 2;
        }
        steps.push_back(step);
    }
    try {
        VTRL::Testing::WriteCcTrack(argv[1], steps);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot write the track: %s\n", error.what());
        return 1;
    }
    return 0;
}
