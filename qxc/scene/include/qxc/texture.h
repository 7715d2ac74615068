#pragma once
// The texture the scene engine implements over the graphics layer, and the factory through which
// the scene creates it. Owned by the scene's texture list; a texture does not own its image.

#include <cstdint>
#include <string>

namespace QXC {

class Image;

class Texture {
public:
    // Sampler values.
    static constexpr int kFilterNearest = 1;
    static constexpr int kFilterLinear = 2;
    static constexpr int kMipmapLinear = 2;
    static constexpr int kMipmapOff = 3;
    static constexpr int kWrapRepeat = 1;
    static constexpr int kWrapClamp = 2;

    Texture() = default;
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual int bind() = 0;
    // Uploads the image; false when the engine cannot.
    virtual bool commit() = 0;
    virtual int release() = 0;
    virtual int setVideoTime(float timeSeconds) = 0;
    // The graphics layer's texture id.
    virtual std::uint32_t GetId() = 0;

    // Releases the texture, then takes the image with its name and size; the user value stays.
    void setImage(Image* image);

    std::string name;
    Image* image = nullptr;  // not owned
    // Neither is read by the core library.
    int userValue = 0;
    float userFactors[3] = {1.0f, 1.0f, 1.0f};
    bool anisotropic = false;
    int minFilter = kFilterLinear;
    int magFilter = kFilterLinear;
    int mipmapMode = kMipmapLinear;
    int wrapS = kWrapClamp;
    int wrapT = kWrapClamp;
    int wrapR = kWrapClamp;
    bool releaseImageAfterCommit = false;
    bool srgb = false;
    int width = 0;
    int height = 0;
};

class TextureFactory {
public:
    // Flag bits of CreateAndSetup.
    static constexpr unsigned kNearest = 2;
    static constexpr unsigned kNoMipmaps = 4;
    static constexpr unsigned kRepeat = 8;
    static constexpr unsigned kSrgb = 32;
    static constexpr unsigned kAnisotropic = 64;

    virtual ~TextureFactory() = default;
    // A texture over the image, which the caller keeps owning.
    virtual Texture* CreateTexture(Image* image, bool flag) = 0;

    // Loads the image by kind (2 single file, 3 cube, 4 cube of six faces, 5 array, 7 cube
    // array), creates the texture with the sampler of the flag bits and commits it. None, and
    // the image freed, for another kind or a failed load. The caller owns the texture and, as
    // for every texture, its image.
    Texture* CreateAndSetup(int kind, const std::string& name, unsigned flags);
};

} // namespace QXC
