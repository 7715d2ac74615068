/*
 * Ties glslang's process-wide set-up to an object's life, and checks SPIR-V words by writing them
 * to a temporary file and running spirv-val on it.
 */
#include "glslang_support.h"

#include <glslang/Public/ShaderLang.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

GlslangProcess::GlslangProcess()
{
    glslang::InitializeProcess();
}

GlslangProcess::~GlslangProcess()
{
    glslang::FinalizeProcess();
}

bool ValidateSpirv(const std::vector<uint32_t>& spirv, std::string& log)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qxs_judge_" + std::to_string(getpid()) + ".spv");
    {
        // The inner block closes the stream, so the words are flushed to the file before spirv-val
        // opens it.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(spirv.data()), static_cast<std::streamsize>(spirv.size() * sizeof(uint32_t)));
    }
    const std::string command = "spirv-val --target-env vulkan1.0 " + path.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof(buffer), pipe))
        log += buffer;
    const bool valid = pipe && pclose(pipe) == 0;
    std::filesystem::remove(path);
    return valid;
}
