#include "dx11tests/status_names.h"

#include <limits>

const char* QXC_StatusName(std::uint32_t status) {
    // Codes beyond the signed range name no reason.
    if (status > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return QXC::GetStatusText(-1);
    }
    return QXC::GetStatusText(static_cast<std::int32_t>(status));
}
