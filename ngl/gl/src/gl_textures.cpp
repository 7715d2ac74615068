/*
 * Creates, uploads, resizes and reads back the textures and render buffers in the instance's
 * texture table. GenTexture checks the descriptor and level data first, then takes a table slot,
 * releases the slot's former GL object and builds a render buffer or a texture with its sampler
 * state, storage and levels. ResizeTexture sends 2D textures through the same path with a changed
 * descriptor and afterwards rebuilds the framebuffers of the jobs that attach them, since those
 * still refer to the old GL object. GetTextureContent reads back one level, or the default
 * framebuffer for id 0.
 */
#include "gl_textures.h"

#include <algorithm>
#include <set>

#include "gl_errors.h"
#include "gl_instance.h"

namespace OGL4 {

namespace {

// Bytes of one texel of uncompressed level data in the given GL format and type.
uint32_t TexelBytes(GLenum format, GLenum type)
{
    if (type == GL_UNSIGNED_INT_2_10_10_10_REV || type == GL_UNSIGNED_INT_5_9_9_9_REV)
        return 4;
    uint32_t components = 4;
    switch (format) {
    case GL_RED: case GL_DEPTH_COMPONENT: components = 1; break;
    case GL_RG: components = 2; break;
    case GL_RGB: components = 3; break;
    default: break;
    }
    // Follows the type of the caller's data, not the stored format: 16-bit float formats are
    // uploaded as GL_FLOAT, so a texel of NGL_R16_G16_B16_A16_FLOAT needs 4 * 4 = 16 bytes here.
    const uint32_t component_bytes = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 4;
    return components * component_bytes;
}

// Halves the size per level, rounding down but not below 1: a size of 200 gives 25 at level 3 and
// 1 at level 8. Shifting a 32-bit value by 32 or more is undefined, hence the test.
uint32_t LevelSize(uint32_t size, uint32_t level)
{
    return level < 32 ? std::max(1u, size >> level) : 1u;
}

// Bytes a texel of the format takes in the allocation accounting.
uint64_t AccountedTexelBytes(int32_t format)
{
    switch (format) {
    case NGL_R8_UNORM: return 1;
    case NGL_R32_G32_B32_FLOAT: return 12;
    case NGL_R32_G32_B32_A32_FLOAT: return 16;
    case NGL_R16_G16_B16_FLOAT: return 6;
    case NGL_R16_G16_B16_A16_FLOAT: return 8;
    default: return 4;
    }
}

// Files one allocation under the texture's name. With level data the size is the sum of the
// blocks; without it, the estimate covers the top level of every face or layer and leaves out
// further levels and samples.
void AccountTexture(NGL_statistics& statistics, const NGL_texture_descriptor& descriptor,
                    const std::vector<std::vector<uint8_t>>* levels)
{
    NGL_allocation allocation;
    allocation.m_name = descriptor.m_name;
    if (levels) {
        for (const std::vector<uint8_t>& block : *levels)
            allocation.m_size += block.size();
    } else {
        // 1024 x 512 texels of NGL_R16_G16_B16_A16_FLOAT give 1024 * 512 * 8 = 4194304 bytes, and
        // six times that for a cube. The product is computed in 64 bits.
        allocation.m_size = uint64_t{descriptor.m_width} * descriptor.m_height * AccountedTexelBytes(descriptor.m_format);
        if (descriptor.m_type == NGL_TEXTURE_CUBE)
            allocation.m_size *= 6;
        else if (descriptor.m_type == NGL_TEXTURE_2D_ARRAY)
            allocation.m_size *= descriptor.m_num_array;
    }
    // A texture goes into one list only; being renderable takes precedence over unordered access.
    if (descriptor.m_is_renderable)
        statistics.m_renderable_textures.push_back(allocation);
    else if (descriptor.m_unordered_access)
        statistics.m_storage_textures.push_back(allocation);
    else
        statistics.m_textures.push_back(allocation);
}

// The level a block of level data goes to, and its layer or cube face.
struct BlockPlace
{
    uint32_t level = 0;
    uint32_t slice = 0;
};

// Level data runs level by level, with all faces or layers of one level before the next. Block 8
// of a cube is level 1, face 2; block 6 of an array with 4 layers is level 1, layer 2.
BlockPlace PlaceOf(const NGL_texture_descriptor& descriptor, uint32_t block)
{
    switch (descriptor.m_type) {
    case NGL_TEXTURE_CUBE: return {block / 6, block % 6};
    case NGL_TEXTURE_2D_ARRAY: {
        const uint32_t layers = std::max(1u, descriptor.m_num_array);
        return {block / layers, block % layers};
    }
    default: return {block, 0};
    }
}

// Uncompressed level data must hold every texel of its level: GL would read past a shorter block.
bool LevelDataFits(const NGL_texture_descriptor& descriptor, const std::vector<std::vector<uint8_t>>& levels)
{
    OGL_format gl_format;
    // Compressed blocks are uploaded with their explicit byte size, and an unknown format has no
    // texel size to check against; CreateTexture logs the latter.
    if (!TextureFormat(descriptor.m_format, gl_format) || gl_format.compressed)
        return true;
    const uint64_t texel_bytes = TexelBytes(gl_format.format, gl_format.type);
    for (uint32_t i = 0; i < levels.size(); ++i) {
        const uint32_t level = PlaceOf(descriptor, i).level;
        const uint64_t needed =
            uint64_t{LevelSize(descriptor.m_width, level)} * LevelSize(descriptor.m_height, level) * texel_bytes;
        if (levels[i].size() < needed) {
            NGL_log_callback("OGL - GenTexture: Too little pixel data: %s, block %u has %u bytes, %u needed!\n",
                             descriptor.m_name.c_str(), i, static_cast<unsigned>(levels[i].size()),
                             static_cast<unsigned>(needed));
            return false;
        }
    }
    return true;
}

// Overwrites the caller's id, so a caller that must keep the old one has to pass a copy, as
// ResizeTexture does.
bool Refuse(uint32_t& id)
{
    id = NGL_REFUSED_ID;
    return false;
}

// Backs the entry with a render buffer, which can be attached to a framebuffer but not sampled.
// Only the four formats of the switch get storage.
void CreateRenderBuffer(const OGL_instance& instance, OGL_texture& texture)
{
    const NGL_texture_descriptor& descriptor = texture.m_descriptor;
    texture.m_target = GL_RENDERBUFFER;
    glGenRenderbuffers(1, &texture.m_gl_name);
    // A generated name becomes an object only when first bound, so the bind has to precede the
    // label.
    glBindRenderbuffer(GL_RENDERBUFFER, texture.m_gl_name);
    instance.Label(GL_RENDERBUFFER, texture.m_gl_name, descriptor.m_name);
    GLenum format = 0;
    switch (descriptor.m_format) {
    case NGL_R8_G8_B8_A8_UNORM: format = GL_RGBA8; break;
    case NGL_D16_UNORM: format = GL_DEPTH_COMPONENT16; break;
    case NGL_D24_UNORM: format = GL_DEPTH_COMPONENT24; break;
    case NGL_D32_UNORM: format = GL_DEPTH_COMPONENT32; break;
    default: break;
    }
    if (format == 0) {
        NGL_log_callback("Unhandled depth format\n");
    } else {
        texture.m_is_color = !IsDepthFormat(descriptor.m_format);
        texture.m_internal_format = format;
        const auto width = static_cast<GLsizei>(descriptor.m_width);
        const auto height = static_cast<GLsizei>(descriptor.m_height);
        if (descriptor.m_sample_count > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, descriptor.m_sample_count, format, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// Sets parameters on whatever is bound to the target, so the caller must have bound the texture.
// Filter values 2 to 4 sample mip levels, which is why CreateTexture tests the filter before it
// generates them.
void SetSamplerState(const OGL_texture& texture)
{
    const GLenum target = texture.m_target;
    switch (texture.m_descriptor.m_filter) {
    case 0:
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        break;
    case 1:
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        break;
    case 2:
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        break;
    case 3:
    case 4:
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Filter 4 is filter 3 plus anisotropic filtering with a limit of 4.
        if (texture.m_descriptor.m_filter == 4)
            glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
        break;
    default: break;
    }
    GLint wrap = 0;
    switch (texture.m_descriptor.m_wrap_mode) {
    case 0: wrap = GL_REPEAT; break;
    case 1: wrap = GL_CLAMP_TO_EDGE; break;
    // An unknown wrap mode leaves GL's default, which is repeat.
    default: return;
    }
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
}

// Copies the blocks into storage that must already exist, since the sub-image calls do not
// allocate. The texture has to be bound to its target.
void Upload(const OGL_texture& texture, bool compressed, const std::vector<std::vector<uint8_t>>& levels)
{
    const NGL_texture_descriptor& descriptor = texture.m_descriptor;
    for (uint32_t i = 0; i < levels.size(); ++i) {
        const BlockPlace place = PlaceOf(descriptor, i);
        const auto level = static_cast<GLint>(place.level);
        const auto width = static_cast<GLsizei>(LevelSize(descriptor.m_width, place.level));
        const auto height = static_cast<GLsizei>(LevelSize(descriptor.m_height, place.level));
        const auto size = static_cast<GLsizei>(levels[i].size());
        const void* data = levels[i].data();
        if (descriptor.m_type == NGL_TEXTURE_2D_ARRAY) {
            const auto layer = static_cast<GLint>(place.slice);
            if (compressed)
                glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, width, height, 1,
                                          texture.m_internal_format, size, data);
            else
                glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, width, height, 1, texture.m_format,
                                texture.m_type, data);
            continue;
        }
        // The six face targets are consecutive GL constants in the order +X, -X, +Y, -Y, +Z, -Z,
        // so slice 3 addresses the -Y face.
        const GLenum target =
            descriptor.m_type == NGL_TEXTURE_CUBE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + place.slice : GL_TEXTURE_2D;
        if (compressed)
            glCompressedTexSubImage2D(target, level, 0, 0, width, height, texture.m_internal_format, size, data);
        else
            glTexSubImage2D(target, level, 0, 0, width, height, texture.m_format, texture.m_type, data);
    }
}

// The order of steps matters: sampler state, storage and upload all work on the bound texture, the
// storage call needs the internal format looked up before it, and the upload needs the storage.
void CreateTexture(const OGL_instance& instance, OGL_texture& texture, const std::vector<std::vector<uint8_t>>* levels)
{
    const NGL_texture_descriptor& descriptor = texture.m_descriptor;
    switch (descriptor.m_type) {
    case NGL_TEXTURE_2D: texture.m_target = GL_TEXTURE_2D; break;
    case NGL_TEXTURE_CUBE: texture.m_target = GL_TEXTURE_CUBE_MAP; break;
    case NGL_TEXTURE_2D_ARRAY: texture.m_target = GL_TEXTURE_2D_ARRAY; break;
    default: NGL_log_callback("Unhandled texture type\n"); break;
    }
    glGenTextures(1, &texture.m_gl_name);
    glBindTexture(texture.m_target, texture.m_gl_name);
    instance.Label(GL_TEXTURE, texture.m_gl_name, descriptor.m_name);

    OGL_format gl_format;
    if (TextureFormat(descriptor.m_format, gl_format)) {
        texture.m_internal_format = gl_format.internal_format;
        texture.m_format = gl_format.format;
        texture.m_type = gl_format.type;
        if (IsDepthFormat(descriptor.m_format))
            texture.m_is_color = false;
    } else {
        NGL_log_callback("ERROR: unhandled texture format!!\n");
    }
    texture.m_compare = false;
    SetSamplerState(texture);

    const auto level_count = static_cast<GLsizei>(descriptor.m_num_levels);
    const auto width = static_cast<GLsizei>(descriptor.m_width);
    const auto height = static_cast<GLsizei>(descriptor.m_height);
    // Storage made this way is immutable: size, format and level count cannot change afterwards,
    // so a resize needs a new GL object. GL requires a level count of at least 1. An array's layer
    // count is passed as the depth.
    if (descriptor.m_type == NGL_TEXTURE_2D_ARRAY)
        glTexStorage3D(GL_TEXTURE_2D_ARRAY, level_count, texture.m_internal_format, width, height,
                       static_cast<GLsizei>(descriptor.m_num_array));
    else if (descriptor.m_type == NGL_TEXTURE_2D || descriptor.m_type == NGL_TEXTURE_CUBE)
        glTexStorage2D(texture.m_target, level_count, texture.m_internal_format, width, height);

    uint32_t highest_level = 0;
    if (levels && !levels->empty()) {
        Upload(texture, gl_format.compressed, *levels);
        // Six blocks of a cube all belong to level 0; with m_num_levels 9 the test below is 9 > 1
        // and mip levels are generated. Twelve blocks end at level 1, and with m_num_levels 2 the
        // test 2 > 2 keeps the chain as given.
        highest_level = PlaceOf(descriptor, static_cast<uint32_t>(levels->size() - 1)).level;
    }
    // The data stops short of the level count: the driver builds the rest of the chain.
    if (descriptor.m_filter > 1 && !gl_format.compressed && descriptor.m_num_levels > highest_level + 1)
        glGenerateMipmap(texture.m_target);
    glBindTexture(texture.m_target, 0);
}

}  // namespace

OGL_texture::~OGL_texture()
{
    Release();
}

// Reads m_descriptor to choose the delete call, so it has to run while the descriptor still
// describes the existing object. Clearing the name makes a second call do nothing. The GL context
// must be current, also when the destructor calls this.
void OGL_texture::Release()
{
    if (m_gl_name == 0)
        return;
    if (m_descriptor.m_type == NGL_RENDER_BUFFER)
        glDeleteRenderbuffers(1, &m_gl_name);
    else
        glDeleteTextures(1, &m_gl_name);
    m_gl_name = 0;
}

bool IsDepthFormat(int32_t format)
{
    return format == NGL_D16_UNORM || format == NGL_D24_UNORM || format == NGL_D32_UNORM;
}

// Translates a format into GL's internal format plus the layout of the caller's data. Returns
// false for an unknown format and leaves gl untouched. Half-float formats take GL_FLOAT data,
// which GL converts on upload.
bool TextureFormat(int32_t format, OGL_format& gl)
{
    auto plain = [&gl](GLenum internal_format, GLenum pixel_format, GLenum type) {
        gl = {internal_format, pixel_format, type, false};
        return true;
    };
    // Compressed uploads pass the internal format itself, so pixel format and type stay 0 and must
    // not reach the uncompressed calls.
    auto compressed = [&gl](GLenum internal_format) {
        gl = {internal_format, 0, 0, true};
        return true;
    };
    switch (format) {
    // Integer textures require an _INTEGER pixel format; GL rejects plain GL_RGBA for them.
    case NGL_R8_G8_B8_A8_UINT: return plain(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE);
    case NGL_R8_UNORM: return plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    case NGL_R8_G8_UNORM: return plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
    case NGL_R8_G8_B8_UNORM: return plain(GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    case NGL_R8_G8_B8_SRGB: return plain(GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
    case NGL_R8_G8_B8_A8_UNORM: return plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case NGL_R8_G8_B8_A8_SRGB: return plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case NGL_R10_G10_B10_A2_UNORM: return plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    case NGL_R32_FLOAT: return plain(GL_R32F, GL_RED, GL_FLOAT);
    case NGL_R16_FLOAT: return plain(GL_R16F, GL_RED, GL_FLOAT);
    case NGL_R32_G32_B32_FLOAT: return plain(GL_RGB32F, GL_RGB, GL_FLOAT);
    case NGL_R32_G32_B32_A32_FLOAT: return plain(GL_RGBA32F, GL_RGBA, GL_FLOAT);
    case NGL_R16_G16_FLOAT: return plain(GL_RG16F, GL_RG, GL_FLOAT);
    case NGL_R16_G16_B16_FLOAT: return plain(GL_RGB16F, GL_RGB, GL_FLOAT);
    case NGL_R16_G16_B16_A16_FLOAT: return plain(GL_RGBA16F, GL_RGBA, GL_FLOAT);
    case NGL_R11_G11_B10_FLOAT: return plain(GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT);
    case NGL_D16_UNORM: return plain(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    case NGL_D24_UNORM: return plain(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    case NGL_D32_UNORM: return plain(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    case NGL_R9_G9_B9_E5_SHAREDEXP: return plain(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    case NGL_ETC2_RGB8: return compressed(GL_COMPRESSED_RGB8_ETC2);
    case NGL_ETC2_SRGB8: return compressed(GL_COMPRESSED_SRGB8_ETC2);
    case NGL_ETC2_RGB8_A1: return compressed(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2);
    case NGL_ETC2_SRGB8_A1: return compressed(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2);
    case NGL_ETC2_RGBA8: return compressed(GL_COMPRESSED_RGBA8_ETC2_EAC);
    case NGL_ETC2_SRGB8_A8: return compressed(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC);
    case NGL_DXT1_RGB: return compressed(GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    case NGL_DXT1_RGBA: return compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
    case NGL_DXT1_SRGB: return compressed(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT);
    case NGL_DXT1_SRGB_A: return compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT);
    case NGL_DXT5_RGBA: return compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    case NGL_DXT5_SRGB_A: return compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT);
    case NGL_ASTC_4x4_RGBA: return compressed(GL_COMPRESSED_RGBA_ASTC_4x4_KHR);
    case NGL_ASTC_4x4_SRGB: return compressed(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR);
    case NGL_ASTC_6x6_RGBA: return compressed(GL_COMPRESSED_RGBA_ASTC_6x6_KHR);
    case NGL_ASTC_6x6_SRGB: return compressed(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR);
    default: return false;
    }
}

// An id of 0 asks for a new texture, another id is rebuilt in place. The refusals come before the
// slot is touched, so a refused rebuild leaves the existing texture intact, though the caller's id
// is overwritten.
bool GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* levels)
{
    OGL_instance& instance = *Instance();
    const auto max_size = static_cast<uint32_t>(instance.m_integers[NGL_MAX_TEXTURE_SIZE]);
    if (descriptor.m_width > max_size || descriptor.m_height > max_size) {
        NGL_log_callback("OGL - GenTexture: Too big texture size: %dx%d. Max supported is: %d", descriptor.m_width,
                         descriptor.m_height, max_size);
        return Refuse(id);
    }
    const bool has_data = levels && !levels->empty();
    if (descriptor.m_is_renderable && has_data) {
        NGL_log_callback("OGL - GenTexture: Can not create renderable texture with pixel data!\n");
        return Refuse(id);
    }
    // Without data only a texture that rendering or shaders can fill later is accepted.
    // ResizeTexture passes no data, so it is refused here for plain sampled textures.
    if (!descriptor.m_is_renderable && !descriptor.m_unordered_access && !has_data) {
        NGL_log_callback("OGL - GenTexture: No pixel data!\n");
        return Refuse(id);
    }
    if (has_data && !LevelDataFits(descriptor, *levels))
        return Refuse(id);
    CheckGLError("OGL4::GenTexture", 997);

    if (id != 0 && id >= instance.m_textures.Size()) {
        NGL_log_callback("OGL - GenTexture: Illegal texture id: %s, %d!\n", descriptor.m_name.c_str(), id);
        return Refuse(id);
    }
    // Zero is free to mean a new texture because slot 0 is the system colour buffer, which is not
    // built here.
    if (id == 0)
        id = instance.m_textures.Append(std::make_unique<OGL_texture>());
    OGL_texture& texture = *instance.m_textures.Find(id);
    // A rebuild replaces the previous GL object rather than leaking it.
    texture.Release();
    // Must follow Release, which needs the old descriptor to know whether to delete a render
    // buffer or a texture.
    texture.m_descriptor = descriptor;
    texture.m_is_color = true;

    if (descriptor.m_type == NGL_RENDER_BUFFER)
        CreateRenderBuffer(instance, texture);
    else
        CreateTexture(instance, texture, has_data ? levels : nullptr);

    if (instance.m_statistics)
        AccountTexture(*instance.m_statistics, descriptor, has_data ? levels : nullptr);
    CheckGLError("OGL4::GenTexture", 1591);
    return true;
}

// The requested format decides the layout of the returned bytes, whatever the texture's own
// format; GL converts while reading. Level and face select the image, while layer and state are
// not used.
bool GetTextureContent(uint32_t id, uint32_t level, uint32_t /*layer*/, uint32_t face, NGL_format format,
                       NGL_resource_state /*state*/, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data)
{
    OGL_instance& instance = *Instance();
    GLenum gl_format = 0;
    GLenum type = 0;
    size_t texel_bytes = 0;
    switch (format) {
    case NGL_R8_G8_B8_UNORM: gl_format = GL_RGB; type = GL_UNSIGNED_BYTE; texel_bytes = 3; break;
    case NGL_R8_G8_B8_A8_UNORM: gl_format = GL_RGBA; type = GL_UNSIGNED_BYTE; texel_bytes = 4; break;
    case NGL_R32_G32_B32_FLOAT: gl_format = GL_RGB; type = GL_FLOAT; texel_bytes = 12; break;
    case NGL_R32_G32_B32_A32_FLOAT:
    // Half floats come back as full floats, hence 16 bytes per texel and not 8.
    case NGL_R16_G16_B16_A16_FLOAT: gl_format = GL_RGBA; type = GL_FLOAT; texel_bytes = 16; break;
    // Depth targets read back as one float per texel.
    case NGL_D24_UNORM: gl_format = GL_DEPTH_COMPONENT; type = GL_FLOAT; texel_bytes = 4; break;
    default: NGL_log_callback("GetTextureContent with non-supported format.\n"); return false;
    }
    const OGL_texture* texture = instance.m_textures.Find(id);
    if (!texture || !width || !height || !data) {
        NGL_log_callback("OGL - GetTextureContent: Illegal texture id: %d!\n", id);
        return false;
    }

    // The system colour buffer has no texture object here, so the pixels are read from the
    // framebuffer, and the current viewport sets both the region and the reported size.
    if (id == 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, instance.m_current_default_framebuffer);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        *width = static_cast<uint32_t>(viewport[2]);
        *height = static_cast<uint32_t>(viewport[3]);
        // The first factor is size_t, which keeps the product from wrapping at 32 bits where
        // size_t is wider; 64 x 32 texels of 4 bytes give 8192.
        data->resize(size_t{*width} * *height * texel_bytes);
        glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], gl_format, type, data->data());
        glBindFramebuffer(GL_FRAMEBUFFER, instance.m_current_default_framebuffer);
        return true;
    }

    GLenum target = 0;
    GLenum image = 0;
    if (texture->m_descriptor.m_type == NGL_TEXTURE_2D) {
        target = image = GL_TEXTURE_2D;
    } else if (texture->m_descriptor.m_type == NGL_TEXTURE_CUBE) {
        target = GL_TEXTURE_CUBE_MAP;
        // Binding takes the cube as a whole, while size queries and reads address a single face;
        // face must be 0 to 5.
        image = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
    } else {
        *width = 0;
        *height = 0;
        // Arrays and render buffers are not read back: they report a size of 0 x 0, count as
        // success and leave data unchanged.
        return true;
    }
    const auto gl_level = static_cast<GLint>(level);
    glBindTexture(target, texture->m_gl_name);
    GLint level_width = 0;
    GLint level_height = 0;
    glGetTexLevelParameteriv(image, gl_level, GL_TEXTURE_WIDTH, &level_width);
    glGetTexLevelParameteriv(image, gl_level, GL_TEXTURE_HEIGHT, &level_height);
    *width = static_cast<uint32_t>(level_width);
    *height = static_cast<uint32_t>(level_height);
    // A level the texture does not have reports size 0; then nothing is read and data keeps its
    // former contents.
    if (level_width != 0 && level_height != 0) {
        data->resize(size_t{*width} * *height * texel_bytes);
        glGetTexImage(image, gl_level, gl_format, type, data->data());
    }
    glBindTexture(target, 0);
    return true;
}

// size holds width, height and depth. Returns false only for an illegal width or height; an
// unknown id or a refused rebuild is logged and skipped while the rest go on.
bool ResizeTexture(uint32_t count, const uint32_t* ids, const int32_t* size)
{
    OGL_instance& instance = *Instance();
    const int32_t max_size = instance.m_integers[NGL_MAX_TEXTURE_SIZE];
    if (size[0] <= 0 || size[1] <= 0 || size[0] > max_size || size[1] > max_size) {
        NGL_log_callback("OGL - ResizeTexture: Illegal size: %dx%d. Max supported is: %d!\n", size[0], size[1],
                         max_size);
        return false;
    }
    // A set, so a job that attaches several of the textures is rebuilt once, and only after all of
    // them have been handled; rebuilding earlier would mix old and new sizes in one framebuffer.
    std::set<uint32_t> jobs;
    for (uint32_t i = 0; i < count; ++i) {
        // A copy, because GenTexture overwrites the id on refusal; ids[i] keeps the real one for
        // the messages and the attachment search.
        uint32_t id = ids[i];
        // Id 0 is excluded because GenTexture would create a new texture for it.
        OGL_texture* texture = id == 0 ? nullptr : instance.m_textures.Find(id);
        if (!texture) {
            NGL_log_callback("OGL - ResizeTexture: Illegal texture id: %d!\n", id);
            continue;
        }
        if (texture->m_descriptor.m_type == NGL_TEXTURE_2D) {
            // Rebuilt in place from a copy, so that a refused rebuild leaves the texture as it was;
            // the rebuild releases the previous GL texture.
            NGL_texture_descriptor resized = texture->m_descriptor;
            // The rebuild gets no level data, so the previous contents are not carried over.
            resized.m_width = static_cast<uint32_t>(size[0]);
            resized.m_height = static_cast<uint32_t>(size[1]);
            resized.m_depth = size[2];
            if (!::GenTexture(id, resized, nullptr)) {
                NGL_log_callback("OGL - ResizeTexture: Can not resize texture: %d!\n", ids[i]);
                continue;
            }
        }
        for (uint32_t job_id = 0; job_id < instance.m_jobs.Size(); ++job_id) {
            for (const OGL_subpass& subpass : instance.m_jobs.Find(job_id)->m_subpasses) {
                auto names = [&](const std::vector<NGL_attachment>& attachments) {
                    return std::any_of(attachments.begin(), attachments.end(), [&](const NGL_attachment& a) {
                        return static_cast<uint32_t>(a.m_texture) == ids[i];
                    });
                };
                if (names(subpass.m_color_attachments) || names(subpass.m_depth_attachments))
                    jobs.insert(job_id);
            }
        }
    }
    // A failure is logged and neither stops the other jobs nor changes the return value.
    for (uint32_t job_id : jobs) {
        OGL_job& job = *instance.m_jobs.Find(job_id);
        if (!CreateJobFBO(job))
            NGL_log_callback("OGL - ResizeTexture: Can not rebind attachments for job: %s!\n", job.Name().c_str());
    }
    return true;
}

}  // namespace OGL4
