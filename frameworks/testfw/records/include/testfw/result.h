#pragma once
// The result records: one run of a test yields a result group of results and charts.

#include <cstdint>
#include <string>
#include <vector>

#include "testfw/descriptor.h"
#include "testfw/serializable.h"

namespace tfw {

class Samples : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    std::vector<double> values;
    std::string name;
};

// Each series of `values` plotted against `domain`.
class Chart : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    Samples domain;
    std::vector<Samples> values;
    std::string chart_id;
    std::string domain_axis;
    std::string sample_axis;
};

class GfxResult : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    // An empty graphics result writes null.
    hexrt::JsonValue toJSON() const override;

    // Frame times, processor frequencies and the vsync flag do not count.
    bool isEmpty() const;

    double fps = -1.0;
    int32_t frame_count = -1;
    int32_t egl_config_id = -1;
    std::vector<int32_t> frametimes;
    std::string vendor;
    std::string renderer;
    std::string graphics_version;
    int32_t surface_width = -1;
    int32_t surface_height = -1;
    std::vector<std::string> extra_data;
    std::vector<std::vector<int32_t>> cpufreqs;
    bool is_vsync_limited = false;
};

class ComputeResult : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    // An empty compute result writes null.
    hexrt::JsonValue toJSON() const override;

    // Only the iteration count, device name and driver count.
    bool isEmpty() const;

    int32_t configId = -1;
    int32_t platformId = -1;
    int32_t deviceId = -1;
    int32_t iteration_count = -1;
    std::string device_vendor;
    std::string device_name;
    std::string device_type;
    std::string device_driver;
};

class Result : public Serializable {
public:
    enum Status : int32_t { OK = 0, INCOMPATIBLE = 1, CANCELLED = 2, FAILED = 3 };

    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    // "OK", "INCOMPATIBLE", "CANCELLED", "FAILED"; empty for any other value.
    static std::string statusToString(Status status);

    int32_t version = 3;  // version of the result format
    std::string benchmark_version = "1.0.0";
    std::string test_id;
    std::string result_id;
    Status status = FAILED;
    std::string error_string;
    double score = -1.0;
    std::string unit;
    int32_t load_time = -1;
    int32_t elapsed_time = -1;
    int32_t measured_time = -1;
    GfxResult gfx_result;
    ComputeResult compute_result;
    Descriptor desc;  // the description the test ran with
};

class ResultGroup : public Serializable {
public:
    void fromJSON(const hexrt::JsonValue& value) override;
    hexrt::JsonValue toJSON() const override;

    int64_t id = 0;  // Results row id when read from the database; never in JSON
    std::string configuration;
    std::vector<Result> results;
    std::vector<Chart> charts;
    std::vector<std::string> flags;
    std::string test_id;
};

} // namespace tfw
