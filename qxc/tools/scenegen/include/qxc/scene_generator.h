#pragma once
// Turns a readable scene source folder into a scene folder: every file is copied, except
// "binaries.txt", whose lines describe the binary files to write:
//   quad <path> <x> <y> <z>            a unit quad geometry moved by the offset
//   track <path> <x> <y> <z> <w>       a constant one-leaf keyframe track
//   png <path> <red> <green> <blue>    a 2 x 2 RGB image
//   tga <path> <red> <green> <blue>    a 2 x 2 uncompressed 24-bit image
// With a scale above 0 the room file gains that many rooms ("xRoomScale<i>"), each with a quad
// geometry of its own, for the loading benchmark. Files are written in name order, so the same
// sources always give the same bytes.

#include <filesystem>
#include <string>

namespace QXC::SceneGen {

// Throws std::runtime_error naming the file and line of a line it cannot use.
void GenerateScene(const std::filesystem::path& source, const std::filesystem::path& output, int scale);

} // namespace QXC::SceneGen
