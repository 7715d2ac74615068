#include "orq/test_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

#include "hexrt/log.h"
#include "tfw/descriptor.h"

namespace ORQ {

namespace {

// Truncates toward zero; values beyond the 32-bit range saturate.
int32_t ToInt32(double number) {
    if (std::isnan(number)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(number), lowest, highest));
}

// atoi's reading (blanks, sign, digits; nothing read gives 0), saturating instead of overflowing.
int64_t ReadInteger(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    return std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

class SettingsReader {
public:
    explicit SettingsReader(const tfw::Descriptor& descriptor) : descriptor_(descriptor) {}

    void Int(const char* key, int32_t& field, int32_t fallback) const {
        field = ToInt32(descriptor_.getNumber(key, fallback));
    }
    void RequiredInt(const char* key, int32_t& field) const { field = ToInt32(descriptor_.requireNumber(key)); }
    void Float(const char* key, float& field, float fallback) const {
        constexpr double highest = std::numeric_limits<float>::max();
        field = static_cast<float>(std::clamp(descriptor_.getNumber(key, fallback), -highest, highest));
    }
    void Bool(const char* key, bool& field, bool fallback) const { field = descriptor_.getBool(key, fallback); }
    void Text(const char* key, std::string& field) const { field = descriptor_.getString(key, std::string()); }
    void RequiredText(const char* key, std::string& field) const { field = descriptor_.requireString(key); }

private:
    const tfw::Descriptor& descriptor_;
};

} // namespace

void TestSettings::ParseFrameList(const std::string& text, std::vector<int32_t>& frames) {
    frames.clear();
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string piece = text.substr(begin, end - begin);
        begin = end + 1;
        if (piece.empty()) {
            continue;
        }
        const std::size_t dash = piece.find('-');
        if (dash == std::string::npos) {
            frames.push_back(static_cast<int32_t>(ReadInteger(piece.c_str())));
            continue;
        }
        const int64_t first = ReadInteger(piece.c_str());
        const int64_t last = ReadInteger(piece.c_str() + dash + 1);
        for (int64_t frame = first; frame <= last; ++frame) {
            frames.push_back(static_cast<int32_t>(frame));
        }
    }
    std::stable_sort(frames.begin(), frames.end());
}

bool ReadTestSettings(TestSettings& s, const tfw::Descriptor& descriptor) {
    const SettingsReader read(descriptor);
    try {
        s.test_id = descriptor.test_id;
        read.Int("fps_log_window", s.fps_log_window, 2000);
        read.Float("brightness", s.brightness, -1.0f);
        read.Bool("debug_battery", s.debug_battery, false);
        read.RequiredInt("color_bpp", s.color_bpp);
        read.RequiredInt("depth_bpp", s.depth_bpp);
        read.Bool("endless", s.endless, false);
        read.RequiredText("engine", s.engine);
        read.Float("fps_limit", s.fps_limit, -1.0f);
        read.Int("frame_step_time", s.frame_step_time, -1);
        read.Int("fsaa", s.fsaa, 0);
        read.Int("max_rendered_frames", s.max_rendered_frames, -1);
        read.Int("min_ram_required", s.min_ram_required, -1);
        read.RequiredInt("play_time", s.play_time);
        read.Bool("force_highp", s.force_highp, false);
        read.Bool("tessellation_enabled", s.tessellation_enabled, true);
        read.Text("scenefile", s.scenefile);
        read.Int("screenmode", s.screenmode, 0);
        read.Int("single_frame", s.single_frame, -1);
        // A negative start would make the first real-time step pass the play time and inflate
        // the score's play time: absent or negative starts at 0.
        read.Int("start_animation_time", s.start_animation_time, 0);
        s.start_animation_time = std::max(s.start_animation_time, 0);
        read.RequiredInt("stencil_bpp", s.stencil_bpp);
        read.RequiredText("texture_type", s.texture_type);
        read.Bool("zprepass", s.zprepass, false);
        read.Int("test_width", s.test_width, 1920);
        read.Int("test_height", s.test_height, 1080);
        read.Text("qm_metric", s.qm_metric);
        read.Text("qm_reference_filename", s.qm_reference_filename);
        read.Bool("qm_save_image", s.qm_save_image, false);
        read.Int("loop_count", s.loop_count, 0);
        read.Int("battery_charge_drop", s.battery_charge_drop, -1);
        read.Int("query_interval_ms", s.query_interval_ms, 1000);
        read.Bool("virtual_resolution", s.virtual_resolution, false);
        read.Text("screenshot_frames", s.screenshot_frames);
        TestSettings::ParseFrameList(s.screenshot_frames, s.screenshot_frame_list);
        read.Int("disabled_render_bits", s.disabled_render_bits, 0);
        read.Int("warmup_frames", s.warmup_frames, 0);
        s.warmup_frames = std::max(s.warmup_frames, 0);
        read.Int("adaptation_mode", s.adaptation_mode, 0);
        read.Text("wg_sizes", s.wg_sizes);
        read.Bool("validation_layer", s.validation_layer, false);
        std::string particleSaveFrames;
        read.Text("particle_save_frames", particleSaveFrames);
        TestSettings::ParseFrameList(particleSaveFrames, s.particle_save_frame_list);
        read.Bool("gi_use_texture_sh_atlas", s.gi_use_texture_sh_atlas, false);
        read.Bool("hdr_save_luminance_values", s.hdr_save_luminance_values, false);
        read.Int("max_offscreen_tile", s.max_offscreen_tile, 100000000);
        read.Bool("metal_macos_use_subpass", s.metal_macos_use_subpass, false);
    } catch (const std::exception& e) {
        hexrt::log::Logger::log(hexrt::log::Error, "failed to parse descriptor: %s", e.what());
        return false;
    }
    return true;
}

} // namespace ORQ
