// The workload written directly against OpenGL 4.5 on the current context, with the shaders,
// resources and state changes of the NGL version.
#pragma once

#include "bench_workload.h"

namespace bench {

extern const char* const kGlVertexShader;
extern const char* const kGlQuadFragmentShader;
extern const char* const kGlMeshFragmentShader;

bool SetupRawGlWorkload();
RunFigures RunRawGlWorkload(uint32_t frames, void (*present)());
void ReleaseRawGlWorkload();

}  // namespace bench
