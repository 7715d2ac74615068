// The OpenGL driver as the outside judge of generated GLSL: an OpenGL 4.5 core context
// without a window (surfaceless EGL, software rasteriser), in which generated stages are
// compiled and linked into programs. One judge per thread; it keeps its context current.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "glslang_judge.h"

class GlDriverJudge
{
public:
    GlDriverJudge();
    ~GlDriverJudge();
    GlDriverJudge(const GlDriverJudge&) = delete;
    GlDriverJudge& operator=(const GlDriverJudge&) = delete;

    // Empty when the context is current, else why it could not be made.
    const std::string& Failure() const { return failure; }
    std::string Renderer() const;

    // Each text is a stage (0 vertex, 1 fragment, 5 compute); the judge puts the version line
    // in front (empty for texts that carry their own), compiles every stage and links them.
    GlslVerdict CompileAndLink(const std::vector<std::pair<int32_t, std::string>>& stages,
                               const std::string& version_line = "#version 450 core\n");

private:
    void* display = nullptr;
    void* context = nullptr;
    std::string failure;
};
