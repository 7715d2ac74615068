#pragma once
// Shared by the scene's text files (actors, rooms, mesh flags, light descriptions): lines of at
// most 4,096 bytes, split by formatted extraction. A word that is not a number where a number is
// expected reads 0 and ends the line: later values, like values missing at its end, keep their
// start values.

#include <cstdint>
#include <sstream>
#include <string>

#include "qxc/file.h"
#include "qxc/matrix4x4.h"
#include "qxc/status.h"

namespace QXC {

class SceneTextFile {
public:
    static constexpr int kMaxLineBytes = 4096;

    // Data-path search; a missing file is not an error.
    explicit SceneTextFile(const std::string& name) : file_(name, true) {}

    bool IsOpen() const { return file_.Opened(); }
    // The next line with its line feed; false once a read returns nothing. A longer line
    // continues as the next one.
    bool NextLine(std::string& line);

private:
    AssetFile file_;
};

class LineFields {
public:
    explicit LineFields(const std::string& line) : in_(line) {}

    // Empty when the line has no more words.
    std::string Word();
    float Float(float start = 0.0f);
    std::int32_t Int(std::int32_t start = 0);
    std::uint32_t Unsigned(std::uint32_t start = 0);
    // 16 floats in storage order into the matrix, which supplies the start values.
    void Matrix(Matrix4x4& matrix);

private:
    std::istringstream in_;
};

// The platform object's interrupt status; QXC_OK without one.
QXC_Status PollInterrupt();

} // namespace QXC
