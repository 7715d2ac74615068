/*
 * Replaces the global OS object with one that keeps formatted log lines in memory and can report
 * an interrupt at a chosen poll.
 */
#include "qxc/testing/recording_os.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace QXC::Testing {

RecordingOS* RecordingOS::Install() {
    OS::Release(&g_os);
    auto* os = new RecordingOS;
    g_os = os;
    return os;
}

void RecordingOS::Log(const char* format, ...) {
    // The arguments are read twice, to measure and then to write. The first pass uses a copy, as a
    // va_list cannot be reused after vsnprintf.
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    lines_.push_back(std::move(text));
}

QXC_Status RecordingOS::GetInterruptStatus() {
    ++polls_;
    // Polls count from 1: a value of 3 lets two polls through and interrupts from the third on.
    // Zero turns this off.
    if (interruptFromPoll_ > 0 && polls_ >= interruptFromPoll_) {
        return QXC_INTERRUPTED;
    }
    return interruptStatus_ != QXC_OK ? interruptStatus_ : OS::GetInterruptStatus();
}

bool RecordingOS::Logged(const std::string& part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Counts whole lines only, unlike the substring search of Logged.
int RecordingOS::CountOf(const std::string& line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

} // namespace QXC::Testing
