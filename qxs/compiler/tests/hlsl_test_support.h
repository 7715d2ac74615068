// Compiles shading-language stages to HLSL through the whole compiler, for the HLSL tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "generate_helper.h"
#include "ngl/ngl_descriptors.h"

// stage: 0 vertex, 1 fragment, 5 compute; api 2 (Direct3D 11) unless given.
Generated GenerateHlsl(const std::string& source, int32_t stage, const std::vector<NGL_shader_uniform>* groups, int32_t api = 2);

// "vs_5_0", "ps_5_0" or "cs_5_0".
const char* ProfileOf(int32_t stage);

// The stage of a corpus file named "<name>.<vert|frag|comp>.qxs".
int32_t StageOfFile(const std::filesystem::path& path);
std::string ReadFile(const std::filesystem::path& path);
