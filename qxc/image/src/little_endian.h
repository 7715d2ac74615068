/*
 * Assembles integers from single bytes, lowest address first, so the result depends neither on the
 * host's byte order nor on the pointer's alignment. No length is taken: the caller must know that
 * all the bytes read are there.
 */
#pragma once
// Little-endian numbers of file headers.

#include <cstdint>

namespace QXC {

inline std::uint32_t ReadU32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::uint64_t ReadU64(const std::uint8_t* bytes) {
    return static_cast<std::uint64_t>(ReadU32(bytes)) | static_cast<std::uint64_t>(ReadU32(bytes + 4)) << 32;
}

inline std::uint32_t ReadU24(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16;
}

// The bytes are joined as unsigned and then reinterpreted, so FF FF gives -1.
inline std::int16_t ReadS16(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

} // namespace QXC
