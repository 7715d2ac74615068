#include "sysinf/api_collectors.h"

namespace sysinf {

void collectCLInfo(SystemInfo&) {}

} // namespace sysinf
