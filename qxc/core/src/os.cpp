#include "qxc/os.h"

namespace QXC {

OS* g_os = nullptr;

void OS::Release(OS** instance) {
    // The timer resolution is not adjustable on Linux; nothing to end.
    if (instance && *instance) {
        delete *instance;
        *instance = nullptr;
    }
}

} // namespace QXC
