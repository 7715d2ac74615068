#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace filemirror {

// The chaining value of an MD5 digest.
struct Md5State {
    std::uint32_t a = 0x67452301;
    std::uint32_t b = 0xefcdab89;
    std::uint32_t c = 0x98badcfe;
    std::uint32_t d = 0x10325476;
};

// At most this many messages are compressed side by side.
inline constexpr std::size_t kMd5Lanes = 16;

// Compresses `blocks` consecutive 64-byte blocks into each lane's state: lane i reads
// data[i] .. data[i] + 64 * blocks. Lanes whose data is null keep their state. Runs on the
// widest vector unit the processor has; the cost of a call hardly depends on how many of the
// lanes are in use.
void md5CompressLanes(Md5State* states, const unsigned char* const* data, std::size_t lanes, std::size_t blocks);
// One message, on whichever of the vector and scalar code is faster for a single lane.
void md5Compress(Md5State& state, const unsigned char* data, std::size_t blocks);
// One message without vector units: the fallback, and the reference for the vector code.
void md5CompressScalar(Md5State& state, const unsigned char* data, std::size_t blocks);

// An MD5 digest fed in pieces of any size. Whole blocks go straight to the compression; the
// bytes of an unfinished block wait in `carry`. A caller that compresses a stream's blocks
// itself (side by side with other streams) completes the carried block first (`fillCarry`),
// then hands whole blocks and keeps `length` up to date through `addCompressed`.
class Md5Stream {
public:
    void update(const unsigned char* data, std::size_t size);
    // Takes up to the bytes that complete the carried block from `data`; returns how many it
    // took. When the carry is full afterwards, it is compressed on the calling thread.
    std::size_t fillCarry(const unsigned char* data, std::size_t size);
    std::size_t carried() const { return carried_; }
    Md5State& state() { return state_; }
    // Counts `blocks` whole blocks that the caller compressed into `state()`.
    void addCompressed(std::size_t blocks) { length_ += 64 * static_cast<std::uint64_t>(blocks); }
    // Lowercase hexadecimal digest of every byte since construction or the last finish; starts
    // a new digest afterwards.
    std::string finishHex();

private:
    Md5State state_;
    std::uint64_t length_ = 0;  // bytes compressed or carried
    unsigned char carry_[64] = {};
    std::size_t carried_ = 0;
};

} // namespace filemirror
