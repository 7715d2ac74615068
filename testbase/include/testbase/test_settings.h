#pragma once
// The settings of one graphics test run, read once from the test description's raw_config.
// Times are milliseconds of animation time; integers are signed 32-bit.

#include <cstdint>
#include <string>
#include <vector>

namespace tfw {
class Descriptor;
}

namespace ORQ {

struct TestSettings {
    // Replaces `frames` by the numbers of a frame list such as "100-103,50" (tfw::ParseFrameList).
    static void ParseFrameList(const std::string& text, std::vector<int32_t>& frames);

    int32_t GetScreenMode() const { return screenmode; }
    bool HasFrameStepTime() const { return frame_step_time > 0; }
    bool HasSingleFrame() const { return single_frame >= 0; }

    // Values below are those at construction; ReadTestSettings gives absent keys their defaults.
    std::string test_id;
    std::string engine;
    std::string scenefile;
    std::string screenshot_frames;
    int32_t fps_log_window = 2000;
    bool endless = false;
    bool fullscreen = false;  // from the description's env.graphics.fullscreen, set by the test base
    bool debug_battery = false;
    bool force_highp = false;
    bool tessellation_enabled = true;
    int32_t test_width = -1;
    int32_t test_height = -1;
    bool virtual_resolution = false;
    int32_t loop_count = 0;
    int32_t battery_charge_drop = 0;
    int32_t min_ram_required = -1;
    int32_t color_bpp = -1;
    int32_t depth_bpp = -1;
    int32_t fsaa = 0;
    int32_t frame_step_time = -1;     // above 0: fixed animation step per frame
    int32_t play_time = -1;           // animation time at which the run ends
    float brightness = -1.0f;
    float fps_limit = -1.0f;          // above 0: frames per second cap
    int32_t stencil_bpp = -1;
    int32_t single_frame = -1;        // 0 or more: the only animation time rendered
    int32_t max_rendered_frames = -1; // 0 or more: the run ends after this many frames
    int32_t start_animation_time = 0; // never negative
    bool zprepass = false;
    std::vector<int32_t> screenshot_frame_list;  // parsed from screenshot_frames
    int32_t disabled_render_bits = 0;
    std::string texture_type;
    int32_t warmup_frames = 0;        // never negative
    int32_t adaptation_mode = 0;
    int32_t query_interval_ms = 0;    // charts sampling interval
    bool qm_save_image = false;
    std::string qm_reference_filename;
    std::string qm_metric;
    std::string wg_sizes;
    bool validation_layer = false;
    bool metal_macos_use_subpass = false;
    int32_t max_offscreen_tile = 100000000;
    std::vector<int32_t> particle_save_frame_list;  // parsed from "particle_save_frames"
    bool gi_use_texture_sh_atlas = false;
    bool hdr_save_luminance_values = false;
    int32_t screenmode = 0;           // 0 on screen, 1 off screen
};

// Fills `settings` from `descriptor` (test_id and raw_config). Returns false, after logging
// "failed to parse descriptor: <reason>" at severity 5, when a required key ("color_bpp",
// "depth_bpp", "engine", "play_time", "stencil_bpp", "texture_type") is missing or of another
// JSON kind; keys read before it keep their new values, later ones their construction values.
bool ReadTestSettings(TestSettings& settings, const tfw::Descriptor& descriptor);

} // namespace ORQ
