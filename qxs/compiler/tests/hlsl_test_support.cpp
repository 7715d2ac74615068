/*
 * Wraps stage generation for the HLSL tests and maps stage numbers and file names to what those
 * tests need.
 */
#include "hlsl_test_support.h"

#include <fstream>
#include <sstream>


Generated GenerateHlsl(const std::string& source, int32_t stage, const std::vector<NGL_shader_uniform>* groups, int32_t api)
{
    return GenerateStage(source, stage, api, groups);
}

const char* ProfileOf(int32_t stage)
{
    switch (stage) {
    case 0: return "vs_5_0";
    case 1: return "ps_5_0";
    default: return "cs_5_0";
    }
}

int32_t StageOfFile(const std::filesystem::path& path)
{
    // "lighting.frag.qxs" has the stem "lighting.frag", whose extension ".frag" gives 1; unknown
    // endings give 5.
    const std::string name = path.stem().extension().string();
    return name == ".vert" ? 0 : name == ".frag" ? 1 : 5;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
