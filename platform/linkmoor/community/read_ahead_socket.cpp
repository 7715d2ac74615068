#include "read_ahead_socket.h"

#include <algorithm>
#include <cstring>

namespace community {

int ReadAheadSocketImpl::receiveBytes(void* buffer, int length, int flags) {
    if (ahead_.empty()) {
        if (isAheadOnly_) {
            hasRunDry_ = true;
            return 0;
        }
        return StreamSocketImpl::receiveBytes(buffer, length, flags);
    }
    const std::size_t size = std::min(ahead_.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::memcpy(buffer, ahead_.data(), size);
    ahead_.erase(0, size);
    return static_cast<int>(size);
}

} // namespace community
