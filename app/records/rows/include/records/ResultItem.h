#pragma once
// Row of a result list: one result of one stored result group, with the test entry it belongs to.
// The TestInfo's results and the group's results correspond by position.

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/CursorValue.h"
#include "testlists/TestInfo.h"
#include "testfw/result.h"

class ResultItem {
public:
    static constexpr std::int32_t kColumnCount = 16;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

    void setTestInfo(const TestInfo& info) { m_testInfo = info; }
    const TestInfo& getTestInfo() const { return m_testInfo; }
    void setVariantIndex(std::size_t index) { m_variantIndex = index; }
    void setResultIndex(std::size_t index) { m_resultIndex = index; }
    void setResultGroup(const tfw::ResultGroup& group);
    const tfw::ResultGroup& getResultGroup() const { return m_group; }
    void setImageFolder(const std::string& folder) { m_imageFolder = folder; }
    void setDeviceName(const std::string& name) { m_deviceName = name; }
    const std::string& getDeviceName() const { return m_deviceName; }

    // The group's database row id.
    std::int64_t getId() const { return m_group.id; }
    const std::string& getTestBase() const { return m_testInfo.testBase; }
    std::string getVariantPostfix() const { return m_testInfo.getVariantPostfix(m_variantIndex); }
    std::string getResultPostfix() const { return m_testInfo.getResultPostfix(m_resultIndex); }
    std::string getTestId() const { return m_testInfo.getTestId(m_variantIndex); }
    // test name, variant postfix, result postfix
    std::string getTitle() const { return m_testInfo.getResultTitle(m_resultIndex, m_variantIndex); }
    // image folder "/" title ".png"
    std::string getIcon() const;

    // 0 without a result; OK 1, INCOMPATIBLE and FAILED 2, CANCELLED 3.
    std::int64_t getStatus() const;
    // "Results_NA", a status key, or the score with its unit ("1234.57 frames", "*" when the
    // result was held to the display's refresh rate).
    std::string getMajorText() const;
    // The error text of a failed result, or "(fps Fps)" and the configuration of an OK one.
    std::string getMinorText() const;
    std::string getErrorText() const;
    double getPrimaryScore() const;
    double getSecondaryScore() const;
    std::string getPrimaryUnit() const;
    std::string getSecondaryUnit() const { return "Fps"; }

private:
    // The group's result at the result index, or null.
    const tfw::Result* result() const;

    TestInfo m_testInfo;
    std::size_t m_variantIndex = 0;
    std::size_t m_resultIndex = 0;
    tfw::ResultGroup m_group;
    std::string m_imageFolder;
    std::string m_deviceName;
};
