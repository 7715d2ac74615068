#pragma once
// The CPU-side picture of the asset core: pixel data of one texture file, or of numbered files
// joined into a cube map or an array, with kind, pixel format, size and mip-level count.
// Filled by the loaders below; used from the loading thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace QXC {

// Kind field of an image.
enum ImageKind : std::int32_t {
    IMAGE_EMPTY = 0,
    // One row high; set by no loader (the screenshot writer treats it so).
    IMAGE_ROW = 1,
    // Every single-file load.
    IMAGE_2D = 2,
    // Cube map joined from files numbered 1, 2, ...
    IMAGE_CUBE = 3,
    // Cube map joined from six files numbered by cube face.
    IMAGE_CUBE_FACES = 4,
    IMAGE_ARRAY = 5,
    IMAGE_CUBE_ARRAY = 6,
};

// Pixel format codes of an image. Codes 1 and 2 do not occur.
enum ImageFormat : std::int32_t {
    FORMAT_UNKNOWN = 0,
    FORMAT_RGB32F = 3,     // 12 bytes per pixel
    FORMAT_RGBA32F = 4,    // 16 bytes per pixel
    FORMAT_RGB888 = 5,
    FORMAT_BGR888 = 6,
    FORMAT_RGBA8888 = 7,
    FORMAT_RGB565 = 8,
    FORMAT_RGBA5551 = 9,
    FORMAT_RGBA4444 = 10,
    FORMAT_ASTC_4x4 = 11,
    FORMAT_ASTC_5x5 = 12,
    FORMAT_ASTC_6x6 = 13,
    FORMAT_ASTC_8x8 = 14,
    FORMAT_RGB9E5 = 15,    // shared exponent, 4 bytes per pixel
    FORMAT_ETC1 = 16,
    FORMAT_ETC2_RGB = 17,
    FORMAT_ETC2_RGB_A1 = 18,
    FORMAT_ETC2_RGBA = 19,
    FORMAT_DXT1 = 20,      // no alpha
    FORMAT_DXT1_A1 = 21,   // 1-bit alpha
    FORMAT_DXT2 = 22,      // not supported
    FORMAT_DXT3 = 23,
    FORMAT_DXT4 = 24,      // not supported
    FORMAT_DXT5 = 25,
    FORMAT_PVRTC2 = 26,
    FORMAT_PVRTC4 = 27,
    FORMAT_UNSUPPORTED_28 = 28,
    FORMAT_UNSUPPORTED_29 = 29,
    FORMAT_UNSUPPORTED_30 = 30,
    FORMAT_UNSUPPORTED_31 = 31,
    FORMAT_UNSUPPORTED_32 = 32,
    FORMAT_I8 = 33,
    FORMAT_A8 = 34,
    FORMAT_IA88 = 35,
};

// Bits per pixel of a format code; 0 for codes without an answer.
unsigned GetBitsPerPixel(unsigned format);

// Layout of the data: faces or layers follow each other at multiples of faceSize; within a face
// the top mip level comes first and each smaller level follows. Rows run top row first.
class Image {
public:
    // An empty image: no data, kind 0, format 0, sizes 0, block 1 x 1.
    Image();
    // A two-dimensional image with allocated, unfilled pixels: kind 2, one layer, no mips.
    // Row pitch: DXT1 2 x width, DXT5 4 x width, else ceil(width x bits per pixel / 8);
    // face size = data size = height x row pitch.
    Image(unsigned width, unsigned height, std::int32_t format);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Block size of the format; writes nothing for a code without an answer.
    void GetBlockDimensions(unsigned& blockWidthOut, unsigned& blockHeightOut, std::int32_t& blockDepthOut) const;
    // Bits of one block (of one pixel for the 1 x 1 formats); 0 for codes without an answer.
    std::int32_t GetBlockBits() const;

    // Loading by name: the extension of the name is replaced by .pvr, .astc, .tga, .png, .raw,
    // .hdr in this order and the first file found is read. Sets kind 2, one layer, the block
    // size from the format table and the file name. False (and no data) when nothing loads.
    bool Load(const std::string& name);
    // Whether the name with .pvr, .astc, .tga or .png in place of its extension is found.
    static bool Exists(const std::string& name);
    // Joins the files named by pattern (a text and an integer conversion) from the base name
    // and first, first + 1, ...; count 2147483647 counts the files first. Faces must agree in
    // format, size, row pitch, mip count and data size. Returns the faces joined (0: none).
    std::int32_t LoadSequence(const std::string& baseName, const char* pattern, unsigned first, std::int32_t count);
    // Kind 3 from name_0001.png, name_0002.png, ...; returns the faces joined.
    std::int32_t LoadCube(const std::string& name);
    // Kind 5 from the same names; returns the layers joined.
    std::int32_t LoadArray(const std::string& name);
    // The six faces name_8515 to name_851a; kind 4 and true only with all six.
    bool LoadCubeBMP(const std::string& name);
    // Cubes name000_8515.png ... name000_851a.png, name001_8515.png, ...; kind 6. Returns the
    // faces joined, a multiple of 6, or 0. Keeps the name field.
    std::int32_t LoadCubeArray(const std::string& baseName);

    // Readers of one file (path found by the data-path search). Each fills format, width,
    // height, row pitch, face size, data size, mip count where known, and data.
    bool LoadPVR(const std::string& path);   // legacy PVR, else version 3
    bool LoadPVR3(const std::string& path);
    bool LoadPNG(const std::string& path);
    bool LoadTGA(const std::string& path);
    bool LoadRAW(const std::string& path);   // 1024 x 512 float RGB without a header
    bool LoadHDR(const std::string& name);   // Radiance, tried under each data path

    std::string name;
    // Bytes of pixel data held: all faces and all mip levels.
    std::uint64_t dataSize = 0;
    // Bytes of one row of the top level; 0 where the loader does not compute it.
    std::uint64_t rowPitch = 0;
    // Bytes of one face, layer or slice; the distance between faces of joined images.
    std::uint64_t faceSize = 0;
    std::int32_t kind = IMAGE_EMPTY;
    std::int32_t format = FORMAT_UNKNOWN;
    // Set only by the PVR version 3 reader, from the file's colour space.
    bool srgb = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t layers = 0;
    // Levels held below the top level.
    std::uint32_t mipCount = 0;
    std::int32_t blockWidth = 1;
    std::int32_t blockHeight = 1;
    // dataSize bytes, owned; freed on destruction and before every load.
    std::unique_ptr<std::uint8_t[]> data;
    // The path that was actually read.
    std::string fileName;

private:
    // Drops the data and the size, as every load does first.
    void Clear();
    // Block width and height from the format table; unchanged for a code without a row.
    void LookUpBlockSize();
};

} // namespace QXC
