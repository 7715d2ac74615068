#pragma once
// The device record as the flat keys that go to the online service: every leaf under the
// slash-separated path of member names that leads to it ("device/name", "gpu/0/driver",
// "api/gl/features/GL_RENDERER"), its value as text.

#include <string>

#include "systeminfo/property_map.h"
#include "systeminfo/system_info.h"

namespace sysinf {

// The keys of the record alone, without the OpenCL configuration keys that the gateway adds.
PropertyMap deviceProperties(const SystemInfo& info);

// Without leading and trailing space, tab, line feed, vertical tab, form feed and carriage
// return; inner white space stays.
std::string trim(const std::string& text);

} // namespace sysinf
