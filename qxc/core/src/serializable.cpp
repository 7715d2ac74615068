/*
 * Loads and saves an object's parameters as JSON. Both directions run the same Serialize method,
 * and the flag given to the serializer decides whether members are read or written.
 */
#include "qxc/serializable.h"

#include "hexrt/result.h"
#include "qxc/file.h"
#include "qxc/io_exception.h"
#include "qxc/object.h"
#include "qxc/os.h"

namespace QXC {

bool Serializable::LoadParameters(const std::string& path) {
    const std::string fileName = path.empty() ? GetParameterFilename() : path;
    AssetFile file(fileName, true);
    // Without a file, the name goes to Persist and false is returned; nothing is parsed.
    if (!file.Opened()) {
        file.Close();
        Persist(fileName);
        return false;
    }
    const std::string contents = file.GetContents();
    hexrt::JsonValue parsed;
    hexrt::Result result;
    parsed.fromString(contents.c_str(), result);
    // Tested before Serialize runs, so malformed JSON throws before any member is read from it.
    if (result.error()) {
        const std::string message = "Serializable::LoadParameters - Error: Can not parse: " + fileName + " " + result.what();
        if (g_os) {
            // Passing the text through %s keeps percent signs in it from being taken as format
            // directives.
            g_os->Log("%s", message.c_str());
            g_os->Log("%s", contents.c_str());
        }
        throw IOException(message);
    }
    JsonSerializer serializer(parsed, false);
    Serialize(serializer);
    return true;
}

bool Serializable::SaveParameters(const std::string& path) {
    JsonSerializer serializer(true);
    Serialize(serializer);
    const std::string fullName = File::GetWritePath() + (path.empty() ? GetParameterFilename() : path);
    File file(fullName, File::kWrite, File::kDataPaths, true);
    if (file.Opened()) {
        std::string text;
        serializer.value.toString(text, false);
        file.WriteString(text);
        file.Close();
        return true;
    }
    if (g_os) {
        g_os->Log("Serializable::SaveParameters - Error: Can not open parameter file: %s\n", fullName.c_str());
    }
    file.Close();
    return false;
}

void Object::Serialize(JsonSerializer& serializer) {
    serializer.Serialize("name", name_);
    // The serializer takes an int reference, so the enum goes through a copy. Starting from the
    // current value keeps type_ unchanged when the stored type is not a number.
    int type = type_;
    serializer.Serialize("type", type);
    type_ = static_cast<ObjectType>(type);
}

} // namespace QXC
