// Textures of the OpenGL back end: the format table, creation and rebuild, read-back and resize.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "ngl/ngl_objects.h"

namespace OGL4 {

struct OGL_texture : NGL_texture
{
    ~OGL_texture() override;
    // Deletes the GL texture or render buffer.
    void Release();

    bool m_is_color = true;  // false for the depth formats
    GLuint m_gl_name = 0;  // texture, or render buffer for type 3
    GLenum m_target = 0;
    GLenum m_internal_format = 0;
    GLenum m_format = 0;
    GLenum m_type = 0;
    bool m_compare = false;  // GL_TEXTURE_COMPARE_MODE is GL_COMPARE_REF_TO_TEXTURE
};

struct OGL_format
{
    GLenum internal_format = 0;
    GLenum format = 0;  // 0 for compressed formats
    GLenum type = 0;
    bool compressed = false;
};

// The GL formats of a texture format; false for formats that are no texture format here.
bool TextureFormat(int32_t format, OGL_format& gl_format);
bool IsDepthFormat(int32_t format);

bool GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* levels);
bool GetTextureContent(uint32_t id, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                       NGL_resource_state state, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data);
bool ResizeTexture(uint32_t count, const uint32_t* ids, const int32_t* size);

}  // namespace OGL4
