#pragma once
// The leak check of a test program, run while its threads are still parked rather than at exit.

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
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

#if defined(__SANITIZE_ADDRESS__)
// Waits, at most a second, until the program's thread count has held for 50 ms: the drivers'
// threads end a moment after their device or context, and the check's tracer can crash on a
// thread that is ending while it stops them all.
inline void awaitThreadsSettled() {
    const auto threadCount = [] {
        std::error_code error;
        std::filesystem::directory_iterator tasks("/proc/self/task", error);
        return error ? -1L : static_cast<long>(std::distance(tasks, std::filesystem::directory_iterator()));
    };
    constexpr auto kStep = std::chrono::milliseconds(10);
    long last = threadCount();
    int steady = 0;
    for (int step = 0; step < 100 && steady < 5; ++step) {
        std::this_thread::sleep_for(kStep);
        const long now = threadCount();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
}
#endif

// Reports leaks and ends the program with the sanitizer's exit code when there are any; the
// check at exit is then skipped. Does nothing in a build without the sanitizer.
inline void checkLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
    awaitThreadsSettled();
    __lsan_do_leak_check();
#endif
}

} // namespace vantrel_testing
