#pragma once
// The one byte range of an HTTP "Range" header ("bytes=a-b", "bytes=a-", "bytes=-n").

#include <cstdint>
#include <string>

namespace community {

struct ByteRangeRequest {
    enum class Kind {
        Whole,          // no range, or one this server does not serve partially (several ranges)
        Partial,        // answer 206 with [first, last]
        Unsatisfiable,  // answer 416
    };
    Kind kind = Kind::Whole;
    std::int64_t first = 0;
    std::int64_t last = 0;  // inclusive
};

// `header` is the Range header's value, empty when absent; `size` the resource's length.
ByteRangeRequest parseByteRange(const std::string& header, std::int64_t size);

} // namespace community
