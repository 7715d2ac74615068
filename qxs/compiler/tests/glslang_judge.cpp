/*
 * Has glslang judge generated shaders: texts are given a version line, parsed and linked, and for
 * Vulkan can be turned into SPIR-V that is validated or kept beside its reflected resources. A
 * stage linked alone shows only its own faults; linked with the others as one program it also
 * shows clashes between them. The Vulkan paths share one parse step and one set of rules. Each
 * entry point holds a static GlslangProcess that is built on its first call, before glslang is
 * used.
 */
#include "glslang_judge.h"

#include <glslang/Include/Types.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <memory>

#include "glslang_support.h"

namespace {

EShLanguage LanguageOf(int32_t stage)
{
    switch (stage) {
    case 0: return EShLangVertex;
    case 1: return EShLangFragment;
    default: return EShLangCompute;
    }
}

constexpr auto kVulkanRules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);

// Appends to log, so several stages can collect in one, but overwrites accepted. The caller has to
// keep the returned shader alive as long as a TProgram refers to it, since addShader takes only
// the pointer. The source is needed only until the parse is done.
std::unique_ptr<glslang::TShader> ParseVulkanGlsl(int32_t stage, const std::string& source, std::string& log, bool& accepted)
{
    const EShLanguage language = LanguageOf(stage);
    auto shader = std::make_unique<glslang::TShader>(language);
    const char* sources[] = {source.c_str()};
    shader->setStrings(sources, 1);
    shader->setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
    shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    accepted = shader->parse(GetDefaultResources(), 450, ENoProfile, false, false, kVulkanRules);
    log += shader->getInfoLog();
    return shader;
}

void AddResource(const glslang::TObjectReflection& object, VulkanResourceKind kind, uint32_t stageBit, VulkanProgram& program)
{
    const glslang::TQualifier& qualifier = object.getType()->getQualifier();
    VulkanResource resource;
    resource.name = object.name;
    resource.set = qualifier.hasSet() ? qualifier.layoutSet : 0;
    resource.binding = static_cast<uint32_t>(object.getBinding());
    resource.kind = kind;
    resource.stage_mask = stageBit;
    // layoutAttachmentEnd marks an attachment index that was not given.
    if (qualifier.layoutAttachment != glslang::TQualifier::layoutAttachmentEnd)
        resource.input_attachment = static_cast<int32_t>(qualifier.layoutAttachment);
    // A resource that several stages use is kept once: a sampler seen in vertex and then fragment
    // ends with the mask 1 | 2 = 3. A difference in set, binding, kind or name makes an entry of
    // its own.
    for (VulkanResource& known : program.resources) {
        if (known.set == resource.set && known.binding == resource.binding && known.kind == kind && known.name == resource.name) {
            known.stage_mask |= stageBit;
            return;
        }
    }
    program.resources.push_back(resource);
}

// Expects a program with this one stage, already linked, because everything found is credited to
// stageBit. Calls for further stages add to the same VulkanProgram.
void ReflectVulkanStage(glslang::TProgram& linked, int32_t stage, VulkanProgram& program)
{
    const uint32_t stageBit = 1u << stage;
    // Separate buffers keep storage blocks out of the uniform block list, and block variables are
    // reported even when unused, so the push-constant size counts them too.
    linked.buildReflection(EShReflectionDefault | EShReflectionSeparateBuffers | EShReflectionAllBlockVariables);
    for (int i = 0; i < linked.getNumUniformBlocks(); ++i) {
        const glslang::TObjectReflection& block = linked.getUniformBlock(i);
        // Push constants have no set or binding and are recorded as a size and a stage mask
        // instead of a resource.
        if (!block.getType()->getQualifier().layoutPushConstant) {
            AddResource(block, VulkanResourceKind::UniformBuffer, stageBit, program);
            continue;
        }
        program.push_constant_stage_mask |= stageBit;
        for (int m = 0; m < linked.getNumUniformVariables(); ++m) {
            const glslang::TObjectReflection& member = linked.getUniform(m);
            // A member's index is that of its block. Its end is offset plus four bytes per
            // component, 112 + 4 * 4 = 128 for a vec4; the largest end over the stages is kept.
            if (member.index == i)
                program.push_constant_bytes = std::max(program.push_constant_bytes,
                                                       static_cast<uint32_t>(member.offset + member.getType()->computeNumComponents() * 4));
        }
    }
    for (int i = 0; i < linked.getNumBufferBlocks(); ++i)
        AddResource(linked.getBufferBlock(i), VulkanResourceKind::StorageBuffer, stageBit, program);
    for (int i = 0; i < linked.getNumUniformVariables(); ++i) {
        const glslang::TObjectReflection& uniform = linked.getUniform(i);
        const glslang::TType& type = *uniform.getType();
        // Samplers, images and subpass inputs share this basic type; other uniforms, such as
        // numeric block members, are skipped.
        if (type.getBasicType() != glslang::EbtSampler)
            continue;
        const glslang::TSampler& sampler = type.getSampler();
        const VulkanResourceKind kind = sampler.isSubpass() ? VulkanResourceKind::InputAttachment
                                        : sampler.isImage() ? VulkanResourceKind::StorageImage
                                                            : VulkanResourceKind::CombinedSampler;
        AddResource(uniform, kind, stageBit, program);
    }
    if (stage == 1)
        program.fragment_outputs = static_cast<uint32_t>(linked.getNumPipeOutputs());
}

}  // namespace

