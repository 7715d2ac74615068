// The target back ends the driver can create, per target language. The GLSL, Vulkan GLSL
// and HLSL back ends register themselves here; a language without an entry is reported as
// an unsupported target.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qxs/generator.h"
#include "qxs/translator.h"

enum QXSTargetLanguage : int32_t
{
    QXS_TARGET_LANGUAGE_GLSL = 0,
    QXS_TARGET_LANGUAGE_D3D = 1,
    QXS_TARGET_LANGUAGE_METAL = 2,
    QXS_TARGET_LANGUAGE_UNSUPPORTED = 3,
};

// 0, 1, 6 GLSL; 2, 3 Direct3D; 4, 5 Metal; anything else (as unsigned) unsupported.
int32_t QXSTargetLanguageFromApi(int32_t api);

struct QXSTargetBackEnd
{
    std::unique_ptr<QXSTranslator> (*createTranslator)(int32_t api, bool subpassInputs) = nullptr;
    std::unique_ptr<QXSGenerator> (*createGenerator)(int32_t api, bool subpassInputs) = nullptr;
    // Links the stages of one shader before any of them translates; null entries kept.
    void (*linkStages)(const std::vector<QXSTranslator*>& stages) = nullptr;
};

// Registration happens before compilers run (at start-up); the table is not locked.
void QXSRegisterTargetBackEnd(int32_t language, const QXSTargetBackEnd& backEnd);
const QXSTargetBackEnd* QXSFindTargetBackEnd(int32_t language);
