// HLSL compilation through the instance's shader cache.
#pragma once

#include <d3dcompiler.h>

#include <string>

#include "ngl/ngl.h"

namespace D3D11 {

// The cache key: source, entry point and target profile joined with "#_|_#".
std::string ShaderKey(const NGL_shader_source& source);
// The compiled code of the stage, from the cache or compiled now (only successes are kept, and
// the cache owns them); null after a compile error, which is logged.
ID3DBlob* CompileShader(const NGL_shader_source& source);
// Logs a compiler error text: each line but the two known harmless warnings numbered, then the
// whole text and the stage's info text, when at least one line was logged.
void LogCompilerErrors(const std::string& errors, const std::string& info);

}  // namespace D3D11
