// The newest scene's shader list: the 26 descriptors it registers with the process-wide shader
// factory, in a fixed order, and the codes it keeps for the shaders its own passes draw with.
// The first four rows are named ("main", "sky", "fire", "glow") for the materials to find.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "scene5/render_switches.h"
#include "scene5/shader_descriptor.h"

namespace VTRL {

class ShaderFactory;

// What the rows' defines depend on besides the graphics layer's D24 linear-filter property.
struct SceneShaderSettings
{
    RenderSwitches switches;
    int32_t shadow_map_size = 0;
    // Side of the IBL cube map in texels; its mip count is the rows' MAX_LOD_LEVEL.
    uint32_t ibl_cube_map_size = 0;
    // The tier's GI probe limit.
    int32_t gi_probe_limit = 0;
    // The scene's debug-view mode, 0 = off.
    int32_t debug_view_mode = 0;
    // What the scene's shadow-map object reports as its type (2 cube, 3 array); 0 without one.
    int32_t shadow_map_type = 0;
};

// The kept codes, one per row 5 to 26; 0 until collected.
struct SceneShaderCodes
{
    int32_t light_omni = 0;
    int32_t light_omni_shadow = 0;
    int32_t light_directional = 0;
    int32_t light_directional_shadow = 0;
    int32_t light_directional_cube = 0;
    int32_t light_directional_cube_shadow = 0;
    int32_t light_spot = 0;
    int32_t light_spot_shadow = 0;
    int32_t light_emissive = 0;
    int32_t glow = 0;
    int32_t ibl = 0;
    int32_t light_irradiance = 0;
    int32_t normalize_indirect = 0;
    int32_t sao = 0;
    int32_t apply_ssao = 0;
    int32_t final_manual_exposure = 0;
    int32_t final = 0;
    int32_t forward = 0;
    int32_t debug_view = 0;
    int32_t bilateral_upsample = 0;
    int32_t depth_downsample = 0;
    int32_t depth_downsample_linearize = 0;
};

// The scene's parts of the collection.
struct SceneShaderHooks
{
    // Fills the factory's environment (the scene's SetupShaderEnvironment, which a pipeline
    // extends); runs before the first row.
    std::function<void(ShaderFactory&)> setup_environment;
    // Creates the light-shaft object, which registers its own shaders; runs after row 23.
    std::function<void()> create_light_shafts;
};

constexpr int kSceneShaderRowCount = 26;

// The rows in registration order. Needs a current graphics context.
std::vector<ShaderDescriptor> SceneShaderRows(const SceneShaderSettings& settings);

// Creates the process-wide factory, or keeps the existing one (which logs "Shader factory
// already exists."), runs the environment hook, registers the rows in order with the light
// shafts after row 23, and overwrites the kept codes. The factory.
ShaderFactory& CollectShaders(const SceneShaderSettings& settings, const SceneShaderHooks& hooks,
                              SceneShaderCodes& codes);

}  // namespace VTRL
