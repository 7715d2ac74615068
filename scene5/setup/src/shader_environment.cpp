/*
 * Prepares the part of the shader factory that is common to the scene's shaders: source directory,
 * version header, common header and global defines. SetupShaderEnvironment first resets the old
 * environment, then adds what depends on the graphics API, the clip-space conventions, the sky
 * format and the render switches. A graphics context must be current, since the API, its minor
 * version, the origin and the depth range are read from it.
 */
#include "scene5/shader_environment.h"

#include <string>

#include "ngl/ngl_table.h"
#include "scene5/environment.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"

namespace VTRL {
namespace {

// Minor version 1 gives "#version 310 es" followed by the precision lines. A version outside 0 to
// 2 gets the precision lines alone.
std::string OpenGLESHeader(int32_t minor_version)
{
    static const char* const kVersionLines[] = {"#version 300 es\n", "#version 310 es\n", "#version 320 es\n"};
    std::string header = minor_version >= 0 && minor_version <= 2 ? kVersionLines[minor_version] : "";
    // The precision lines come after the version line because GLSL ES requires #version to be
    // first. They are needed since ES fragment shaders have no default precision for float, nor
    // for several of these sampler types.
    header +=
        "precision highp float;\n"
        "precision highp sampler2D;\n"
        "precision highp sampler2DArray;\n"
        "precision highp sampler2DArrayShadow;\n"
        "precision highp samplerCube;\n"
        "precision highp samplerCubeShadow;\n"
        "precision highp image2D;\n";
    return header;
}

// The GL and Vulkan branches set a version header along with their define; the Direct3D and Metal
// branches only add defines.
void AddApi(ShaderFactory& factory)
{
    switch (GetInteger(NGL_API)) {
    case NGL_OPENGL:
        factory.SetVersionHeader("#version 430 core\n").AddDefine("SHADER_GLSL");
        break;
    case NGL_OPENGL_ES:
        factory.SetVersionHeader(OpenGLESHeader(GetInteger(NGL_MINOR_VERSION))).AddDefine("SHADER_GLSL");
        break;
    case NGL_DIRECT3D_11:
    case NGL_DIRECT3D_12:
        factory.AddDefine("SHADER_HLSL");
        break;
    // Each Metal variant gets its own define plus the shared SHADER_METAL, so shader code can test
    // for either.
    case NGL_METAL_A:
        factory.AddDefine("SHADER_METAL_IOS").AddDefine("SHADER_METAL");
        break;
    case NGL_METAL_B:
        factory.AddDefine("SHADER_METAL_OSX").AddDefine("SHADER_METAL");
        break;
    case NGL_VULKAN:
        factory.SetVersionHeader("#version 310 es\n#extension GL_OES_shader_io_blocks : require\n")
            .AddDefine("SHADER_VULKAN");
        break;
    // An API not listed here gets neither a header nor a define.
    default:
        break;
    }
}

}  // namespace

void SetupShaderEnvironment(ShaderFactory& factory, const ShaderEnvironmentSettings& settings)
{
    factory.ResetEnvironment().AddShaderDirectory("shaders/scene5");
    // The mode outlives ResetEnvironment, so a reload with force-highp off must clear it.
    if (settings.force_highp)
        SceneLog("Force highp enabled");
    factory.SetForceHighp(settings.force_highp);
    factory.AddHeaderFile("common.h");
    AddApi(factory);

    static const char* const kOrigins[] = {"NGL_ORIGIN_LOWER_LEFT", "NGL_ORIGIN_UPPER_LEFT",
                                           "NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP"};
    // The value indexes the table above, so it is range-checked first; an unknown origin adds no
    // define.
    const int32_t origin = GetInteger(NGL_ORIGIN);
    if (origin >= 0 && origin <= 2)
        factory.AddDefine(kOrigins[origin]);
    const int32_t depth_range = GetInteger(NGL_DEPTH_RANGE);
    if (depth_range == NGL_ZERO_TO_ONE)
        factory.AddDefine("NGL_ZERO_TO_ONE");
    else if (depth_range == NGL_NEGATIVE_ONE_TO_ONE)
        factory.AddDefine("NGL_NEGATIVE_ONE_TO_ONE");

    const char* sky = Environment::SkyFormatDefine(settings.sky_format);
    SceneLog("Sky encoding: %s", sky);
    factory.AddDefine(sky);

    using S = RenderSwitches;
    const RenderSwitches& on = settings.switches;
    // Each feature is defined in both states, as 0 or 1, so shaders have to test the value: an
    // #ifdef would hold even for a switch that is off. WIREFRAME combines two switches with a
    // bitwise or, which keeps the result at 0 or 1.
    const struct
    {
        const char* name;
        int value;
    } kFeatures[] = {
        {"NORMAL_MAPPING_ENABLED", on.Value(S::kNormalMapping)},
        {"TONEMAPPER_FILMIC", on.Value(S::kFilmicTonemapper)},
        {"BLOOM_ENABLED", on.Value(S::kBloom)},
        {"BLOOM_MOBILE", on.Value(S::kMobileBloom)},
        {"GAMMA_ENABLED", on.Value(S::kGamma)},
        {"GAMMA_CORRECTION_FAST", on.Value(S::kFastGammaCorrection)},
        {"SHARPEN_FILTER", on.Value(S::kSharpenFilter)},
        {"IBL_ENABLED", on.Value(S::kImageBasedLighting)},
        {"GI_ENABLED", on.Value(S::kGlobalIllumination)},
        {"SSAO_ENABLED", on.Value(S::kSsao)},
        {"MID_RANGE_SSAO_ENABLED", on.Value(S::kMidRangeSsao)},
        {"RENDER_PROBES_SH", on.Value(S::kRenderProbesSh)},
        {"MOTION_BLUR_ENABLED", on.Value(S::kMotionBlur)},
        {"PARTCILE_SYSTEMS_ENABLED", on.Value(S::kParticleSystems)},
        {"COLORIZE_SHADOW_CASTERS", on.Value(S::kColorizeShadowCasters)},
        {"COLORIZE_LOD_LEVELS", on.Value(S::kColorizeLodLevels)},
        {"WIREFRAME", on.Value(S::kWireframe) | on.Value(S::kWireframeAlternate)},
    };
    for (const auto& feature : kFeatures)
        factory.AddDefine(feature.name, feature.value);
}

}  // namespace VTRL
