/*
 * Replaces the global logger with one that feeds a recording sink, so a test can search the
 * messages logged during the object's life. Destruction sets the global logger to null and does
 * not bring back an earlier one, so captures should not be nested.
 */
#pragma once
// Collects the lines of the process-wide logger while it lives.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <hexrt/log.h>

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<Sink>()) {
        auto logger = std::make_shared<hexrt::log::Logger>();
        // Set to debug level so that low-severity messages are recorded too.
        sink_->setMinSeverity(hexrt::log::Debug);
        logger->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger);
    }
    ~LogCapture() { hexrt::log::Logger::setTheGlobal(nullptr); }

    const std::vector<std::string>& lines() const { return sink_->lines; }
    bool contains(const std::string& line) const {
        return std::find(lines().begin(), lines().end(), line) != lines().end();
    }
    std::size_t countContaining(const std::string& part) const {
        return std::count_if(lines().begin(), lines().end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

private:
    struct Sink : hexrt::log::Sink {
        void output(const hexrt::log::Message& message) override { lines.push_back(message.text()); }
        std::vector<std::string> lines;
    };
    // Shared with the logger, so lines() stays valid for the whole life of the capture.
    std::shared_ptr<Sink> sink_;
};