GlslVerdict JudgeGlsl(int32_t stage, const std::string& text, GlslProfile profile)
{
    static GlslangProcess process;
    const bool isEs = profile == GlslProfile::Es320;
    // ES has no default precision for several of these types, so texts without qualifiers would be
    // refused. The prefix moves line numbers in the log: by nine for ES, by one for desktop.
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
    // Version and profile are forced by the true argument, so they have to agree with the version
    // line in source.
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
    GlslVerdict verdict;
    const std::unique_ptr<glslang::TShader> shader = ParseVulkanGlsl(stage, source, verdict.log, verdict.accepted);
    glslang::TProgram linked;
    linked.addShader(shader.get());
    if (verdict.accepted)
        verdict.accepted = linked.link(kVulkanRules);
    if (!verdict.accepted)
        return verdict;

    // The intermediate is there only after linking; from here the validator alone decides the
    // verdict.
    const EShLanguage language = LanguageOf(stage);
    std::vector<uint32_t> spirv;
    glslang::GlslangToSpv(*linked.getIntermediate(language), spirv);
    verdict.accepted = ValidateSpirv(spirv, verdict.log);
    return verdict;
}

GlslVerdict LinkVulkanGlsl(const std::vector<std::pair<int32_t, std::string>>& stages)
{
    static GlslangProcess process;
    GlslVerdict verdict;
    std::vector<std::unique_ptr<glslang::TShader>> shaders;  // outlive the program that links them
    glslang::TProgram linked;
    for (const auto& [stage, text] : stages) {
        bool accepted = false;
        shaders.push_back(ParseVulkanGlsl(stage, "#version 450\n" + text, verdict.log, accepted));
        // The first stage that fails to parse ends the call with the log collected so far, and
        // nothing is linked.
        if (!accepted)
            return verdict;
        linked.addShader(shaders.back().get());
    }
    verdict.accepted = linked.link(kVulkanRules);
    verdict.log += linked.getInfoLog();
    return verdict;
}

VulkanProgram CompileVulkanProgram(const std::vector<std::pair<int32_t, std::string>>& stages)
{
    static GlslangProcess process;
    VulkanProgram program;
    // Each stage is its own module, as a Vulkan pipeline takes them: the push-constant block
    // of every stage has the same name and its own members.
    for (const auto& [stage, text] : stages) {
        const std::string source = "#version 450\n" + text;
        bool accepted = false;
        const std::unique_ptr<glslang::TShader> shader = ParseVulkanGlsl(stage, source, program.log, accepted);
        glslang::TProgram linked;
        linked.addShader(shader.get());
        // A failure returns with whatever earlier stages have added. accepted is set only after
        // the last stage, so callers must test it before they use the modules or resources.
        if (!accepted || !linked.link(kVulkanRules)) {
            program.log += linked.getInfoLog();
            return program;
        }
        std::vector<uint32_t> words;
        glslang::GlslangToSpv(*linked.getIntermediate(LanguageOf(stage)), words);
        program.spirv.emplace_back(stage, std::move(words));
        ReflectVulkanStage(linked, stage, program);
    }
    program.accepted = true;
    return program;
}
