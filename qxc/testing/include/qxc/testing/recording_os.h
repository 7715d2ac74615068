#pragma once
// Test support: a platform object that keeps every log line, counts the interrupt polls and
// reports the interrupt status a test sets, an interrupt from a chosen poll on, or the interrupt flag. Install() makes it the process's g_os; release it with QXC::OS::Release(&g_os).

#include <string>
#include <vector>

#include "qxc/os.h"

namespace QXC::Testing {

class RecordingOS : public OS {
public:
    // A new object stored in g_os (an earlier one is released).
    static RecordingOS* Install();

    void Sleep(int /*ms*/) override {}
    double GetTimeMs() override { return 0.0; }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    QXC_Status GetInterruptStatus() override;

    void SetInterruptStatus(QXC_Status status) { interruptStatus_ = status; }
    // Interrupted from poll number `poll` on (1-based, counted from the last ResetPolls); never
    // when 0.
    void InterruptFromPoll(int poll) { interruptFromPoll_ = poll; }
    int PollCount() const { return polls_; }
    void ResetPolls() { polls_ = 0; }
    // The formatted texts, without the "Log: " prefix, in call order.
    const std::vector<std::string>& Lines() const { return lines_; }
    int CountOf(const std::string& line) const;
    // Whether some line contains the text.
    bool Logged(const std::string& part) const;
    void ClearLines() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    QXC_Status interruptStatus_ = QXC_OK;
    int interruptFromPoll_ = 0;
    int polls_ = 0;
};

} // namespace QXC::Testing
