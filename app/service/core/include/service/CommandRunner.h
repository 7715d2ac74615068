#pragma once
// The handling around every command of the service, on the command thread: a BenchmarkException
// is logged and reported as it is; any other standard exception is logged and reported as the
// fatal "InternalError" with its text. Errors that are not standard exceptions pass through.

#include <functional>

class BenchmarkException;

using ErrorReporter = std::function<void(const BenchmarkException&)>;

void runCommand(const std::function<void()>& work, const ErrorReporter& reportError);
