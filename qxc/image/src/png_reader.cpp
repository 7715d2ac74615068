/*
 * Decodes a PNG through libpng into 8-bit RGB or RGBA rows and hands the buffer to the Image.
 * LoadPNG checks the signature, then Decode lets libpng pull the remaining bytes through
 * PngReadCallback. A PngDecode carries the path to the log callbacks and brings the buffers back.
 * Errors end in a jump into Decode, so LoadPNG releases the buffers on success and failure alike
 * and sets the image's fields only after success.
 */
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "image_checks.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/os.h"

namespace QXC {

// Hands libpng the next bytes of the file given as its I/O pointer.
void PngReadCallback(png_structp png, png_bytep destination, png_size_t byteCount) {
    File* file = static_cast<File*>(png_get_io_ptr(png));
    // The callback has no return value, so a short read can be reported only by png_error, which
    // does not come back here.
    if (file->Read(destination, 1, byteCount) != byteCount) {
        png_error(png, "unexpected end of file");
    }
}

namespace {

constexpr std::size_t kSignatureBytes = 8;

// What the decoder produced. Plain data only: libpng leaves the decoder by longjmp.
struct PngDecode {
    // Borrowed for the log callbacks; the string must outlive the decoding.
    const std::string* path;
    std::uint8_t* pixels = nullptr;  // new[]; the caller owns it
    png_bytep* rows = nullptr;       // new[]
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t rowBytes = 0;
    int channels = 0;
};

void LogPngError(png_structp png, png_const_charp message) {
    const PngDecode* decode = static_cast<const PngDecode*>(png_get_error_ptr(png));
    if (g_os) {
        g_os->Log("!!!error: image %s: %s", decode->path->c_str(), message);
    }
    // libpng requires that an error handler does not return. The 1 is what setjmp yields in
    // Decode.
    png_longjmp(png, 1);
}

void LogPngWarning(png_structp png, png_const_charp message) {
    const PngDecode* decode = static_cast<const PngDecode*>(png_get_error_ptr(png));
    if (g_os) {
        g_os->Log("image %s: %s", decode->path->c_str(), message);
    }
}

// Reads the image after the signature. No object with a destructor lives in this frame, so
// a jump back to the recovery point skips nothing; buffers are released by the caller.
bool Decode(File& file, PngDecode& decode) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, LogPngError, LogPngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Errors raised below land here. png and info are not changed between setjmp and a possible
    // jump, so both are still usable, and decode lives in the caller's frame, so buffers already
    // allocated can still be found.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_set_read_fn(png, &file, PngReadCallback);
    // LoadPNG has already consumed these bytes; without this call libpng would look for the
    // signature in the first chunk.
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);

    const png_byte colourType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    // From here the conversions bring each colour type to 8-bit RGB or RGBA. A 4-bit grey image
    // with a tRNS chunk is widened to 8 bits, gains alpha and then becomes RGB, which makes 4
    // channels.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    // Must follow the conversions and precede the queries: the row size and channel count now
    // describe the output. A 16-bit RGB pixel counts 3 bytes here, not 6.
    png_read_update_info(png, info);

    decode.width = png_get_image_width(png, info);
    decode.height = png_get_image_height(png, info);
    decode.channels = png_get_channels(png, info);
    decode.rowBytes = png_get_rowbytes(png, info);
    if (decode.channels != 3 && decode.channels != 4) {
        png_error(png, "unexpected channel count");
    }
    if (decode.width == 0 || decode.height == 0) {
        png_error(png, "width and height must be positive");
    }
    // Checked before allocating; the saturating product cannot wrap round to a small number.
    const std::uint64_t bytes = SaturatingMul(decode.rowBytes, decode.height);
    if (bytes > kMaxPixelBytes) {
        png_error(png, "pixel data above the size limit");
    }
    // With nothrow, a failed allocation goes through png_error, so the libpng structures are
    // destroyed as for other errors. One buffer may exist without the other.
    decode.pixels = new (std::nothrow) std::uint8_t[bytes];
    decode.rows = new (std::nothrow) png_bytep[decode.height];
    if (!decode.pixels || !decode.rows) {
        png_error(png, "pixel data cannot be allocated");
    }
    for (std::uint32_t y = 0; y < decode.height; ++y) {
        decode.rows[y] = decode.pixels + y * decode.rowBytes;
    }
    png_read_image(png, decode.rows);
    // Reads on to the end chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool Image::LoadPNG(const std::string& path) {
    AssetFile file(path, true);
    if (!file.Opened()) {
        return false;
    }
    png_byte signature[kSignatureBytes];
    if (file.Read(signature, 1, kSignatureBytes) != kSignatureBytes || png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        return RefuseImage(path, "not a PNG file");
    }
    PngDecode decode;
    decode.path = &path;
    const bool decoded = Decode(file, decode);
    // Ownership is taken before the result is looked at, so a failed decode frees its pixels too.
    // Both pointers may be null, which delete[] accepts.
    std::unique_ptr<std::uint8_t[]> pixels(decode.pixels);
    delete[] decode.rows;
    if (!decoded) {
        return false;
    }
    format = decode.channels == 3 ? FORMAT_RGB888 : FORMAT_RGBA8888;
    width = decode.width;
    height = decode.height;
    rowPitch = decode.rowBytes;
    faceSize = decode.rowBytes * decode.height;
    dataSize = faceSize;
    data = std::move(pixels);
    return true;
}

} // namespace QXC
