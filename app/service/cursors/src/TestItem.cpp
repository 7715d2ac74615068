/*
 * Answers the cells of one test row by column index and keeps its incompatibility texts free of
 * duplicates. The names in columnName and the cases in getValue are paired only by index, so a new
 * or moved column has to change in both. Adding or removing an incompatibility changes what column
 * 4 returns on its next read.
 */
#include "cursors/TestItem.h"

#include <algorithm>

#include "cursors/ListCursor.h"

const char* TestItem::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "icon", "description", "incompatibilityText",
        "isEnabled", "isChecked", "group", "variantOf", "variantName", "isRunalone", "api"};
    return columnNameIn(names, column);
}

CursorValue TestItem::getValue(std::int32_t column) const {
    switch (column) {
    // The id is the address of this object, so a copy of the item at another place in memory has a
    // different id.
    case 0: return CursorValue::fromInteger(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(this)));
    case 1: return CursorValue::fromText(getTestId());
    case 2: return CursorValue::fromText(getIcon());
    case 3: return CursorValue::fromText(m_testInfo.testName + "_desc");
    // Only the text added last is shown; once it is removed, the one added before it appears
    // again.
    case 4: return CursorValue::fromText(m_incompatibilities.empty() ? std::string() : m_incompatibilities.back());
    case 5: return CursorValue::fromInteger(isEnabled() ? 1 : 0);
    case 6: return CursorValue::fromInteger(m_checked ? 1 : 0);
    case 7: return CursorValue::fromText(m_testInfo.groupName);
    case 8: return CursorValue::fromText(m_testInfo.testName);
    case 9: return CursorValue::fromText(getVariantPostfix());
    case 10: return CursorValue::fromInteger(hasRequirement("runalone") ? 1 : 0);
    case 11: return CursorValue::fromText(m_testInfo.apiPrefix);
    default: return CursorValue::null();
    }
}

std::string TestItem::getIcon() const {
    return m_imageFolder + "/" + getTestId() + ".png";
}

void TestItem::addIncompatibility(const std::string& text) {
    if (std::find(m_incompatibilities.begin(), m_incompatibilities.end(), text) == m_incompatibilities.end()) {
        m_incompatibilities.push_back(text);
    }
}

// The text is taken by value so that it stays intact during the erase even when the caller passes
// an element of the list.
void TestItem::removeIncompatibility(std::string text) {
    std::erase(m_incompatibilities, text);
}
