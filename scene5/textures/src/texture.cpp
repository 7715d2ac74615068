/*
 * Moves an attached image into the graphics layer. commit checks the image kind, hands
 * two-dimensional images to Commit2D and then frees an owned image whatever the result. Commit2D
 * settles format, mipmaps and filter first, because the texture's name can override them, then
 * drops the levels above the limit, copies each remaining level into its own buffer and calls
 * GenTexture. The image data is read as levels packed from largest to smallest without gaps, so
 * every offset is a sum of the sizes before it.
 */
#include "scene5/texture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/image.h"
#include "qxc/math_utils.h"
#include "qxc/os.h"
#include "scene5/texture_factory.h"

namespace VTRL {

namespace {

// Side length at a level, halved each time but never below 1: a 256 x 4 image measures 8 x 1 at
// level 5. Shifting a 32-bit value by 32 or more is undefined, hence the test.
uint32_t LevelSide(uint32_t size, uint32_t level)
{
    return level < 32 ? std::max(1u, size >> level) : 1u;
}

// Where the uploaded levels come from in the image data and how large each one is.
struct LevelLayout
{
    uint64_t first_offset = 0;       // bytes skipped before the first uploaded level
    std::vector<uint64_t> sizes;     // bytes of each uploaded level
    uint32_t width = 0;              // of the first uploaded level
    uint32_t height = 0;
};

// Levels skip .. skip + count - 1 of the image, sized by its format's blocks.
LevelLayout Layout(const QXC::Image& image, uint32_t skip, uint32_t count)
{
    unsigned block_width = 1, block_height = 1;
    int32_t block_depth = 1;
    image.GetBlockDimensions(block_width, block_height, block_depth);
    // A negative bit count is taken as 0, since the cast would turn it into a huge size.
    const uint64_t block_bits = static_cast<uint64_t>(std::max(image.GetBlockBits(), 0));
    // Partial blocks take up a whole one, so both sides round up: a 10 x 10 level in 4 x 4 blocks
    // of 128 bits needs 3 * 3 * 128 / 8 = 144 bytes.
    auto size_of = [&](uint32_t level) {
        const uint64_t w = LevelSide(image.width, level);
        const uint64_t h = LevelSide(image.height, level);
        return (w + block_width - 1) / block_width * ((h + block_height - 1) / block_height) * block_bits / 8;
    };
    LevelLayout layout;
    for (uint32_t level = 0; level < skip; ++level)
        layout.first_offset += size_of(level);
    for (uint32_t j = 0; j < count; ++j)
        layout.sizes.push_back(size_of(skip + j));
    layout.width = LevelSide(image.width, skip);
    layout.height = LevelSide(image.height, skip);
    return layout;
}

// RGB texels widened to RGBA with opaque alpha.
std::vector<uint8_t> WidenRgbToRgba(const uint8_t* rgb, uint64_t texels)
{
    std::vector<uint8_t> rgba(texels * 4);
    for (uint64_t i = 0; i < texels; ++i) {
        std::memcpy(&rgba[i * 4], rgb + i * 3, 3);
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

// Logs the image name and returns the error, so that a caller can fail in one statement; without
// g_os it stays silent.
QXC::QXC_Status Fail(const QXC::Image& image)
{
    if (QXC::g_os)
        QXC::g_os->Log("Error! Texture::Commit2D - Can not commit texture to NGL: %s", image.name.c_str());
    return QXC::QXC_UNKNOWNERROR;
}

// Graphics-layer format of an image format code, with the sRGB flag applied where the format has
// an sRGB form; false for a code the engine does not upload.
bool GetNglFormat(int32_t image_format, bool srgb, NGL_format& format, bool& compressed)
{
    // Added to a linear format to reach its sRGB form, which relies on the two being neighbours in
    // NGL_format. The floating-point and shared-exponent formats ignore the flag.
    const int32_t s = srgb ? 1 : 0;
    compressed = true;
    switch (image_format) {
    case QXC::FORMAT_RGBA32F: compressed = false; format = NGL_R16_G16_B16_A16_FLOAT; return true;
    case QXC::FORMAT_RGB888: compressed = false; format = static_cast<NGL_format>(NGL_R8_G8_B8_UNORM + s); return true;
    case QXC::FORMAT_RGBA8888:
        compressed = false;
        format = static_cast<NGL_format>(NGL_R8_G8_B8_A8_UNORM + s);
        return true;
    case QXC::FORMAT_ASTC_4x4: format = static_cast<NGL_format>(NGL_ASTC_4x4_RGBA + s); return true;
    case QXC::FORMAT_ASTC_6x6: format = static_cast<NGL_format>(NGL_ASTC_6x6_RGBA + s); return true;
    case QXC::FORMAT_RGB9E5: compressed = false; format = NGL_R9_G9_B9_E5_SHAREDEXP; return true;
    case QXC::FORMAT_ETC2_RGB: format = static_cast<NGL_format>(NGL_ETC2_RGB8 + s); return true;
    case QXC::FORMAT_ETC2_RGB_A1: format = static_cast<NGL_format>(NGL_ETC2_RGB8_A1 + s); return true;
    case QXC::FORMAT_ETC2_RGBA: format = static_cast<NGL_format>(NGL_ETC2_RGBA8 + s); return true;
    case QXC::FORMAT_DXT1:
    case QXC::FORMAT_DXT1_A1: format = srgb ? NGL_DXT1_SRGB_A : NGL_DXT1_RGBA; return true;
    case QXC::FORMAT_DXT5: format = static_cast<NGL_format>(NGL_DXT5_RGBA + s); return true;
    default: compressed = false; return false;
    }
}

}  // namespace

Texture::Texture(TextureFactory* factory) : m_texture_factory(factory)
{
    releaseImageAfterCommit = true;
}

Texture::~Texture()
{
    // After commit the pointer is null and this does nothing. With the flag cleared, the image is
    // left to whoever holds it.
    if (releaseImageAfterCommit)
        delete image;
}

bool Texture::commit()
{
    if (!image) {
        if (QXC::g_os)
            QXC::g_os->Log("Texture - Commit: No image to commit! %s", name.c_str());
        return false;
    }
    bool done = false;
    if (image->kind == QXC::IMAGE_2D) {
        done = Commit2D() == QXC::QXC_OK;
    } else if (QXC::g_os) {
        QXC::g_os->Log("Texture - Commit: Unsupported image type! %s", image->name.c_str());
    }
    // A failed commit frees the image too, so another attempt needs a new image. Clearing the
    // pointer keeps the destructor from deleting it twice.
    if (releaseImageAfterCommit) {
        delete image;
        image = nullptr;
    }
    return done;
}

QXC::QXC_Status Texture::Commit2D()
{
    if (!image)
        return QXC::QXC_UNKNOWNERROR;
    const QXC::Image& source = *image;

    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_num_array = 1;
    descriptor.m_depth = 1;
    descriptor.m_sample_count = 1;
    descriptor.m_is_renderable = false;
    std::fill(std::begin(descriptor.m_clear_value), std::end(descriptor.m_clear_value), 1.0f);

    NGL_format format = NGL_NO_FORMAT;
    bool compressed = false;
    if (!GetNglFormat(source.format, srgb, format, compressed)) {
        if (QXC::g_os) {
            QXC::g_os->Log("Texture - Unhandled texture format: %d", source.format);
            QXC::g_os->Log("Error! Texture::Commit2D - Unhandled QXC format: %d for image: %s", source.format,
                           source.name.c_str());
        }
        return QXC::QXC_UNKNOWNERROR;
    }

    const bool clamp = wrapS == kWrapClamp;
    bool mipmaps = mipmapMode == 1 || mipmapMode == 2;
    // The match is on any part of the name. Such a texture uploads its base level only, and the
    // linear filter set here stays on the object after the commit.
    if (name.find("OVR") != std::string::npos) {
        mipmaps = false;
        minFilter = kFilterLinear;
    }

    bool sky = false;
    if (name.find("sky") != std::string::npos) {
        if (compressed) {
            if (QXC::g_os)
                QXC::g_os->Log("Warning! Texture::Commit2D - Sky texture: %s is compressed!", name.c_str());
        } else {
            if (QXC::g_os)
                QXC::g_os->Log("Sky texture: %s", name.c_str());
            // An anisotropy of 1 keeps the filter choice below from picking 4. The fixed format
            // replaces the one found above, including its sRGB form; a compressed sky keeps its
            // own format and settings.
            m_anisotropy = 1;
            minFilter = kFilterLinear;
            format = NGL_R8_G8_B8_A8_UNORM;
            sky = true;
        }
    }

    uint32_t levels = 1;
    bool mip_filter = false;
    if (mipmaps && !sky) {
        // mipCount leaves out the base level, so 0 means one level. An uncompressed image with
        // only its base level is accepted as it is; a compressed one, or one with some mipmaps,
        // must have exactly the number GetMipmapCount gives.
        levels = source.mipCount + 1;
        if ((compressed || levels > 1) && levels != QXC::GetMipmapCount(source.width, source.height)) {
            if (QXC::g_os)
                QXC::g_os->Log("%s%s", "Error! Texture::Commit2D - Does not have enough LOD levels: ",
                               source.name.c_str());
            return QXC::QXC_UNKNOWNERROR;
        }
        mip_filter = true;
    }

    const bool linear = minFilter == kFilterLinear;
    // Linear filtering contributes 1 and mipmaps 2, giving 0 to 3. Anisotropic filtering replaces
    // the result with 4, whatever minFilter says.
    uint32_t filter = mip_filter ? (linear ? 3 : 2) : (linear ? 1 : 0);
    if (m_anisotropy > 1 && anisotropic)
        filter = 4;

    const uint32_t limit = m_texture_factory ? m_texture_factory->GetMaxTextureLevels() : 0;
    uint32_t skip = 0;
    // The largest levels go first: a 256 x 256 image with 9 levels and a limit of 7 skips 2 and
    // starts at 64 x 64. A texture with a single level is never reduced, because a limit of 1 or
    // more is not below 1.
    if (limit != 0 && limit < levels) {
        skip = levels - limit;
        levels = limit;
    }

    const LevelLayout layout = Layout(source, skip, levels);
    // The end includes the skipped levels, as their bytes come first in the data. This check must
    // precede the copying below, which reads up to that end without further tests; surplus bytes
    // after it are ignored.
    uint64_t end = layout.first_offset;
    for (uint64_t size : layout.sizes)
        end += size;
    if (!source.data || end > source.dataSize)
        return Fail(source);

    std::vector<std::vector<uint8_t>> level_data;
    uint64_t offset = layout.first_offset;
    for (uint64_t size : layout.sizes) {
        const uint8_t* begin = source.data.get() + offset;
        // Each level gets its own copy, so the sky branch can replace a buffer without touching
        // the source image.
        level_data.emplace_back(begin, begin + size);
        offset += size;
    }

    if (sky) {
        // The sky is declared as 8-bit RGBA: its level must hold 4 bytes a texel.
        const uint64_t texels = uint64_t{layout.width} * layout.height;
        // Only the first buffer needs handling, since a sky texture always has one level. A 64 x
        // 64 RGB image grows from 12288 to 16384 bytes here.
        if (source.format == QXC::FORMAT_RGB888)
            level_data[0] = WidenRgbToRgba(level_data[0].data(), texels);
        else if (level_data[0].size() != texels * 4)
            return Fail(source);
    }

    descriptor.m_num_levels = levels;
    // The size of the first level kept, not of the image, so that it agrees with the first buffer.
    descriptor.m_width = layout.width;
    descriptor.m_height = layout.height;
    descriptor.m_format = format;
    descriptor.m_filter = filter;
    descriptor.m_wrap_mode = clamp ? 1 : 0;

    m_ngl_texture_id = 0;
    if (!::GenTexture(m_ngl_texture_id, descriptor, &level_data)) {
        // Resetting the id makes GetId report 0 after a failed upload, whatever the call left in
        // it.
        m_ngl_texture_id = 0;
        return Fail(source);
    }
    m_texture_type = QXC::IMAGE_2D;
    m_level_count = levels;
    return QXC::QXC_OK;
}

}  // namespace VTRL
