/*
 * Stores a failure with its message, or throws it at once when the result was built as throwing.
 */
#include "hexrt/result.h"

namespace hexrt {

Result Result::s_throwingResult{Result::Throwing{}};

void Result::setError(const std::string& message) {
    if (throwing_) {
        throw ResultError(message);
    }
    error_ = true;
    message_ = message;
}

void Result::clear() {
    error_ = false;
    message_.clear();
}

} // namespace hexrt
