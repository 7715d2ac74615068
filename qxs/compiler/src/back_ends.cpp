// The driver's table of target back ends: GLSL (OpenGL and Vulkan) and HLSL (Direct3D).
#include "glsl/glsl_back_end.h"
#include "hlsl/hlsl_back_end.h"
#include "target_table.h"

const QXSTargetBackEnd* QXSFindTargetBackEnd(int32_t language)
{
    switch (language) {
    case QXS_TARGET_LANGUAGE_GLSL: return &QXSGLSLBackEnd();
    case QXS_TARGET_LANGUAGE_D3D: return &QXSHLSLBackEnd();
    default: return nullptr;
    }
}
