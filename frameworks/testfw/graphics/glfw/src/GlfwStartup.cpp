/*
 * Starts GLFW at most once per process and answers whether the calling thread may use it, which
 * only the thread of the first call may.
 */
#include "testfw/glfw/GlfwStartup.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <mutex>
#include <thread>

#include <hexrt/log.h>

namespace testfw::glfw {
namespace {

void logGlfwError(int code, const char* description) {
    hexrt::log::Logger::log(hexrt::log::Error, "GLFW error: %d: %s", code, description);
}

} // namespace

bool readyOnThisThread() {
    static std::once_flag once;
    static std::thread::id owner;
    static bool initialised = false;
    std::call_once(once, [] {
        owner = std::this_thread::get_id();
        // GLFW accepts the callback before glfwInit, so errors during start-up are logged too.
        glfwSetErrorCallback(logGlfwError);
        initialised = glfwInit() == GLFW_TRUE;
        if (initialised)
            hexrt::log::Logger::log(hexrt::log::Info, "GLFW init");
    });
    if (owner != std::this_thread::get_id()) {
        hexrt::log::Logger::log(hexrt::log::Error, "GLFW is owned by another thread");
        return false;
    }
    // A failed start is remembered and not tried again.
    return initialised;
}

} // namespace testfw::glfw
