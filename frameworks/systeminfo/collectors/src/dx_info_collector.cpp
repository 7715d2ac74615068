#include "sysinf/api_collectors.h"

namespace sysinf {

// Linux offers no Direct3D adapter: the collector finds none, so no record is appended and both
// presence flags keep their values. The Direct3D tests then show as not supported.
void collectDXInfo(SystemInfo&) {}

} // namespace sysinf
