/*
 * Flattens the device record into a map from slash-separated paths to typed values. `serialize`
 * drives one archive through the whole record; the archive keeps the current position as a stack
 * of levels, and nested records and lists call `serialize` again with the same archive, so their
 * fields land below the levels already pushed. Names are translated as they are pushed, which
 * gives the keys a spelling that differs from the record's members. Pushes and pops must balance,
 * or all later keys would lie under a wrong path.
 */
#include "sysinfo/PropertyArchive.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "RecordSerializers.h"

namespace sysinf {

namespace {

// Member names whose level text differs from the name; a replacement with a "/" is still one
// level.
std::string translatedLevel(const std::string& level) {
    struct Rename { std::string_view from; std::string_view to; };
    static constexpr std::array<Rename, 19> kRenames = {{
        {"CL_DRIVER_VERSION", "driver_version"},
        {"widthPixels", "res/x"},
        {"heightPixels", "res/y"},
        {"xDpi", "dpi/x"},
        {"yDpi", "dpi/y"},
        {"pictureWidthPixels", "pic/x"},
        {"pictureHeightPixels", "pic/y"},
        {"pictureResolutionMP", "pic/mp"},
        {"videoWidthPixels", "vid/x"},
        {"videoHeightPixels", "vid/y"},
        {"videoResolutionMP", "vid/mp"},
        {"isRemovable", "is/removable"},
        {"isConnected", "is/connected"},
        {"isCharging", "is/charging"},
        {"hasAutofocus", "has/autofocus"},
        {"hasFaceDetection", "has/face_detection"},
        {"hasFlash", "has/flash"},
        {"hasHdr", "has/hdr"},
        {"hasTouchFocus", "has/touch_focus"},
    }};
    // Drops the prefix and lowers the ASCII letters of the rest: "CL_DEVICE_MAX_COMPUTE_UNITS"
    // becomes "max_compute_units".
    const auto lowerRest = [&](std::size_t prefixLength) {
        std::string rest = level.substr(prefixLength);
        for (char& c : rest) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return rest;
    };
    // The two lengths below are those of the prefixes, 12 and 10 characters. "CL_DRIVER_VERSION"
    // has neither prefix and is handled by the table, so it ends as "driver_version", apart from
    // the "version" of "CL_DEVICE_VERSION".
    if (level.starts_with("CL_PLATFORM_")) {
        return lowerRest(12);
    }
    if (level.starts_with("CL_DEVICE_")) {
        return lowerRest(10);
    }
    // Whole names only; a name that merely contains an entry is left as it is.
    for (const Rename& rename : kRenames) {
        if (level == rename.from) {
            return std::string(rename.to);
        }
    }
    return level;
}

// These must match the names the whole-record `serialize` gives its API parts. A name missing here
// would put its keys at the top level instead of under "api/".
bool isApiName(const std::string& name) {
    static const std::array<std::string_view, 9> kApis = {"gl", "gles", "egl", "cl", "cuda", "metal",
                                                          "vulkan", "directx", "directx12"};
    for (std::string_view api : kApis) {
        if (name == api) {
            return true;
        }
    }
    return false;
}

// Each element is turned into text by `toText` before joining, so {1, 2, 3} gives "1 2 3". An
// element whose text is empty still gets its separator.
template <typename Element, typename ToText>
std::string joinedWithSpaces(std::span<const Element> elements, ToText toText) {
    std::string text;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += toText(elements[i]);
    }
    return text;
}

// A path stack over one map: each writer pushes its field's level, stores the value under the
// joined path and pops again, so the path is unchanged after every member.
class PropertyArchive {
public:
    explicit PropertyArchive(PropertyMap& target) : target_(target) {}

    // Translation happens here and nowhere else, so it applies to record names, list indices and
    // field names alike.
    void push(const std::string& level) { levels_.push_back(translatedLevel(level)); }
    void pop() { levels_.pop_back(); }
    // Joins the stack from the outside in: "display", "0" and "res/x" give "display/0/res/x". One
    // pop then removes "res/x" as a whole.
    std::string path() const {
        std::string key;
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            key += (i > 0 ? "/" : "") + levels_[i];
        }
        return key;
    }

