/*
 * Offers the GLSL factories and the stage linker as one constant record, built on the first call
 * and returned by reference. NGL_VULKAN selects the Vulkan classes, which receive subpassInputs;
 * other api values get the OpenGL classes, which are built without it.
 */
#include "glsl/glsl_back_end.h"

#include "glsl/gl_generator.h"
#include "glsl/gl_translator.h"
#include "glsl/vk_generator.h"
#include "glsl/vk_translator.h"
#include "ngl/ngl_enums.h"

namespace {

std::unique_ptr<QXSTranslator> CreateTranslator(int32_t api, bool subpassInputs)
{
    if (api == NGL_VULKAN)
        return std::make_unique<QXSVKTranslator>(subpassInputs);
    return std::make_unique<QXSGLTranslator>();
}

std::unique_ptr<QXSGenerator> CreateGenerator(int32_t api, bool subpassInputs)
{
    if (api == NGL_VULKAN)
        return std::make_unique<QXSVKGenerator>(subpassInputs);
    return std::make_unique<QXSGLGenerator>();
}

void LinkVulkanStages(const std::vector<QXSTranslator*>& stages)
{
    QXSVKTranslator::LinkStages(stages);
}

}  // namespace

const QXSTargetBackEnd& QXSGLSLBackEnd()
{
    static const QXSTargetBackEnd backEnd{CreateTranslator, CreateGenerator, LinkVulkanStages};
    return backEnd;
}
