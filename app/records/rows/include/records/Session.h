#pragma once
// Row of the session history: one run session, or the pseudo-session of best results (id -1).

#include <cstdint>
#include <string>

#include "records/CursorValue.h"

class Session {
public:
    static constexpr std::int32_t kColumnCount = 4;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

    // The session's start in milliseconds since the Unix epoch, or -1 for the best results.
    std::int64_t getId() const { return m_id; }
    void setId(std::int64_t id) { m_id = id; }
    void setConfiguration(const std::string& configuration) { m_configuration = configuration; }
    const std::string& getConfiguration() const { return m_configuration; }
    void setFinished(bool finished) { m_finished = finished; }
    bool isFinished() const { return m_finished; }
    // A dictionary key that marks a session whose run went wrong ("STATUS_CANCELLED",
    // "STATUS_FAILED", "SessionEmpty"); empty for a good one. The history shows it as the
    // column "description".
    void setState(const std::string& state) { m_state = state; }
    const std::string& getState() const { return m_state; }

    // "BestResults" for id -1, otherwise the start in the local time zone, "%Y-%m-%d %H:%M:%S".
    std::string getTitle() const;

private:
    std::int64_t m_id = 0;
    std::string m_configuration;
    bool m_finished = false;
    std::string m_state;
};
