#include "sysinf/api_collectors.h"

namespace sysinf {

void collectVulkanInfo(SystemInfo&) {}

} // namespace sysinf
