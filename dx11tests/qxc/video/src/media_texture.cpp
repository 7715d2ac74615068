/*
 * Builds textures over an image or a video, copying name and size once at construction, so the
 * source must not be null. UpdateVideo then drives the video and reports whether there is a new
 * frame to upload.
 */
#include "dx11tests/media_texture.h"

#include "dx11tests/theora_video.h"
#include "qxc/image.h"

namespace QXC {

namespace {

std::int32_t KindOfImage(std::int32_t imageKind) {
    if (imageKind >= IMAGE_ROW && imageKind <= IMAGE_ARRAY) {
        return imageKind;
    }
    // Image kind 6 has to move to 7, because 6 marks a video among texture kinds.
    return imageKind == IMAGE_CUBE_ARRAY ? MediaTexture::kKindCubeArray : MediaTexture::kKindNone;
}

} // namespace

MediaTexture::MediaTexture(Image* sourceImage, bool ownsImage) : kind(KindOfImage(sourceImage->kind)) {
    name = sourceImage->name;
    image = sourceImage;
    width = static_cast<int>(sourceImage->width);
    height = static_cast<int>(sourceImage->height);
    releaseImageAfterCommit = ownsImage;
}

MediaTexture::MediaTexture(TheoraVideo* source) : kind(kKindVideo), video(source) {
    name = source->name;
    width = static_cast<int>(source->width);
    height = static_cast<int>(source->height);
}

bool MediaTexture::UpdateVideo(float seconds) {
    if (!video) {
        return false;
    }
    video->SetTime(seconds);
    return video->frameState > 0;
}

} // namespace QXC
