// The deferred frame of the 3.0 scene.
#include <dx11tests/uvq_scene_30.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/device_access.h>
#include <dx11tests/light_shaft_geometry.h>
#include <dx11tests/shader.h>
#include <dx11tests/shadow_map.h>
#include <dx11tests/uvq_emitter.h>
#include <dx11tests/uvq_light.h>
#include <dx11tests/uvq_texture.h>
#include <qxc/actor.h>
#include <qxc/light.h>

#include "frame_constants.h"

namespace {

// Draws one deferred frame: shadow maps, geometry into the G-buffer, light volumes added up in a
// separate target, then a composite into filters[10], over which decals, particles, light shafts,
// blended meshes and lens flares are drawn before post-processing writes filters[0]. RenderFrame
// runs the steps in a fixed order, and its helpers work on the shared device context, so a step
// inherits whatever states, targets and slots the one before it left bound. Occlusion queries
// issued early in the frame decide later which lens flares appear.
constexpr float kClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kShadowDecalRadius = 1000.0f;

// Pixel-shader resources 0 to count - 1, one slot at a time.
void UnbindPixelResources(ID3D11DeviceContext* context, unsigned count) {
    // D3D11 does not allow a texture to be shader input and writable output at once, so slots are
    // emptied before their textures become targets again.
    ID3D11ShaderResourceView* none = nullptr;
    for (unsigned slot = 0; slot < count; ++slot)
        context->PSSetShaderResources(slot, 1, &none);
}

void SetSampler(ID3D11DeviceContext* context, UINT slot, ID3D11SamplerState* sampler) {
    context->PSSetSamplers(slot, 1, &sampler);
}

// The states a frame reads to restore later; references are released with the record.
struct SavedStates {
    // The D3D11 getters that fill these pointers add a reference, so each may fill its field only
    // once per record; a second call would overwrite a reference that is still held.
    ID3D11BlendState* blend = nullptr;
    float blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UINT sampleMask = 0xffffffff;
    ID3D11RasterizerState* rasterizer = nullptr;
    ID3D11DepthStencilState* depthStencil = nullptr;
    UINT stencilRef = 0;

    SavedStates() = default;
    // A copy would release the same references a second time.
    SavedStates(const SavedStates&) = delete;
    SavedStates& operator=(const SavedStates&) = delete;
    ~SavedStates() {
        if (blend) blend->Release();
        if (rasterizer) rasterizer->Release();
        if (depthStencil) depthStencil->Release();
    }
};

} // namespace

// The qualified call runs the base class's Render directly, bypassing any override. activeCamera
// is dereferenced unchecked, so callers rely on the test at the top of RenderFrame.
void UVQ_Scene_30::RenderList(const std::vector<QXC::Mesh*>& meshes, QXC::Light* light) {
    if (meshes.empty()) return;
    UVQ_Scene::Render(*activeCamera, meshes, nullptr, nullptr, 0, light);
}

void UVQ_Scene_30::BindQuad() {
    VboPool::Instance()->Bind(quadVertexEntry);
    IndexBufferPool::Instance()->Bind(quadIndexEntry);
}

// A filter without a target view of its own is drawn through ORQ::FBO::bind(nullptr); the depth
// argument has no effect in that case.
void UVQ_Scene_30::BindFilterTarget(Filter& filter, ID3D11DepthStencilView* depth) {
    ID3D11RenderTargetView* target = filter.renderTargetView();
    if (target) {
        ORQ::GetD3DContext()->OMSetRenderTargets(1, &target, depth);
    } else {
        ORQ::FBO::bind(nullptr);
    }
}

