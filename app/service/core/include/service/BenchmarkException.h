#pragma once
// Errors of the service's commands: a message identifier (naming a title and a body in the
// dictionaries) and a message text. A fatal error stops the service once its message is shown.

#include <stdexcept>
#include <string>

class BenchmarkException : public std::runtime_error {
public:
    BenchmarkException(const std::string& id, const std::string& message);
    BenchmarkException(const BenchmarkException&) = default;
    ~BenchmarkException() override;

    // A new heap copy of the same class, owned by the caller.
    virtual BenchmarkException* clone() const;
    virtual bool isFatal() const;

    std::string id;
};

class FatalBenchmarkException : public BenchmarkException {
public:
    using BenchmarkException::BenchmarkException;
    FatalBenchmarkException(const FatalBenchmarkException&) = default;
    ~FatalBenchmarkException() override;

    FatalBenchmarkException* clone() const override;
    bool isFatal() const override;
};
