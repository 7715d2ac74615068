/*
 * Reads a test's description from JSON and writes it back, as a tree: a Descriptor holds an
 * Environment, which holds Graphics and Compute, with a Config under Graphics. Reading runs down
 * that tree, and an exception from a nested record passes straight up, leaving the members read so
 * far in place. Depending on the member, an absent optional value either returns to a default or
 * keeps what it held, so reading into a used record can differ from reading into a new one. The
 * test's own settings stay as JSON in raw_config and are looked up by key on demand.
 */
#include "testfw/descriptor.h"

#include <stdexcept>

#include "json_fields.h"

namespace tfw {

namespace {

struct ComputeTypeName {
    Compute::Type type;
    const char* text;
};

// Compute::fromJSON and Compute::toJSON share these rows, so a type without one cannot be read and
// its key is left out when written.
constexpr ComputeTypeName kComputeTypeNames[] = {
    {Compute::UNSET, "UNSET"}, {Compute::CL, "CL"},   {Compute::CS, "CS"},
    {Compute::CU, "CU"},       {Compute::MTL, "MTL"}, {Compute::RS, "RS"},
};

} // namespace

// Each member is assigned on every read, so one missing from the JSON returns to the default given
// here instead of keeping its earlier value. Fractions are cut by toInt32: 8.9 gives 8.
void Config::fromJSON(const hexrt::JsonValue& value) {
    red_size = json::intOr(value["red_size"], 5);
    green_size = json::intOr(value["green_size"], 6);
    blue_size = json::intOr(value["blue_size"], 5);
    depth_size = json::intOr(value["depth_size"], 16);
    alpha_size = json::intOr(value["alpha_size"], -1);
    samples = json::intOr(value["samples"], -1);
    stencil_size = json::intOr(value["stencil_size"], -1);
    exact = json::flagOr(value["exact"], false);
    vsync = json::flagOr(value["vsync"], true);
}

hexrt::JsonValue Config::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["red_size"] = red_size;
    out["green_size"] = green_size;
    out["blue_size"] = blue_size;
    out["depth_size"] = depth_size;
    out["alpha_size"] = alpha_size;
    out["samples"] = samples;
    out["stencil_size"] = stencil_size;
    out["exact"] = exact;
    out["vsync"] = vsync;
    return out;
}

void Compute::fromJSON(const hexrt::JsonValue& value) {
    const hexrt::JsonValue& typeValue = value["type"];
    if (typeValue.isNull()) {
        throw std::runtime_error("Required field is null: 'type'");
    }
    if (!typeValue.isString()) {
        throw std::runtime_error("Type of required field is incorrect: 'type'");
    }
    // The name is looked up before any member is assigned, so a null, wrongly typed or unknown
    // type leaves the whole record as it was. The match is exact: "CL" is accepted, "cl" is
    // refused.
    const ComputeTypeName* match = nullptr;
    for (const ComputeTypeName& name : kComputeTypeNames) {
        if (typeValue.text() == name.text) {
            match = &name;
            break;
        }
    }
    if (!match) {
        throw std::runtime_error("Value of required field is incorrect: 'type'");
    }
    type = match->type;
    config_index = json::intOr(value["config_index"], 0);
    iter_count = json::intOr(value["iter_count"], -1);
    dump = json::flagOr(value["dump"], false);
    warmup = json::flagOr(value["warmup"], true);
    fastmath = json::flagOr(value["fastmath"], true);
    verify = json::flagOr(value["verify"], false);
    // Narrowing to float drops digits: 0.1 is held as the nearest float, and toJSON writes it back
    // as about 0.10000000149.
    verifyEps = static_cast<float>(json::realOr(value["verifyEps"], 0.0));
}

hexrt::JsonValue Compute::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    for (const ComputeTypeName& name : kComputeTypeNames) {
        if (type == name.type) {
            out["type"] = name.text;
            break;
        }
    }
    out["config_index"] = config_index;
    out["iter_count"] = iter_count;
    out["dump"] = dump;
    out["warmup"] = warmup;
    out["fastmath"] = fastmath;
    out["verify"] = verify;
    out["verifyEps"] = static_cast<double>(verifyEps);
    return out;
}

// Absence means different things here: versions is emptied and fullscreen turns false, while
// deviceid, device_index and config keep what they held, so values set in those three before the
// read survive it.
void Graphics::fromJSON(const hexrt::JsonValue& value) {
    const hexrt::JsonValue& list = value["versions"];
    if (list.isArray()) {
        // Definitions already held keep their place and are read again.
        versions.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A bad entry throws with the list already at its new size and the entries before it
            // already read.
            versions[i].fromJSON(list[i]);
        }
    } else {
        versions.clear();
    }
    if (value["deviceid"].isString()) {
        deviceid = value["deviceid"].text();
    }
    if (value["device_index"].isNumber()) {
        device_index = json::toInt32(value["device_index"].number());
    }
    if (!value["config"].isNull()) {
        config.fromJSON(value["config"]);
    }
    fullscreen = json::flagOr(value["fullscreen"], false);
}

