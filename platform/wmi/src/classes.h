#pragma once
// The management classes the layer answers, each built from the Linux system.

#include <string>
#include <vector>

#include "wmi/object.h"
#include "wmi/sources.h"

namespace wmi::classes {

using Provider = std::vector<Object> (*)(const Sources&);

// The provider of a class in a namespace (both without regard to case); null when the
// namespace has no such class.
Provider find(const std::string& nameSpace, const std::string& className);

// ROOT\CIMV2
std::vector<Object> computerSystem(const Sources& sources);
std::vector<Object> processors(const Sources& sources);
std::vector<Object> physicalMemory(const Sources& sources);
std::vector<Object> diskDrives(const Sources& sources);
std::vector<Object> videoControllers(const Sources& sources);
std::vector<Object> batteries(const Sources& sources);
std::vector<Object> portableBatteries(const Sources& sources);
std::vector<Object> pnpEntities(const Sources& sources);
std::vector<Object> networkAdapters(const Sources& sources);
// ROOT\WMI
std::vector<Object> monitorIds(const Sources& sources);

// An object of the class with its "__CLASS" system property.
Object makeObject(const std::string& className);

} // namespace wmi::classes
