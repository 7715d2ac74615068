// What the glslang judges share: the library's process set-up and the spirv-val check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// glslang set up for the object's life; each judge keeps one as a function-local static.
struct GlslangProcess
{
    GlslangProcess();
    ~GlslangProcess();
};

// Checks the SPIR-V words for Vulkan 1.0 with the spirv-val tool; what it says goes to log.
bool ValidateSpirv(const std::vector<uint32_t>& spirv, std::string& log);
