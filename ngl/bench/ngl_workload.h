// The workload through the graphics layer's table, the same on every back end but for the shader
// texts. The context must exist (CreateContext) before Setup.
#pragma once

#include "bench_workload.h"

namespace bench {

struct ShaderTexts
{
    const char* vertex;
    const char* quad_fragment;  // samples colour_texture
    const char* mesh_fragment;  // writes tint
};

// Creates the texture, buffers and the screen job; false when one cannot be made.
bool SetupNglWorkload(const ShaderTexts& shaders);
// Records, submits and presents frames; the CPU time is the calling thread's.
// present, when not null, follows each frame (the GL host swaps its buffers).
RunFigures RunNglWorkload(uint32_t frames, void (*present)());

}  // namespace bench
