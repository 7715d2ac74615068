#include "sysinf/api_collectors.h"

namespace sysinf {

void collectGLInfo(SystemInfo&) {}

} // namespace sysinf
