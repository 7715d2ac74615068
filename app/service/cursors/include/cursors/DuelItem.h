#pragma once
// Row of the device-against-device duel: one result with the scores and frame rates of both
// sides; a side without a score (or a frame rate) carries a negative value and reads as null.

#include <cstdint>
#include <string>

#include "records/CursorValue.h"
#include "records/ResultItem.h"

class DuelItem {
public:
    // A side is its score and its frames per second.
    struct Side {
        double score = -1.0;
        double fps = -1.0;
    };
    DuelItem(const ResultItem& result, double scoreA, double scoreB);
    DuelItem(const ResultItem& result, Side a, Side b);

    static constexpr std::int32_t kColumnCount = 8;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

private:
    std::int64_t m_id = 0;
    std::string m_title;
    std::string m_icon;
    std::string m_unit;
    double m_scoreA = -1.0;
    double m_scoreB = -1.0;
    double m_fpsA = -1.0;
    double m_fpsB = -1.0;
};
