#include "sysinfo/ServerMerge.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "sysinf/keys.h"

namespace sysinf {

namespace {

// Reads each key with the field's current value as the default.
class FieldReader {
public:
    explicit FieldReader(const PropertyMap& properties) : properties_(properties) {}

    void text(const std::string& key, std::string& field) const { field = properties_.getString(key, field); }
    void integer(const std::string& key, int32_t& field) const { field = properties_.getInt(key, field); }
    void longInteger(const std::string& key, int64_t& field) const { field = properties_.getInt64(key, field); }
    void real(const std::string& key, double& field) const { field = properties_.getDouble(key, field); }
    void flag(const std::string& key, bool& field) const { field = properties_.getBool(key, field); }

    // A list-level "display/major" overrides every element's own "display/<i>/major".
    void majorMinor(const std::string& listName, const std::string& prefix, std::string& major,
                    std::string& minor) const {
        const std::string listMajor = listName + "/major";
        const std::string listMinor = listName + "/minor";
        text(properties_.has(listMajor) ? listMajor : prefix + "major", major);
        text(properties_.has(listMinor) ? listMinor : prefix + "minor", minor);
    }

    // Every other key below the prefix joins the attributes under its last segment, unless it
    // ends in "/" and one of the excluded names or the attributes hold that name already.
    void attributes(const std::string& prefix, std::initializer_list<std::string_view> excluded,
                    AttributeMap& attributes) const {
        for (auto entry = properties_.withPrefix(prefix); !entry.atEnd(); entry.next()) {
            const std::string& key = entry.key();
            const bool isField = std::any_of(excluded.begin(), excluded.end(), [&](std::string_view name) {
                return key.size() > name.size() && key.ends_with(name) && key[key.size() - name.size() - 1] == '/';
            });
            if (!isField) {
                attributes.emplace(lastKeySegment(key), entry.value());
            }
        }
    }

