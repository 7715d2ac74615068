#pragma once
// The memory that requests in flight may hold together: a request reserves what reading, parsing
// and storing its body may cost before it reads the body, and gives it back when it has been
// answered. Safe to call from the server's threads.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

namespace community {

class RequestMemory {
public:
    // What one JSON value may cost once parsed, beyond the bytes of its text: the value, its
    // place in its array or object and their spare room.
    static constexpr std::size_t kBytesPerValue = 256;

    // The most a request with a body of `bodyBytes` may hold, when it holds at most `maxValues`
    // values: its text, the strings parsed out of it, the text that is stored (at most twice the
    // body's length) and its values (each at least one byte of the body).
    static std::size_t costOf(std::int64_t bodyBytes, std::size_t maxValues);

    // Bytes held for one request, given back when it goes; empty when the reservation failed.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept { *this = std::move(other); }
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

        explicit operator bool() const { return owner_ != nullptr; }

    private:
        friend class RequestMemory;
        Hold(RequestMemory& owner, std::size_t bytes) : owner_(&owner), bytes_(bytes) {}
        RequestMemory* owner_ = nullptr;
        std::size_t bytes_ = 0;
    };

    explicit RequestMemory(std::size_t limitBytes) : limitBytes_(limitBytes) {}

    // Holds `bytes` until the hold goes; an empty hold when that would pass the limit.
    Hold reserve(std::size_t bytes);

    std::size_t limitBytes() const { return limitBytes_; }
    std::size_t heldBytes() const;
    // The most that was ever held at once.
    std::size_t peakBytes() const;

private:
    void release(std::size_t bytes);

    const std::size_t limitBytes_;
    mutable std::mutex mutex_;
    std::size_t heldBytes_ = 0;
    std::size_t peakBytes_ = 0;
};

} // namespace community
