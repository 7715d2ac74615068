#pragma once
// The device page's items: one per record or list element of the device record, with the
// record's "major" and "minor" fields as its two lines of text and every other field as a typed
// attribute.

#include <cstdint>
#include <string>
#include <vector>

#include "cursors/SystemInfoItem.h"
#include "systeminfo/system_info.h"

namespace sysinf {

// Items in the record's member order, ids counting from 0, each with `imageFolder` unchanged.
std::vector<SystemInfoItem> systemInfoItems(const SystemInfo& info, const std::string& imageFolder);

// A byte count in the largest binary unit that keeps it at 1 or more, rounded toward zero:
// 1023 gives "1023 B", 1536 gives "1 KiB", 2^34 gives "16 GiB"; negative counts stay in "B".
std::string formatByteSize(int64_t bytes);

} // namespace sysinf
