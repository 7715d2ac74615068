/*
 * Declares the table of 16-bit numbers from which TableRandom draws its values.
 */
#pragma once

#include <cstdint>

namespace QXC {

constexpr int kRandomTableSize = 1000;
extern const std::uint16_t kRandomTable[kRandomTableSize];

} // namespace QXC
