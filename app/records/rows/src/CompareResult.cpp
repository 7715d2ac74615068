/*
 * Serves one device's score as a row of typed cells addressed by column number. The names and the
 * cells are two separate lists tied only by position, so a column that is added or moved must
 * change in both and in kColumnCount. Identifiers are joined from the stored parts on each call,
 * so the setters may run in any order.
 */
#include "records/CompareResult.h"

#include "records/ColumnNames.h"

const char* CompareResult::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "icon", "api", "testId",
        "maxScore", "primaryScore", "primaryUnit", "secondaryScore", "secondaryUnit"};
    return columnNameIn(names, column);
}

CursorValue CompareResult::getValue(std::int32_t column) const {
    switch (column) {
    case 0: return CursorValue::fromInteger(m_id);
    case 1: return CursorValue::fromText(m_title);
    case 2: return CursorValue::fromText(m_icon);
    case 3: return CursorValue::fromText(m_api);
    case 4: return CursorValue::fromText(getTestId());
    case 5: return CursorValue::fromReal(m_maxScore);
    case 6: return CursorValue::fromReal(m_primaryScore);
    case 7: return CursorValue::fromText(m_primaryUnit);
    case 8: return CursorValue::fromReal(m_secondaryScore);
    case 9: return CursorValue::fromText(m_secondaryUnit);
    default: return CursorValue::null();
    }
}

void CompareResult::setVariant(const std::string& variant) {
    if (variant == "on") {
        m_variant.clear();
    } else {
        m_variant = variant;
    }
}

std::string CompareResult::getTestId() const {
    std::string id = m_api + "_" + m_testBase;
    // With api "gl" and test base "x", variant "off" gives "gl_x_off", while "on" was stored empty
    // and gives "gl_x".
    if (!m_variant.empty()) {
        id += "_" + m_variant;
    }
    return id;
}

std::string CompareResult::getTestKey() const {
    std::string key = m_testBase;
    if (!m_variant.empty()) {
        key += "_" + m_variant;
    }
    // The subtype enters only this key, so rows that differ in nothing else share one test id.
    if (!m_subType.empty()) {
        key += "_" + m_subType;
    }
    return key;
}
