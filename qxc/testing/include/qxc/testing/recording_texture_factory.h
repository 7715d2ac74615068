#pragma once
// Test support: a texture factory modelled on the scene engine's. Its textures upload only
// two-dimensional images of the formats the engine takes and count their commits. Neither the
// factory nor its textures own the images.

#include <cstdint>

#include "qxc/texture.h"

namespace QXC::Testing {

class RecordingTexture : public Texture {
public:
    int bind() override { return 0; }
    // Kind-2 images of formats 4, 5, 7, 11, 13, 15, 17 to 21 and 25; otherwise logs
    // "Texture - Commit: Unsupported image type! %s" with the image name and fails. Frees the
    // image after a successful upload when the release flag is set.
    bool commit() override;
    int release() override { return 0; }
    int setVideoTime(float /*timeSeconds*/) override { return 0; }
    // Non-zero once committed.
    std::uint32_t GetId() override { return id; }

    int commitCount = 0;
    std::uint32_t id = 0;
};

class RecordingTextureFactory : public TextureFactory {
public:
    // A RecordingTexture over the image.
    Texture* CreateTexture(Image* image, bool flag) override;

    int createCount = 0;
    bool lastFlag = false;
};

} // namespace QXC::Testing
