// The scene engine's messages go through the platform object's log, and nowhere without one.
#pragma once

namespace VTRL {

void SceneLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace VTRL
