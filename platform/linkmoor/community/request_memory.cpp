/*
 * Keeps a mutex-guarded count of reserved bytes; each successful hold subtracts its share when
 * destroyed, so it must not outlive its RequestMemory.
 */
#include "request_memory.h"

#include <algorithm>

namespace community {

std::size_t RequestMemory::costOf(std::int64_t bodyBytes, std::size_t maxValues) {
    const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(bodyBytes, 0));
    // 1000 bytes with at most 100 values cost 4000 + 100 * 256 = 29600.
    return 4 * bytes + std::min(bytes, maxValues) * kBytesPerValue;
}

RequestMemory::Hold& RequestMemory::Hold::operator=(Hold&& other) noexcept {
    // The swap hands any earlier reservation to `other`, whose destructor releases it.
    std::swap(owner_, other.owner_);
    std::swap(bytes_, other.bytes_);
    return *this;
}

RequestMemory::Hold::~Hold() {
    if (owner_) {
        owner_->release(bytes_);
    }
}

RequestMemory::Hold RequestMemory::reserve(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // Held bytes never exceed the limit, so this subtraction cannot wrap, whereas heldBytes_ +
    // bytes could.
    if (bytes > limitBytes_ - heldBytes_) {
        return Hold();
    }
    heldBytes_ += bytes;
    peakBytes_ = std::max(peakBytes_, heldBytes_);
    return Hold(*this, bytes);
}

std::size_t RequestMemory::heldBytes() const {
    std::lock_guard lock(mutex_);
    return heldBytes_;
}

std::size_t RequestMemory::peakBytes() const {
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

void RequestMemory::release(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    heldBytes_ -= bytes;
}

} // namespace community
