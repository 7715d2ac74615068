/*
 * Moves test results between JSON and records: a ResultGroup holds Results and Charts, and a
 * Result can carry a ComputeResult, a GfxResult and the Descriptor of its test. Reading goes from
 * the group downwards and stops at the first bad required member, with earlier assignments left in
 * place. The value -1 and empty text mark what is absent; the isEmpty methods test some of these
 * markers, and writing uses them to leave out parts that were not filled. Samples and Chart have
 * no required members.
 */
#include "testfw/result.h"

#include <stdexcept>

#include "json_fields.h"

namespace tfw {

namespace {

struct StatusName {
    Result::Status status;
    const char* text;
};

// Names are matched exactly and used both ways. A status without a row is written as an empty
// string, which Result::fromJSON refuses.
constexpr StatusName kStatusNames[] = {
    {Result::OK, "OK"},
    {Result::INCOMPATIBLE, "INCOMPATIBLE"},
    {Result::CANCELLED, "CANCELLED"},
    {Result::FAILED, "FAILED"},
};

// Appends every element of `list` as an integer; elements that are not numbers give 0.
void appendIntegers(const hexrt::JsonValue& list, std::vector<int32_t>& out) {
    for (std::size_t i = 0; i < json::arraySize(list); ++i) {
        out.push_back(json::intOr(list[i], 0));
    }
}

} // namespace

void Samples::fromJSON(const hexrt::JsonValue& value) {
    name = json::textOr(value["name"]);
    const hexrt::JsonValue& list = value["values"];
    // The list takes the JSON array's length, and an element that is not a number holds its place
    // as -1, so indexes stay level with the array. Anything but an array empties the list.
    values.resize(json::arraySize(list));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = json::realOr(list[i], -1.0);
    }
}

hexrt::JsonValue Samples::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["name"] = name;
    out["values"] = json::arrayOf(values);
    return out;
}

void Chart::fromJSON(const hexrt::JsonValue& value) {
    chart_id = json::textOr(value["chart_id"]);
    domain_axis = json::textOr(value["domain_axis"]);
    sample_axis = json::textOr(value["sample_axis"]);
    domain.fromJSON(value["domain"]);
    const hexrt::JsonValue& list = value["values"];
    // Series that survive the resize carry no old data over, because Samples::fromJSON assigns
    // both name and values.
    values.resize(json::arraySize(list));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i].fromJSON(list[i]);
    }
}

hexrt::JsonValue Chart::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["chart_id"] = chart_id;
    out["domain_axis"] = domain_axis;
    out["sample_axis"] = sample_axis;
    out["domain"] = domain.toJSON();
    out["values"] = json::arrayOf(values);
    return out;
}

// Tests the -1 and empty text that fromJSON stores for absent members; the marker is stored
// exactly, so comparing fps with == works. frametimes, cpufreqs and is_vsync_limited do not count,
// so a result holding nothing but those is taken as empty and not written.
bool GfxResult::isEmpty() const {
    return fps == -1.0 && frame_count == -1 && egl_config_id == -1 && surface_width == -1 &&
           surface_height == -1 && vendor.empty() && renderer.empty() && graphics_version.empty() &&
           extra_data.empty();
}

void GfxResult::fromJSON(const hexrt::JsonValue& value) {
    // Null leaves the record untouched. For other input, absent single members are set to the
    // markers that isEmpty tests.
    if (value.isNull()) {
        return;
    }
    fps = json::realOr(value["fps"], -1.0);
    frame_count = json::intOr(value["frame_count"], -1);
    egl_config_id = json::intOr(value["egl_config_id"], -1);
    vendor = json::textOr(value["vendor"]);
    renderer = json::textOr(value["renderer"]);
    graphics_version = json::textOr(value["graphics_version"]);
    surface_width = json::intOr(value["surface_width"], -1);
    surface_height = json::intOr(value["surface_height"], -1);
    is_vsync_limited = json::flagOr(value["is_vsync_limited"], false);

    const hexrt::JsonValue& extra = value["extra_data"];
    // extra_data, frametimes and cpufreqs grow by appending, so entries from an earlier read into
    // the same record stay in front.
    for (std::size_t i = 0; i < json::arraySize(extra); ++i) {
        extra_data.push_back(json::textOr(extra[i]));
    }
    appendIntegers(value["frametimes"], frametimes);
    const hexrt::JsonValue& freqs = value["cpufreqs"];
    for (std::size_t i = 0; i < json::arraySize(freqs); ++i) {
        // A row that is not an array is still added, empty, so row numbers match the JSON:
        // [[1,2],"x",[3]] gives rows of 2, 0 and 1 entries.
        std::vector<int32_t> row;
        appendIntegers(freqs[i], row);
        cpufreqs.push_back(std::move(row));
    }
}

