#pragma once
// How the Direct3D 11 layer reports a failed creation, Map or view creation: an exception naming
// the signature of the method that made the call. The layer does not catch it.

#include <stdexcept>
#include <string>

namespace UVQ {

[[noreturn]] inline void ThrowUnexpectedError(const char* signature) {
    throw std::runtime_error(std::string("Unexpected error code at: ") + signature);
}

} // namespace UVQ
