#include "qxs/glsl_back_end.h"

#include "generate/gl_generator.h"
#include "generate/gl_translator.h"
#include "qxs/target_table.h"

namespace {

// Vulkan (API 6) has a generator of its own; without it the driver reports the target.
constexpr int32_t kVulkanApi = 6;

std::unique_ptr<QXSTranslator> CreateTranslator(int32_t api, bool)
{
    if (api == kVulkanApi)
        return nullptr;
    return std::make_unique<QXSGLTranslator>();
}

std::unique_ptr<QXSGenerator> CreateGenerator(int32_t api, bool)
{
    if (api == kVulkanApi)
        return nullptr;
    return std::make_unique<QXSGLGenerator>();
}

}  // namespace

void QXSRegisterGLSLBackEnd()
{
    QXSTargetBackEnd backEnd;
    backEnd.createTranslator = CreateTranslator;
    backEnd.createGenerator = CreateGenerator;
    QXSRegisterTargetBackEnd(QXS_TARGET_LANGUAGE_GLSL, backEnd);
}
