#pragma once
// The monitors of an X desktop: RandR's monitors of each screen, or the screen itself where the
// server names none (a virtual frame buffer without outputs).

#include <optional>
#include <string>
#include <vector>

#include "wmi/system_state.h"

namespace wmi::x11 {

// None when the display cannot be opened; the monitors in the server's order otherwise.
std::optional<std::vector<Monitor>> desktopMonitors(const std::string& displayName);

} // namespace wmi::x11
