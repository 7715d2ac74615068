// The target back ends the driver creates, per target language. The umbrella library (qxs)
// defines the table over the GLSL and HLSL back ends; a language without an entry is reported
// as an unsupported target.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "generator.h"
#include "translator.h"

enum QXSTargetLanguage : int32_t
{
    QXS_TARGET_LANGUAGE_GLSL = 0,
    QXS_TARGET_LANGUAGE_D3D = 1,
    QXS_TARGET_LANGUAGE_METAL = 2,
    QXS_TARGET_LANGUAGE_UNSUPPORTED = 3,
};

// OpenGL, OpenGL ES and Vulkan GLSL; Direct3D 11 and 12; Metal; anything else unsupported.
int32_t QXSTargetLanguageFromApi(int32_t api);

struct QXSTargetBackEnd
{
    std::unique_ptr<QXSTranslator> (*createTranslator)(int32_t api, bool subpassInputs) = nullptr;
    std::unique_ptr<QXSGenerator> (*createGenerator)(int32_t api, bool subpassInputs) = nullptr;
    // Links the stages of one shader before any of them translates; null entries kept.
    void (*linkStages)(const std::vector<QXSTranslator*>& stages) = nullptr;
};

// The back end of a target language, or null. A fixed table, the same for every caller.
const QXSTargetBackEnd* QXSFindTargetBackEnd(int32_t language);
