#pragma once
// Checks every reader applies to what a file declares, and the refusal message.

#include <cstdint>
#include <memory>
#include <string>

namespace QXC {

// Largest pixel buffer a reader allocates.
#ifndef QXC_IMAGE_MAX_PIXEL_BYTES
#define QXC_IMAGE_MAX_PIXEL_BYTES (std::uint64_t(1) << 30)
#endif
inline constexpr std::uint64_t kMaxPixelBytes = QXC_IMAGE_MAX_PIXEL_BYTES;

// a x b, or the largest value when the product does not fit.
inline std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// Logs "!!!error: image <path>: <reason>" when the platform object exists; returns false.
bool RefuseImage(const std::string& path, const char* reason);

// False (with the refusal logged) unless width and height are positive.
bool CheckImageSize(const std::string& path, std::uint64_t width, std::uint64_t height);
// False (with the refusal logged) when the buffer would exceed kMaxPixelBytes.
bool CheckPixelBytes(const std::string& path, std::uint64_t bytes);

// A zero-filled buffer, or null when it cannot be allocated.
std::unique_ptr<std::uint8_t[]> AllocatePixels(std::uint64_t bytes);
// The same without filling, for readers that write every byte.
std::unique_ptr<std::uint8_t[]> AllocateUnfilledPixels(std::uint64_t bytes);

// Whether the platform object exists and reports an interrupt.
bool IsInterrupted();

} // namespace QXC
