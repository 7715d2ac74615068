#include "service/CommandRunner.h"

#include "service/BenchmarkException.h"

#include <hexrt/log.h>

namespace {

const std::string kInternalError = "InternalError";

} // namespace

void runCommand(const std::function<void()>& work, const ErrorReporter& reportError) {
    try {
        work();
    } catch (const BenchmarkException& error) {
        hexrt::log::Logger::log(hexrt::log::Error, "error: %s: %s", error.id, std::string(error.what()));
        reportError(error);
    } catch (const std::exception& error) {
        const std::string message = error.what();
        hexrt::log::Logger::log(hexrt::log::Error, "error: %s: %s", kInternalError, message);
        reportError(FatalBenchmarkException(kInternalError, message));
    }
}
