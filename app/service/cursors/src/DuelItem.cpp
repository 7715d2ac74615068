/*
 * Builds a comparison row from one result and the numbers of two sides, then serves it cell by
 * cell. The constructors copy what they need from the result, so the row does not refer to it
 * later. The members keep a missing number as a negative value, and getValue turns it into null on
 * reading.
 */
#include "cursors/DuelItem.h"

#include "cursors/ListCursor.h"

namespace {

// Null for a negative score or frame rate and for NaN.
CursorValue scoreValue(double score) {
    // Zero passes as a real value, so a side that scored 0.0 is not shown as missing.
    return score >= 0.0 ? CursorValue::fromReal(score) : CursorValue::null();
}

} // namespace

DuelItem::DuelItem(const ResultItem& result, double scoreA, double scoreB)
    : m_id(result.getId()),
      m_title(result.getTitle()),
      m_icon(result.getIcon()),
      m_unit(result.getPrimaryUnit()),
      m_scoreA(scoreA),
      m_scoreB(scoreB) {}

// The delegated constructor leaves both frame rates at -1.0, which reads as null, until they are
// filled in here.
DuelItem::DuelItem(const ResultItem& result, Side a, Side b) : DuelItem(result, a.score, b.score) {
    m_fpsA = a.fps;
    m_fpsB = b.fps;
}

const char* DuelItem::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "icon", "unit", "scoreA", "scoreB", "fpsA", "fpsB"};
    return columnNameIn(names, column);
}

CursorValue DuelItem::getValue(std::int32_t column) const {
    switch (column) {
    case 0: return CursorValue::fromInteger(m_id);
    case 1: return CursorValue::fromText(m_title);
    case 2: return CursorValue::fromText(m_icon);
    case 3: return CursorValue::fromText(m_unit);
    case 4: return scoreValue(m_scoreA);
    case 5: return scoreValue(m_scoreB);
    case 6: return scoreValue(m_fpsA);
    case 7: return scoreValue(m_fpsB);
    default: return CursorValue::null();
    }
}
