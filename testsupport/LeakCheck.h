#pragma once
// The leak check of a test program, run while its threads are still parked rather than at exit.

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <climits>
#include <string>
#endif

namespace vantrel_testing {

// Mesa's software drivers (lavapipe, and llvmpipe's DRI driver beside it) stay loaded until the
// program ends. The graphics loaders open and close them again; the leak check names a closed
// library's allocations by no module, so the suppressions of the system's drivers could not
// match them. Does nothing in a build without the sanitizer.
inline void keepGraphicsDriversLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    void* const lavapipe = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    char folder[PATH_MAX] = {};
    if (lavapipe != nullptr && dlinfo(lavapipe, RTLD_DI_ORIGIN, folder) == 0) {
        dlopen((std::string(folder) + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
#endif
}

// Reports leaks and ends the program with the sanitizer's exit code when there are any; the
// check at exit is then skipped. Does nothing in a build without the sanitizer.
inline void checkLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

} // namespace vantrel_testing
