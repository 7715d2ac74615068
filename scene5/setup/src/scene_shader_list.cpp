/*
 * Builds the 26 shader descriptors of the scene as an ordered table and registers them with the
 * shader factory. SceneShaderRows turns the settings into descriptors without touching the
 * factory; CollectShaders obtains the factory, runs the environment hook, adds the rows one by one
 * and stores the codes it gets back. The two halves are tied together only by row position, so
 * inserting or moving a row means changing the kept-code table and the light-shafts index as well.
 * A graphics context must be current beforehand, because building the rows queries it.
 */
#include "scene5/scene_shader_list.h"

#include <algorithm>
#include <initializer_list>

#include "ngl/ngl_table.h"
#include "qxc/math_utils.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

// Row 23's defines by debug-view mode, in the order they are added.
struct DebugViewDefine
{
    const char* name;
    // An initializer_list only refers to its elements. Here the braces of the static table give
    // the element arrays static lifetime too; an entry assigned from a temporary list would be
    // left dangling.
    std::initializer_list<int> modes;
};

// A mode may appear in several entries: 23 turns on both DEBUG_VIEW_ALBEDO and
// DEBUG_VIEW_TEXTURE_DENSITY. A mode found in no entry, such as 0 or 25, leaves each define at 0.
const DebugViewDefine kDebugViewDefines[] = {
    {"DEBUG_VIEW_ALBEDO", {1, 23, 24}},
    {"DEBUG_VIEW_ALPHA", {2}},
    {"DEBUG_VIEW_SPECULAR", {3}},
    {"DEBUG_VIEW_EMISSIVE", {4}},
    {"DEBUG_VIEW_GLOSSNESS", {5}},
    {"DEBUG_VIEW_ROUGHNESS", {6}},
    {"DEBUG_VIEW_NORMALS", {7}},
    {"DEBUG_VIEW_VELOCITY", {8}},
    {"DEBUG_VIEW_DEPTH", {9}},
    {"DEBUG_VIEW_DEPTH_LINEAR", {10}},
    {"DEBUG_VIEW_DEPTH_DOWNSAMPLE", {11}},
    {"DEBUG_VIEW_ENERGY_CONSERVATIVITY_CHECK", {22}},
    {"DEBUG_VIEW_SSAO", {12}},
    {"DEBUG_VIEW_BRIGHT", {13}},
    {"DEBUG_VIEW_BLOOM", {14}},
    {"DEBUG_VIEW_DOF", {17}},
    {"DEBUG_VIEW_DOF_INPUT", {18}},
    {"DEBUG_VIEW_HALF_RES_TRANSPARENT", {19}},
    {"DEBUG_VIEW_NEIGHBOR_MAX", {15}},
    {"DEBUG_VIEW_MOTION_BLUR", {16}},
    {"DEBUG_VIEW_DIRECT_SHADOW", {20}},
    {"DEBUG_VIEW_INDIRECT_SHADOW", {21}},
    {"DEBUG_VIEW_TEXTURE_DENSITY", {23}},
    {"DEBUG_VIEW_VISUALIZE_MIPMAP", {24}},
};

// Only these two shadow map types add a define to the debug view; other values, such as 0 or 1,
// add none.
constexpr int32_t kShadowMapCube = 2;
constexpr int32_t kShadowMapArray = 3;

// The kept code of rows 5 to 26, by row index 4 to 25.
int32_t SceneShaderCodes::* const kKeptCodes[kSceneShaderRowCount - 4] = {
    &SceneShaderCodes::light_omni,
    &SceneShaderCodes::light_omni_shadow,
    &SceneShaderCodes::light_directional,
    &SceneShaderCodes::light_directional_shadow,
    &SceneShaderCodes::light_directional_cube,
    &SceneShaderCodes::light_directional_cube_shadow,
    &SceneShaderCodes::light_spot,
    &SceneShaderCodes::light_spot_shadow,
    &SceneShaderCodes::light_emissive,
    &SceneShaderCodes::glow,
    &SceneShaderCodes::ibl,
    &SceneShaderCodes::light_irradiance,
    &SceneShaderCodes::normalize_indirect,
    &SceneShaderCodes::sao,
    &SceneShaderCodes::apply_ssao,
    &SceneShaderCodes::final_manual_exposure,
    &SceneShaderCodes::final,
    &SceneShaderCodes::forward,
    &SceneShaderCodes::debug_view,
    &SceneShaderCodes::bilateral_upsample,
    &SceneShaderCodes::depth_downsample,
    &SceneShaderCodes::depth_downsample_linearize,
};

// Row 23 is index 22; the light shafts follow it.
constexpr size_t kLightShaftsAfter = 22;

// Both stages share one base path, so "debug/debug_view" gives "debug/debug_view.vert" and
// "debug/debug_view.frag".
ShaderDescriptor Pair(const std::string& base)
{
    return ShaderDescriptor(base + ".vert", base + ".frag");
}

