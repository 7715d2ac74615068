#include "glslang_judge.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

struct GlslangProcess
{
    GlslangProcess() { glslang::InitializeProcess(); }
    ~GlslangProcess() { glslang::FinalizeProcess(); }
};

EShLanguage LanguageOf(int32_t stage)
{
    switch (stage) {
    case 0: return EShLangVertex;
    case 1: return EShLangFragment;
    default: return EShLangCompute;
    }
}

}  // namespace

GlslVerdict JudgeGlsl(int32_t stage, const std::string& text, GlslProfile profile)
{
    static GlslangProcess process;
    const bool isEs = profile == GlslProfile::Es320;
    const std::string source = (isEs ? "#version 320 es\nprecision highp float;\nprecision highp int;\n"
                                       "precision highp image2D;\nprecision highp sampler2DArray;\n"
                                       "precision highp sampler2DShadow;\nprecision highp samplerCubeArray;\n"
                                       "precision highp sampler2DArrayShadow;\nprecision highp samplerCubeShadow;\n"
                                     : "#version 450 core\n") +
                               text;
    const char* sources[] = {source.c_str()};
    glslang::TShader shader(LanguageOf(stage));
    shader.setStrings(sources, 1);
    GlslVerdict verdict;
    const int version = isEs ? 320 : 450;
    verdict.accepted = shader.parse(GetDefaultResources(), version, isEs ? EEsProfile : ECoreProfile, true, false,
                                    EShMsgDefault);
    verdict.log = shader.getInfoLog();
    if (verdict.accepted) {
        glslang::TProgram linked;
        linked.addShader(&shader);
        verdict.accepted = linked.link(EShMsgDefault);
        verdict.log += linked.getInfoLog();
    }
    return verdict;
}

GlslVerdict JudgeVulkanGlsl(int32_t stage, const std::string& text)
{
    static GlslangProcess process;
    const std::string source = "#version 450\n" + text;
    const char* sources[] = {source.c_str()};
    const EShLanguage language = LanguageOf(stage);
    glslang::TShader shader(language);
    shader.setStrings(sources, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    const auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    GlslVerdict verdict;
    verdict.accepted = shader.parse(GetDefaultResources(), 450, ENoProfile, false, false, rules);
    verdict.log = shader.getInfoLog();
    glslang::TProgram linked;
    linked.addShader(&shader);
    if (verdict.accepted)
        verdict.accepted = linked.link(rules);
    if (!verdict.accepted)
        return verdict;

    std::vector<uint32_t> spirv;
    glslang::GlslangToSpv(*linked.getIntermediate(language), spirv);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qxs_judge_" + std::to_string(getpid()) + ".spv");
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(spirv.data()), static_cast<std::streamsize>(spirv.size() * sizeof(uint32_t)));
    }
    const std::string command = "spirv-val --target-env vulkan1.0 " + path.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof(buffer), pipe))
        verdict.log += buffer;
    verdict.accepted = pipe && pclose(pipe) == 0;
    std::filesystem::remove(path);
    return verdict;
}