    void writeString(const std::string& name, const std::string& text) {
        // Texts are stored without surrounding white space, for example the padding in driver
        // strings; inner blanks stay.
        store(name, [&](const std::string& key) { target_.setString(key, trim(text)); });
    }
    void writeInt(const std::string& name, int32_t value) {
        store(name, [&](const std::string& key) { target_.setInt(key, value); });
    }
    void writeUInt(const std::string& name, uint32_t value) {
        store(name, [&](const std::string& key) { target_.setUInt(key, value); });
    }
    void writeInt64(const std::string& name, int64_t value) {
        store(name, [&](const std::string& key) { target_.setInt64(key, value); });
    }
    void writeUInt64(const std::string& name, uint64_t value) {
        store(name, [&](const std::string& key) { target_.setUInt64(key, value); });
    }
    void writeDouble(const std::string& name, double value) {
        store(name, [&](const std::string& key) { target_.setDouble(key, value); });
    }
    void writeBool(const std::string& name, bool flag) {
        store(name, [&](const std::string& key) { target_.setBool(key, flag); });
    }
    void writeTextList(const std::string& name, const TextList& list) {
        // Elements are trimmed one by one, before joining, so padding inside the list does not
        // widen the gaps.
        const std::string text = joinedWithSpaces(std::span<const std::string>(list), trim);
        store(name, [&](const std::string& key) { target_.setString(key, text); });
    }
    void writeIntList(const std::string& name, std::span<const int32_t> list) {
        const std::string text = joinedWithSpaces(list, [](int32_t value) { return std::to_string(value); });
        store(name, [&](const std::string& key) { target_.setString(key, text); });
    }
    void writeUInt64List(const std::string& name, std::span<const uint64_t> list) {
        const std::string text = joinedWithSpaces(list, [](uint64_t value) { return std::to_string(value); });
        store(name, [&](const std::string& key) { target_.setString(key, text); });
    }

    // API records lie under "api/"; the OpenGL, OpenGL ES and EGL ones one level deeper, under
    // "features".
    template <typename Record>
    void writeRecord(const std::string& name, const Record& record) {
        writeNested(name, [&] { serialize(record, *this); });
    }

    void writeFeatures(const std::map<std::string, bool>& features) {
        writeNested("features", [&] {
            for (const auto& [name, present] : features) {
                writeBool(name, present);
            }
        });
    }

    // The count comes first and is written for an empty list too, as 0. Elements use their index
    // as level: the name of the second device on the first OpenCL platform lies at
    // "api/cl/platforms/0/devices/1/name".
    template <typename Record>
    void writeRecordList(const std::string& name, const std::vector<Record>& records) {
        push(name);
        writeUInt64("count", records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            writeRecord(std::to_string(i), records[i]);
        }
        pop();
    }

    // Entries in key order as "<i>/name" and "<i>/type", then "count".
    void writeTextMap(const std::string& name, const std::map<std::string, std::string>& map) {
        // Map keys are stored as values, not as levels, so a "/" in a key can't split the path and
        // no translation touches it. The first entry of "sensor" gives "sensor/0/name" and
        // "sensor/0/type".
        push(name);
        int32_t index = 0;
        for (const auto& [key, text] : map) {
            push(std::to_string(index++));
            writeString("name", key);
            writeString("type", text);
            pop();
        }
        writeInt("count", static_cast<int32_t>(map.size()));
        pop();
    }

private:
    // The path is built after the push, so it includes the field itself. The setter gets a
    // temporary string, valid for the length of the call.
    template <typename Setter>
    void store(const std::string& name, Setter set) {
        push(name);
        set(path());
        pop();
    }

    // Wraps the body in up to three levels: "gl" pushes "api", "gl" and "features", so the vendor
    // lies at "api/gl/features/GL_VENDOR"; "cuda" pushes two, "memory" one. The pops below repeat
    // the same conditions in reverse and must be changed together with the pushes.
    template <typename Body>
    void writeNested(const std::string& name, Body body) {
        const bool isApi = isApiName(name);
        const bool hasFeatureLevel = name == "gl" || name == "gles" || name == "egl";
        if (isApi) {
            push("api");
        }
        push(name);
        if (hasFeatureLevel) {
            push("features");
        }
        body();
        if (hasFeatureLevel) {
            pop();
        }
        pop();
        if (isApi) {
            pop();
        }
    }

    PropertyMap& target_;
    std::vector<std::string> levels_;
};

} // namespace

// Cuts the white space at both ends: in "  ab " the first kept character is at 2 and the last at
// 3, so 3 - 2 + 1 = 2 characters are copied.
std::string trim(const std::string& text) {
    static constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    // Without this exit, text of white space alone would go on with `npos` as a start position.
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// The record itself adds no level: the stack starts empty, and keys begin with the name of a part,
// such as "os" or "cpu".
PropertyMap deviceProperties(const SystemInfo& info) {
    PropertyMap properties;
    PropertyArchive archive(properties);
    serialize(info, archive);
    return properties;
}

} // namespace sysinf
