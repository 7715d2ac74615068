#pragma once
// The leak check of a test program, run while its threads are still parked rather than at exit.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vantrel_testing {

// Reports leaks and ends the program with the sanitizer's exit code when there are any; the
// check at exit is then skipped. Does nothing in a build without the sanitizer.
inline void checkLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

} // namespace vantrel_testing
