#pragma once
// The process-wide logger. Every message is one whole line, delivered to every sink whose minimum
// severity it reaches, in call order, under one lock: lines from many threads never interleave.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hexrt/format.h"

namespace hexrt::log {

enum Severity : int {
    Debug = 2,
    Info = 3,     // information and progress
    Warning = 4,
    Error = 5,
};

class Message {
public:
    Message(int severity, std::string text);

    int severity() const { return severity_; }
    const std::string& text() const { return text_; }
    // The complete line: "YYYY-MM-DD HH:MM:SS.mmm <severity letter> <text>", without a newline.
    const char* full() const { return full_.c_str(); }

private:
    int severity_;
    std::string text_;
    std::string full_;
};

class Sink {
public:
    virtual ~Sink() = default;
    void setMinSeverity(int severity) { minSeverity_ = severity; }
    int minSeverity() const { return minSeverity_; }
    // Called under the logger's lock, one message at a time.
    virtual void output(const Message& message) = 0;

private:
    int minSeverity_ = Info;
};

class Logger {
public:
    Logger() = default;

    void addSink(std::shared_ptr<Sink> sink);
    void write(int severity, const std::string& text);

    // Makes `logger` the process-wide one; null restores the default, which prints warnings and
    // errors to standard output.
    static void setTheGlobal(std::shared_ptr<Logger> logger);
    static std::shared_ptr<Logger> theGlobal();

    // One line to the process-wide logger.
    static void logCore(int severity, const std::string& text);
    static void log(int severity, const std::string& text) { logCore(severity, text); }
    template <typename First, typename... Rest>
    static void log(int severity, std::string pattern, const First& first, const Rest&... rest) {
        logCore(severity, FormatStrHelper::run(std::move(pattern), first, rest...));
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Sink>> sinks_;
};

} // namespace hexrt::log

namespace hexrt {

// Writes each line to standard output.
class LogSinkPrintf : public log::Sink {
public:
    void output(const log::Message& message) override;
};

} // namespace hexrt
