#include "qxs/target_table.h"

#include <map>

namespace {

std::map<int32_t, QXSTargetBackEnd>& BackEnds()
{
    static std::map<int32_t, QXSTargetBackEnd> backEnds;
    return backEnds;
}

}  // namespace

int32_t QXSTargetLanguageFromApi(int32_t api)
{
    switch (static_cast<uint32_t>(api)) {
    case 0:
    case 1:
    case 6: return QXS_TARGET_LANGUAGE_GLSL;
    case 2:
    case 3: return QXS_TARGET_LANGUAGE_D3D;
    case 4:
    case 5: return QXS_TARGET_LANGUAGE_METAL;
    default: return QXS_TARGET_LANGUAGE_UNSUPPORTED;
    }
}

void QXSRegisterTargetBackEnd(int32_t language, const QXSTargetBackEnd& backEnd)
{
    BackEnds()[language] = backEnd;
}

const QXSTargetBackEnd* QXSFindTargetBackEnd(int32_t language)
{
    if (language == QXS_TARGET_LANGUAGE_METAL || language == QXS_TARGET_LANGUAGE_UNSUPPORTED)
        return nullptr;
    const auto found = BackEnds().find(language);
    return found == BackEnds().end() ? nullptr : &found->second;
}
