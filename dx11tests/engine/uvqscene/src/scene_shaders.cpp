// The scene shader set: the debug pair, the motion-blur composite, every material's shaders with
// the scene's option text and, for the 3.0 scene, the lighting and post-processing pairs.
#include <dx11tests/uvq_scene.h>
#include <dx11tests/uvq_scene_pairs.h>

#include <cstdio>
#include <string>

#include <dx11tests/qxr_material.h>
#include <dx11tests/scene_versions.h>
#include <dx11tests/shader.h>
#include <dx11tests/shadow_map.h>
#include <qxc/os.h>

namespace {

const UVQ_ScenePair kVersion3Pairs[] = {
    {&UVQ_SceneShaders::directionalLight,
     "lighting.vs",
     "lighting.fs",
     {"NEED_HIGHP", "SPECIAL_DIFFUSE_CLAMP", "SV_30"}},
    {&UVQ_SceneShaders::directionalLightShadowed,
     "lighting.vs",
     "lighting.fs",
     {"NEED_HIGHP", "SHADOW_MAP", "SPECIAL_DIFFUSE_CLAMP", "SV_30"}},
    {&UVQ_SceneShaders::pointLight, "lighting.vs", "lighting.fs", {"NEED_HIGHP", "POINT_LIGHT", "SV_30"}},
    {&UVQ_SceneShaders::pointLightShadowed,
     "lighting.vs",
     "lighting.fs",
     {"NEED_HIGHP", "POINT_LIGHT", "SHADOW_MAP", "SV_30"}},
    {&UVQ_SceneShaders::spotLight, "lighting.vs", "lighting.fs", {"NEED_HIGHP", "SPOT_LIGHT", "SV_30"}},
    {&UVQ_SceneShaders::spotLightShadowed,
     "lighting.vs",
     "lighting.fs",
     {"NEED_HIGHP", "SHADOW_MAP", "SPOT_LIGHT", "SV_30"}},
    {&UVQ_SceneShaders::shadowDecal, "lighting.vs", "shadow_decal.fs", {"SV_30"}},
    {&UVQ_SceneShaders::secondLighting, "lighting.vs", "lighting2.fs", {"NEED_HIGHP", "SV_30"}},
    {&UVQ_SceneShaders::subtraction, "pp.vs", "sub.fs", {"SV_30"}},
    {&UVQ_SceneShaders::colorBlur, "color_blur.vs", "color_blur.fs", {"SV_30"}},
    {&UVQ_SceneShaders::postProcessing, "pp.vs", "pp.fs", {"SV_30"}},
    {&UVQ_SceneShaders::re, "pp.vs", "re.fs", {"SV_30"}},
    {&UVQ_SceneShaders::hud, "hud.vs", "hud.fs", {"SV_30"}},
    {&UVQ_SceneShaders::occlusionQuery, "oc.vs", "oc.fs", {"SV_30"}},
    {&UVQ_SceneShaders::fog, "fog.vs", "fog.fs", {"SV_30"}},
    {&UVQ_SceneShaders::cameraFog, "fog.vs", "fog_camera.fs", {"SV_30"}},
    {&UVQ_SceneShaders::particleAdvection, "particleAdvect.vs", "particleAdvect.fs", {"SV_30"}},
};

// The word of the shadow technique, with its blank; empty for any other technique.
const char* ShadowWord(const std::string& technique) {
    if (technique == ShadowMap::kDepthMapDepth) return "shadow_depth_map_depth ";
    if (technique == ShadowMap::kDepthMapColor) return "shadow_depth_map_color ";
    if (technique == ShadowMap::kSimpleProjective) return "shadow_simple_projective ";
    return "";
}

std::string SceneOptions(const QXC::SceneHandler& scene) {
    std::string text = ShadowWord(scene.shadowMethod);
    if (scene.softShadows) text += "soft_shadow ";
    return text + QXC::GetVersionStr(scene) + " ";
}

} // namespace

std::span<const UVQ_ScenePair> UVQ_Version3ScenePairs() {
    return kVersion3Pairs;
}

QXC::QXC_Status UVQ_Scene::CreateShaders() {
    char boneText[16];
    std::snprintf(boneText, sizeof boneText, " %u ", jointLimit);

    shaders.debug = Shader::CreateShader("debug.vs", "debug.fs", nullptr);
    if (!shaders.debug) return QXC::QXC_SHADER_ERROR;
    const ShaderDefines depTexturing{"DEP_TEXTURING"};
    shaders.motionBlurComposite = Shader::CreateShader("pp.vs", "mblur_final.fs", &depTexturing);

    for (QXC::Material* material : materials) {
        auto* sceneMaterial = dynamic_cast<QXR::Material*>(material);
        if (!sceneMaterial) continue;
        if (const int status = sceneMaterial->BuildShaders(SceneOptions(*this), boneText)) {
            return static_cast<QXC::QXC_Status>(status);
        }
    }

    // The 3.0 frame binds these pairs without looking: a null pair would leave the previous
    // pass's shader bound and draw a wrong frame with status OK. Every pair is still made, and a
    // missing one is logged and ends the scene's load with SHADER_ERROR, as a missing debug pair
    // does.
    QXC::QXC_Status status = QXC::QXC_OK;
    if (sceneVersion == 3) {
        for (const UVQ_ScenePair& pair : kVersion3Pairs) {
            shaders.*pair.slot = Shader::CreateShader(pair.vertex, pair.pixel, &pair.defines);
            if (shaders.*pair.slot == nullptr) {
                if (QXC::g_os != nullptr) {
                    QXC::g_os->Log("Missing 3.0 scene shader: %s %s (%s)", pair.vertex, pair.pixel,
                                   Shader::GetDefinesSuffix(&pair.defines).c_str());
                }
                status = QXC::QXC_SHADER_ERROR;
            }
        }
    }
    return status;
}
