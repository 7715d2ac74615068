#pragma once
// The synchronisation flags of a device: which texture and shader families of the test data the
// network gateway mirrors.

#include <string>
#include <vector>

#include "systeminfo/system_info.h"

// `platform` is the service's platform setting; "windows" and "linux" are the desktop platform,
// for which the flags follow the device's OpenGL version and extensions. Any other platform
// gets no flags.
std::vector<std::string> syncFlags(const std::string& platform, const sysinf::SystemInfo& systemInfo);
