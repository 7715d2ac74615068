/*
 * Turns the device record into a flat list of items for display. Two archives share the work: the
 * outer one receives the parts of the whole record and decides how many items each gives and under
 * which title, the inner one receives the fields of a single record and fills one item.
 * `serialize` connects them, called first with the outer archive and then, from within writeItem,
 * with the inner one. Both write through references, so the list and the item must outlive their
 * archive.
 */
#include "sysinfo/ItemArchive.h"

#include <locale>
#include <span>
#include <sstream>
#include <type_traits>

#include "RecordSerializers.h"

namespace sysinf {

namespace {

template <typename Value>
std::string numberText(Value value) {
    std::ostringstream stream;
    // The classic locale keeps the text independent of the user's settings: no digit grouping, and
    // a point as the decimal separator. Floating values get the stream's default six significant
    // digits, so 0.1234567 reads "0.123457".
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

// The separator goes before each element but the first, so {8, 8, 4} gives three lines without a
// trailing newline and an empty list gives an empty text.
template <typename Element>
std::string joinedLines(std::span<const Element> elements) {
    std::string text;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        if constexpr (std::is_same_v<Element, std::string>) {
            text += elements[i];
        } else {
            text += numberText(elements[i]);
        }
    }
    return text;
}

// Fills one item: "major" and "minor" become its two lines of text, every other field one
// attribute in write order, duplicates kept.
class ItemFieldArchive {
public:
    explicit ItemFieldArchive(SystemInfoItem& item) : item_(item) {}

    void writeString(const std::string& name, const std::string& text) {
        write(name, text, CursorValue::fromText(text));
    }
    void writeInt(const std::string& name, int32_t value) { writeInteger(name, value); }
    void writeUInt(const std::string& name, uint32_t value) { writeInteger(name, value); }
    void writeInt64(const std::string& name, int64_t value) { writeInteger(name, value); }
    void writeUInt64(const std::string& name, uint64_t value) {
        write(name, numberText(value), CursorValue::fromInteger(static_cast<int64_t>(value)));
    }
    void writeDouble(const std::string& name, double value) {
        write(name, numberText(value), CursorValue::fromReal(value));
    }
    // Flags become the integers 1 and 0, not words.
    void writeBool(const std::string& name, bool flag) { writeInteger(name, flag ? 1 : 0); }
    void writeTextList(const std::string& name, const TextList& list) {
        writeString(name, joinedLines(std::span<const std::string>(list)));
    }
    void writeIntList(const std::string& name, std::span<const int32_t> list) { writeString(name, joinedLines(list)); }
    void writeUInt64List(const std::string& name, std::span<const uint64_t> list) {
        writeString(name, joinedLines(list));
    }
    // Nested lists (image formats, EGL configurations, OpenCL devices) are not shown on an item.
    template <typename Record>
    void writeRecordList(const std::string&, const std::vector<Record>&) {}

private:
    void writeInteger(const std::string& name, int64_t value) {
        write(name, numberText(value), CursorValue::fromInteger(value));
    }
    // Callers pass the value in two forms because the destination depends on the name: the
    // headline lines take the text, an attribute takes the typed value. A second write of "major"
    // or "minor" replaces the first, which lets fixed fields win over attributes written before
    // them.
    void write(const std::string& name, const std::string& text, CursorValue value) {
        if (name == "major") {
            item_.major = text;
        } else if (name == "minor") {
            item_.minor = text;
        } else {
            item_.attributes.push_back(SystemInfoAttribute{name, std::move(value)});
        }
    }

    SystemInfoItem& item_;
};

// Appends the items of the device record to one list.
class ItemArchive {
public:
    ItemArchive(std::vector<SystemInfoItem>& items, std::string imageFolder)
        : items_(items), imageFolder_(std::move(imageFolder)) {}

    template <typename Fill>
    void writeItem(const std::string& title, Fill fill) {
        SystemInfoItem item;
        item.name = title;
        ItemFieldArchive fields(item);
        // The fill gets the item beside the archive, so it can set or correct the headline
        // directly, before or after serializing the record.
        fill(fields, item);
        // The id is the item's position, read before the append: 0 for the first item, 1 for the
        // next. Reordering the parts of the record therefore changes the ids.
        item.id = static_cast<int64_t>(items_.size());
        item.imagePrefix = imageFolder_;
        items_.push_back(std::move(item));
    }

    template <typename Record>
    void writeRecord(const std::string& title, const Record& record) {
        writeItem(title, [&](ItemFieldArchive& fields, SystemInfoItem&) { serialize(record, fields); });
    }

