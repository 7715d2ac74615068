/*
 * Overlays a flat map of slash-separated keys onto an already filled SystemInfo.
 * updateFromProperties wraps the map in one reader and passes it to a merge function per section;
 * list sections first go through mergeList, which sizes the vector and builds each element's key
 * prefix. Named fields take the map's value and keep their current one when the key is absent,
 * whereas attributes, features and sensors only gain names they lack. Restriction reasons are
 * collected separately into a map of their own and do not touch the SystemInfo.
 */
#include "sysinfo/ServerMerge.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "systeminfo/keys.h"

namespace sysinf {

namespace {

// Every list and every list element names its two texts alike.
const std::string& kMajor = keys::cpu::element::kMajor;
const std::string& kMinor = keys::cpu::element::kMinor;

// Reads each key with the field's current value as the default.
class FieldReader {
public:
    explicit FieldReader(const PropertyMap& properties) : properties_(properties) {}

    // The field is both the default and the target, so an absent key leaves it as it was. The
    // other typed readers follow the same pattern.
    void text(const std::string& key, std::string& field) const { field = properties_.getString(key, field); }
    void integer(const std::string& key, int32_t& field) const { field = properties_.getInt(key, field); }
    void longInteger(const std::string& key, int64_t& field) const { field = properties_.getInt64(key, field); }
    void real(const std::string& key, double& field) const { field = properties_.getDouble(key, field); }
    void flag(const std::string& key, bool& field) const { field = properties_.getBool(key, field); }

    // A list-level "display/major" overrides every element's own "display/<i>/major".
    void majorMinor(const std::string& listName, const std::string& prefix, std::string& major,
                    std::string& minor) const {
        // The two texts are chosen independently. With "display/major" present and "display/minor"
        // absent, the major comes from the list and the minor from the element's own key. If
        // neither level has a key, the field keeps its value.
        const std::string listMajor = keys::join(listName, kMajor);
        const std::string listMinor = keys::join(listName, kMinor);
        text(properties_.has(listMajor) ? listMajor : prefix + kMajor, major);
        text(properties_.has(listMinor) ? listMinor : prefix + kMinor, minor);
    }

    // Every other key below the prefix joins the attributes under its last segment, unless it
    // ends in "/" and one of the excluded names or the attributes hold that name already.
    void attributes(const std::string& prefix, std::initializer_list<std::string_view> excluded,
                    AttributeMap& attributes) const {
        for (auto entry = properties_.withPrefix(prefix); !entry.atEnd(); entry.next()) {
            const std::string& key = entry.key();
            // The slash test makes the match cover a whole segment: "name" excludes "cpu/0/name"
            // but not "cpu/0/codename". The size comparison must come first, because it keeps the
            // index of the preceding character from wrapping below zero.
            const bool isField = std::any_of(excluded.begin(), excluded.end(), [&](std::string_view name) {
                return key.size() > name.size() && key.ends_with(name) && key[key.size() - name.size() - 1] == '/';
            });
            if (!isField) {
                // emplace leaves an existing entry alone, so attributes already on the element win
                // over the map. Only the last segment is kept, so two deeper keys with the same
                // ending share one name and the first one visited stays.
                attributes.emplace(lastKeySegment(key), entry.value());
            }
        }
    }

