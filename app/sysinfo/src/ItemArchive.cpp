/*
 * Flattens a SystemInfo into a list of display items. The serialize() for SystemInfo walks the
 * sections in a fixed order and tells ItemArchive which items to add; ItemArchive starts an item,
 * hands an ItemFieldArchive for it to the record's own serialize(), then gives the item its id and
 * image prefix. The field archive sorts each written field into the two headline texts or the
 * attributes.
 */
#include "sysinfo/ItemArchive.h"

#include <locale>
#include <span>
#include <sstream>
#include <type_traits>

#include "RecordSerializers.h"

namespace sysinf {

namespace {

// The classic locale keeps a point as decimal sign and leaves out digit grouping, whatever the
// global locale. Reals get the stream's default six significant digits, so 0.123456789 becomes
// "0.123457".
template <typename Value>
std::string numberText(Value value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

// Puts line breaks between elements only: 1, 2, 3 give "1\n2\n3", and an empty list gives empty
// text.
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
    // The text is made from the unsigned value, before the cast. The attribute holds the same 64
    // bits as a signed number, so values from 2^63 up appear negative there: 18446744073709551615
    // becomes -1.
    void writeUInt64(const std::string& name, uint64_t value) {
        write(name, numberText(value), CursorValue::fromInteger(static_cast<int64_t>(value)));
    }
    void writeDouble(const std::string& name, double value) {
        // The attribute keeps the full value; the rounded text matters only for "major" and
        // "minor".
        write(name, numberText(value), CursorValue::fromReal(value));
    }
    void writeBool(const std::string& name, bool flag) { writeInteger(name, flag ? 1 : 0); }
    // A list becomes a single text attribute with one element per line, not one attribute per
    // element.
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
    // All the field writers that store something end here. For "major" and "minor" only the text
    // is used, and a second write replaces the first; for other names only the typed value is
    // used.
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

    // Creates one item and lets fill write it. The callback gets the item besides the field
    // archive, so that it can set or clear the headline texts itself.
    template <typename Fill>
    void writeItem(const std::string& title, Fill fill) {
        SystemInfoItem item;
        item.name = title;
        ItemFieldArchive fields(item);
        fill(fields, item);
        // Taken before the append, so the id is the item's index in the list: 0 for the first,
        // counting on across all kinds of item.
        item.id = static_cast<int64_t>(items_.size());
        item.imagePrefix = imageFolder_;
        items_.push_back(std::move(item));
    }

    template <typename Record>
    void writeRecord(const std::string& title, const Record& record) {
        writeItem(title, [&](ItemFieldArchive& fields, SystemInfoItem&) { serialize(record, fields); });
    }

    // Gives one item per record, all under the same title; an empty list adds nothing.
    template <typename Record>
    void writeRecordList(const std::string& title, const std::vector<Record>& records) {
        for (const Record& record : records) {
            writeRecord(title, record);
        }
    }

    void writeBattery(const BatteryInfo& battery) {
        writeItem("battery", [&](ItemFieldArchive& fields, SystemInfoItem& item) {
            item.major = battery.technology;
            // Treats the level as a fraction: 0.5 on a connected battery gives "50%, connected".
            // Both texts are set before serialize(), so a field named "major" or "minor" written
            // there would replace them.
            item.minor = numberText(battery.level * 100) + "%, " + (battery.isConnected ? "connected" : "disconnected");
            serialize(battery, fields);
        });
    }

    void writeCameras(const std::vector<CameraInfo>& cameras) {
        for (const CameraInfo& camera : cameras) {
            // Every type other than the front one, an empty type included, counts as a back
            // camera.
            const char* title = camera.type == "CAMERA_TYPE_FRONT" ? "frontCamera" : "backCamera";
            writeItem(title, [&](ItemFieldArchive& fields, SystemInfoItem& item) {
                serialize(camera, fields);
                // Has to follow serialize(), which could otherwise fill the text again; "minor"
                // stays as written.
                item.major.clear();
            });
        }
    }

    // Gives one item per device, with its platform's fields repeated in front, so a platform
    // without devices adds none. Where both write the same name, the attributes are both kept, but
    // for "major" and "minor" the device's text wins.
    void writeOpenCL(const CLInfo& cl) {
        for (const CLPlatformInfo& platform : cl.platforms) {
            for (const CLDeviceInfo& device : platform.devices) {
                writeItem("OpenCL device", [&](ItemFieldArchive& fields, SystemInfoItem&) {
                    serialize(platform, fields);
                    serialize(device, fields);
                });
            }
        }
    }

    // All features share one item, in the map's name order, with 1 for present and 0 for absent.
    // An empty map still adds the item, without attributes.
    void writeFeatures(const std::map<std::string, bool>& features) {
        writeItem("features", [&](ItemFieldArchive& fields, SystemInfoItem&) {
            for (const auto& [name, present] : features) {
                fields.writeBool(name, present);
            }
        });
    }

    void writeSensors(const std::map<std::string, std::string>& sensors) {
        writeItem("sensor", [&](ItemFieldArchive& fields, SystemInfoItem&) {
            for (const auto& [name, text] : sensors) {
                fields.writeString(name, text);
            }
        });
    }

private:
    std::vector<SystemInfoItem>& items_;
    std::string imageFolder_;
};

// The order of these calls sets the order and ids of the items: with two displays, device is 0, os
// 1, the displays 2 and 3, and the first cpu 4. A section inserted in the middle shifts the ids
// after it.
void serialize(const SystemInfo& info, ItemArchive& archive) {
    archive.writeRecord("device", info.device);
    archive.writeRecord("os", info.os);
    archive.writeRecordList("display", info.display);
    archive.writeRecordList("cpu", info.cpu);
    archive.writeRecordList("gpu", info.gpu);
    // Flagged sections are skipped when their flag is off, even if they hold data. Device, os and
    // memory have no flag and always add an item.
    if (info.hasMultiGpu) {
        archive.writeRecord("multiGpu", info.multiGpu);
    }
    archive.writeRecord("memory", info.memory);
    archive.writeRecordList("storage", info.storage);
    for (const BatteryInfo& battery : info.battery) {
        archive.writeBattery(battery);
    }
    archive.writeCameras(info.camera);
    if (info.hasCL) {
        archive.writeOpenCL(info.cl);
    }
    if (info.hasCuda) {
        archive.writeRecordList("Cuda device", info.cuda.devices);
    }
    if (info.hasEGL) {
        archive.writeRecord("egl", info.egl);
    }
    if (info.hasGLES) {
        archive.writeRecord("gles", info.gles);
    }
    if (info.hasGL) {
        archive.writeRecord("gl", info.gl);
    }
    if (info.hasVulkan) {
        archive.writeRecordList("Vulkan device", info.vulkan.devices);
    }
    if (info.hasDirectX) {
        archive.writeRecordList("DirectX 11 device", info.directx.devices);
    }
    if (info.hasDirectX12) {
        archive.writeRecordList("DirectX 12 device", info.directx12.devices);
    }
    if (info.hasMetal) {
        archive.writeRecordList("Metal device", info.metal.devices);
    }
    if (info.hasFeatures) {
        archive.writeFeatures(info.features);
    }
    if (info.hasSensors) {
        archive.writeSensors(info.sensor);
    }
}

} // namespace

std::vector<SystemInfoItem> systemInfoItems(const SystemInfo& info, const std::string& imageFolder) {
    std::vector<SystemInfoItem> items;
    // The archive appends to this list by reference; starting from an empty list is what makes ids
    // run from 0.
    ItemArchive archive(items, imageFolder);
    serialize(info, archive);
    return items;
}

} // namespace sysinf
