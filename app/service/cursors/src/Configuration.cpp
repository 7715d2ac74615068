/*
 * Turns one configuration into the cells of a list row and answers queries about its interfaces
 * and features. getValue works out the icon path and the joined interface names on each read from
 * the stored members. setFeatures and hasFeature belong together: the first sorts, the second
 * relies on that order.
 */
#include "cursors/Configuration.h"

#include <algorithm>

#include "cursors/ListCursor.h"

namespace {

// Changes only A to Z, whatever the locale; other bytes, such as those of accented UTF-8 letters,
// pass through.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

const char* Configuration::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "icon", "type", "error", "isEnabled", "isChecked", "api"};
    return columnNameIn(names, column);
}

CursorValue Configuration::getValue(std::int32_t column) const {
    switch (column) {
    case 0: return CursorValue::fromInteger(m_id);
    case 1: return CursorValue::fromText(m_name);
    case 2: return CursorValue::fromText("asset:/config_" + lowerAscii(m_type));
    case 3: return CursorValue::fromText(m_type);
    case 4: return CursorValue::fromText(m_error);
    case 5: return CursorValue::fromInteger(m_enabled ? 1 : 0);
    case 6: return CursorValue::fromInteger(m_checked ? 1 : 0);
    case 7: {
        std::string api;
        for (std::size_t i = 0; i < m_apiDefinitions.size(); ++i) {
            // The separator goes before each name but the first, so no interfaces give an empty
            // text and two give one bar between them.
            api += (i ? "|" : "") + tfw::ApiDefinition::typeToString(m_apiDefinitions[i].type);
        }
        return CursorValue::fromText(api);
    }
    default: return CursorValue::null();
    }
}

void Configuration::setFeatures(const std::vector<std::string>& features) {
    m_features = features;
    // The binary search in hasFeature is only valid on this order.
    std::sort(m_features.begin(), m_features.end());
}

std::int32_t Configuration::getApiMask() const {
    std::int32_t mask = 0;
    for (const tfw::ApiDefinition& definition : m_apiDefinitions) {
        mask |= definition.type;
    }
    return mask;
}

bool Configuration::hasFeature(std::string name) const {
    return std::binary_search(m_features.begin(), m_features.end(), name);
}
