// A shader callback for jobs in tests: shader code i loads the programs registered under i from
// the hand-written Vulkan test shaders, with their uniform list.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl.h"

struct TestProgram
{
    std::vector<std::pair<int, std::string>> files;  // NGL_shader_type, file name
    std::vector<NGL_shader_uniform> uniforms;
};

inline std::map<uint32_t, TestProgram>& TestPrograms()
{
    static std::map<uint32_t, TestProgram> programs;
    return programs;
}

inline std::string TestShaderText(const std::string& file)
{
    std::ifstream in(std::string(NGL_VK_TEST_SHADERS) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void LoadTestShaders(const NGL_job_descriptor&, uint32_t, uint32_t shader_code, NGL_shader_source* sources,
                            std::vector<NGL_shader_uniform>& uniforms)
{
    const auto found = TestPrograms().find(shader_code);
    if (found == TestPrograms().end())
        return;
    for (const auto& [stage, file] : found->second.files)
        sources[stage].m_source_data = TestShaderText(file);
    uniforms = found->second.uniforms;
}

inline NGL_shader_uniform UniformEntry(const char* name, NGL_uniform_type type, int32_t group = 1)
{
    NGL_shader_uniform entry;
    entry.m_name = name;
    entry.m_format = type;
    entry.m_group = group;
    return entry;
}
