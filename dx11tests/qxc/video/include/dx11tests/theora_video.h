#pragma once
// The video source a texture is built over: an Ogg Theora file decoded as the animation time
// advances. Test thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QXC {

class TheoraDecoder;

class TheoraVideo {
public:
    // Opens and parses the file (see TheoraDecoder); width and height are 0 when it is not a
    // usable video.
    explicit TheoraVideo(const std::string& fileName);
    ~TheoraVideo();
    TheoraVideo(const TheoraVideo&) = delete;
    TheoraVideo& operator=(const TheoraVideo&) = delete;

    // Destroys the decoder and clears the name; later calls decode nothing.
    void Close();
    // frameState := the decoder's answer for the time (1 decoded now, 0 earlier, -1 never).
    void SetTime(float seconds);
    // The current frame as RGBA8888, rowPitch bytes a row (0: 4 x width); false when none.
    bool CopyFrame(std::uint8_t* destination, std::size_t rowPitch = 0);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The last answer of SetTime; 1 after construction.
    std::int32_t frameState = 1;
    std::string name;

private:
    std::unique_ptr<TheoraDecoder> decoder_;
};

} // namespace QXC
