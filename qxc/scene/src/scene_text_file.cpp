/*
 * Splits scene text files into lines and lines into typed fields, where a field that is missing
 * leaves the caller's start value in place.
 */
#include "scene_text_file.h"

#include "qxc/os.h"

namespace QXC {

bool SceneTextFile::NextLine(std::string& line) {
    // The extra byte holds the terminator, so a line of 4,096 bytes still fits in one read.
    char buffer[kMaxLineBytes + 1];
    if (!file_.Opened() || !file_.Gets(buffer, sizeof buffer)) {
        return false;
    }
    line = buffer;
    return true;
}

std::string LineFields::Word() {
    std::string word;
    in_ >> word;
    return word;
}

float LineFields::Float(float start) {
    float value = start;
    in_ >> value;
    return value;
}

std::int32_t LineFields::Int(std::int32_t start) {
    std::int32_t value = start;
    in_ >> value;
    return value;
}

std::uint32_t LineFields::Unsigned(std::uint32_t start) {
    std::uint32_t value = start;
    in_ >> value;
    return value;
}

void LineFields::Matrix(Matrix4x4& matrix) {
    for (float& element : matrix.m) {
        // Passing the element as its own start value lets a short line overwrite just the leading
        // elements.
        element = Float(element);
    }
}

QXC_Status PollInterrupt() {
    return g_os ? g_os->GetInterruptStatus() : QXC_OK;
}

} // namespace QXC