hexrt::JsonValue GfxResult::toJSON() const {
    if (isEmpty()) {
        return {};
    }
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["fps"] = fps;
    out["frame_count"] = frame_count;
    out["egl_config_id"] = egl_config_id;
    out["vendor"] = vendor;
    out["renderer"] = renderer;
    out["graphics_version"] = graphics_version;
    out["surface_width"] = surface_width;
    out["surface_height"] = surface_height;
    out["is_vsync_limited"] = is_vsync_limited;
    if (!extra_data.empty()) {
        out["extra_data"] = json::arrayOf(extra_data);
    }
    if (!frametimes.empty()) {
        out["frametimes"] = json::arrayOf(frametimes);
    }
    if (!cpufreqs.empty()) {
        hexrt::JsonValue rows = hexrt::JsonValue::array();
        for (const auto& row : cpufreqs) {
            rows.push_back(json::arrayOf(row));
        }
        out["cpufreqs"] = rows;
    }
    return out;
}

// Three members decide: with an iteration count of -1, no device name and no driver the record is
// empty, even if ids, vendor or device type are set.
bool ComputeResult::isEmpty() const { return iteration_count == -1 && device_name.empty() && device_driver.empty(); }

void ComputeResult::fromJSON(const hexrt::JsonValue& value) {
    if (value.isNull()) {
        return;
    }
    if (!value.isObject()) {
        throw std::runtime_error(json::wrongKindText("results[].compute_result"));
    }
    // Unlike in GfxResult, all eight members are required once an object is given. The prefix puts
    // the full path into the message, as in 'results[].compute_result.deviceId'.
    const std::string prefix = "results[].compute_result.";
    configId = json::requiredInt(value, "configId", prefix + "configId");
    platformId = json::requiredInt(value, "platformId", prefix + "platformId");
    deviceId = json::requiredInt(value, "deviceId", prefix + "deviceId");
    iteration_count = json::requiredInt(value, "iteration_count", prefix + "iteration_count");
    device_vendor = json::requiredText(value, "device_vendor", prefix + "device_vendor");
    device_name = json::requiredText(value, "device_name", prefix + "device_name");
    device_type = json::requiredText(value, "device_type", prefix + "device_type");
    device_driver = json::requiredText(value, "device_driver", prefix + "device_driver");
}

hexrt::JsonValue ComputeResult::toJSON() const {
    if (isEmpty()) {
        return {};
    }
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["configId"] = configId;
    out["platformId"] = platformId;
    out["deviceId"] = deviceId;
    out["iteration_count"] = iteration_count;
    out["device_vendor"] = device_vendor;
    out["device_name"] = device_name;
    out["device_type"] = device_type;
    out["device_driver"] = device_driver;
    return out;
}

std::string Result::statusToString(Status status) {
    for (const StatusName& name : kStatusNames) {
        if (status == name.status) {
            return name.text;
        }
    }
    return {};
}

void Result::fromJSON(const hexrt::JsonValue& value) {
    version = json::requiredInt(value, "version", "results[].version");
    // The version has to be read first because it decides what else is required: at 1 or below,
    // benchmark_version is not read and keeps its earlier value.
    if (version > 1) {
        benchmark_version = json::requiredText(value, "benchmark_version", "results[].benchmark_version");
    }
    test_id = json::requiredText(value, "test_id", "results[].test_id");
    result_id = json::requiredText(value, "result_id", "results[].result_id");

    const std::string statusText = json::requiredText(value, "status", "results[].status");
    const StatusName* match = nullptr;
    for (const StatusName& name : kStatusNames) {
        if (statusText == name.text) {
            match = &name;
            break;
        }
    }
    // status is assigned after the lookup succeeds, so an unknown name throws with the old status
    // in place, though the version and both ids have already changed.
    if (!match) {
        throw std::runtime_error("Value of required field is incorrect: 'results[].status'");
    }
    status = match->status;

    error_string = json::requiredText(value, "error_string", "results[].error_string");
    // From here on members are optional: a missing number gives -1 and a missing unit gives empty
    // text.
    score = json::realOr(value["score"], -1.0);
    load_time = json::intOr(value["load_time"], -1);
    elapsed_time = json::intOr(value["elapsed_time"], -1);
    measured_time = json::intOr(value["measured_time"], -1);
    unit = json::textOr(value["unit"]);

    // A nested record that is null in the JSON keeps its earlier contents. A desc that is present
    // must have Descriptor's own required members, and the messages for those carry no results[]
    // prefix.
    if (!value["compute_result"].isNull()) {
        compute_result.fromJSON(value["compute_result"]);
    }
    if (!value["gfx_result"].isNull()) {
        gfx_result.fromJSON(value["gfx_result"]);
    }
    if (!value["desc"].isNull()) {
        desc.fromJSON(value["desc"]);
    }
}

