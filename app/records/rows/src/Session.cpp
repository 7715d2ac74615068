/*
 * Serves a session as a row of cells, with the title computed from the id, which doubles as the
 * start time.
 */
#include "records/Session.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/LocalDateTime.h>
#include <Poco/Timestamp.h>

#include "records/ColumnNames.h"

const char* Session::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "configuration", "description"};
    return columnNameIn(names, column);
}

CursorValue Session::getValue(std::int32_t column) const {
    switch (column) {
    case 0: return CursorValue::fromInteger(m_id);
    case 1: return CursorValue::fromText(getTitle());
    case 2: return CursorValue::fromText(m_configuration);
    case 3: return CursorValue::fromText(m_state);
    default: return CursorValue::null();
    }
}

std::string Session::getTitle() const {
    if (m_id == -1) {
        return "BestResults";
    }
    // fromEpochTime takes whole seconds, so the milliseconds are dropped: 1700000000999 becomes
    // 1700000000. Sessions started within one second therefore share a title, though their ids
    // differ.
    const Poco::Timestamp start = Poco::Timestamp::fromEpochTime(static_cast<std::time_t>(m_id / 1000));
    return Poco::DateTimeFormatter::format(Poco::LocalDateTime(start), "%Y-%m-%d %H:%M:%S");
}
