/*
 * Defines the CUDA collector as a no-op that leaves the record unchanged.
 */
#include "sysinf/api_collectors.h"

namespace sysinf {

void collectCudaInfo(SystemInfo&) {}

} // namespace sysinf