    const PropertyMap& properties() const { return properties_; }

private:
    // Held by reference, so the map must outlive the reader.
    const PropertyMap& properties_;
};

// Grows the list to the count (bounded), then fills the first `count` elements from the keys
// below "<name>/<i>/".
template <typename Element, typename Fill>
void mergeList(std::vector<Element>& list, const std::string& name, int64_t count, Fill fill) {
    // The clamp has to run before the cast, since a count of -1 would otherwise become a huge
    // size_t. The upper bound limits how many elements a count taken from the map can allocate.
    const std::size_t bounded = static_cast<std::size_t>(std::clamp<int64_t>(count, 0, kMaxMergedListElements));
    // The list never shrinks. With two elements and a count of 3, one default element is added and
    // all three are filled; with a count of 1, only the first is filled and the second stays
    // untouched.
    if (list.size() < bounded) {
        list.resize(bounded);
    }
    for (std::size_t i = 0; i < bounded; ++i) {
        fill(list[i], name + "/" + std::to_string(i) + "/");
    }
}

// A key's name below its parent: "device/name" below "device" is "name".
std::string_view below(const std::string& key, const std::string& parent) {
    // The key must start with the parent and a slash; the extra 1 skips that slash. The result is
    // a view into the key, so the key's string has to outlive it.
    return std::string_view(key).substr(parent.size() + 1);
}

void mergeDevice(const FieldReader& read, DeviceInfo& device) {
    namespace k = keys::device;
    // Set even when the map holds neither text; the same goes for the other sections that set this
    // flag.
    device.hasMajorMinor = true;
    read.text(k::kMajor, device.major);
    read.text(k::kMinor, device.minor);
    read.text(k::kName, device.name);
    read.text(k::kManufacturer, device.manufacturer);
    read.text(k::kChipset, device.chipset);
    read.text(k::kImage, device.image);
    // The field keys here are full paths, while the exclusion test compares trailing names, so
    // below() strips the root first. A field read above but missing from this list would also show
    // up as an attribute.
    read.attributes(k::kRoot + "/",
                    {below(k::kName, k::kRoot), below(k::kManufacturer, k::kRoot), below(k::kChipset, k::kRoot),
                     below(k::kImage, k::kRoot)},
                    device.attributes);
}

void mergeOs(const FieldReader& read, OsInfo& os) {
    namespace k = keys::os;
    os.hasMajorMinor = true;
    read.text(k::kMajor, os.major);
    read.text(k::kMinor, os.minor);
    read.text(k::kName, os.name);
    read.text(k::kLong, os.longName);
    read.text(k::kShort, os.shortName);
    read.text(k::kFingerprint, os.fingerprint);
    read.text(k::kArch, os.arch);
    read.text(k::kBuild, os.build);
    read.attributes(k::kRoot + "/",
                    {below(k::kName, k::kRoot), below(k::kLong, k::kRoot), below(k::kShort, k::kRoot),
                     below(k::kFingerprint, k::kRoot), below(k::kArch, k::kRoot), below(k::kBuild, k::kRoot)},
                    os.attributes);
}

void mergeDisplay(const FieldReader& read, DisplayInfo& display, const std::string& p) {
    namespace e = keys::display::element;
    display.hasMajorMinor = true;
    // Unlike the reads below, this one takes the list name as well as the element prefix, because
    // a list-level value takes precedence.
    read.majorMinor(keys::display::kRoot, p, display.major, display.minor);
    read.text(p + e::kName, display.name);
    read.real(p + e::kDiagonal, display.diagonal);
    read.integer(p + e::kResX, display.widthPixels);
    read.integer(p + e::kResY, display.heightPixels);
    read.real(p + e::kDpiX, display.xDpi);
    read.real(p + e::kDpiY, display.yDpi);
    read.attributes(p, {e::kName, e::kDiagonal, e::kResX, e::kResY, e::kDpiX, e::kDpiY}, display.attributes);
}

// The server sends the clock as "frequencyMHz"; the "frequency" key is the device's own field as
// it was sent, so it stays out of the attributes (the item would list the clock twice).
void mergeCpu(const FieldReader& read, CpuInfo& cpu, const std::string& p) {
    namespace e = keys::cpu::element;
    cpu.hasMajorMinor = true;
    read.majorMinor(keys::cpu::kRoot, p, cpu.major, cpu.minor);
    read.text(p + e::kName, cpu.name);
    read.integer(p + e::kCores, cpu.cores);
    read.integer(p + e::kThreads, cpu.threads);
    read.real(p + e::kFrequencyMHz, cpu.frequency);
    // Both frequency names are needed: the match is on a whole last segment, so excluding one does
    // not exclude the other.
    read.attributes(p, {e::kName, e::kCores, e::kThreads, e::kFrequency, e::kFrequencyMHz}, cpu.attributes);
}

void mergeGpu(const FieldReader& read, GpuInfo& gpu, const std::string& p) {
    namespace e = keys::gpu::element;
    gpu.hasMajorMinor = true;
    read.majorMinor(keys::gpu::kRoot, p, gpu.major, gpu.minor);
    read.text(p + e::kName, gpu.name);
    read.text(p + e::kDriver, gpu.driver);
    read.text(p + e::kVendor, gpu.vendor);
    read.text(p + e::kIds, gpu.ids);
    // Read as 64-bit because an int32_t ends at 2147483647; the memory and storage sizes are read
    // the same way.
    read.longInteger(p + e::kMemory, gpu.memory);
    read.text(p + e::kPcie, gpu.pcie);
    read.attributes(p, {e::kName, e::kDriver, e::kVendor, e::kIds, e::kMemory, e::kPcie}, gpu.attributes);
}

// A single record, so its keys are complete and take no element prefix. Other keys below the
// memory root are not gathered.
void mergeMemory(const FieldReader& read, MemoryInfo& memory) {
    namespace k = keys::memory;
    memory.hasMajorMinor = true;
    read.text(k::kMajor, memory.major);
    read.text(k::kMinor, memory.minor);
    read.text(k::kDetails, memory.details);
    read.longInteger(k::kSize, memory.size);
}

void mergeStorage(const FieldReader& read, StorageInfo& storage, const std::string& p) {
    namespace e = keys::storage::element;
    storage.hasMajorMinor = true;
    read.majorMinor(keys::storage::kRoot, p, storage.major, storage.minor);
    read.text(p + e::kName, storage.name);
    read.longInteger(p + e::kSize, storage.size);
    read.flag(p + e::kIsRemovable, storage.isRemovable);
    read.attributes(p, {e::kName, e::kSize, e::kIsRemovable}, storage.attributes);
}

// Batteries get no major and minor texts and collect no attributes; only these three fields are
// merged.
void mergeBattery(const FieldReader& read, BatteryInfo& battery, const std::string& p) {
    namespace e = keys::battery::element;
    read.text(p + e::kName, battery.name);
    read.real(p + e::kMah, battery.mah);
    read.text(p + e::kTechnology, battery.technology);
}

void mergeCamera(const FieldReader& read, CameraInfo& camera, const std::string& p) {
    namespace e = keys::camera::element;
    camera.hasMajorMinor = true;
    // Read straight from the element's prefix, so a list-level major or minor has no effect on
    // cameras.
    read.text(p + e::kMajor, camera.major);
    read.text(p + e::kMinor, camera.minor);
    read.text(p + e::kName, camera.name);
    read.text(p + e::kType, camera.type);
    read.integer(p + e::kPicX, camera.pictureWidthPixels);
    read.integer(p + e::kPicY, camera.pictureHeightPixels);
    read.real(p + e::kPicMp, camera.pictureResolutionMP);
    read.integer(p + e::kVidX, camera.videoWidthPixels);
    read.integer(p + e::kVidY, camera.videoHeightPixels);
    read.real(p + e::kVidMp, camera.videoResolutionMP);
    read.flag(p + e::kHasAutofocus, camera.hasAutofocus);
    read.flag(p + e::kHasFaceDetection, camera.hasFaceDetection);
    read.flag(p + e::kHasFlash, camera.hasFlash);
    read.flag(p + e::kHasHdr, camera.hasHdr);
    read.flag(p + e::kHasTouchFocus, camera.hasTouchFocus);
    read.text(p + e::kFlat, camera.flat);
}

// Both groups are keyed by the last segment of each key. The flags turn true only if at least one
// matching key exists and are never reset here. A feature or sensor name already in the SystemInfo
// keeps its value, the reverse of how named fields are merged.
void mergeServerGroups(const PropertyMap& properties, SystemInfo& info) {
    for (auto entry = properties.withPrefix(keys::features::kServer); !entry.atEnd(); entry.next()) {
        info.hasFeatures = true;
        info.features.emplace(lastKeySegment(entry.key()), PropertyMap::parseBool(entry.value()));
    }
    for (auto entry = properties.withPrefix(keys::sensor::kServer); !entry.atEnd(); entry.next()) {
        info.hasSensors = true;
        info.sensor.emplace(lastKeySegment(entry.key()), entry.value());
    }
}

} // namespace

void updateFromProperties(SystemInfo& info, const PropertyMap& properties) {
    const FieldReader read(properties);
    mergeDevice(read, info.device);
    mergeOs(read, info.os);
    // A missing count defaults to 0, which makes mergeList leave the existing elements alone even
    // if element keys are present. The same default applies to every list below.
    mergeList(info.display, keys::display::kRoot, properties.getInt(keys::display::kCount, 0),
              [&](DisplayInfo& display, const std::string& p) { mergeDisplay(read, display, p); });
    mergeList(info.cpu, keys::cpu::kRoot, properties.getInt64(keys::cpu::kCount, 0),
              [&](CpuInfo& cpu, const std::string& p) { mergeCpu(read, cpu, p); });
    mergeList(info.gpu, keys::gpu::kRoot, properties.getInt64(keys::gpu::kCount, 0),
              [&](GpuInfo& gpu, const std::string& p) { mergeGpu(read, gpu, p); });
    mergeMemory(read, info.memory);
    mergeList(info.storage, keys::storage::kRoot, properties.getInt64(keys::storage::kCount, 0),
              [&](StorageInfo& storage, const std::string& p) { mergeStorage(read, storage, p); });
    mergeList(info.battery, keys::battery::kRoot, properties.getInt64(keys::battery::kCount, 0),
              [&](BatteryInfo& battery, const std::string& p) { mergeBattery(read, battery, p); });
    mergeList(info.camera, keys::camera::kRoot, properties.getInt64(keys::camera::kCount, 0),
              [&](CameraInfo& camera, const std::string& p) { mergeCamera(read, camera, p); });
    mergeServerGroups(properties, info);
}

// Maps each test name to its reason. A key made of the prefix followed by "/camera/x" gives the
// name "camera"; without a further slash, the whole rest is the name.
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
        // The name is empty when a second slash directly follows the separator. When several keys
        // share a name, the last one visited overwrites the earlier reasons.
        if (!testName.empty()) {
            restrictions[testName] = entry.value();
        }
    }
    return restrictions;
}

// "cpu/0/name" gives "name", a key without a slash comes back whole, and a key ending in a slash
// gives an empty string.
std::string lastKeySegment(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

} // namespace sysinf
