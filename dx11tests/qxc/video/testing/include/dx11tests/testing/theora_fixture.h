#pragma once
// Small Ogg Theora files for the tests, made with the library's encoder: flat frames of one
// Y'CbCr colour each.

#include <theora/codec.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QXC::Testing {

struct TheoraFixture {
    // Frame size; multiples of 16.
    unsigned width = 32;
    unsigned height = 32;
    int framesPerSecond = 10;
    th_pixel_fmt pixelFormat = TH_PF_420;
    // Y, Cb, Cr of each frame.
    std::vector<std::array<std::uint8_t, 3>> frames;
    // A beginning-of-stream page of another stream before the Theora one.
    bool foreignStreamFirst = false;
    // Replaces the colour space byte of the identification header (-1 keeps it).
    int colourSpaceOverride = -1;
    // Replaces the frame width in macroblocks of the identification header (0 keeps it).
    unsigned macroblocksAcrossOverride = 0;
    // Ends the file after this many header packets (3 keeps them all, and the frames).
    int headerPackets = 3;
};

// The bytes of the Ogg file.
std::string MakeTheoraOgg(const TheoraFixture& fixture);

// Frames of luma 40, 40 + step, 40 + 2 step, ... with grey chroma.
std::vector<std::array<std::uint8_t, 3>> LumaRamp(int count, int step);

} // namespace QXC::Testing
