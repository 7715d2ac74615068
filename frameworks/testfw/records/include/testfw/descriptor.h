#pragma once
// The test description records: what test to create and how to run it.

#include <cstdint>
#include <string>
#include <vector>

#include "hexrt/json.h"
#include "testfw/api_definition.h"
#include "testfw/serializable.h"

namespace tfw {

// The framebuffer a test asks for; sizes are bits per channel, -1 meaning not requested.
class Config : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    int32_t red_size = 5;
    int32_t green_size = 6;
    int32_t blue_size = 5;
    int32_t depth_size = 16;
    int32_t alpha_size = -1;
    int32_t stencil_size = -1;
    int32_t samples = -1;
    bool exact = false;
    bool vsync = true;
};

// The compute interface a compute test uses.
class Compute : public Serializable {
public:
    enum Type : int32_t { UNSET = 0, CL = 1, CS = 2, CU = 3, MTL = 4, RS = 5 };

    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    Type type = UNSET;
    int32_t config_index = 0;
    int32_t iter_count = -1;
    bool dump = false;
    bool warmup = true;
    bool fastmath = true;
    bool verify = false;
    float verifyEps = 0.0f;
};

class Graphics : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    std::vector<ApiDefinition> versions;  // the interfaces the test can run on, in given order
    std::string deviceid;                 // the device chosen for the run
    int32_t device_index = -1;
    Config config;
    bool fullscreen = false;
};

class Environment : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    int32_t width = 0;
    int32_t height = 0;
    std::string read_path;   // folder the test reads its data from
    std::string write_path;  // folder the test writes its files to
    Graphics graphics;
    Compute compute;
    std::string locale;
    std::string device;
    std::string os;
    std::string timestamp;
};

class Descriptor : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    // Typed reads of raw_config: the value when the key holds that JSON kind, else the default.
    bool getBool(const std::string& key, bool fallback) const;
    double getNumber(const std::string& key, double fallback) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    // Required reads; throw std::runtime_error "'<key>' not set or invalid type".
    double requireNumber(const std::string& key) const;
    std::string requireString(const std::string& key) const;

    int32_t version = 1;
    std::string test_id;
    std::string factory_method;  // the library export called is "create_test_" + factory_method
    std::string jclass;
    Environment env;
    hexrt::JsonValue raw_config;  // the test's own settings, stored and written unchanged
    std::string data_prefix;      // the test's data folder below the application's data folder
    std::vector<std::string> preload_libs;  // libraries loaded before the factory is looked up
};

} // namespace tfw
