// GLSL to SPIR-V with glslang: compile and link the stages of one shader code, generate each
// stage's words and reflect them.
#include <cstdio>
#include <memory>
#include <string>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include "ngl/ngl_table.h"
#include "vk_spirv.h"

namespace VULKAN {
namespace {

constexpr int kDefaultVersion = 110;
constexpr EShMessages kMessages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules);

TBuiltInResource DefaultResources()
{
    TBuiltInResource resources{};
    std::string config = GetDefaultTBuiltInResourceString();
    DecodeResourceLimits(&resources, config.data());
    return resources;
}

void PrintFailure(const NGL_shader_source* sources)
{
    for (int record = 0; record < NGL_NUM_SHADER_TYPES; ++record) {
        std::fputs("shader begin:\n", stdout);
        if (!sources[record].m_source_data.empty())
            std::fputs(sources[record].m_source_data.c_str(), stdout);
        std::fputs("shader end:\n", stdout);
    }
    std::fputs("Bil is not generated for failed compile or link\n", stdout);
    std::fflush(stdout);
}

void AppendInfo(std::string& messages, const char* what, const char* log)
{
    if (log && *log)
        messages += std::string(what) + ": " + log;
}

}  // namespace

void CompileGLSLToSpirv(NGL_shader_source* sources, VK_reflection_lists& lists)
{
    const TBuiltInResource resources = DefaultResources();
    glslang::InitializeProcess();
    {
        std::vector<std::unique_ptr<glslang::TShader>> shaders;
        bool failed = false;
        std::string messages;  // glslang's info logs, logged after the dump
        for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
            NGL_shader_source& source = sources[VK_compiler_stage_record[stage]];
            if (source.m_source_data.empty())
                continue;
            const auto language = EShLanguage(stage);
            auto shader = std::make_unique<glslang::TShader>(language);
            const char* text = source.m_source_data.c_str();
            shader->setStrings(&text, 1);
            shader->setEntryPoint(source.m_entry_point.empty() ? "main" : source.m_entry_point.c_str());
            shader->setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
            shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
            shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
            if (!shader->parse(&resources, kDefaultVersion, false, kMessages)) {
                failed = true;
                AppendInfo(messages, "shader compile failed", shader->getInfoLog());
            }
            shaders.push_back(std::move(shader));
        }
        if (shaders.empty()) {
            std::fputs("no shaders.\n", stdout);
            std::fflush(stdout);
        } else {
            // One program per stage: a pipeline takes one module per stage, and a joint link
            // would refuse stages whose push-constant blocks (one block name in every stage)
            // hold different members. The interface between the stages is the pipeline's to
            // check.
            std::vector<std::unique_ptr<glslang::TProgram>> programs;
            for (auto& shader : shaders) {
                programs.push_back(std::make_unique<glslang::TProgram>());
                programs.back()->addShader(shader.get());
                if (!failed && !programs.back()->link(kMessages)) {
                    failed = true;
                    AppendInfo(messages, "shader link failed", programs.back()->getInfoLog());
                }
            }
            if (failed) {
                PrintFailure(sources);
                NGL_log_callback("%s", messages.c_str());
            } else {
                for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
                    for (const auto& program : programs) {
                        const glslang::TIntermediate* code = program->getIntermediate(EShLanguage(stage));
                        if (!code)
                            continue;
                        std::vector<uint32_t> words;
                        glslang::GlslangToSpv(*code, words);
                        ReflectSpirv(words, stage, lists);
                        sources[VK_compiler_stage_record[stage]].m_binary = std::move(words);
                    }
                }
            }
            programs.clear();
        }
        while (!shaders.empty())
            shaders.pop_back();
    }
    glslang::FinalizeProcess();
}

}  // namespace VULKAN