hexrt::JsonValue Result::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["version"] = version;
    out["benchmark_version"] = benchmark_version;
    out["test_id"] = test_id;
    out["result_id"] = result_id;
    out["status"] = statusToString(status);
    out["error_string"] = error_string;
    out["score"] = score;
    out["unit"] = unit;
    out["load_time"] = load_time;
    out["elapsed_time"] = elapsed_time;
    out["measured_time"] = measured_time;
    // Checking here leaves the key out altogether; calling toJSON on an empty part would store a
    // default JsonValue under it. desc has no such test and is written every time.
    if (!compute_result.isEmpty()) {
        out["compute_result"] = compute_result.toJSON();
    }
    if (!gfx_result.isEmpty()) {
        out["gfx_result"] = gfx_result.toJSON();
    }
    out["desc"] = desc.toJSON();
    return out;
}

void ResultGroup::fromJSON(const hexrt::JsonValue& value) {
    // Clearing first means a failed read does not leave the former group's results behind. It also
    // makes the later resize build new records, so the lists that GfxResult appends to do not pick
    // up old entries.
    results.clear();
    if (value.isNull()) {
        throw std::runtime_error("Object is null: json for object 'TestResult'");
    }
    const hexrt::JsonValue& list = value["results"];
    if (!list.isArray()) {
        throw std::runtime_error(json::wrongKindText("results"));
    }

    const hexrt::JsonValue& flagList = value["flags"];
    // Flags of the wrong kind are passed over and the former ones stay, whereas charts and
    // configuration of the wrong kind throw. A flag that is not a string becomes empty text.
    if (flagList.isArray()) {
        flags.resize(flagList.size());
        for (std::size_t i = 0; i < flags.size(); ++i) {
            flags[i] = json::textOr(flagList[i]);
        }
    }

    results.resize(list.size());
    // The vector has its full size before any element is read: if the second of three throws, the
    // first is complete and the third is still a default record.
    for (std::size_t i = 0; i < results.size(); ++i) {
        results[i].fromJSON(list[i]);
    }

    const hexrt::JsonValue& chartList = value["charts"];
    if (!chartList.isNull()) {
        if (!chartList.isArray()) {
            throw std::runtime_error("results[].charts is not an array");
        }
        // Charts already held keep their place and are read again.
        charts.resize(chartList.size());
        for (std::size_t i = 0; i < charts.size(); ++i) {
            charts[i].fromJSON(chartList[i]);
        }
    }

    const hexrt::JsonValue& configurationValue = value["configuration"];
    if (!configurationValue.isNull()) {
        if (!configurationValue.isString()) {
            throw std::runtime_error(json::wrongKindText("results[].configuration"));
        }
        configuration = configurationValue.text();
    }

    // The id falls back to that of the first result, so results must have been read by now. An
    // empty results array is accepted only together with a test_id string; otherwise
    // std::out_of_range is thrown after the other members have been assigned.
    if (value["test_id"].isString()) {
        test_id = value["test_id"].text();
    } else if (!results.empty()) {
        test_id = results.front().test_id;
    } else {
        throw std::out_of_range("invalid vector subscript");
    }
}

hexrt::JsonValue ResultGroup::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["configuration"] = configuration;
    out["results"] = json::arrayOf(results);
    // The same fallback as on reading: a group without an id of its own is written with its first
    // result's. With neither an id nor results, the key is left out.
    if (!test_id.empty()) {
        out["test_id"] = test_id;
    } else if (!results.empty()) {
        out["test_id"] = results.front().test_id;
    }
    if (!charts.empty()) {
        out["charts"] = json::arrayOf(charts);
    }
    if (!flags.empty()) {
        out["flags"] = json::arrayOf(flags);
    }
    return out;
}

} // namespace tfw
