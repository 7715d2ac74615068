// The result group of a graphics test: the measured result, the error results and the error names.

#include "hexrt/log.h"
#include "ngl/ngl_table.h"
#include "testbase/screen_manager.h"
#include "testbase/test_base_gfx.h"
#include "testbase/time_component.h"

namespace ORQ {

namespace {

// Fills the gaps in the table and also answers codes outside it, so callers can't tell the two
// apart.
constexpr const char* kUndefined = "UNDEFINED_ERROR";

// Indexed by error code 0-26.
constexpr const char* kErrorNames[] = {
    "",
    "OUT_OF_VMEMORY",
    "SHADER_ERROR",
    "FILE_NOT_FOUND",
    "UNKNOWNERROR",
    "OFFSCREEN_NOT_SUPPORTED",
    kUndefined,
    kUndefined,
    kUndefined,
    kUndefined,
    "OUT_OF_MEMORY",
    kUndefined,
    "BATTERYTEST_PLUGGED_ON_CHARGER",
    "VBO_ERROR",
    "UNSUPPORTED_TC_TYPE",
    "OFFSCREEN_NOT_SUPPORTED_IN_MSAA",
    "INVALID_SCREEN_RESOLUTION",
    "BATTERYTEST_BRIGHTNESS_CHANGED",
    "MOTIONBLUR_WITH_MSAA_NOT_SUPPORTED",
    "ES3_NOT_SUPPORTED",
    "BUILT_WITH_INCOMPATIBLE_ES_VERSION",
    "GUI_BENCHMARK_NOT_SUPPORTED",
    "DX_FEATURE_LEVEL",
    "REQUIRED_FSAA_LEVEL_NOT_SUPPORTED",
    // An interrupted run is failed without a name: stored results and the server know it so.
    "",
    "Invalid scene version",
    "Unable to initalize GPU context",
};
// Taken from the table's own size, so a name appended at the end widens the range ResultErrorName
// accepts. A name inserted in the middle would shift the code of each later one.
constexpr int32_t kErrorNameCount = static_cast<int32_t>(sizeof(kErrorNames) / sizeof(kErrorNames[0]));

// Gives the three colour channels one shared width. An unknown format (zero or less) yields -1 for
// colour and alpha, 8888 yields 8 and 8, 888 yields 8 and 0, and another positive value such as
// 565 leaves both at 0.
void SetColorConfig(tfw::Config& config, int32_t systemColorFormat) {
    int32_t red = 0;
    int32_t alpha = 0;
    if (systemColorFormat <= 0) {
        red = alpha = -1;
    } else if (systemColorFormat == 8888) {
        red = alpha = 8;
    } else if (systemColorFormat == 888) {
        red = 8;
    }
    config.red_size = red;
    config.green_size = red;
    config.blue_size = red;
    config.alpha_size = alpha;
}

} // namespace

// Both bounds are tested before indexing, so a negative code or 27 gives UNDEFINED_ERROR. Codes 0
// and 24 give an empty string, so an empty name alone does not prove success.
const char* ResultErrorName(int32_t code) {
    return code >= 0 && code < kErrorNameCount ? kErrorNames[code] : kUndefined;
}

// A non-empty given group replaces the stored one and returns early, leaving score_ and the
// components untouched. Null or an empty group means the result is built from this run's own
// measurements.
std::string TestBaseGFX::BuildResult(const tfw::ResultGroup* given) {
    if (given && !given->results.empty()) {
        resultGroup_ = *given;
        resultText_ = resultGroup_.toJSONString(false);
        return resultText_;
    }

    // Results are appended further down, so the group is emptied first; otherwise a second call
    // would keep the entries of the first.
    resultGroup_ = tfw::ResultGroup();
    tfw::Result result;
    result.benchmark_version = "5.0.1";
    result.test_id = testId_;
    result.result_id = testId_;
    const bool cancelled = isCancelled();
    // Cancellation outranks an error: a cancelled run with an error code is CANCELLED, though
    // error_string still carries that code's name.
    result.status = cancelled ? tfw::Result::CANCELLED : errorCode_ != QXC::QXC_OK ? tfw::Result::FAILED : tfw::Result::OK;
    result.error_string = ResultErrorName(errorCode_);
    tfw::GfxResult& gfx = result.gfx_result;
    gfx.egl_config_id = -1;
    if (nglReady_) {
        const char* vendor = GetString(NGL_VENDOR);
        const char* renderer = GetString(NGL_RENDERER);
        // A null string from the driver becomes empty text, because building a std::string from
        // null is undefined.
        gfx.vendor = vendor ? vendor : "";
        gfx.renderer = renderer ? renderer : "";
        // The renderer text again: stored results compare on this field.
        gfx.graphics_version = gfx.renderer;
    }
    gfx.surface_width = surfaceWidth_;
    gfx.surface_height = surfaceHeight_;
    tfw::Config& config = result.desc.env.graphics.config;
    SetColorConfig(config, GetInteger(NGL_SYSTEM_COLOR_FORMAT));
    const int32_t depthFormat = GetInteger(NGL_SYSTEM_DEPTH_FORMAT);
    config.depth_size = depthFormat >= 0 ? depthFormat : 0;
    config.vsync = false;
    result.desc.env.graphics.fullscreen = settings_.fullscreen;
    result.desc.env.graphics.device_index = deviceIndex_;
    result.unit = "frames";

    if (cancelled) {
        gfx.fps = -1.0;
        gfx.frame_count = -1;
        result.score = -1.0;
        score_ = result.score;
        resultGroup_.results.push_back(std::move(result));
    } else {
        const int64_t elapsedMs = time_ ? time_->GetElapsedMs() : 0;
        // Frames per millisecond times 1000: 1200 frames in 20000 ms give 60. With no time
        // component or no elapsed time the rate is -1, which also avoids a division by zero.
        gfx.fps = elapsedMs > 0 ? static_cast<double>(frameCount_) / static_cast<double>(elapsedMs) * 1000.0 : -1.0;
        gfx.frame_count = static_cast<int32_t>(frameCount_);
        result.load_time = loadTimeMs_;
        // The load time leaves the warm-up out; the user waited for both.
        gfx.extra_data.push_back("warmup_time=" + std::to_string(warmUpTimeMs_));
        const int64_t playedMs = static_cast<int64_t>(settings_.play_time) - settings_.start_animation_time;
        // The frame count is scaled to the configured play span: 1200 frames in 20000 ms with a
        // 60000 ms span score 3600. Either span being zero or negative scores 0.
        result.score = playedMs > 0 && elapsedMs > 0 ? static_cast<double>(frameCount_) * static_cast<double>(playedMs) /
                                                           static_cast<double>(elapsedMs)
                                                     : 0.0;
        score_ = result.score;
        // Must come before the component loop: components such as the time component write into
        // the group's last result. Cancelled runs skip that loop and so carry no frame times.
        resultGroup_.results.push_back(std::move(result));
        for (const auto& component : components_) {
            component->FillResult(resultGroup_);
        }
    }

    resultText_ = resultGroup_.toJSONString(false);
    hexrt::log::Logger::log(hexrt::log::Info, "%s", resultText_);
    return resultText_;
}

// Wraps the text and status in a one-entry group and hands it to BuildResult, whose early return
// stores it as given.
void TestBaseGFX::MakeErrorResult(const std::string& errorText, tfw::Result::Status status) {
    tfw::Result result;
    result.test_id = name();
    result.status = status;
    result.error_string = errorText;
    tfw::ResultGroup group;
    group.results.push_back(std::move(result));
    BuildResult(&group);
}

} // namespace ORQ
