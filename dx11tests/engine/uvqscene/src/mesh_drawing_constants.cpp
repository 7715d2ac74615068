/*
 * Writes the constants of one draw into a mapped buffer, as registers of four floats whose numbers
 * must match the shaders' declarations. Registers clears the buffer and bounds the writes;
 * FillPerDraw, FillParticleBatch and FillVelocity each lay out one of the scene's three buffers.
 * FillPerDraw also binds the pixel shader's environment, shadow and reflection textures, so it has
 * effects beyond the buffer. Scroll offsets are kept in the scene's textureOffsetCaches, so a
 * material's tracks are sampled once per frame however many meshes use it.
 */
#include "mesh_drawing_constants.h"

#include <algorithm>
#include <cstring>

#include <dx11tests/cube_env_map.h>
#include <dx11tests/device_access.h>
#include <dx11tests/shadow_map.h>
#include <dx11tests/uvq_planar_map.h>
#include <dx11tests/uvq_scene.h>
#include <qxc/camera.h>
#include <qxc/keyframe_node.h>
#include <qxc/light.h>
#include <qxc/material.h>
#include <qxc/mesh.h>

namespace MeshDrawing {

namespace {

// Per-draw registers.
constexpr std::size_t kModelViewProjection = 0;
// A matrix fills four registers, hence the steps of 4 up to the shadow matrices.
constexpr std::size_t kModelView = 4;
constexpr std::size_t kModel = 8;
constexpr std::size_t kInverseModel = 12;
// Registers 16 to 23, room for two matrices before the skinning palette.
constexpr std::size_t kShadowMatrices = 16;
// Registers 24 to 119: 96 registers before the mesh colour at 120.
constexpr std::size_t kSkinning = 24;
constexpr std::size_t kMeshColor = 120;
constexpr std::size_t kLightDirection = 121;
constexpr std::size_t kLightColor = 122;
constexpr std::size_t kViewDirection = 123;
constexpr std::size_t kEye = 124;
constexpr std::size_t kBackground = 125;
constexpr std::size_t kLightPosition = 126;
constexpr std::size_t kTextureOffsets = 128;
constexpr std::size_t kTimeFogLighting = 129;
constexpr std::size_t kReflectionValues = 130;
constexpr std::size_t kFocusAlphaBlur = 131;
constexpr std::size_t kLightIntensity = 132;
constexpr std::size_t kViewport = 133;
constexpr std::size_t kDepthValues = 134;
constexpr std::size_t kInverseRotation = 136;
constexpr std::size_t kFresnel = 140;

// Particle-batch registers.
constexpr std::size_t kParticleTransform = 12;
// Positions have registers 16 to 65 and colours start at 66, which leaves room for 50 particles. A
// larger batch would need the colours moved and the buffer enlarged.
constexpr std::size_t kParticlePositions = 16;
constexpr std::size_t kParticleColors = 66;

// Velocity registers.
constexpr std::size_t kPreviousModelViewProjection = 4;
constexpr std::size_t kVelocitySkinning = 8;
// The current palette has registers 8 to 103 and the previous one 104 to 199, which ends exactly
// at the buffer's 3200 bytes.
constexpr std::size_t kPreviousSkinning = 104;

constexpr std::size_t kSkinningFloats = kBufferJoints * kRegistersPerJoint * 4;
constexpr std::uint32_t kTimeWrapMs = 100000;
constexpr UINT kEnvMapSlot = 8;
constexpr UINT kShadowMapSlot = 10;
constexpr UINT kPlanarReflectionSlot = 11;

// Row-vector layout: the translation sits in the fourth row.
QXC::Vector3 Translation(const QXC::Matrix4x4& m) { return {m.m[12], m.m[13], m.m[14]}; }

void SetView(UINT slot, ID3D11ShaderResourceView* view) { ORQ::GetD3DContext()->PSSetShaderResources(slot, 1, &view); }

// The cap matters because Registers::Copy stops only at the end of the buffer; an overlong palette
// could run into the registers that follow it.
void CopyPalette(Registers& out, std::size_t reg, const std::vector<float>& palette) {
    out.Copy(reg, palette.data(), std::min(palette.size(), kSkinningFloats));
}

// The material's scroll offsets of this frame: its tracks sampled once per frame counter value.
const float* TextureOffsets(UVQ_Scene& scene, const QXC::Material& material) {
    // The returned pointer leads into this map entry. It survives later insertions, as
    // unordered_map does not move its elements, but not the erasing of the entry.
    UVQ_Scene::TextureOffsetCache& cache = scene.textureOffsetCaches[&material];
    // The flag is needed because the stamp starts at 0: with a frame counter of 0, a new entry
    // would otherwise pass as already sampled.
    if (cache.stamped && cache.frameStamp == scene.frameCounter) return cache.offsets;
    const float t = static_cast<float>(scene.animationTimeMs) / 1000.0f;
    // Time has run backwards, for instance from 9.5 s to 0.2 s after a restart, so the stored
    // start times lie ahead of it and are reset.
    if (cache.lastTime > t) cache.cursors[0] = cache.cursors[1] = 0.0f;
    cache.lastTime = t;
    const QXC::KeyframeNode* tracks[2] = {material.uAnimation, material.vAnimation};
    for (int i = 0; i < 2; ++i) {
        // Without a track the offset stays 0, so a material can scroll along one axis only.
        if (!tracks[i]) continue;
        QXC::Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
        float time = t;
        QXC::EvaluateTrack(value, tracks[i], time, cache.cursors[i], true);
        cache.offsets[i] = -value.x;
    }
    cache.stamped = true;
    cache.frameStamp = scene.frameCounter;
    return cache.offsets;
}

// Colour × intensity factor: the intensity track's value relative to the light's intensity.
void SetLight(const UVQ_Scene& scene, Registers& out, QXC::Light* light) {
    if (!light) return; // both registers stay 0
    // The position is the translation of the light's world matrix. Its w of 1 differs from the 0
    // left when there is no light.
    const QXC::Vector3 position = Translation(light->worldTransforms[0]);
    out.Set(kLightPosition, position.x, position.y, position.z, 1.0f);
    float k = 1.0f;
    if (light->intensityTrack) {
        QXC::Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
        float time = static_cast<float>(scene.animationTimeMs) / 1000.0f;
        float start = 0.0f;
        QXC::EvaluateTrack(value, light->intensityTrack, time, start, true);
        // A light of intensity 0 takes the track's value as it is.
        k = light->intensity != 0.0f ? value.x / light->intensity : value.x;
    }
    out.Set(kLightIntensity, light->color.x * k, light->color.y * k, light->color.z * k, 1.0f);
}

void BindEnvironmentMaps(const UVQ_Scene& scene, Registers& out, const QXC::Mesh& mesh) {
    if (scene.environmentMaps.empty()) return;
    QXR_CubeEnvMap* nearest = nullptr;
    QXR_CubeEnvMap* second = nullptr;
    float weight = 0.0f;
    scene.FindNearestEnvMaps(mesh.centre, nearest, second, weight);
    // Goes into the w that FillPerDraw has just set to 0, so this function must run after that
    // write or the blend weight is lost.
    out.At(kReflectionValues)[3] = weight;
    const auto* first = dynamic_cast<const CubeEnvMap*>(nearest);
    const auto* other = dynamic_cast<const CubeEnvMap*>(second);
    // A null view empties the slot, so a map from an earlier draw does not linger when no usable
    // one is found.
    SetView(kEnvMapSlot, first ? first->GetView() : nullptr);
    SetView(kEnvMapSlot + 1, other ? other->GetView() : nullptr);
}

void BindShadowMaps(UVQ_Scene& scene, Registers& out, const UVQ::Material* overrideMaterial) {
    const int count = std::clamp(scene.shadowCount, 0, QXR_Scene::kShadowMapSlots);
    // The null test keeps an ordinary draw without an override from counting as the caster pass
    // when the scene has no caster material.
    const bool casterPass = overrideMaterial && overrideMaterial == scene.shadowCasterMaterial;
    for (int i = 0; i < count; ++i) {
        // Emptied first, and left empty in the caster pass, because Direct3D 11 does not let a
        // texture be a depth target and a shader input at once. Map 0 uses slot 10 and registers
        // 16 to 19.
        SetView(kShadowMapSlot + static_cast<UINT>(i), nullptr);
        QXR_ShadowMap* map = scene.shadowMaps[i];
        if (casterPass || !map) continue;
        if (auto* shadowMap = dynamic_cast<ShadowMap*>(map))
            SetView(kShadowMapSlot + static_cast<UINT>(i), shadowMap->GetTexture());
        out.SetTransposed(kShadowMatrices + 4 * static_cast<std::size_t>(i), map->shadowMatrix);
    }
}

} // namespace

// The memory must hold 16 bytes for each register. Clearing it makes whatever a fill function
// leaves out read as 0, which the early returns and skipped branches here rely on.
Registers::Registers(void* data, std::size_t registerCount) : data_(static_cast<float*>(data)), count_(registerCount) {
    std::memset(data_, 0, count_ * 4 * sizeof(float));
}

void Registers::Set(std::size_t reg, float x, float y, float z, float w) {
    if (float* r = At(reg)) {
        r[0] = x;
        r[1] = y;
        r[2] = z;
        r[3] = w;
    }
}

// Each register receives one column of the stored matrix. A translation of (5, 6, 7) ends up in
// the w components of the first three registers.
void Registers::SetTransposed(std::size_t reg, const QXC::Matrix4x4& matrix) {
    for (std::size_t row = 0; row < 4; ++row) {
        Set(reg + row, matrix.m[row], matrix.m[4 + row], matrix.m[8 + row], matrix.m[12 + row]);
    }
}

// Keeps the memory order, so the translation lands in the fourth register; the shader has to read
// it the other way round from SetTransposed.
void Registers::SetStored(std::size_t reg, const QXC::Matrix4x4& matrix) { Copy(reg, matrix.m, 16); }

void Registers::Copy(std::size_t reg, const float* source, std::size_t floatCount) {
    // Without this test the unsigned subtraction below would wrap to a huge size. A copy that
    // overlaps the end is cut: 16 floats at register 140 of 142 write only 8.
    if (reg >= count_) return;
    std::memcpy(data_ + reg * 4, source, std::min(floatCount, (count_ - reg) * 4) * sizeof(float));
}

void FillPerDraw(UVQ_Scene& scene, Registers& out, const PerDrawInputs& in) {
    const DrawMatrices& m = in.matrices;
    out.SetTransposed(kModelViewProjection, m.modelViewProjection);
    out.SetTransposed(kModelView, m.modelView);
    out.SetTransposed(kModel, m.model);
    out.SetStored(kInverseModel, m.inverseModel);
    if (!in.geometry.joints.empty()) CopyPalette(out, kSkinning, in.geometry.skinPalette);

    const QXC::Vector3& color = in.mesh.engineColor;
    out.Set(kMeshColor, color.x, color.y, color.z, 0.0f);
    out.Set(kLightDirection, scene.lightDir.x, scene.lightDir.y, scene.lightDir.z, 0.0f);
    out.Set(kLightColor, scene.lightColor.x, scene.lightColor.y, scene.lightColor.z, 0.0f);
    const QXC::Matrix4x4& view = in.camera.view;
    // The third column of the view matrix is the camera's z axis in world space, here negated. An
    // identity view gives (0, 0, -1).
    out.Set(kViewDirection, -view.m[2], -view.m[6], -view.m[10], 0.0f);
    out.Set(kEye, in.camera.eye.x, in.camera.eye.y, in.camera.eye.z, 0.0f);
    out.Set(kBackground, scene.backgroundColor.x, scene.backgroundColor.y, scene.backgroundColor.z, 0.0f);
    SetLight(scene, out, in.light);

    // Uses the mesh's own material, so scrolling continues under an override, while the
    // intensities below come from the material drawn with.
    const float* offsets = TextureOffsets(scene, in.meshMaterial);
    out.Set(kTextureOffsets, offsets[0], offsets[1], 0.0f, 0.0f);
    const UVQ::Material& material = in.material;
    // Wraps every 100 seconds to stay within 0..1 and keep float precision in long runs: 250000 ms
    // gives 0.5.
    const float time = static_cast<float>(scene.animationTimeMs % kTimeWrapMs) / static_cast<float>(kTimeWrapMs);
    out.Set(kTimeFogLighting, time, scene.fogDensity, material.diffuseIntensity, material.specularIntensity);
    out.Set(kReflectionValues, material.reflectIntensity, material.specularExponent, material.transparency, 0.0f);
    const bool motionBlur = [&] {
        const QXR::MeshDrawState* state = scene.FindDrawState(in.mesh);
        return state && state->motionBlur;
    }();
    out.Set(kFocusAlphaBlur, scene.focusDistance, in.mesh.alpha, motionBlur ? 1.0f : 0.0f, 0.0f);

    const auto width = static_cast<float>(scene.viewportWidth);
    const auto height = static_cast<float>(scene.viewportHeight);
    // Size and reciprocal size: a width of 800 gives 0.00125. A zero dimension yields 0, not
    // infinity.
    out.Set(kViewport, width, height, width != 0.0f ? 1.0f / width : 0.0f, height != 0.0f ? 1.0f / height : 0.0f);
    // Taken from the scene's active camera, which need not be the one drawing this list. With none
    // set, the register stays 0.
    if (const QXC::Camera* main = scene.activeCamera) {
        out.Set(kDepthValues, main->depthA, main->depthB, main->depthNear, main->depthFar);
    }
    QXC::Matrix4x4 inverseRotation;
    m.modelView.TransposeRotationNegateTranslation(inverseRotation);
    out.SetStored(kInverseRotation, inverseRotation);
    out.Set(kFresnel, material.fresnelIntensity, material.fresnelExponent, material.fresnelColorboost, 0.0f);

    BindEnvironmentMaps(scene, out, in.mesh);
    BindShadowMaps(scene, out, in.overrideMaterial);
    // Only an override can supply a reflection; a planar map on the mesh's own material is not
    // looked at.
    if (in.overrideMaterial && in.overrideMaterial->planarMap) {
        if (ORQ::FBO* target = in.overrideMaterial->planarMap->GetTarget())
            SetView(kPlanarReflectionSlot, target->GetTexture());
    }
}

void FillParticleBatch(const UVQ_Scene& scene, Registers& out, const QXC::Mesh& mesh, const DrawMatrices& matrices) {
    out.SetTransposed(kModelViewProjection, matrices.modelViewProjection);
    out.SetTransposed(kModelView, matrices.modelView);
    out.SetTransposed(kModel, matrices.model);
    out.SetTransposed(kParticleTransform, scene.topDownSceneMatrix);
    const QXR::MeshDrawState* state = scene.FindDrawState(mesh);
    const std::size_t first = state ? state->firstParticle : 0;
    // A batch near the end of the particle arrays copies only what they hold.
    const std::size_t available = first < QXR_Scene::kMaxParticles ? QXR_Scene::kMaxParticles - first : 0;
    // The comparison above guards the unsigned subtraction. A batch that starts 10 before the end
    // copies 10 particles at most, and its remaining registers stay 0.
    const std::size_t count = std::min<std::size_t>(QXR_Scene::kParticlesPerBatch, available);
    for (std::size_t i = 0; i < count; ++i) {
        const QXC::Vector4& position = scene.particlePositions[first + i];
        const QXC::Vector4& color = scene.particleColors[first + i];
        out.Set(kParticlePositions + i, position.x, position.y, position.z, position.w);
        out.Set(kParticleColors + i, color.x, color.y, color.z, color.w);
    }
}

void FillVelocity(const UVQ_Scene& scene, Registers& out, const QXC::Mesh& mesh, const UVQ::Mesh3& geometry, int kind,
                  const DrawMatrices& matrices) {
    out.SetTransposed(kModelViewProjection, matrices.modelViewProjection);
    // A plain mesh combines its second world matrix with the previous view-projection. A skinned
    // one takes the view-projection alone, since its previous palette already places the vertices.
    if (kind == QXR::MESH_PLAIN) {
        QXC::Matrix4x4 previous;
        QXC::Matrix4x4::Multiply(previous, mesh.worldTransforms[1], scene.previousViewProjection);
        out.SetTransposed(kPreviousModelViewProjection, previous);
    } else if (kind == QXR::MESH_SKINNED) {
        out.SetTransposed(kPreviousModelViewProjection, scene.previousViewProjection);
    }
    if (!geometry.joints.empty()) {
        CopyPalette(out, kVelocitySkinning, geometry.skinPalette);
        CopyPalette(out, kPreviousSkinning, geometry.secondSkinPalette);
    }
}

} // namespace MeshDrawing
