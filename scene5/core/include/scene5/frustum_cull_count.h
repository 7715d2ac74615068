// The process-wide count of frustum-culler objects. A culler takes its instance number from it
// when it is built and gives it back when it is destroyed; every new scene resets it, so that its
// main culler is instance 0 and the shadow maps' cullers follow in creation order.
// Used on the test thread only.
#pragma once

#include <cstdint>

namespace VTRL::FrustumCullCount {

// The current count as the new culler's instance number; the count then grows by one.
uint32_t Take();
// One culler fewer; the count never goes below 0.
void Release();
void Reset();
uint32_t Get();

}  // namespace VTRL::FrustumCullCount
