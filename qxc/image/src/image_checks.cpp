/*
 * Refuses declared image sizes that cannot be used, and allocates pixel buffers so that running
 * out of memory shows as a null pointer instead of an exception.
 */
#include "image_checks.h"

#include <new>

#include "qxc/os.h"

namespace QXC {

bool RefuseImage(const std::string& path, const char* reason) {
    if (g_os) {
        g_os->Log("!!!error: image %s: %s", path.c_str(), reason);
    }
    return false;
}

bool CheckImageSize(const std::string& path, std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) {
        return RefuseImage(path, "width and height must be positive");
    }
    return true;
}

// A size equal to the limit passes.
bool CheckPixelBytes(const std::string& path, std::uint64_t bytes) {
    if (bytes > kMaxPixelBytes) {
        return RefuseImage(path, "pixel data above the size limit");
    }
    return true;
}

std::unique_ptr<std::uint8_t[]> AllocatePixels(std::uint64_t bytes) {
    // The trailing parentheses zero the array; AllocateUnfilledPixels lacks them, so its bytes are
    // indeterminate until written.
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]());
}

std::unique_ptr<std::uint8_t[]> AllocateUnfilledPixels(std::uint64_t bytes) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]);
}

bool IsInterrupted() {
    return g_os && g_os->GetInterruptStatus() != 0;
}

} // namespace QXC