// The order of the steps is part of the result: later steps read targets that earlier ones filled
// and reuse states they left. Without a G-buffer, camera or per-draw buffer the frame is skipped
// before any device call.
void UVQ_Scene_30::RenderFrame() {
    // Nothing to draw into before the load.
    if (!gbuffer || !activeCamera || !perDrawConstants) return;
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    const QXC::Camera& camera = *activeCamera;
    SavedStates saved;

    // 0: set-up.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Each buffer keeps a fixed slot from 0 to 4. An absent optional buffer leaves its slot as it
    // was instead of moving the others up.
    perDrawConstants->bind(0);
    if (particleBatchConstants) particleBatchConstants->bind(1);
    if (velocityConstants) velocityConstants->bind(2);
    if (postProcessConstants) postProcessConstants->bind(3);
    if (particleConstants) particleConstants->bind(4);
    context->PSSetSamplers(0, 2, samplers);
    drawCalls = 0;
    triangleCount = 0;

    // 1: shadow maps.
    for (int i = 0; i < std::min(shadowCount, kShadowMapSlots); ++i)
        if (auto* map = dynamic_cast<ShadowMap*>(shadowMaps[i])) RenderShadowMap(*map);

    // 2: the G-buffer.
    ID3D11RenderTargetView* const* targets = gbuffer->renderTargetViews();
    ID3D11ShaderResourceView* const* views = gbuffer->shaderResourceViews();
    // Entry 0 is the light accumulation target, so geometry is bound to entries 1 to count() and
    // only those are cleared here; entry 0 is cleared in step 4.
    context->OMSetRenderTargets(gbuffer->count(), targets + 1, gbuffer->depthView());
    for (unsigned i = 1; i <= gbuffer->count(); ++i)
        context->ClearRenderTargetView(targets[i], kClearColor);
    context->ClearDepthStencilView(gbuffer->depthView(), D3D11_CLEAR_DEPTH, 1.0f, 0);
    context->OMSetDepthStencilState(depthStates[kDepthWrite], 0);
    // With nearer meshes drawn first, pixels of hidden meshes fail the depth test and are not
    // shaded. Sorting precedes the instance update so that both work from the same list order.
    if (!buckets[0].empty()) SortFrontToBack(camera, buckets[0]);
    UpdateInstanceBuffers(buckets[0]);
    RenderList(buckets[0]);
    // Read before the occlusion queries, because they leave a blend state that writes no colour.
    // Later steps restore this record after using a blend state of their own.
    context->OMGetBlendState(&saved.blend, saved.blendFactor, &saved.sampleMask);

    // 3: occlusion queries of the lens-flare lights.
    RenderOcclusionQueries();

    // 4: light accumulation.
    ID3D11DepthStencilView* readOnlyDepth = gbuffer->readOnlyDepthView();
    ID3D11ShaderResourceView* depth = gbuffer->depthShaderView();
    // Replacing the G-buffer targets first frees them to be bound as shader resources below. The
    // depth view must be the read-only one, since the same depth buffer is also sampled from slot
    // 4.
    context->OMSetRenderTargets(1, &targets[0], readOnlyDepth);
    context->PSSetShaderResources(0, 4, views + 1);
    context->PSSetShaderResources(4, 1, &depth);
    context->ClearRenderTargetView(targets[0], kClearColor);
    // The rasterizer and depth states read here are those RenderOcclusionQueries left: no culling,
    // and a less-than test without depth writes. Step 11 sets them again for the blended meshes,
    // so moving these reads changes how those meshes are drawn.
    context->RSGetState(&saved.rasterizer);
    context->OMGetDepthStencilState(&saved.depthStencil, &saved.stencilRef);
    SetSampler(context, 0, samplers[0]);
    context->IASetInputLayout(quadInputLayout);
    // Set again because the occlusion queries leave the topology at triangle strip.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->OMSetBlendState(blendStates[kAdditive], saved.blendFactor, saved.sampleMask);
    context->RSSetState(rasterizerStates[kCullFront]);
    // Only faces turned away from the camera survive the culling, and they pass where they lie at
    // or behind the stored scene depth. With a stored depth of 0.6, a face at 0.8 is shaded and
    // one at 0.5 is not. This also works with the camera inside a volume. Additive blending sums
    // the lights, so their order does not matter.
    context->OMSetDepthStencilState(depthStates[kDepthTestGreaterEqual], 0);
    for (QXC::Light* light : visibleLights)
        RenderLightVolume(*light);
    context->OMSetBlendState(saved.blend, saved.blendFactor, saved.sampleMask);

    // 5: the sky into the lighting target.
    context->OMSetDepthStencilState(depthStates[kDepthTestLessEqual], 0);
    RenderList(skyMeshes);
    UnbindPixelResources(context, gbuffer->total());
    BindQuad();

    // 6: composite into the lit-scene target.
    Filter& litScene = filters[10];
    context->OMSetDepthStencilState(depthStates[kDepthOff], 0);
    // The target changes before views[0] is bound below, because the accumulated light cannot be
    // read while it is still the render target.
    BindFilterTarget(litScene, nullptr);
    // The slots differ from step 4: G-buffer views 1 to 3 go to slots 0 to 2, the accumulated
    // light to slot 3 and depth to slot 4.
    context->PSSetShaderResources(0, 3, views + 1);
    context->PSSetShaderResources(3, 1, &views[0]);
    context->PSSetShaderResources(4, 1, &depth);
    SetSampler(context, 0, samplers[0]);
    context->IASetInputLayout(quadInputLayout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    litScene.shader = shaders.re;
    // The source is null because the inputs are already bound by hand; the blur passes hand over
    // their single source instead.
    litScene.Render(nullptr, postProcessConstants.get());

    // 7: the shadow decal.
    auto* firstShadowMap = shadowCount >= 1 ? dynamic_cast<ShadowMap*>(shadowMaps[0]) : nullptr;
    if (firstShadowMap) {
        // Multiplying can darken the lit scene but leaves its alpha alone: a lit value of 0.8
        // under a decal value of 0.5 becomes 0.4.
        context->OMSetBlendState(blendStates[kMultiply], saved.blendFactor, saved.sampleMask);
        context->PSSetShaderResources(0, 1, &depth);
        SetSampler(context, 0, samplers[2]);
        ID3D11ShaderResourceView* shadow = firstShadowMap->GetTexture();
        context->PSSetShaderResources(1, 1, &shadow);
        SetSampler(context, 1, samplers[3]);
        // A temporary light lets the decal go through RenderLightVolume like a real one. It
        // belongs to this block and never enters visibleLights.
        std::unique_ptr<UVQ::Light> decal(GetLightFactory().Create("", nullptr, nullptr));
        decal->kind = kShadowDecalLight;
        decal->range = kShadowDecalRadius;
        RenderLightVolume(*decal);
        decal.reset();
        context->OMSetBlendState(saved.blend, saved.blendFactor, saved.sampleMask);
        // Slots 0 and 1 held the decal's samplers, so the frame's usual pair goes back.
        context->PSSetSamplers(0, 2, samplers);
    }

    // 8: decals.
    UnbindPixelResources(context, gbuffer->total());
    BindFilterTarget(litScene, readOnlyDepth);
    RenderList(buckets[2]);

    // 9: particles.
    context->OMSetBlendState(blendStates[kAdditive], saved.blendFactor, saved.sampleMask);
    context->OMSetDepthStencilState(depthStates[kDepthTestLess], 0);
    for (QXC::Actor* actor : actors)
        for (QXC::Node* node : actor->emitters)
            if (auto* emitter = dynamic_cast<UVQ::UVQEmitter*>(node)) RenderEmitter(*emitter);

    // 10: light shafts.
    RenderLightShafts();

    // 11: blended meshes.
    BindFilterTarget(litScene, readOnlyDepth);
    context->RSSetState(saved.rasterizer);
    context->OMSetBlendState(saved.blend, saved.blendFactor, saved.sampleMask);
    context->OMSetDepthStencilState(saved.depthStencil, saved.stencilRef);
    RenderList(buckets[1]);

    // 12: lens flares.
    RenderLensFlares();

    // 13: bloom and depth of field.
    RenderPostProcessing();

    // 14.
    context->OMSetRenderTargets(0, nullptr, nullptr);
}

// Draws a four-vertex quad per lens-flare light inside an occlusion query, tested against the
// G-buffer depth. RenderLensFlares collects the answers later in the frame, from each light's
// oldest query.
void UVQ_Scene_30::RenderOcclusionQueries() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    const QXC::Camera& camera = *activeCamera;
    context->OMSetDepthStencilState(depthStates[kDepthTestLess], 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context->RSSetState(rasterizerStates[kNoCulling]);
    // The G-buffer targets are still bound here, so colour writes must be off or the quads would
    // overwrite them.
    context->OMSetBlendState(blendStates[kNoColor], nullptr, 0xffffffff);
    Shader::Bind(shaders.occlusionQuery);
    for (QXC::Light* sceneLight : visibleLights) {
        auto* light = dynamic_cast<UVQ::Light*>(sceneLight);
        // Both checks come before AdvanceQuery, so the query sequence of a skipped light does not
        // move.
        if (!light || !light->lensFlare || light->kind == kUnqueriedLight || light->kind == kParallelLight) continue;
        if (light->color == QXC::Vector3(0.0f, 0.0f, 0.0f)) continue;
        light->AdvanceQuery();
        ID3D11Query* query = light->BeginQuery();
        // Begin and End are both tied to this pointer, so they stay paired; without a query the
        // quad is still drawn, just not counted.
        if (query) context->Begin(query);
        if (void* mapped = perDrawConstants->map()) {
            std::memset(mapped, 0, kPerDrawConstantBytes);
            scene30::Registers r(mapped);
            // The light position set below is already in world space, so the view-projection
            // matrix alone serves here, with no model part.
            r.SetMatrix(kVolumeModelViewProjection, camera.viewProjection);
            r.Set(kLightPosition, scene30::Translation(light->worldTransforms[0]), 1.0f);
            // Lanes 2 and 3 take the size of one pixel: at 1920 by 1080 about 0.00052 and 0.00093.
            // The viewport sides must not be zero.
            r.SetFloat(kViewportSize, 2, 1.0f / static_cast<float>(viewportWidth));
            r.SetFloat(kViewportSize, 3, 1.0f / static_cast<float>(viewportHeight));
            perDrawConstants->unmap();
        }
        perDrawConstants->bind(0);
        ID3D11Buffer* none[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
        const UINT zeros[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
        context->IASetVertexBuffers(0, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT, none, zeros, zeros);
        context->IASetInputLayout(nullptr);
        context->IASetIndexBuffer(nullptr, DXGI_FORMAT_R16_UINT, 0);
        // The buffers were unbound directly on the context, so the pools must forget what they
        // last bound; otherwise their record would name a buffer that is no longer set.
        VboPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
        IndexBufferPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
        // The vertex shader makes the quad from the vertex number.
        context->Draw(4, 0);
        if (query) context->End(query);
    }
    UnbindPixelResources(context, gbuffer->total());
}

// Works in two passes: the cones of all listed lights are gathered into one record and uploaded
// once, then each light draws its own index range from the shared buffers.
void UVQ_Scene_30::RenderLightShafts() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    const QXC::Camera& camera = *activeCamera;
    ID3D11Buffer* none[2] = {};
    const UINT zeros[2] = {};
    context->IASetVertexBuffers(0, 2, none, zeros, zeros);
    VboPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
    context->IASetInputLayout(quadInputLayout);

    LightShaftGeometry geometry;
    // Per light its cone in the record, -1 for a light without a tested volume.
    std::vector<int> cones;
    for (QXC::Light* light : lightShaftLights) {
        const QXR::LightFrustum* frustum = FindLightFrustum(*light);
        if (!frustum) {
            cones.push_back(-1);
            continue;
        }
        std::copy(std::begin(frustum->corners), std::end(frustum->corners), geometry.corners);
        QXC::Matrix4x4 lightMatrix;
        // Joins the inverse projection and the light's world transform, so the frustum corners can
        // be taken to world space in one step.
        QXC::Matrix4x4::Multiply(lightMatrix, frustum->inverseProjection, light->worldTransforms[0]);
        geometry.AddSpotCone(lightMatrix, camera.planes[5]);
        // Keeps cones parallel to lightShaftLights and relies on AddSpotCone adding one
        // indexCounts entry. Three lights of which the second has no frustum give 0, -1, 1.
        cones.push_back(static_cast<int>(geometry.indexCounts.size()) - 1);
    }
    if (geometry.positions.empty() || geometry.indices.empty()) return;
    const std::int32_t vertexResult =
        shaftVertices->updateData(geometry.positions.data(), static_cast<std::uint32_t>(geometry.positions.size()));
    const std::int32_t indexResult =
        shaftIndices->updateData16(geometry.indices.data(), static_cast<std::uint32_t>(geometry.indices.size()));
    // A frame whose cones exceed the buffers draws no shafts rather than last frame's geometry.
    if (vertexResult == QXC::BufferOk && indexResult == QXC::BufferOk) {
        context->OMSetBlendState(blendStates[kAlphaBlend], nullptr, 0xffffffff);
        shaftVertices->bind(0);
        shaftIndices->bind();
        // shaftIndices is bound past the pool, so the pool's record is cleared; the vertex pool's
        // was cleared above.
        IndexBufferPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
        for (std::size_t i = 0; i < lightShaftLights.size(); ++i) {
            if (cones[i] < 0) continue;
            RenderLightShaft(*lightShaftLights[i], geometry.indexCounts[cones[i]], geometry.firstIndices[cones[i]]);
        }
    }
    lightShaftLights.clear();
}

void UVQ_Scene_30::RenderLensFlares() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    for (QXC::Light* sceneLight : visibleLights) {
        auto* light = dynamic_cast<UVQ::Light*>(sceneLight);
        if (!light || !light->lensFlare) continue;
        // The predicate query answers with a four-byte BOOL, which fits this variable. It starts
        // at 0, so a light whose oldest query was never issued shows no flare.
        UINT32 result = 0;
        if (light->IsOldestQueryIssued() && light->GetOldestQuery()) {
            // Passing 0 as the flags lets GetData flush pending commands; without a flush the loop
            // could wait for work that was never submitted.
            HRESULT answer = S_FALSE;
            // Stops on any answer but "not yet", so a lost device cannot hold the frame.
            while ((answer = context->GetData(light->GetOldestQuery(), &result, sizeof(result), 0)) == S_FALSE) {}
            if (answer != S_OK) result = 0;
        }
        if (result != 0 && lensFlare) RenderList({lensFlare}, light);
    }
}

// Takes the lit scene in filters[10] to filters[1], blurs it down to filters[8], then combines
// both with the depth buffer in filters[0].
void UVQ_Scene_30::RenderPostProcessing() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    QXC::ConstantBuffer* constants = postProcessConstants.get();
    BindQuad();
    SetSampler(context, 0, samplers[1]);
    context->IASetInputLayout(quadInputLayout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The smaller levels are made from the top one, so this must follow the last draw into the lit
    // scene.
    if (filters[10].shaderResourceView()) context->GenerateMips(filters[10].shaderResourceView());

    BindFilterTarget(filters[1], nullptr);
    filters[1].shader = shaders.subtraction;
    ID3D11ShaderResourceView* brightInputs[2] = {filters[10].shaderResourceView(), filters[9].shaderResourceView()};
    context->PSSetShaderResources(0, 2, brightInputs);
    filters[1].Render(nullptr, constants);

    // Each pass reads the filter before it, so the order is fixed: 2 reads 1, and 8 reads 7. The
    // sizes and directions come from the table in CreateFilters.
    for (int k = 2; k <= 8; ++k) {
        BindFilterTarget(filters[k], nullptr);
        filters[k].shader = shaders.colorBlur;
        filters[k].Render(filters[k - 1].shaderResourceView(), constants);
    }

    Filter& output = filters[0];
    BindFilterTarget(output, nullptr);
    output.camera = activeCamera;
    // The handler gives the free camera its fixed focus.
    output.focus = focusDistance;
    output.shader = shaders.postProcessing;
    ID3D11ShaderResourceView* finalInputs[3] = {filters[10].shaderResourceView(), filters[8].shaderResourceView(),
                                                gbuffer->depthShaderView()};
    context->PSSetShaderResources(0, 3, finalInputs);
    output.Render(nullptr, constants);
    // The filters and the depth buffer become writable targets again in the next frame, so they
    // must not stay bound as inputs.
    UnbindPixelResources(context, gbuffer->total());
}
