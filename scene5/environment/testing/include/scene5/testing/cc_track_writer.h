// Authoring of camera-cut tracks for tests and test scenes: the shot number as a step function of
// time, written as the keyframe-track file "animations/cc_track".
//
//   VTRL::Testing::WriteCcTrack(folder.Path(), {{0, 0}, {4000, 1}, {9000, 2}});
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace VTRL::Testing {

// From `start_ms` on, until the next step, the track holds `shot`.
struct ShotStep
{
    int32_t start_ms = 0;
    float shot = 0.0f;
};

// The track file's bytes: one constant segment per step, in time order; the first step's value
// also holds before its start. At least one step is needed.
std::string MakeCcTrack(const std::vector<ShotStep>& steps);
// Writes root / "animations/cc_track", creating folders.
void WriteCcTrack(const std::filesystem::path& root, const std::vector<ShotStep>& steps);

}  // namespace VTRL::Testing
