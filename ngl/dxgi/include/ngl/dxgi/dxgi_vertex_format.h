// The DXGI format of a vertex attribute's NGL format and the shader inputs it feeds, one map for
// both Direct3D back ends; each logs an unmapped format in its own words.
#pragma once

#include <directx/dxgiformat.h>

#include <cstdint>

#include "ngl/ngl_enums.h"

namespace ngl {

// DXGI_FORMAT_UNKNOWN for a format no vertex attribute takes.
constexpr DXGI_FORMAT DxgiVertexFormat(NGL_format format)
{
    switch (format) {
    case NGL_R8_UINT: return DXGI_FORMAT_R8_UINT;
    case NGL_R8_G8_UINT: return DXGI_FORMAT_R8G8_UINT;
    case NGL_R8_G8_B8_A8_UINT: return DXGI_FORMAT_R8G8B8A8_UINT;
    case NGL_R32_FLOAT: return DXGI_FORMAT_R32_FLOAT;
    case NGL_R32_G32_FLOAT: return DXGI_FORMAT_R32G32_FLOAT;
    case NGL_R32_G32_B32_FLOAT: return DXGI_FORMAT_R32G32B32_FLOAT;
    case NGL_R32_G32_B32_A32_FLOAT: return DXGI_FORMAT_R32G32B32A32_FLOAT;
    default: return DXGI_FORMAT_UNKNOWN;
    }
}

// Whether an attribute of the format feeds a shader input of `components` components.
constexpr bool VertexFormatFeeds(NGL_format format, uint32_t components)
{
    switch (components) {
    case 1: return format == NGL_R32_FLOAT;
    case 2: return format == NGL_R32_G32_FLOAT;
    case 3: return format == NGL_R32_G32_B32_FLOAT;
    case 4: return format == NGL_R32_G32_B32_A32_FLOAT || format == NGL_R8_G8_B8_A8_UINT;
    default: return false;
    }
}

}  // namespace ngl