    const PropertyMap& properties() const { return properties_; }

private:
    const PropertyMap& properties_;
};

// Grows the list to the count (bounded), then fills the first `count` elements from the keys
// below "<name>/<i>/".
template <typename Element, typename Fill>
void mergeList(std::vector<Element>& list, const std::string& name, int64_t count, Fill fill) {
    const std::size_t bounded = static_cast<std::size_t>(std::clamp<int64_t>(count, 0, kMaxMergedListElements));
    if (list.size() < bounded) {
        list.resize(bounded);
    }
    for (std::size_t i = 0; i < bounded; ++i) {
        fill(list[i], name + "/" + std::to_string(i) + "/");
    }
}

void mergeDevice(const FieldReader& read, DeviceInfo& device) {
    device.hasMajorMinor = true;
    read.text("device/major", device.major);
    read.text("device/minor", device.minor);
    read.text("device/name", device.name);
    read.text("device/manufacturer", device.manufacturer);
    read.text("device/chipset", device.chipset);
    read.text("device/image", device.image);
    read.attributes("device/", {"name", "manufacturer", "chipset", "image"}, device.attributes);
}

void mergeOs(const FieldReader& read, OsInfo& os) {
    os.hasMajorMinor = true;
    read.text("os/major", os.major);
    read.text("os/minor", os.minor);
    read.text("os/name", os.name);
    read.text("os/long", os.longName);
    read.text("os/short", os.shortName);
    read.text("os/fingerprint", os.fingerprint);
    read.text("os/arch", os.arch);
    read.text("os/build", os.build);
    read.attributes("os/", {"name", "long", "short", "fingerprint", "arch", "build"}, os.attributes);
}

void mergeDisplay(const FieldReader& read, DisplayInfo& display, const std::string& p) {
    display.hasMajorMinor = true;
    read.majorMinor("display", p, display.major, display.minor);
    read.text(p + "name", display.name);
    read.real(p + "diagonal", display.diagonal);
    read.integer(p + "res/x", display.widthPixels);
    read.integer(p + "res/y", display.heightPixels);
    read.real(p + "dpi/x", display.xDpi);
    read.real(p + "dpi/y", display.yDpi);
    read.attributes(p, {"name", "diagonal", "res/x", "res/y", "dpi/x", "dpi/y"}, display.attributes);
}

// The server sends the clock as "frequencyMHz"; the "frequency" key that the device sent lands
// in the attributes.
void mergeCpu(const FieldReader& read, CpuInfo& cpu, const std::string& p) {
    cpu.hasMajorMinor = true;
    read.majorMinor("cpu", p, cpu.major, cpu.minor);
    read.text(p + "name", cpu.name);
    read.integer(p + "cores", cpu.cores);
    read.integer(p + "threads", cpu.threads);
    read.real(p + "frequencyMHz", cpu.frequency);
    read.attributes(p, {"name", "cores", "threads", "frequencyMHz"}, cpu.attributes);
}

void mergeGpu(const FieldReader& read, GpuInfo& gpu, const std::string& p) {
    gpu.hasMajorMinor = true;
    read.majorMinor("gpu", p, gpu.major, gpu.minor);
    read.text(p + "name", gpu.name);
    read.text(p + "driver", gpu.driver);
    read.text(p + "vendor", gpu.vendor);
    read.text(p + "ids", gpu.ids);
    read.longInteger(p + "memory", gpu.memory);
    read.text(p + "pcie", gpu.pcie);
    read.attributes(p, {"name", "driver", "vendor", "ids", "memory", "pcie"}, gpu.attributes);
}

void mergeMemory(const FieldReader& read, MemoryInfo& memory) {
    memory.hasMajorMinor = true;
    read.text("memory/major", memory.major);
    read.text("memory/minor", memory.minor);
    read.text("memory/details", memory.details);
    read.longInteger("memory/size", memory.size);
}

void mergeStorage(const FieldReader& read, StorageInfo& storage, const std::string& p) {
    storage.hasMajorMinor = true;
    read.majorMinor("storage", p, storage.major, storage.minor);
    read.text(p + "name", storage.name);
    read.longInteger(p + "size", storage.size);
    read.flag(p + "is/removable", storage.isRemovable);
    read.attributes(p, {"name", "size", "is/removable"}, storage.attributes);
}

void mergeBattery(const FieldReader& read, BatteryInfo& battery, const std::string& p) {
    read.text(p + "name", battery.name);
    read.real(p + "mah", battery.mah);
    read.text(p + "technology", battery.technology);
}

void mergeCamera(const FieldReader& read, CameraInfo& camera, const std::string& p) {
    camera.hasMajorMinor = true;
    read.text(p + "major", camera.major);
    read.text(p + "minor", camera.minor);
    read.text(p + "name", camera.name);
    read.text(p + "type", camera.type);
    read.integer(p + "pic/x", camera.pictureWidthPixels);
    read.integer(p + "pic/y", camera.pictureHeightPixels);
    read.real(p + "pic/mp", camera.pictureResolutionMP);
    read.integer(p + "vid/x", camera.videoWidthPixels);
    read.integer(p + "vid/y", camera.videoHeightPixels);
    read.real(p + "vid/mp", camera.videoResolutionMP);
    read.flag(p + "has/autofocus", camera.hasAutofocus);
    read.flag(p + "has/face_detection", camera.hasFaceDetection);
    read.flag(p + "has/flash", camera.hasFlash);
    read.flag(p + "has/hdr", camera.hasHdr);
    read.flag(p + "has/touch_focus", camera.hasTouchFocus);
    read.text(p + "flat", camera.flat);
}

void mergeServerGroups(const PropertyMap& properties, SystemInfo& info) {
    for (auto entry = properties.withPrefix(keys::features::kServer); !entry.atEnd(); entry.next()) {
        info.hasFeatures = true;
        info.features.emplace(lastKeySegment(entry.key()), PropertyMap::parseBool(entry.value()));
    }
    for (auto entry = properties.withPrefix("sensor/server"); !entry.atEnd(); entry.next()) {
        info.hasSensors = true;
        info.sensor.emplace(lastKeySegment(entry.key()), entry.value());
    }
}

} // namespace

void updateFromProperties(SystemInfo& info, const PropertyMap& properties) {
    const FieldReader read(properties);
    mergeDevice(read, info.device);
    mergeOs(read, info.os);
    mergeList(info.display, "display", properties.getInt(keys::display::kCount, 0),
              [&](DisplayInfo& display, const std::string& p) { mergeDisplay(read, display, p); });
    mergeList(info.cpu, "cpu", properties.getInt64(keys::cpu::kCount, 0),
              [&](CpuInfo& cpu, const std::string& p) { mergeCpu(read, cpu, p); });
    mergeList(info.gpu, "gpu", properties.getInt64(keys::gpu::kCount, 0),
              [&](GpuInfo& gpu, const std::string& p) { mergeGpu(read, gpu, p); });
    mergeMemory(read, info.memory);
    mergeList(info.storage, "storage", properties.getInt64(keys::storage::kCount, 0),
              [&](StorageInfo& storage, const std::string& p) { mergeStorage(read, storage, p); });
    mergeList(info.battery, "battery", properties.getInt64("battery/count", 0),
              [&](BatteryInfo& battery, const std::string& p) { mergeBattery(read, battery, p); });
    mergeList(info.camera, "camera", properties.getInt64(keys::camera::kCount, 0),
              [&](CameraInfo& camera, const std::string& p) { mergeCamera(read, camera, p); });
    mergeServerGroups(properties, info);
}

std::map<std::string, std::string> restrictionsFrom(const PropertyMap& properties) {
    const std::string& prefix = keys::server::kRestrictionReason;
    std::map<std::string, std::string> restrictions;
    for (auto entry = properties.withPrefix(prefix); !entry.atEnd(); entry.next()) {
        // The character after the prefix separates the test name; a key without a name is skipped.
        const std::string& key = entry.key();
        if (key.size() <= prefix.size() + 1) {
            continue;
        }
        const std::string rest = key.substr(prefix.size() + 1);
        const std::string testName = rest.substr(0, rest.find('/'));
        if (!testName.empty()) {
            restrictions[testName] = entry.value();
        }
    }
    return restrictions;
}

std::string lastKeySegment(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

} // namespace sysinf
