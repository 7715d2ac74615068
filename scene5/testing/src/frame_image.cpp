/*
 * Stores RGBA frames as PNG files, loads them again and measures how far two frames differ. Pixels
 * are four bytes each in tightly packed rows, which is the layout both file functions ask libpng
 * for. Compare produces the numbers and Describe turns them into one line for a test message.
 */
#include "scene5/testing/frame_image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace VTRL::Testing {

bool WritePng(const std::string& path, const FrameImage& image)
{
    // libpng takes the buffer length on trust from width and height, so a short vector would be
    // read past its end.
    if (image.rgba.size() != size_t(image.width) * image.height * 4)
        return false;
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

bool ReadPng(const std::string& path, FrameImage& image)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Setting the format between the two read steps makes libpng convert any PNG to RGBA, and
    // PNG_IMAGE_SIZE depends on it. If the second step fails, the caller's image has already been
    // resized.
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

// Alpha is ignored. Empty images or images of different size return a default FrameDifference, so
// callers must compare sizes themselves if they need to tell that case apart.
FrameDifference Compare(const FrameImage& a, const FrameImage& b, uint32_t pixel_threshold)
{
    FrameDifference difference;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.rgba.empty())
        return difference;
    const size_t pixels = a.rgba.size() / 4;
    size_t differing = 0;
    uint32_t largest = 0;
    double squares = 0.0;
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
        uint32_t pixel_largest = 0;
        for (size_t channel = 0; channel < 3; ++channel) {
            const int delta = int(a.rgba[pixel * 4 + channel]) - int(b.rgba[pixel * 4 + channel]);
            pixel_largest = std::max(pixel_largest, uint32_t(std::abs(delta)));
            squares += double(delta) * delta;
        }
        largest = std::max(largest, pixel_largest);
        // A pixel counts once, by its worst channel, and must exceed the threshold: with 8, deltas
        // of 3, 9 and 0 count, while a largest delta of 8 does not.
        differing += pixel_largest > pixel_threshold ? 1 : 0;
    }
    difference.differing_fraction = double(differing) / double(pixels);
    difference.largest = largest;
    const double mean_square = squares / double(pixels * 3);
    // Equal images would divide by zero, so they get infinity. If every channel is off by 1, the
    // mean square is 1 and the result is about 48.1 dB.
    difference.psnr_db = mean_square == 0.0 ? std::numeric_limits<double>::infinity()
                                            : 10.0 * std::log10(255.0 * 255.0 / mean_square);
    return difference;
}

std::string Describe(const FrameDifference& difference, uint32_t pixel_threshold)
{
    char text[160];
    std::snprintf(text, sizeof text, "%.3f%% of pixels differ by more than %u (largest %u, PSNR %.1f dB)",
                  difference.differing_fraction * 100.0, pixel_threshold, difference.largest, difference.psnr_db);
    return text;
}

}  // namespace VTRL::Testing
