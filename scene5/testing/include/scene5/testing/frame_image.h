// Test support: RGBA8 frames as the product's screenshots hold them (top row first), their PNG
// files, and their comparison with a stated tolerance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VTRL::Testing {

struct FrameImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // four bytes a pixel, rows from the top
};

// False when the file cannot be written or read as an 8-bit RGBA PNG.
bool WritePng(const std::string& path, const FrameImage& image);
bool ReadPng(const std::string& path, FrameImage& image);

// How two frames of the same size differ. A pixel differs when any of its red, green and blue
// channels differs by more than the threshold (0 to 255); alpha is left out.
struct FrameDifference
{
    double differing_fraction = 1.0;  // of all pixels; 1 for frames of different sizes
    uint32_t largest = 255;  // largest channel difference
    double psnr_db = 0.0;  // over red, green and blue; infinite for equal frames
};

FrameDifference Compare(const FrameImage& a, const FrameImage& b, uint32_t pixel_threshold);

// "12.34% of pixels differ by more than 16 (largest 80, PSNR 31.2 dB)".
std::string Describe(const FrameDifference& difference, uint32_t pixel_threshold);

}  // namespace VTRL::Testing
