#pragma once
// Base of every object that keeps its parameters in a JSON file.

#include <string>

#include "qxc/serializer.h"

namespace QXC {

class Serializable {
public:
    virtual ~Serializable() = default;
    virtual void Serialize(JsonSerializer& serializer) = 0;
    // The file used when no path is given.
    virtual std::string GetParameterFilename() = 0;
    // Called when the parameter file cannot be opened.
    virtual void Persist(const std::string& /*path*/) {}

    // Reads the file (data-path search) into the members. False, after Persist, when the file
    // is missing; a file that does not parse is logged and raises IOException.
    bool LoadParameters(const std::string& path);
    // Writes the members to write path + file name, creating folders; false when it cannot.
    bool SaveParameters(const std::string& path);
};

} // namespace QXC
