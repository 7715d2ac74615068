#pragma once
// Row of the device-against-device duel: one result with the scores of both sides; a side
// without a score carries a negative score and reads as null.

#include <cstdint>
#include <string>

#include "records/CursorValue.h"
#include "records/ResultItem.h"

class DuelItem {
public:
    DuelItem(const ResultItem& result, double scoreA, double scoreB);

    static constexpr std::int32_t kColumnCount = 6;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

private:
    std::int64_t m_id = 0;
    std::string m_title;
    std::string m_icon;
    std::string m_unit;
    double m_scoreA = -1.0;
    double m_scoreB = -1.0;
};
