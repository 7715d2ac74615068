// Compiles HLSL text with glslang as a single stage, links it, reflects its resources and, unless
// only the front end is asked for, turns it into SPIR-V for validation. JudgeHlsl runs these steps
// in order and returns at the first failure with the log gathered so far. Reflect fills the
// resource and block lists only after a successful link, and FindResource looks a name up in such
// a list.
#define ENABLE_HLSL 1
#include "hlsl_judge.h"

#include <glslang/Include/Types.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include "glslang_support.h"

namespace {

void Reflect(const glslang::TProgram& program, HlslVerdict& verdict)
{
    for (int i = 0; i < program.getNumUniformVariables(); ++i) {
        const glslang::TObjectReflection& uniform = program.getUniform(i);
        const glslang::TType* type = uniform.getType();
        // glslang gives separate textures, sampler states and images the same basic type, so this
        // one test keeps them and drops plain numeric uniforms.
        if (!type || type->getBasicType() != glslang::EbtSampler)
            continue;
        const glslang::TSampler& sampler = type->getSampler();
        HlslResource resource;
        resource.name = uniform.name;
        resource.binding = uniform.getBinding();
        resource.is_sampler = sampler.isPureSampler();
        resource.is_comparison = sampler.isPureSampler() && sampler.isShadow();
        resource.is_image = sampler.isImage();
        verdict.resources.push_back(resource);
    }
    for (int i = 0; i < program.getNumUniformBlocks(); ++i)
        verdict.blocks.push_back({program.getUniformBlock(i).name, program.getUniformBlock(i).getBinding()});
    for (int i = 0; i < program.getNumBufferBlocks(); ++i)
        verdict.blocks.push_back({program.getBufferBlock(i).name, program.getBufferBlock(i).getBinding()});
}

}  // namespace

HlslVerdict JudgeHlsl(const std::string& text, const std::string& profile, HlslRegisterShifts shifts, HlslJudgement judgement)
{
    // Built on the first call and kept until exit, so later calls share it.
    static GlslangProcess process;
    const char kind = profile.empty() ? ' ' : profile.front();
    // An empty or unknown profile falls through to compute.
    const EShLanguage language = kind == 'v' ? EShLangVertex : kind == 'p' ? EShLangFragment : EShLangCompute;
    const char* entry = kind == 'v' ? "vertex_main" : kind == 'p' ? "fragment_main" : "compute_main";

    const char* sources[] = {text.c_str()};
    glslang::TShader shader(language);
    shader.setStrings(sources, 1);
    shader.setEntryPoint(entry);
    shader.setSourceEntryPoint(entry);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setHlslIoMapping(true);
    // Registers b0, t0, s0 and u0 are distinct in HLSL but share one Vulkan binding space; with t
    // = 16, register t3 becomes binding 19.
    shader.setShiftBinding(glslang::EResUbo, static_cast<unsigned>(shifts.b));
    shader.setShiftBinding(glslang::EResTexture, static_cast<unsigned>(shifts.t));
    shader.setShiftBinding(glslang::EResSampler, static_cast<unsigned>(shifts.s));
    shader.setShiftBinding(glslang::EResUav, static_cast<unsigned>(shifts.u));
    const auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl);

    HlslVerdict verdict;
    verdict.accepted = shader.parse(GetDefaultResources(), 100, false, rules);
    verdict.log = shader.getInfoLog();
    // Declared after the shader so that it is destroyed first, as glslang requires.
    glslang::TProgram linked;
    linked.addShader(&shader);
    if (verdict.accepted)
        verdict.accepted = linked.link(rules) && linked.mapIO();
    verdict.log += linked.getInfoLog();
    if (!verdict.accepted)
        return verdict;

    linked.buildReflection(EShReflectionDefault | EShReflectionSeparateBuffers | EShReflectionAllBlockVariables);
    Reflect(linked, verdict);
    if (judgement == HlslJudgement::FrontEndOnly)
        return verdict;
    std::vector<uint32_t> spirv;
    // The resources are already filled, so they stay readable when validation turns the verdict
    // down.
    glslang::GlslangToSpv(*linked.getIntermediate(language), spirv);
    verdict.accepted = ValidateSpirv(spirv, verdict.log);
    return verdict;
}

// Returns the first match or null; the pointer lasts only while the vector is unchanged.
const HlslResource* FindResource(const std::vector<HlslResource>& resources, const std::string& name)
{
    for (const HlslResource& resource : resources) {
        if (resource.name == name)
            return &resource;
    }
    return nullptr;
}
