#pragma once
// Row of the comparison with other devices: one device's score in one test.

#include <cstdint>
#include <string>

#include "records/CursorValue.h"

class CompareResult {
public:
    static constexpr std::int32_t kColumnCount = 10;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

    void setId(std::int64_t id) { m_id = id; }
    // "on" is stored as the empty variant.
    void setVariant(const std::string& variant);
    void setTestBase(const std::string& testBase) { m_testBase = testBase; }
    void setSubType(const std::string& subType) { m_subType = subType; }
    void setApi(const std::string& api) { m_api = api; }
    void setTitle(const std::string& title) { m_title = title; }
    void setIcon(const std::string& icon) { m_icon = icon; }
    void setPrimaryUnit(const std::string& unit) { m_primaryUnit = unit; }
    void setSecondaryUnit(const std::string& unit) { m_secondaryUnit = unit; }
    void setMaxScore(double score) { m_maxScore = score; }
    void setPrimaryScore(double score) { m_primaryScore = score; }
    void setSecondaryScore(double score) { m_secondaryScore = score; }

    const std::string& getIcon() const { return m_icon; }
    double getMaxScore() const { return m_maxScore; }
    double getPrimaryScore() const { return m_primaryScore; }
    // Frames per second of the result; -1 when it has none.
    double getSecondaryScore() const { return m_secondaryScore; }
    // api "_" testBase, then "_" variant when there is one.
    std::string getTestId() const;
    // testBase, then "_" variant and "_" subType, each only when not empty.
    std::string getTestKey() const;

private:
    std::int64_t m_id = 0;
    std::string m_variant;
    std::string m_testBase;
    std::string m_subType;
    std::string m_api;
    std::string m_title;
    std::string m_icon;
    std::string m_primaryUnit;
    std::string m_secondaryUnit;
    double m_maxScore = -1.0;
    double m_primaryScore = -1.0;
    double m_secondaryScore = -1.0;
};
