/*
 * Swaps in a global logger whose one sink stores messages under a mutex, which the readers take as
 * well while they copy the list.
 */
#include "ui/testing/LogCapture.h"

namespace ui_testing {

class LogCapture::Sink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        std::lock_guard<std::mutex> guard(mutex);
        lines.emplace_back(message.severity(), message.text());
    }

    mutable std::mutex mutex;
    std::vector<std::pair<int, std::string>> lines;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    // The minimum is lowered to Debug so that debug lines reach the list too.
    sink_->setMinSeverity(hexrt::log::Debug);
    auto logger = std::make_shared<hexrt::log::Logger>();
    logger->addSink(sink_);
    hexrt::log::Logger::setTheGlobal(logger);
}

LogCapture::~LogCapture() {
    hexrt::log::Logger::setTheGlobal(nullptr);
}

std::vector<std::pair<int, std::string>> LogCapture::lines() const {
    std::lock_guard<std::mutex> guard(sink_->mutex);
    return sink_->lines;
}

std::size_t LogCapture::count(int severity, const std::string& text) const {
    std::size_t found = 0;
    // The loop walks a copy, so the lock is free while the texts are compared.
    for (const auto& [lineSeverity, line] : lines()) {
        found += lineSeverity == severity && line == text;
    }
    return found;
}

} // namespace ui_testing
