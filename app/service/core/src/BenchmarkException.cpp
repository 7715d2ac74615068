/*
 * Carries an error's id and text; clone and isFatal answer for the object's own class, so an error
 * held by its base can be copied without slicing.
 */
#include "service/BenchmarkException.h"

BenchmarkException::BenchmarkException(const std::string& id, const std::string& message)
    : std::runtime_error(message), id(id) {}

BenchmarkException::~BenchmarkException() = default;

// The caller owns the copy.
BenchmarkException* BenchmarkException::clone() const { return new BenchmarkException(*this); }

bool BenchmarkException::isFatal() const { return false; }

FatalBenchmarkException::~FatalBenchmarkException() = default;

FatalBenchmarkException* FatalBenchmarkException::clone() const {
    return new FatalBenchmarkException(*this);
}

bool FatalBenchmarkException::isFatal() const { return true; }
