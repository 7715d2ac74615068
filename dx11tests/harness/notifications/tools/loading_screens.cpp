// Writes the notification screens into <folder>/common/: "loading_orq_square.png" (a ring with a
// bright arc) and "running_orq_square.png" (the ring around a play triangle). 512 x 512 RGBA,
// transparent outside the shapes, edges smoothed over one pixel.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr float kCentre = kSize / 2.0f;
constexpr float kRingInner = 170.0f;
constexpr float kRingOuter = 200.0f;

struct Colour {
    float red, green, blue;
};
constexpr Colour kDim{0.25f, 0.28f, 0.33f};
constexpr Colour kBright{0.95f, 0.62f, 0.12f};

// Coverage of a pixel by a shape at signed distance `inside` (positive inside), over one pixel.
float Coverage(float inside) { return std::clamp(inside + 0.5f, 0.0f, 1.0f); }

float RingCoverage(float x, float y) {
    const float radius = std::hypot(x, y);
    return Coverage(std::min(radius - kRingInner, kRingOuter - radius));
}

struct Point {
    float x, y;
};

// Distance of p from the line a -> b, positive on its right on screen (y down).
float RightOf(Point p, Point a, Point b) {
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    return ((p.y - a.y) * ex - (p.x - a.x) * ey) / std::hypot(ex, ey);
}

// The play triangle pointing right, centred; its corners run clockwise on screen.
float TriangleCoverage(float x, float y) {
    const Point p{x, y};
    const Point top{-54.0f, -90.0f};
    const Point tip{90.0f, 0.0f};
    const Point bottom{-54.0f, 90.0f};
    return Coverage(std::min({RightOf(p, top, tip), RightOf(p, tip, bottom), RightOf(p, bottom, top)}));
}

void Put(std::vector<std::uint8_t>& pixels, int x, int y, Colour colour, float alpha) {
    std::uint8_t* pixel = &pixels[4 * (static_cast<std::size_t>(y) * kSize + x)];
    const auto byte = [](float value) { return static_cast<std::uint8_t>(std::lround(value * 255.0f)); };
    pixel[0] = byte(colour.red);
    pixel[1] = byte(colour.green);
    pixel[2] = byte(colour.blue);
    pixel[3] = byte(alpha);
}

std::vector<std::uint8_t> Draw(bool running) {
    std::vector<std::uint8_t> pixels(4 * kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = x + 0.5f - kCentre;
            const float dy = y + 0.5f - kCentre;
            const float ring = RingCoverage(dx, dy);
            if (running) {
                const float triangle = TriangleCoverage(dx, dy);
                if (triangle > 0.0f) Put(pixels, x, y, kBright, triangle);
                else if (ring > 0.0f) Put(pixels, x, y, kBright, ring);
            } else if (ring > 0.0f) {
                // A quarter of the ring, from the top clockwise, in the bright colour.
                const float angle = std::atan2(dx, -dy);
                const bool arc = angle >= 0.0f && angle < std::numbers::pi_v<float> / 2.0f;
                Put(pixels, x, y, arc ? kBright : kDim, ring);
            }
        }
    }
    return pixels;
}

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 4 * kSize, nullptr)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path common = std::filesystem::path(argv[1]) / "common";
    std::error_code error;
    std::filesystem::create_directories(common, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", common.c_str(), error.message().c_str());
        return 1;
    }
    const bool written = Write(common / "loading_orq_square.png", Draw(false)) &&
                         Write(common / "running_orq_square.png", Draw(true));
    return written ? 0 : 1;
}
