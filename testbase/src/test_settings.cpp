/*
 * Turns a test descriptor into the flat settings record that the rest of the test base reads. Each
 * key goes through one reader, which gets a default for optional keys and none for required ones.
 * Frame lists are parsed from text and two values are clamped along the way. An exception during
 * the reading is logged and becomes a false return, so callers must check the result before using
 * the settings.
 */
#include "testbase/test_settings.h"

#include <algorithm>
#include <exception>

#include "hexrt/log.h"
#include "testfw/descriptor.h"
#include "testfw/frame_list.h"
#include "testfw/raw_config_reader.h"

namespace ORQ {

// Replaces the contents of frames instead of appending to them.
void TestSettings::ParseFrameList(const std::string& text, std::vector<int32_t>& frames) {
    frames = tfw::ParseFrameList(text);
}

// Fields are assigned one by one, so when this returns false the ones read before the failure
// already hold new values and the later ones keep their old values.
bool ReadTestSettings(TestSettings& s, const tfw::Descriptor& descriptor) {
    const tfw::RawConfigReader read(descriptor);
    try {
        s.test_id = descriptor.test_id;
        // TimeComponent::Init passes this to its frame rate window, which decides when an FPS line
        // is logged.
        s.fps_log_window = read.Int("fps_log_window", 2000);
        s.brightness = read.Float("brightness", -1.0f);
        s.debug_battery = read.Bool("debug_battery", false);
        // No default is given here, nor for depth_bpp, engine, play_time, stencil_bpp and
        // texture_type: the descriptor has to supply them.
        s.color_bpp = read.RequiredInt("color_bpp");
        s.depth_bpp = read.RequiredInt("depth_bpp");
        s.endless = read.Bool("endless", false);
        s.engine = read.RequiredText("engine");
        // Only a value above zero switches the frame limiter on, so the default of -1 leaves the
        // rate uncapped.
        s.fps_limit = read.Float("fps_limit", -1.0f);
        s.frame_step_time = read.Int("frame_step_time", -1);
        s.fsaa = read.Int("fsaa", 0);
        // Negative means no frame limit. Zero is a real limit: the time component then finishes
        // the run after its first frame.
        s.max_rendered_frames = read.Int("max_rendered_frames", -1);
        s.min_ram_required = read.Int("min_ram_required", -1);
        s.play_time = read.RequiredInt("play_time");
        s.force_highp = read.Bool("force_highp", false);
        s.tessellation_enabled = read.Bool("tessellation_enabled", true);
        s.scenefile = read.Text("scenefile");
        s.screenmode = read.Int("screenmode", 0);
        s.single_frame = read.Int("single_frame", -1);
        // A negative start would make the first real-time step pass the play time and inflate
        // the score's play time: absent or negative starts at 0.
        s.start_animation_time = std::max(read.Int("start_animation_time", 0), 0);
        s.stencil_bpp = read.RequiredInt("stencil_bpp");
        s.texture_type = read.RequiredText("texture_type");
        s.zprepass = read.Bool("zprepass", false);
        // With the virtual resolution manager, this and test_height size the render targets,
        // independent of the window.
        s.test_width = read.Int("test_width", 1920);
        s.test_height = read.Int("test_height", 1080);
        s.qm_metric = read.Text("qm_metric");
        s.qm_reference_filename = read.Text("qm_reference_filename");
        s.qm_save_image = read.Bool("qm_save_image", false);
        s.loop_count = read.Int("loop_count", 0);
        s.battery_charge_drop = read.Int("battery_charge_drop", -1);
        s.query_interval_ms = read.Int("query_interval_ms", 1000);
        s.virtual_resolution = read.Bool("virtual_resolution", false);
        s.screenshot_frames = read.Text("screenshot_frames");
        // Derived from the text read just above, so the order matters. A non-empty list also makes
        // the virtual resolution targets readable.
        s.screenshot_frame_list = tfw::ParseFrameList(s.screenshot_frames);
        s.disabled_render_bits = read.Int("disabled_render_bits", 0);
        // Negative counts become 0, so -5 behaves like an absent key.
        s.warmup_frames = std::max(read.Int("warmup_frames", 0), 0);
        s.adaptation_mode = read.Int("adaptation_mode", 0);
        s.wg_sizes = read.Text("wg_sizes");
        s.validation_layer = read.Bool("validation_layer", false);
        s.particle_save_frame_list = tfw::ParseFrameList(read.Text("particle_save_frames"));
        s.gi_use_texture_sh_atlas = read.Bool("gi_use_texture_sh_atlas", false);
        s.hdr_save_luminance_values = read.Bool("hdr_save_luminance_values", false);
        s.max_offscreen_tile = read.Int("max_offscreen_tile", 100000000);
        s.metal_macos_use_subpass = read.Bool("metal_macos_use_subpass", false);
    } catch (const std::exception& e) {
        hexrt::log::Logger::log(hexrt::log::Error, "failed to parse descriptor: %s", e.what());
        return false;
    }
    return true;
}

} // namespace ORQ