ShaderDescriptor DebugView(const SceneShaderSettings& settings)
{
    ShaderDescriptor descriptor = Pair("debug/debug_view");
    for (const DebugViewDefine& define : kDebugViewDefines) {
        const bool selected = std::find(define.modes.begin(), define.modes.end(), settings.debug_view_mode) !=
                              define.modes.end();
        // The define is added even when not selected, with value 0, so the shader sees the same 24
        // names in every mode.
        descriptor.AddDefine(define.name, selected ? 1 : 0);
    }
    // Unlike the mode defines, the shadow defines are left out when they do not apply, so the
    // descriptor ends up with 24 or 25 defines.
    if (settings.shadow_map_type == kShadowMapArray)
        descriptor.AddDefine("DEBUG_SHADOW_ARRAY", 1);
    if (settings.shadow_map_type == kShadowMapCube)
        descriptor.AddDefine("DEBUG_SHADOW_CUBE", 1);
    return descriptor;
}

}  // namespace

std::vector<ShaderDescriptor> SceneShaderRows(const SceneShaderSettings& settings)
{
    const RenderSwitches& switches = settings.switches;
    // The cube faces are square, so the size is passed for both width and height. A size of 256
    // gives 9 levels and a size of 1 gives 1.
    const int max_lod_level = static_cast<int>(QXC::GetMipmapCount(settings.ibl_cube_map_size, settings.ibl_cube_map_size));
    // The back end may report any non-zero integer for support; it is folded to 1 so that the
    // define, and with it the descriptor, does not vary with the raw value.
    const int linear_shadow_filter = GetInteger(NGL_D24_LINEAR_FILTER) != 0 ? 1 : 0;
    // Takes the descriptor by value and returns a value: the deduced return type drops the
    // reference that the call chain ends in, so nothing refers to the parameter after the call.
    const auto with_shadow_map = [&](ShaderDescriptor descriptor) {
        return descriptor.AddHeaderFile("shadow.h")
            .AddDefine("HAS_SHADOW")
            .AddDefine("SHADOWMAP_SIZE", settings.shadow_map_size)
            .AddDefine("LINEAR_SHADOW_FILTER", linear_shadow_filter);
    };

    // The two rows with optional defines are built ahead of the table, since a braced list cannot
    // hold the conditions.
    ShaderDescriptor ibl = Pair("ibl");
    ibl.AddDefine("MAX_LOD_LEVEL", max_lod_level);
    if (switches.IsRenderSwitchOn(RenderSwitches::kShadows))
        ibl.AddDefine("HAS_SHADOW", 1);

    ShaderDescriptor irradiance = Pair("light_irradiance");
    irradiance.AddDefine("MAX_NUM_OF_PROBES", settings.gi_probe_limit).AddDefine("MAX_LOD_LEVEL", max_lod_level);
    if (switches.IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas))
        irradiance.AddDefine("USE_TEXTURE_SH_ATLAS", 1);

    // The first four rows carry names, by which they are looked up later, as their codes are not
    // kept. The second "glow" row has the same files and header as the named one. The shadowed
    // light rows define HAS_SHADOW whatever the shadow switch says; that switch affects only the
    // ibl row.
    return {
        Pair("main").SetName("main").AddHeaderFile("velocity.h"),
        Pair("sky").SetName("sky"),
        Pair("fire").SetName("fire").AddHeaderFile("billboard.h"),
        Pair("glow").SetName("glow").AddHeaderFile("billboard.h"),
        Pair("light_omni"),
        Pair("light_omni").AddDefine("HAS_SHADOW"),
        Pair("light_directional"),
        Pair("light_directional").AddHeaderFile("sun_shadow.h").AddDefine("HAS_SHADOW"),
        Pair("light_directional_cube"),
        with_shadow_map(Pair("light_directional_cube")),
        Pair("light_spot"),
        with_shadow_map(Pair("light_spot")),
        Pair("light_emissive"),
        Pair("glow").AddHeaderFile("billboard.h"),
        ibl,
        irradiance,
        Pair("normalize_indirect"),
        Pair("sao"),
        Pair("apply_ssao"),
        Pair("final").AddHeaderFile("tonemapper.h").AddHeaderFile("fog.h").AddDefine("EXPOSURE_MANUAL"),
        Pair("final").AddHeaderFile("tonemapper.h").AddHeaderFile("fog.h"),
        Pair("forward"),
        DebugView(settings),
        Pair("bilateral_upsample"),
        Pair("depth_downsample").AddDefine("LINEARIZE_DEPTH", 0),
        Pair("depth_downsample").AddDefine("LINEARIZE_DEPTH", 1),
    };
}

ShaderFactory& CollectShaders(const SceneShaderSettings& settings, const SceneShaderHooks& hooks,
                              SceneShaderCodes& codes)
{
    ShaderFactory& factory = *ShaderFactory::CreateInstance();
    // The environment is set up before the first row goes in.
    if (hooks.setup_environment)
        hooks.setup_environment(factory);
    const std::vector<ShaderDescriptor> rows = SceneShaderRows(settings);
    for (size_t row = 0; row < rows.size(); ++row) {
        const int32_t code = static_cast<int32_t>(factory.AddDescriptor(rows[row]));
        // The four named rows have no kept code, hence the offset: index 22, the debug view, is
        // stored through entry 18.
        if (row >= 4)
            codes.*kKeptCodes[row - 4] = code;
        // The hook may register descriptors of its own, which take the codes between row 23 and
        // row 24. Calling it elsewhere would shift the codes of the rows behind it.
        if (row == kLightShaftsAfter && hooks.create_light_shafts)
            hooks.create_light_shafts();
    }
    return factory;
}

}  // namespace VTRL
