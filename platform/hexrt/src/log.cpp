/*
 * Builds log lines, hands them to sinks and keeps the process-wide logger. logCore() holds the
 * global lock only while it fetches or creates that logger, then writes through its own shared
 * pointer, so replacing the logger meanwhile cannot destroy it mid-write. The line is put together
 * before the logger's own lock is taken.
 */
#include "hexrt/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace hexrt::log {

namespace {

// Values outside the named range still get a letter: 6 and above give F, 1 and below give T.
char severityLetter(int severity) {
    switch (severity) {
    case Debug: return 'D';
    case Info: return 'I';
    case Warning: return 'W';
    case Error: return 'E';
    default: return severity > Error ? 'F' : 'T';
    }
}

std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}

// Function-local statics are built on first use, so logging also works from the constructors of
// other files' static objects.
std::mutex& globalMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Logger>& globalSlot() {
    static std::shared_ptr<Logger> logger;
    return logger;
}

std::shared_ptr<Logger> makeDefaultLogger() {
    auto logger = std::make_shared<Logger>();
    auto sink = std::make_shared<LogSinkPrintf>();
    sink->setMinSeverity(Warning);
    logger->addSink(sink);
    return logger;
}

} // namespace

Message::Message(int severity, std::string text) : severity_(severity), text_(std::move(text)) {
    full_ = timestamp();
    full_ += ' ';
    full_ += severityLetter(severity);
    full_ += ' ';
    full_ += text_;
}

void Logger::addSink(std::shared_ptr<Sink> sink) {
    if (!sink) {
        return;
    }
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Logger::write(int severity, const std::string& text) {
    const Message message(severity, text);
    std::lock_guard lock(mutex_);
    for (const auto& sink : sinks_) {
        // The mutex is not recursive and is held here, so a sink's output() must not log to this
        // same logger.
        if (severity >= sink->minSeverity()) {
            sink->output(message);
        }
    }
}

void Logger::setTheGlobal(std::shared_ptr<Logger> logger) {
    std::lock_guard lock(globalMutex());
    globalSlot() = std::move(logger);
}

std::shared_ptr<Logger> Logger::theGlobal() {
    std::lock_guard lock(globalMutex());
    auto& slot = globalSlot();
    // Also reached after setTheGlobal(null), so the default is built when next needed.
    if (!slot) {
        slot = makeDefaultLogger();
    }
    return slot;
}

void Logger::logCore(int severity, const std::string& text) { theGlobal()->write(severity, text); }

} // namespace hexrt::log

namespace hexrt {

void LogSinkPrintf::output(const log::Message& message) {
    std::string line = message.full();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed per line, so a later crash does not lose it in the stdio buffer.
    std::fflush(stdout);
}

} // namespace hexrt
