/*
 * Formats each message twice, first to learn its length and then into a buffer of that size, so
 * long messages are not cut.
 */
#include "scene5/scene_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "qxc/os.h"

namespace VTRL {

void SceneLog(const char* format, ...)
{
    if (!QXC::g_os)
        return;
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    // Measuring uses up its argument list, and the second pass needs a fresh one.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length >= 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        // Goes through "%s" so that percent signs in the text stay literal.
        QXC::g_os->Log("%s", text.data());
    }
    va_end(arguments);
}

}  // namespace VTRL
