/*
 * Owns the decoder until Close; afterwards SetTime reports -1 and CopyFrame false, while the size
 * read at opening stays.
 */
#include "dx11tests/theora_video.h"

#include "dx11tests/theora_decoder.h"

namespace QXC {

TheoraVideo::TheoraVideo(const std::string& fileName)
    : name(fileName), decoder_(std::make_unique<TheoraDecoder>(fileName)) {
    width = decoder_->FrameWidth();
    height = decoder_->FrameHeight();
}

// Defined here because destroying the unique_ptr needs the complete decoder type.
TheoraVideo::~TheoraVideo() = default;

void TheoraVideo::Close() {
    decoder_.reset();
    name.clear();
}

void TheoraVideo::SetTime(float seconds) {
    frameState = decoder_ ? decoder_->DecodeTo(seconds) : -1;
}

bool TheoraVideo::CopyFrame(std::uint8_t* destination, std::size_t rowPitch) {
    return decoder_ && decoder_->CopyFrame(destination, rowPitch);
}

} // namespace QXC