hexrt::JsonValue Graphics::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["versions"] = json::arrayOf(versions);
    out["config"] = config.toJSON();
    out["fullscreen"] = fullscreen;
    out["deviceid"] = deviceid;
    out["device_index"] = device_index;
    return out;
}

// Sizes and texts are reset on every read, but graphics and compute are left alone when null. A
// compute value that is present must carry a valid type, or the read of the whole environment
// fails.
void Environment::fromJSON(const hexrt::JsonValue& value) {
    width = json::intOr(value["width"], 0);
    height = json::intOr(value["height"], 0);
    read_path = json::textOr(value["read_path"]);
    write_path = json::textOr(value["write_path"]);
    if (!value["graphics"].isNull()) {
        graphics.fromJSON(value["graphics"]);
    }
    if (!value["compute"].isNull()) {
        compute.fromJSON(value["compute"]);
    }
    locale = json::textOr(value["locale"]);
    device = json::textOr(value["device"]);
    os = json::textOr(value["os"]);
    timestamp = json::textOr(value["timestamp"]);
}

hexrt::JsonValue Environment::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["width"] = width;
    out["height"] = height;
    out["read_path"] = read_path;
    out["write_path"] = write_path;
    out["graphics"] = graphics.toJSON();
    out["compute"] = compute.toJSON();
    out["locale"] = locale;
    out["device"] = device;
    out["os"] = os;
    out["timestamp"] = timestamp;
    return out;
}

void Descriptor::fromJSON(const hexrt::JsonValue& value) {
    if (value.isNull()) {
        throw std::runtime_error("Object is null.");
    }
    // The three required members come first, so a description lacking one of them fails before the
    // optional members are touched. A required member read before the failure keeps its new value.
    version = json::requiredInt(value, "version", "version");
    test_id = json::requiredText(value, "test_id", "test_id");
    factory_method = json::requiredText(value, "factory_method", "factory_method");
    jclass = json::textOr(value["jclass"]);
    // Taken whole without looking inside; a setting of the wrong kind shows up when one of the
    // getters below asks for its key.
    raw_config = value["raw_config"];

    const hexrt::JsonValue& libs = value["preload_libs"];
    if (libs.isArray()) {
        // Names are gathered aside so that an element that is not a string throws with the old
        // preload_libs intact. A value that is not an array leaves the list as it is, while an
        // empty array empties it.
        std::vector<std::string> names;
        names.reserve(libs.size());
        for (std::size_t i = 0; i < libs.size(); ++i) {
            if (!libs[i].isString()) {
                throw std::runtime_error("preload_libs array must contain strings");
            }
            names.push_back(libs[i].text());
        }
        preload_libs = std::move(names);
    }

    if (value["data_prefix"].isString()) {
        data_prefix = value["data_prefix"].text();
    }
    if (!value["env"].isNull()) {
        env.fromJSON(value["env"]);
    }
}

hexrt::JsonValue Descriptor::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["version"] = version;
    out["test_id"] = test_id;
    out["factory_method"] = factory_method;
    out["data_prefix"] = data_prefix;
    if (!preload_libs.empty()) {
        out["preload_libs"] = json::arrayOf(preload_libs);
    }
    out["env"] = env.toJSON();
    out["raw_config"] = raw_config;
    out["jclass"] = jclass;
    return out;
}

bool Descriptor::getBool(const std::string& key, bool fallback) const {
    return json::flagOr(raw_config[key], fallback);
}

double Descriptor::getNumber(const std::string& key, double fallback) const {
    return json::realOr(raw_config[key], fallback);
}

// Nothing is converted: a key holding the number 5 gives the fallback, not "5".
std::string Descriptor::getString(const std::string& key, const std::string& fallback) const {
    return json::textOr(raw_config[key], fallback);
}

// For settings a test cannot run without. A missing key and a wrong kind share one message, unlike
// json::required, which tells them apart; the text names the key, as in "'size' not set or invalid
// type".
double Descriptor::requireNumber(const std::string& key) const {
    const hexrt::JsonValue& value = raw_config[key];
    if (!value.isNumber()) {
        throw std::runtime_error("'" + key + "' not set or invalid type");
    }
    return value.number();
}

std::string Descriptor::requireString(const std::string& key) const {
    const hexrt::JsonValue& value = raw_config[key];
    if (!value.isString()) {
        throw std::runtime_error("'" + key + "' not set or invalid type");
    }
    return value.text();
}

} // namespace tfw
