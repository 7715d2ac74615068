/*
 * Turns an Ogg file into RGBA frames in three stages: the constructor finds the Theora stream and
 * creates the decoder, DecodeTo pulls packets until the video is close enough to the requested
 * time, and CopyFrame converts the latest picture. Data flows from the file through the sync
 * buffer to pages, then through the stream state to packets. The times kept between calls decide
 * whether DecodeTo reads on, rewinds or does nothing.
 */
#include "dx11tests/theora_decoder.h"

#include <algorithm>
#include <cmath>

#include "qxc/file.h"
#include "qxc/os.h"

namespace QXC {

namespace {

constexpr long kReadBlock = 4096;
constexpr unsigned kMaxFrameSize = 99999;
// Decoding starts only when the video lags the requested time by more than this.
constexpr float kLagSeconds = 0.5f;

// Needed because the conversion can leave the byte range: luma 255 with grey chroma gives 278,
// which a bare cast would turn into 22.
std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

TheoraDecoder::TheoraDecoder(const std::string& fileName) : file_(std::make_unique<AssetFile>(fileName, true)) {
    // These run before the early return because the destructor clears all three structures whether
    // or not the file opened.
    ogg_sync_init(&sync_);
    th_comment_init(&comment_);
    th_info_init(&info_);
    if (!file_->Opened()) {
        if (g_os) {
            g_os->Log("!!!error: no video found - %s\n", fileName.c_str());
        }
        return;
    }
    if (ReadHeaders() && Supported()) {
        decoder_ = th_decode_alloc(&info_, setup_);
        if (decoder_) {
            // Level 0 turns the decoder's post-processing off.
            int level = 0;
            th_decode_ctl(decoder_, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
        }
    }
    // The setup data is needed only by th_decode_alloc, and is released on the failing paths too.
    th_setup_free(setup_);
    setup_ = nullptr;
}

TheoraDecoder::~TheoraDecoder() {
    if (decoder_) {
        th_decode_free(decoder_);
    }
    // The stream state is initialised only when a first Theora header was accepted, which is what
    // a count above 0 records.
    if (headerCount_ > 0) {
        ogg_stream_clear(&stream_);
    }
    th_info_clear(&info_);
    th_comment_clear(&comment_);
    ogg_sync_clear(&sync_);
}

bool TheoraDecoder::ReadHeaders() {
    // Beginning-of-stream pages come first; the first Theora one is kept, the others dropped.
    bool searching = true;
    while (searching && ReadData() > 0) {
        while (ogg_sync_pageout(&sync_, &page_) > 0) {
            if (!ogg_page_bos(&page_)) {
                // This page has already left the sync buffer, so it must be handed to the kept
                // stream now or its packets would be lost.
                if (headerCount_ > 0) {
                    ogg_stream_pagein(&stream_, &page_);
                }
                searching = false;
                break;
            }
            ogg_stream_state candidate;
            ogg_stream_init(&candidate, ogg_page_serialno(&page_));
            ogg_stream_pagein(&candidate, &page_);
            if (headerCount_ == 0 && ogg_stream_packetout(&candidate, &packet_) > 0 &&
                th_decode_headerin(&info_, &comment_, &setup_, &packet_) > 0) {
                // The plain copy takes over the candidate's buffers; clearing the candidate as
                // well would free them twice.
                stream_ = candidate;
                headerCount_ = 1;
            } else {
                ogg_stream_clear(&candidate);
            }
        }
    }
    if (headerCount_ == 0) {
        return false;
    }
    // Uses up buffered packets first, then buffered pages, and reads the file only when both are
    // empty.
    while (headerCount_ < 3) {
        const int taken = ogg_stream_packetout(&stream_, &packet_);
        if (taken > 0) {
            // 0 is the first video packet: a stream with fewer than three headers.
            if (th_decode_headerin(&info_, &comment_, &setup_, &packet_) <= 0) {
                return false;
            }
            ++headerCount_;
        } else if (taken < 0) {
            return false;
        } else if (ogg_sync_pageout(&sync_, &page_) > 0) {
            ogg_stream_pagein(&stream_, &page_);
        } else if (ReadData() <= 0) {
            return false;
        }
    }
    return true;
}

bool TheoraDecoder::Supported() const {
    // CopyFrame relies on the 4:2:0 check, since it halves both chroma coordinates.
    return info_.frame_width <= kMaxFrameSize && info_.frame_height <= kMaxFrameSize &&
           info_.colorspace < TH_CS_NSPACES && info_.pixel_fmt == TH_PF_420;
}

int TheoraDecoder::ReadData() {
    char* buffer = ogg_sync_buffer(&sync_, kReadBlock);
    if (!buffer) {
        return -1;
    }
    const std::size_t bytes = file_->Read(buffer, 1, kReadBlock);
    if (ogg_sync_wrote(&sync_, static_cast<long>(bytes)) != 0) {
        return -1;
    }
    return bytes == 0 ? 0 : 1;
}

void TheoraDecoder::Rewind() {
    // Granule position 0 of the frame count: streams from version 3.2.1 on count frames from 1,
    // which puts their 0 one step further, so that frame 0 ends at 1 / fps as in the first pass.
    const bool countsFromOne = info_.version_major > 3 || (info_.version_major == 3 && info_.version_minor > 2) ||
                               (info_.version_major == 3 && info_.version_minor == 2 && info_.version_subminor >= 1);
    // The shift puts the count in the keyframe part of the granule position: with a shift of 6, a
    // stream counting from one starts at 64.
    ogg_int64_t granule = static_cast<ogg_int64_t>(countsFromOne ? 1 : 0) << info_.keyframe_granule_shift;
    th_decode_ctl(decoder_, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
    currentTime_ = 0.0f;
    file_->Seek(0, 0);
    // Bytes and partial packets buffered before the seek belong to the old position and must not
    // be joined to data from the start.
    ogg_sync_reset(&sync_);
    ogg_stream_reset(&stream_);
}

float TheoraDecoder::Wrap(float seconds) const {
    if (duration_ > 0.0f && seconds > duration_) {
        // Reduced by whole durations until it no longer exceeds one.
        const float rest = std::fmod(seconds, duration_);
        // An exact multiple maps to the end, not to 0: with a duration of 2, time 5 becomes 1 and
        // time 4 becomes 2.
        return rest > 0.0f ? rest : duration_;
    }
    return seconds;
}

int TheoraDecoder::DecodeTo(float seconds) {
    if (!IsReady()) {
        return -1;
    }
    float target = Wrap(seconds);
    if (target < currentTime_) {
        Rewind();
    }
    bool decoded = false;
    bool wrappedAtEnd = false;
    // The initial time of -1 makes even a request for 0 decode a packet. At 10 frames per second a
    // request for 1.0 stops after the frame ending at 0.5.
    while (target - currentTime_ > kLagSeconds) {
        const int taken = ogg_stream_packetout(&stream_, &packet_);
        if (taken > 0) {
            ogg_int64_t granule = 0;
            // Header packets met again after a rewind are refused here.
            if (th_decode_packetin(decoder_, &packet_, &granule) >= 0) {
                decoded = true;
                currentTime_ = lastFrameTime_ = static_cast<float>(th_granule_time(decoder_, granule));
            }
            continue;
        }
        if (taken < 0) {
            continue;  // a gap in the stream
        }
        // Pages already in the sync buffer go first; pages of other streams are refused.
        if (ogg_sync_pageout(&sync_, &page_) > 0) {
            ogg_stream_pagein(&stream_, &page_);
            continue;
        }
        const int read = ReadData();
        if (read < 0) {
            break;
        }
        if (read == 0) {
            // A file without frames, or one whose frames do not reach the time, stops here.
            if (wrappedAtEnd || lastFrameTime_ <= 0.0f) {
                break;
            }
            // The end of the last frame becomes the duration, and the target is wrapped again to
            // match. If a one-second file is asked for 2.5, the target becomes 0.5 and the loop
            // ends without decoding again. One wrap per call is allowed, so the loop cannot circle
            // the file forever.
            duration_ = lastFrameTime_;
            Rewind();
            target = Wrap(target);
            wrappedAtEnd = true;
        }
    }
    if (decoded) {
        decodedBefore_ = true;
        return 1;
    }
    return decodedBefore_ ? 0 : -1;
}

bool TheoraDecoder::CopyFrame(std::uint8_t* destination, std::size_t rowPitch) {
    th_ycbcr_buffer planes;
    if (!IsReady() || !decodedBefore_ || th_decode_ycbcr_out(decoder_, planes) != 0) {
        return false;
    }
    const int width = planes[0].width;
    const int height = planes[0].height;
    const std::size_t pitch = rowPitch != 0 ? rowPitch : static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const unsigned char* luma = planes[0].data + static_cast<std::ptrdiff_t>(y) * planes[0].stride;
        const unsigned char* cb = planes[1].data + static_cast<std::ptrdiff_t>(y / 2) * planes[1].stride;
        const unsigned char* cr = planes[2].data + static_cast<std::ptrdiff_t>(y / 2) * planes[2].stride;
        std::uint8_t* out = destination + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x, out += 4) {
            const std::int32_t Y = luma[x];
            const std::int32_t Cb = cb[x / 2];
            const std::int32_t Cr = cr[x / 2];
            // Integer conversion of video-range samples: luma 16 gives 0 and 235 gives 255 with
            // grey chroma, and luma 40 gives 28 in all three channels. The sums fit 32 bits for
            // any byte samples.
            out[0] = Clamp((2609823 * Cr + 1904000 * Y - 363703744) / 1635200);
            out[1] = Clamp((3827562 * Y - 1287801 * Cb - 2672387 * Cr + 447306710) / 3287200);
            out[2] = Clamp((952000 * Y + 1649289 * Cb - 225932192) / 817600);
            out[3] = 255;
        }
    }
    return true;
}

} // namespace QXC
