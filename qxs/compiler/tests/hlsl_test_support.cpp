#include "hlsl_test_support.h"

#include <fstream>
#include <sstream>

#include "qxs/hlsl_back_end.h"

bool HlslStage::HasMessage(const std::string& text) const
{
    for (const QXSMessage& message : messages) {
        if (message.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<NGL_shader_uniform> UniformGroups(std::initializer_list<std::pair<const char*, int32_t>> entries)
{
    std::vector<NGL_shader_uniform> groups;
    for (const auto& [name, kind] : entries) {
        NGL_shader_uniform entry;
        entry.m_name = name;
        entry.m_group = kind;
        groups.push_back(entry);
    }
    return groups;
}

HlslStage GenerateHlsl(const std::string& source, int32_t stage, const std::vector<NGL_shader_uniform>* groups, int32_t api)
{
    QXSRegisterHLSLBackEnd();
    QXSCompiler compiler;
    compiler.SetSource(source);
    compiler.SetStage(stage);
    compiler.SetTargetApi(api);
    compiler.SetUniformGroups(groups);
    HlslStage result;
    result.ok = compiler.CompileAndGenerate();
    result.code = compiler.GetGeneratedCode();
    result.log = compiler.GetLog();
    result.messages = compiler.GetMessages();
    return result;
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
