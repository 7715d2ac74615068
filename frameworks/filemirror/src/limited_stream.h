#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <streambuf>

namespace filemirror {

// Reads at most `limit` bytes of another stream (no limit when negative) and counts what it took.
// Never reads past the limit, so the next reader of the underlying stream starts right after it.
class LimitedInputStream : public std::istream {
public:
    LimitedInputStream(std::istream& source, std::int64_t limit) : std::istream(&buffer_), buffer_(source, limit) {}

    std::int64_t consumed() const { return buffer_.consumed; }
    // The source ended before the limit was reached (a connection cut short).
    bool endedEarly() const { return buffer_.endedEarly; }

    // Reads and drops what is left up to the limit or the end of the source.
    void drain() {
        while (read(scratch_.data(), static_cast<std::streamsize>(scratch_.size()))) {
        }
    }

private:
    struct Buffer : std::streambuf {
        Buffer(std::istream& source, std::int64_t limit) : source(source), remaining(limit) {}

        // Takes what the source has at hand (at least one byte) instead of waiting for a whole
        // block, so a reader never blocks on bytes that belong to the next file.
        int_type underflow() override {
            std::streambuf* from = source.rdbuf();
            if (remaining == 0) {
                return traits_type::eof();
            }
            if (traits_type::eq_int_type(from->sgetc(), traits_type::eof())) {
                endedEarly = remaining > 0;
                return traits_type::eof();
            }
            std::int64_t want = std::max<std::int64_t>(1, std::min<std::int64_t>(from->in_avail(), block.size()));
            if (remaining > 0) {
                want = std::min(want, remaining);
            }
            const std::int64_t got = from->sgetn(block.data(), static_cast<std::streamsize>(want));
            if (got <= 0) {
                endedEarly = remaining > 0;
                return traits_type::eof();
            }
            consumed += got;
            if (remaining > 0) {
                remaining -= got;
            }
            setg(block.data(), block.data(), block.data() + got);
            return traits_type::to_int_type(block[0]);
        }

        std::istream& source;
        std::int64_t remaining;
        std::int64_t consumed = 0;
        bool endedEarly = false;
        std::array<char, 8192> block{};
    };

    Buffer buffer_;
    std::array<char, 8192> scratch_{};
};

} // namespace filemirror
