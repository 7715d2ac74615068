#include "glslang_judge.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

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
