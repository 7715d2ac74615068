#pragma once
// Outcome of an operation that can fail without throwing, such as parsing JSON text.

#include <stdexcept>
#include <string>

namespace hexrt {

// Raised through a throwing result.
class ResultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Result {
public:
    Result() = default;

    bool error() const { return error_; }
    bool ok() const { return !error_; }
    const char* what() const { return message_.c_str(); }

    // Records a failure; a throwing result raises ResultError with the message instead and keeps
    // no state, so the shared throwing result is safe to pass from any thread.
    void setError(const std::string& message);
    void clear();
    bool isThrowing() const { return throwing_; }

    // Pass this where a failure should throw.
    static Result s_throwingResult;

private:
    struct Throwing {};
    explicit Result(Throwing) : throwing_(true) {}

    bool throwing_ = false;
    bool error_ = false;
    std::string message_;
};

} // namespace hexrt
