/*
 * Draws one frame in a fixed order. Changed index lists are uploaded first, then shadow maps and
 * planar reflections are rendered, because the main view's passes read their results. The main
 * view follows, then the reflecting surfaces and the shadow receivers on top of it. With motion
 * blur, the main view goes to a colour target, a second pass writes velocities, and a full-screen
 * quad combines the two into the default target.
 */
#include <dx11tests/uvq_scene_27.h>

#include <algorithm>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/device_access.h>
#include <dx11tests/merged_mesh_group.h>
#include <dx11tests/shader.h>
#include <dx11tests/shadow_map.h>
#include <dx11tests/uvq_planar_map.h>
#include <qxc/material.h>
#include <qxc/mesh.h>

namespace {

// Constant-buffer slots of the frame.
constexpr std::uint32_t kPerDrawSlot = 0;
constexpr std::uint32_t kParticleBatchSlot = 1;
constexpr std::uint32_t kVelocitySlot = 2;
// Texture slots the planar-reflection material takes from the surface's material.
constexpr int kReflectionTextureSlots[] = {2, 3};
constexpr int kFullDetail = 0;
constexpr UINT kQuadIndices = 6;

// A buffer that does not exist yet is skipped, and its slot keeps what was bound before.
void BindConstants(QXC::ConstantBuffer* buffer, std::uint32_t slot) {
    if (buffer) buffer->bind(slot);
}

// Only the groups whose visible members changed; the current lists have the uploaded length.
void UploadChangedMergedGroups(const std::vector<QXC::MergedMeshGroup*>& groups) {
    for (QXC::MergedMeshGroup* group : groups) {
        if (!group || !group->IsChanged() || !group->mergedMesh) continue;
        auto* geometry = dynamic_cast<UVQ::Mesh3*>(group->mergedMesh->geometry);
        if (!geometry) continue;
        for (int level = 0; level < 2; ++level) {
            const std::vector<std::uint16_t>& indices = group->currentIndices[level];
            const std::uint32_t entry = geometry->indexPoolEntries[level];
            // UpdateData gets a pointer and an entry but no length, so the list must be as long as
            // the uploaded one. With 300 indices in the pool, a list of 297 is skipped and the old
            // indices stay.
            if (entry == 0 || indices.empty() || indices.size() != geometry->indexCounts[level]) continue;
            IndexBufferPool::Instance()->UpdateData(indices.data(), entry);
        }
    }
}

void SetViews(UINT slot, ID3D11ShaderResourceView* first, ID3D11ShaderResourceView* second) {
    ID3D11ShaderResourceView* views[2] = {first, second};
    ORQ::GetD3DContext()->PSSetShaderResources(slot, 2, views);
}

} // namespace

