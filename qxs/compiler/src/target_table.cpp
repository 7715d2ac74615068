/*
 * Groups graphics APIs by the shading language they take; an unlisted value yields the unsupported
 * code, not an error.
 */
#include "target_table.h"

#include "ngl/ngl_enums.h"

int32_t QXSTargetLanguageFromApi(int32_t api)
{
    switch (api) {
    case NGL_OPENGL:
    case NGL_OPENGL_ES:
    case NGL_VULKAN: return QXS_TARGET_LANGUAGE_GLSL;
    case NGL_DIRECT3D_11:
    case NGL_DIRECT3D_12: return QXS_TARGET_LANGUAGE_D3D;
    case NGL_METAL_A:
    case NGL_METAL_B: return QXS_TARGET_LANGUAGE_METAL;
    default: return QXS_TARGET_LANGUAGE_UNSUPPORTED;
    }
}
