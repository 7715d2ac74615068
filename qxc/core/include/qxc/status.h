#pragma once
// Result codes of initialisation and loading steps; 0 is success.

#include <cstdint>

namespace QXC {

enum QXC_Status : std::int32_t {
    QXC_OK = 0,
    QXC_OUT_OF_VMEMORY = 1,
    QXC_SHADER_ERROR = 2,
    QXC_FILE_NOT_FOUND = 3,
    QXC_UNKNOWNERROR = 4,
    QXC_OFFSCREEN_NOT_SUPPORTED = 5,
    QXC_OUT_OF_MEMORY = 10,
    QXC_BATTERYTEST_PLUGGED_ON_CHARGER = 12,
    QXC_VBO_ERROR = 13,
    QXC_UNSUPPORTED_TC_TYPE = 14,
    QXC_OFFSCREEN_NOT_SUPPORTED_IN_MSAA = 15,
    QXC_INVALID_SCREEN_RESOLUTION = 16,
    QXC_BATTERYTEST_BRIGHTNESS_CHANGED = 17,
    QXC_MOTIONBLUR_WITH_MSAA_NOT_SUPPORTED = 18,
    QXC_ES3_NOT_SUPPORTED = 19,
    QXC_BUILT_WITH_INCOMPATIBLE_ES_VERSION = 20,
    QXC_GUI_BENCHMARK_NOT_SUPPORTED = 21,
    QXC_DX_FEATURE_LEVEL = 22,
    QXC_REQUIRED_FSAA_LEVEL_NOT_SUPPORTED = 23,
    QXC_INTERRUPTED = 24,
    QXC_INVALID_SCENE_VERSION = 25,
    QXC_GPU_CONTEXT_FAILED = 26,
};

// The text a result report shows for a status: empty for success and for an interrupted run,
// "UNDEFINED_ERROR" for a value that names no reason. The text is static.
const char* GetStatusText(std::int32_t status);

} // namespace QXC
