#pragma once
// Decodes the first Theora stream of an Ogg file as an animation time advances: pages are read in
// 4096-byte blocks, packets are decoded only while the video lags the time by more than half a
// second, and the file loops at its end. Test thread only.

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QXC {

class AssetFile;

class TheoraDecoder {
public:
    // Opens the file (data-path search) and reads up to the three Theora headers. A missing
    // file logs "!!!error: no video found - <name>"; a file without a usable 4:2:0 stream of at
    // most 99999 x 99999 pixels and a known colour space leaves the decoder not ready, silently.
    explicit TheoraDecoder(const std::string& fileName);
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    bool IsReady() const { return decoder_ != nullptr; }

    // Brings the video to `seconds`: times past a known duration wrap around it, an earlier
    // time than the current one rewinds to the start. Returns 1 when this call decoded a packet,
    // 0 when an earlier call did, -1 when none ever did (always -1 when not ready).
    int DecodeTo(float seconds);

    // Writes the current frame as RGBA8888 rows of the frame size, rowPitch bytes apart (0:
    // 4 x width). False, nothing written, when not ready or no frame is available.
    bool CopyFrame(std::uint8_t* destination, std::size_t rowPitch = 0);

    // Reads up to 4096 bytes of the file into the Ogg sync buffer: 0 at the end of the file,
    // -1 when the buffer cannot take them, 1 otherwise.
    int ReadData();

    // The Theora frame size; 0 x 0 when not ready.
    unsigned FrameWidth() const { return IsReady() ? info_.frame_width : 0; }
    unsigned FrameHeight() const { return IsReady() ? info_.frame_height : 0; }
    // End time of the last decoded frame in seconds; -1 before the first.
    float CurrentTime() const { return currentTime_; }
    // Length of the video; -1 until the end of the file has been reached.
    float Duration() const { return duration_; }

private:
    // Finds the Theora stream and takes its three headers; false when there is none.
    bool ReadHeaders();
    // Whether the stream's frame size, colour space and pixel format are supported.
    bool Supported() const;
    // Back to the start of the file, granule position 0 and time 0.
    void Rewind();
    float Wrap(float seconds) const;

    // Header packets taken; the stream is ready for decoding above 2.
    int headerCount_ = 0;
    ogg_stream_state stream_{};
    ogg_packet packet_{};
    ogg_sync_state sync_{};
    ogg_page page_{};
    th_info info_{};
    th_comment comment_{};
    th_dec_ctx* decoder_ = nullptr;
    // Only while the constructor reads the headers.
    th_setup_info* setup_ = nullptr;
    float currentTime_ = -1.0f;
    float duration_ = -1.0f;
    float lastFrameTime_ = 0.0f;
    bool decodedBefore_ = false;
    std::unique_ptr<AssetFile> file_;
};

} // namespace QXC