    template <typename Record>
    void writeRecordList(const std::string& title, const std::vector<Record>& records) {
        // The title repeats for each record, and an empty list adds no item. Lists of batteries
        // and cameras do not come here: the non-template overloads below are the better match.
        for (const Record& record : records) {
            writeRecord(title, record);
        }
    }

    // One item a battery, its charge and connection as the second line.
    void writeRecordList(const std::string&, const std::vector<BatteryInfo>& batteries) {
        for (const BatteryInfo& battery : batteries) {
            writeItem("battery", [&](ItemFieldArchive& fields, SystemInfoItem& item) {
                // The battery's `serialize` writes neither "major" nor "minor", so what is set
                // here survives the call below.
                item.major = battery.technology;
                // A level below 0 is the record's "not determined": no percentage to show.
                const std::string level = battery.level < 0 ? "Unknown" : numberText(battery.level * 100) + "%";
                item.minor = level + ", " + (battery.isConnected ? "connected" : "disconnected");
                serialize(battery, fields);
            });
        }
    }

    void writeRecordList(const std::string&, const std::vector<CameraInfo>& cameras) {
        for (const CameraInfo& camera : cameras) {
            // Any type other than the front one, an unknown one included, is titled as a back
            // camera.
            const char* title = camera.type == "CAMERA_TYPE_FRONT" ? "frontCamera" : "backCamera";
            writeItem(title, [&](ItemFieldArchive& fields, SystemInfoItem& item) {
                serialize(camera, fields);
                // Must follow `serialize`, which sets the first line to the camera's name. The
                // name itself stays among the attributes.
                item.major.clear();
            });
        }
    }

    // An API record becomes one item a device.
    void writeRecord(const std::string&, const CLInfo& cl) {
        // The platform's fields are repeated on each of its devices, ahead of the device's own. A
        // platform without devices leaves no item, and the driver path of the API record is not
        // shown.
        for (const CLPlatformInfo& platform : cl.platforms) {
            for (const CLDeviceInfo& device : platform.devices) {
                writeItem("OpenCL device", [&](ItemFieldArchive& fields, SystemInfoItem&) {
                    serialize(platform, fields);
                    serialize(device, fields);
                });
            }
        }
    }
    // "gl" or "gles": the headline names the renderer, the adapter the context runs on; the
    // vendor stays among the attributes. The server's key keeps the vendor (property archive).
    void writeRecord(const std::string& name, const GLInfo& gl) {
        writeItem(name, [&](ItemFieldArchive& fields, SystemInfoItem& item) {
            serialize(gl, fields);
            // `serialize` has just put the vendor in the first line; without a renderer text the
            // vendor stays there.
            if (!gl.GL_RENDERER.empty()) {
                item.major = gl.GL_RENDERER;
            }
        });
    }
    // Only the device list is passed on, so the driver version held beside it gives no item of its
    // own.
    void writeRecord(const std::string&, const CudaInfo& cuda) { writeRecordList("Cuda device", cuda.devices); }
    void writeRecord(const std::string&, const VulkanInfo& vulkan) {
        writeRecordList("Vulkan device", vulkan.devices);
    }
    // "directx" or "directx12".
    void writeRecord(const std::string& name, const DXInfo& directx) {
        // Both versions share one record type, so the name given by the whole-record `serialize`
        // is the sole way to tell them apart.
        writeRecordList(name == "directx12" ? "DirectX 12 device" : "DirectX 11 device", directx.devices);
    }
    void writeRecord(const std::string&, const MetalInfo& metal) { writeRecordList("Metal device", metal.devices); }

    void writeFeatures(const std::map<std::string, bool>& features) {
        writeItem("features", [&](ItemFieldArchive& fields, SystemInfoItem&) {
            for (const auto& [name, present] : features) {
                fields.writeBool(name, present);
            }
        });
    }

    void writeTextMap(const std::string& name, const std::map<std::string, std::string>& map) {
        writeItem(name, [&](ItemFieldArchive& fields, SystemInfoItem&) {
            for (const auto& [key, text] : map) {
                fields.writeString(key, text);
            }
        });
    }

private:
    std::vector<SystemInfoItem>& items_;
    std::string imageFolder_;
};

} // namespace

// Starts from an empty list, which is what makes the ids run from 0. The archive appends through
// its reference while `serialize` walks the record.
std::vector<SystemInfoItem> systemInfoItems(const SystemInfo& info, const std::string& imageFolder) {
    std::vector<SystemInfoItem> items;
    ItemArchive archive(items, imageFolder);
    serialize(info, archive);
    return items;
}

} // namespace sysinf
