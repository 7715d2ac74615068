/*
 * Registers the GLSL target under QXS_TARGET_LANGUAGE_GLSL by filling a back-end record with two
 * factories and a link function. The factories choose the Vulkan classes when api equals
 * kVulkanApi; other values get the OpenGL classes, which are built without subpassInputs. Linking
 * hands the whole stage list to QXSVKTranslator::LinkStages.
 */
#include "qxs/glsl_back_end.h"

#include "generate/gl_generator.h"
#include "generate/gl_translator.h"
#include "generate/vk_generator.h"
#include "generate/vk_translator.h"
#include "qxs/target_table.h"

namespace {

constexpr int32_t kVulkanApi = 6;

std::unique_ptr<QXSTranslator> CreateTranslator(int32_t api, bool subpassInputs)
{
    if (api == kVulkanApi)
        return std::make_unique<QXSVKTranslator>(subpassInputs);
    return std::make_unique<QXSGLTranslator>();
}

std::unique_ptr<QXSGenerator> CreateGenerator(int32_t api, bool subpassInputs)
{
    if (api == kVulkanApi)
        return std::make_unique<QXSVKGenerator>(subpassInputs);
    return std::make_unique<QXSGLGenerator>();
}

void LinkVulkanStages(const std::vector<QXSTranslator*>& stages)
{
    QXSVKTranslator::LinkStages(stages);
}

}  // namespace

void QXSRegisterGLSLBackEnd()
{
    QXSTargetBackEnd backEnd;
    backEnd.createTranslator = CreateTranslator;
    backEnd.createGenerator = CreateGenerator;
    backEnd.linkStages = LinkVulkanStages;
    QXSRegisterTargetBackEnd(QXS_TARGET_LANGUAGE_GLSL, backEnd);
}
