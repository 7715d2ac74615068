#pragma once
// Row of the configurations: a device or graphics interface that tests can run on. The
// system-information gateway fills name, type, error, interfaces, features and the enabled flag;
// the test catalogue gives the id and the checked flag.

#include <cstdint>
#include <string>
#include <vector>

#include "records/CursorValue.h"
#include "testfw/api_definition.h"

class Configuration {
public:
    static constexpr std::int32_t kColumnCount = 8;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

    void setName(const std::string& name) { m_name = name; }
    void setType(const std::string& type) { m_type = type; }
    // A status identifier such as "STATUS_CUDA_LOWER_30" when the configuration cannot run tests.
    void setError(const std::string& error) { m_error = error; }
    void setApiDefinitions(const std::vector<tfw::ApiDefinition>& definitions) { m_apiDefinitions = definitions; }
    // Stored sorted ascending.
    void setFeatures(const std::vector<std::string>& features);
    void setId(std::int64_t id) { m_id = id; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setChecked(bool checked) { m_checked = checked; }

    std::string getName() const { return m_name; }
    std::string getType() const { return m_type; }
    std::string getError() const { return m_error; }
    std::vector<tfw::ApiDefinition> getApiDefinitions() const { return m_apiDefinitions; }
    std::vector<std::string> getFeatures() const { return m_features; }
    std::int64_t getId() const { return m_id; }
    bool isEnabled() const { return m_enabled; }
    bool isChecked() const { return m_checked; }
    // The OR of the type bits of all API definitions; 0 for none.
    std::int32_t getApiMask() const;
    // Binary search in the sorted features.
    bool hasFeature(std::string name) const;

private:
    std::string m_name;
    std::string m_type;
    std::string m_error;
    std::vector<tfw::ApiDefinition> m_apiDefinitions;
    std::vector<std::string> m_features;
    std::int64_t m_id = 0;
    bool m_enabled = true;
    bool m_checked = false;
};
