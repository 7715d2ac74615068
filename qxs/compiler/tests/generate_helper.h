// One stage through the whole driver (compile and generate for an API), and uniform-group
// lists for the stages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl_descriptors.h"
#include "qxs/compiler.h"

struct Generated
{
    bool ok = false;
    std::string code;
    std::string log;
    QXSMessageList messages;

    // Whether any message's text holds the given text.
    bool HasMessage(const std::string& text) const
    {
        for (const QXSMessage& message : messages) {
            if (message.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

// A uniform-group list from (name, group) pairs.
inline std::vector<NGL_shader_uniform> UniformGroups(std::initializer_list<std::pair<const char*, int32_t>> entries)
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

// The API's back end must be registered.
inline Generated GenerateStage(const std::string& source, int32_t stage, int32_t api,
                               const std::vector<NGL_shader_uniform>* groups = nullptr)
{
    QXSCompiler compiler;
    compiler.SetSource(source);
    compiler.SetStage(stage);
    compiler.SetTargetApi(api);
    compiler.SetUniformGroups(groups);
    Generated result;
    result.ok = compiler.CompileAndGenerate();
    result.code = compiler.GetGeneratedCode();
    result.log = compiler.GetLog();
    result.messages = compiler.GetMessages();
    return result;
}

inline Generated GenerateGlsl(const std::string& source, int32_t stage, int32_t api = 0)
{
    return GenerateStage(source, stage, api);
}
