/*
 * Runs the work on the calling thread and turns a standard exception into one log line, then one
 * report.
 */
#include "service/CommandRunner.h"

#include "service/BenchmarkException.h"

#include <hexrt/log.h>
#include <systeminfo/message_ids.h>

void runCommand(const std::function<void()>& work, const ErrorReporter& reportError) {
    // BenchmarkException derives from std::runtime_error, so its handler must come first or its id
    // would be lost to InternalError.
    try {
        work();
    } catch (const BenchmarkException& error) {
        hexrt::log::Logger::log(hexrt::log::Error, "error: %s: %s", error.id, std::string(error.what()));
        reportError(error);
    } catch (const std::exception& error) {
        const std::string message = error.what();
        hexrt::log::Logger::log(hexrt::log::Error, "error: %s: %s", sysinf::messages::kInternalError, message);
        reportError(FatalBenchmarkException(sysinf::messages::kInternalError, message));
    }
}
