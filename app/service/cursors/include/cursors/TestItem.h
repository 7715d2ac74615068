#pragma once
// Row of the test list: one variant of one catalogue test, with its check mark and the reasons
// why it cannot run on the selected configuration.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/CursorValue.h"
#include "testlists/TestInfo.h"

class TestItem {
public:
    static constexpr std::int32_t kColumnCount = 12;
    static const char* columnName(std::int32_t column);
    // "_id" is the row object's address: unique among the rows a cursor holds, not stable across
    // replacements of the rows.
    CursorValue getValue(std::int32_t column) const;

    void setTestInfo(const TestInfo& info) { m_testInfo = info; }
    const TestInfo& getTestInfo() const { return m_testInfo; }
    void setVariantIndex(std::size_t index) { m_variantIndex = index; }
    std::size_t getVariantIndex() const { return m_variantIndex; }
    void setChecked(bool checked) { m_checked = checked; }
    bool isChecked() const { return m_checked; }
    void setImageFolder(const std::string& folder) { m_imageFolder = folder; }

    const std::string& getTestBase() const { return m_testInfo.testBase; }
    std::string getVariantPostfix() const { return m_testInfo.getVariantPostfix(m_variantIndex); }
    std::string getTestId() const { return m_testInfo.getTestId(m_variantIndex); }
    // image folder "/" test id ".png"
    std::string getIcon() const;
    bool hasRequirement(const std::string& requirement) const { return m_testInfo.hasRequirement(requirement); }

    // Appends the text unless an equal one is present.
    void addIncompatibility(const std::string& text);
    // Removes every equal text, keeping the order of the rest.
    void removeIncompatibility(std::string text);
    const std::vector<std::string>& getIncompatibilities() const { return m_incompatibilities; }
    // Available: no incompatibility.
    bool isEnabled() const { return m_incompatibilities.empty(); }

private:
    TestInfo m_testInfo;
    std::size_t m_variantIndex = 0;
    bool m_checked = false;
    std::vector<std::string> m_incompatibilities;
    std::string m_imageFolder;
};