void UVQ_Scene_27::RenderFrame() {
    UploadChangedMergedGroups(mergedMeshGroups);

    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    BindConstants(perDrawConstants.get(), kPerDrawSlot);
    BindConstants(particleBatchConstants.get(), kParticleBatchSlot);
    BindConstants(velocityConstants.get(), kVelocitySlot);
    context->PSSetSamplers(0, 2, samplers);

    drawCalls = 0;
    triangleCount = 0;
    indexCount = 0;

    // A negative count renders no shadow map, and a count above kShadowMapSlots stops at that
    // limit.
    const int shadowMapCount = std::clamp(shadowCount, 0, kShadowMapSlots);
    for (int i = 0; i < shadowMapCount; ++i) {
        if (auto* map = dynamic_cast<ShadowMap*>(shadowMaps[i])) RenderShadowMap(*map);
    }
    // Slot 0 is bound again after each group of offscreen passes, so the next draws find the
    // per-draw buffer there whatever those passes left.
    BindConstants(perDrawConstants.get(), kPerDrawSlot);
    for (QXC::PlanarMap* map : visiblePlanarMaps) {
        if (auto* planar = dynamic_cast<UVQ::PlanarMap*>(map)) RenderPlanarReflection(*planar);
    }
    BindConstants(perDrawConstants.get(), kPerDrawSlot);

    ORQ::FBO* colorTarget = motionBlurColorTarget.get();
    ORQ::FBO* velocityTarget = motionBlurVelocityTarget.get();
    // Blur needs both targets. If either is missing, the scene is drawn straight to the default
    // target and the velocity pass and composite are left out.
    const bool blur = motionBlur && colorTarget && velocityTarget;
    if (blur) {
        ORQ::FBO::bind(colorTarget);
        ORQ::FBO::discardColor(colorTarget);
    } else {
        ORQ::FBO::clear(nullptr, 0.0f, 0.0f, 0.0f, 1.0f);
    }

    if (!activeCamera) return;
    const QXC::Camera& camera = *activeCamera;
    if (zPrepass) {
        RenderWithZPrepass(camera, buckets[0], nullptr, nullptr, kFullDetail, nullptr);
    } else {
        Render(camera, buckets[0], nullptr, nullptr, kFullDetail, nullptr);
    }
    Render(camera, buckets[1], nullptr, nullptr, kFullDetail, nullptr);

    if (auto* reflection = dynamic_cast<UVQ::Material*>(planarReflectionMaterial)) {
        for (QXC::PlanarMap* map : visiblePlanarMaps) {
            auto* planar = dynamic_cast<UVQ::PlanarMap*>(map);
            // The surface's own material gives the reflection its strength and textures.
            if (!planar || planar->surfaceMeshes.empty() || !planar->surfaceMeshes.front()) continue;
            const QXC::Material* surface = planar->surfaceMeshes.front()->currentMaterial;
            // One reflection material serves all the maps, so it is filled anew before each map's
            // draw. A surface without a material gets strength 0 and no textures.
            reflection->planarMap = planar;
            reflection->transparency = surface ? surface->reflectIntensity : 0.0f;
            for (int slot : kReflectionTextureSlots)
                reflection->textures[slot] = surface ? surface->textures[slot] : nullptr;
            RenderMeshes(camera, planar->surfaceMeshes, reflection, planar, kFullDetail, nullptr, kNormalPass);
            // The textures belong to the surface's material, so the shared material does not keep
            // pointers to them after the draw.
            for (int slot : kReflectionTextureSlots)
                reflection->textures[slot] = nullptr;
        }
    }

    // RenderShadowMap fills shadowReceivers, so the list is used only when the shadow count is
    // above zero.
    if (shadowMapCount > 0 && shadowReceiverMaterial) {
        RenderMeshes(camera, shadowReceivers, shadowReceiverMaterial, nullptr, kFullDetail, nullptr, kNormalPass);
    }

    if (!blur) return;
    ORQ::FBO::discardDepth(nullptr);
    ORQ::FBO::bind(velocityTarget);
    ORQ::FBO::clear(velocityTarget, 0.5f, 0.5f, 0.0f, 1.0f);
    Render(camera, motionBlurMeshes, motionBlurMaterial, nullptr, kFullDetail, nullptr);
    ORQ::FBO::discardDepth(velocityTarget);
    ORQ::FBO::bind(nullptr);
    ORQ::FBO::clear(nullptr, 0.0f, 0.0f, 0.0f, 1.0f);

    // The composite is not counted: it is not a scene draw.
    if (const Shader* composite = shaders.motionBlurComposite) {
        Shader::Bind(composite);
        SetViews(0, colorTarget->GetTexture(), velocityTarget->GetTexture());
        VboPool::Instance()->Bind(quadVertexEntry);
        IndexBufferPool::Instance()->Bind(quadIndexEntry);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->IASetInputLayout(quadInputLayout);
        context->DrawIndexed(kQuadIndices, 0, 0);
    }
    // Both targets leave the texture slots here, because the next frame binds them as render
    // targets again.
    SetViews(0, nullptr, nullptr);
}
