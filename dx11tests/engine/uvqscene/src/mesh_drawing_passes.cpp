/*
 * Renders the two kinds of offscreen pass that RenderFrame needs before the main view: shadow maps
 * and planar reflections. Both follow the same order: empty the texture slots the target may still
 * be bound to, bind and clear the target, draw its mesh lists at reduced detail, then finish it.
 */
#include <algorithm>

#include <dx11tests/d3d_state_stack.h>
#include <dx11tests/device_access.h>
#include <dx11tests/shadow_map.h>
#include <dx11tests/uvq_planar_map.h>
#include <dx11tests/uvq_scene.h>

namespace {

constexpr UINT kShadowMapSlot = 10;
constexpr UINT kPlanarReflectionSlot = 11;
constexpr int kClockwiseFrontFaces = 1;
constexpr int kCounterClockwiseFrontFaces = 0;
constexpr int kReducedDetail = 1;

void ClearView(UINT slot) {
    ID3D11ShaderResourceView* none = nullptr;
    ORQ::GetD3DContext()->PSSetShaderResources(slot, 1, &none);
}

void SetFrontFace(int clockwise) {
    if (D3DStateStack* stack = D3DStateStack::Instance()) stack->SetFrontFace(clockwise);
}

} // namespace

void UVQ_Scene::RenderShadowMap(ShadowMap& shadowMap) {
    const int count = std::clamp(shadowCount, 0, kShadowMapSlots);
    // Direct3D 11 does not allow a resource to be shader input and render target at once, so these
    // slots are emptied before the map is bound.
    for (int i = 0; i < count; ++i)
        ClearView(kShadowMapSlot + static_cast<UINT>(i));
    shadowMap.Bind();
    shadowMap.Clear();
    // Copies: a 3.0 scene's Render may reorder what it is given.
    for (int list : {QXR_ShadowMap::kFirstCasters, QXR_ShadowMap::kSecondCasters}) {
        const std::vector<QXC::Mesh*> casters = shadowMap.meshLists[list];
        Render(shadowMap.lightCamera, casters, shadowCasterMaterial, nullptr, kReducedDetail, nullptr);
    }
    shadowReceivers = shadowMap.meshLists[QXR_ShadowMap::kReceivers];
    shadowMap.Finish();
}

void UVQ_Scene::RenderPlanarReflection(UVQ::PlanarMap& planarMap) {
    ClearView(kPlanarReflectionSlot);
    planarMap.Bind();
    planarMap.Clear();
    // The front face is shared state: it stays flipped for these draws and is set back before
    // Finish, or later passes would cull the wrong side.
    SetFrontFace(kClockwiseFrontFaces);
    const QXC::Camera& camera = planarMap.camera;
    if (zPrepass) {
        RenderWithZPrepass(camera, planarMap.meshLists[0], nullptr, &planarMap, kReducedDetail, nullptr);
    } else {
        Render(camera, planarMap.meshLists[0], nullptr, &planarMap, kReducedDetail, nullptr);
    }
    Render(camera, planarMap.meshLists[1], nullptr, &planarMap, kReducedDetail, nullptr);
    SetFrontFace(kCounterClockwiseFrontFaces);
    planarMap.Finish();
}
