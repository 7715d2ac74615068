#pragma once
// Captures the lines of the process-wide logger while it lives, and restores the default after.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <hexrt/log.h>

namespace ui_testing {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line as (severity, text), in order.
    std::vector<std::pair<int, std::string>> lines() const;
    std::size_t count(int severity, const std::string& text) const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

} // namespace ui_testing
