/*
 * Turns one result of a stored group into the cells of a list row. The result index picks both the
 * result in the group and its unit in the test entry, while the variant index affects only names
 * and ids. Cells are derived when read, so the setters may run in any order but must all be done
 * before reading. Result fields are reached through result(), which checks the index; each reader
 * has its own answer when it returns null.
 */
#include "records/ResultItem.h"

#include <locale>
#include <sstream>

#include "records/ColumnNames.h"

namespace {

// The way a standard stream writes a double by default: six significant digits, general form.
std::string streamText(double value) {
    std::ostringstream out;
    // The classic locale keeps the decimal point and adds no digit grouping, whatever the global
    // locale is. 1234.567 gives "1234.57" and 1234567 gives "1.23457e+06".
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

const char* ResultItem::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "description", "major", "minor", "icon",
        "testId", "group", "variantOf", "variantName", "status", "primaryScore", "primaryUnit",
        "secondaryScore", "secondaryUnit", "deviceName"};
    return columnNameIn(names, column);
}

CursorValue ResultItem::getValue(std::int32_t column) const {
    switch (column) {
    case 0: return CursorValue::fromInteger(getId());
    case 1: return CursorValue::fromText(getTitle());
    case 2: return CursorValue::fromText(m_testInfo.testName + "_desc");
    case 3: return CursorValue::fromText(getMajorText());
    case 4: return CursorValue::fromText(getMinorText());
    case 5: return CursorValue::fromText(getIcon());
    case 6: return CursorValue::fromText(getTestId());
    case 7: return CursorValue::fromText(m_testInfo.groupName);
    // The variant postfix is left out here and given in the next column, so the variants of one
    // result share this text.
    case 8: return CursorValue::fromText(m_testInfo.testName + getResultPostfix());
    case 9: return CursorValue::fromText(getVariantPostfix());
    case 10: return CursorValue::fromInteger(getStatus());
    case 11: return CursorValue::fromReal(getPrimaryScore());
    case 12: return CursorValue::fromText(getPrimaryUnit());
    case 13: return CursorValue::fromReal(getSecondaryScore());
    case 14: return CursorValue::fromText(getSecondaryUnit());
    case 15: return CursorValue::fromText(m_deviceName);
    default: return CursorValue::null();
    }
}

void ResultItem::setResultGroup(const tfw::ResultGroup& group) {
    // A caller may hand back the reference from getResultGroup(); copying the group onto itself is
    // then skipped.
    if (&group != &m_group) {
        m_group = group;
    }
}

std::string ResultItem::getIcon() const {
    // The title carries both postfixes, so the path depends on variant and result. An empty folder
    // gives a path that starts with "/".
    return m_imageFolder + "/" + getTitle() + ".png";
}

const tfw::Result* ResultItem::result() const {
    // The pointer leads into m_group and must not be kept across setResultGroup(). A row without a
    // group has no results and gives null.
    return m_resultIndex < m_group.results.size() ? &m_group.results[m_resultIndex] : nullptr;
}

std::int64_t ResultItem::getStatus() const {
    const tfw::Result* row = result();
    if (!row) {
        return 0;
    }
    switch (row->status) {
    case tfw::Result::OK: return 1;
    case tfw::Result::INCOMPATIBLE:
    case tfw::Result::FAILED: return 2;
    case tfw::Result::CANCELLED: return 3;
    }
    // A status that matches no label counts as no result.
    return 0;
}

std::string ResultItem::getMajorText() const {
    const tfw::Result* row = result();
    if (!row) {
        return "Results_NA";
    }
    switch (row->status) {
    case tfw::Result::CANCELLED:
        return "STATUS_CANCELLED";
    case tfw::Result::INCOMPATIBLE:
    case tfw::Result::FAILED:
        return "STATUS_FAILED";
    case tfw::Result::OK:
        // Every scene run carries a vsync flag; only a run held to the refresh rate is marked.
        return streamText(row->score) + " " + getPrimaryUnit() + (row->gfx_result.is_vsync_limited ? "*" : "");
    }
    return "Results_NA";
}

std::string ResultItem::getMinorText() const {
    const tfw::Result* row = result();
    if (!row) {
        return std::string();
    }
    switch (row->status) {
    case tfw::Result::INCOMPATIBLE:
    case tfw::Result::FAILED: {
        const std::string error = getErrorText();
        // The row exists here, so this marker can only be the stored error string itself; it is
        // shown as nothing.
        return error == "Results_NA" ? std::string() : error;
    }
    case tfw::Result::OK: {
        std::string text;
        const double fps = getSecondaryScore();
        // A negative rate means there is none and is left out, while 0 is still shown as "(0
        // Fps)".
        if (fps >= 0.0) {
            text = "(" + streamText(fps) + " " + getSecondaryUnit() + ")";
        }
        if (!m_group.configuration.empty()) {
            // The line break is added only after a rate, so a configuration on its own starts the
            // text.
            text += (text.empty() ? "" : "\n") + m_group.configuration;
        }
        return text;
    }
    case tfw::Result::CANCELLED:
        break;
    }
    return std::string();
}

std::string ResultItem::getErrorText() const {
    const tfw::Result* row = result();
    return row ? row->error_string : std::string("Results_NA");
}

double ResultItem::getPrimaryScore() const {
    const tfw::Result* row = result();
    // A missing result also reads as 0, so only the status tells it from a real score of 0.
    return row ? row->score : 0.0;
}

double ResultItem::getSecondaryScore() const {
    const tfw::Result* row = result();
    return row ? row->gfx_result.fps : 0.0;
}

std::string ResultItem::getPrimaryUnit() const {
    // The index is checked against the test entry, not the group, as the two lists may differ in
    // length. Beyond its end the unit is empty.
    return m_resultIndex < m_testInfo.results.size() ? m_testInfo.results[m_resultIndex].unit : std::string();
}
