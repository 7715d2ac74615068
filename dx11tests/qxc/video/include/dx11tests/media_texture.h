#pragma once
// The asset core's texture as the Direct3D 11 library uses it: built over a loaded image or over
// a video source, with the texture kind the engine dispatches its upload on.

#include <cstdint>

#include "qxc/texture.h"

namespace QXC {

class Image;
class TheoraVideo;

class MediaTexture : public Texture {
public:
    // Kinds: the image kinds 1 to 5, a video, and an image of kind 6 (cube array).
    static constexpr std::int32_t kKindNone = 0;
    static constexpr std::int32_t kKindVideo = 6;
    static constexpr std::int32_t kKindCubeArray = 7;

    // Takes the image's name, size and kind (1 to 5 kept, 6 becomes 7, any other 0). With
    // ownsImage the engine deletes the image after uploading it (releaseImageAfterCommit).
    MediaTexture(Image* image, bool ownsImage);
    // Takes the video's name and size; kind 6. The caller keeps the video.
    explicit MediaTexture(TheoraVideo* video);

    // False without a video; otherwise advances the video to the time and answers whether this
    // call decoded a new frame.
    bool UpdateVideo(float seconds);

    std::int32_t kind = kKindNone;
    TheoraVideo* video = nullptr;
    // Mip levels uploaded; 0 until a block-compressed image is committed.
    std::int32_t mipCount = 0;
};

} // namespace QXC
