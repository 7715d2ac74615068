#pragma once
// Row of the session history: one run session, or the pseudo-session of best results (id -1).

#include <cstdint>
#include <string>

#include "records/CursorValue.h"

class Session {
public:
    static constexpr std::int32_t kColumnCount = 3;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

    // The session's start in milliseconds since the Unix epoch, or -1 for the best results.
    std::int64_t getId() const { return m_id; }
    void setId(std::int64_t id) { m_id = id; }
    void setConfiguration(const std::string& configuration) { m_configuration = configuration; }
    const std::string& getConfiguration() const { return m_configuration; }
    void setFinished(bool finished) { m_finished = finished; }
    bool isFinished() const { return m_finished; }

    // "BestResults" for id -1, otherwise the start in the local time zone, "%Y-%m-%d %H:%M:%S".
    std::string getTitle() const;

private:
    std::int64_t m_id = 0;
    std::string m_configuration;
    bool m_finished = false;
};
