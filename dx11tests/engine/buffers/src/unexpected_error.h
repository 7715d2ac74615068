#pragma once

#include <stdexcept>
#include <string>

namespace UVQ {

// A failed Direct3D creation or Map, reported with the signature of the method that made it.
[[noreturn]] inline void ThrowUnexpectedError(const char* signature) {
    throw std::runtime_error(std::string("Unexpected error code at: ") + signature);
}

} // namespace UVQ
