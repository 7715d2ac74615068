// The 3.0 scene's single draws: mesh lists front to back with their instance streams, light
// volumes, light-shaft ranges and GPU particle emitters.
#include <dx11tests/uvq_scene_30.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/device_access.h>
#include <dx11tests/qxr_mesh3.h>
#include <dx11tests/shader.h>
#include <dx11tests/shadow_camera.h>
#include <dx11tests/uvq_emitter.h>
#include <dx11tests/uvq_material.h>
#include <dx11tests/uvq_mesh3.h>
#include <dx11tests/uvq_texture.h>
#include <qxc/keyframe_node.h>
#include <qxc/light.h>
#include <qxc/mesh.h>

#include "frame_constants.h"

namespace {

using scene30::Registers;

// Applied to a light's range for the sphere volumes: a range of 8 gives a scale of 10.
constexpr float kVolumeScale = 1.25f;
constexpr float kDegreesToRadians = 0.017453292f;
// Brings a light volume's track value to a colour factor: 100 leaves the colour unchanged, 50
// halves it. Light shafts divide by the light's own intensity instead.
constexpr float kVolumeTrackScale = 0.01f;
// Shaft time is taken modulo this while still an integer, then divided by it, so it stays in [0,
// 1): 250000 ms gives 0.5. Reducing before the float conversion keeps precision after long run
// times.
constexpr std::uint32_t kShaftPeriodMs = 100000;

// Signed value of the plane equation, positive on the side the normal points to. It is a true
// distance only for a unit normal, but ordering points against one plane works for any normal
// length.
float Dot(const QXC::Vector4& plane, const QXC::Vector3& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The intensity track at the time in seconds, from (0, 0, 0, 1).
float TrackValue(const QXC::Light& light, std::uint32_t timeMs) {
    QXC::Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
    float time = static_cast<float>(timeMs) / 1000.0f;
    float start = 0.0f;
    QXC::EvaluateTrack(value, light.intensityTrack, time, start, true);
    return value.x;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Binding buffers past the pools: their next bind must not be skipped.
void ForgetPoolBindings() {
    VboPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
    IndexBufferPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
}

} // namespace

// Sorts a copy, so the caller's list keeps its order. The bucket 0 test compares addresses, not
// contents: an equal list held elsewhere does not refresh the instance buffers. An empty bucket 0
// still goes through the refresh.
void UVQ_Scene_30::Render(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                          QXC::Material* overrideMaterial, QXC::PlanarMap* planarMap, int lod, QXC::Light* light) {
    std::vector<QXC::Mesh*> sorted = meshes;
    if (!sorted.empty()) SortFrontToBack(camera, sorted);
    if (&meshes == &buckets[0]) UpdateInstanceBuffers(sorted);
    UVQ_Scene::Render(camera, sorted, overrideMaterial, planarMap, lod, light);
}

// The centre supplies the key; the eight corners only decide whether the box is unbounded. With
// centres at 12 and 3 and a third mesh with an infinite box, the keys are 12, 3 and 0, so the
// order is unbounded, 3, 12. A centre behind the near plane has a negative key and comes before
// the unbounded meshes.
void UVQ_Scene_30::SortFrontToBack(const QXC::Camera& camera, std::vector<QXC::Mesh*>& meshes) {
    const QXC::Vector4& nearPlane = camera.planes[5];
    std::vector<std::pair<float, QXC::Mesh*>> keyed;
    keyed.reserve(meshes.size());
    for (QXC::Mesh* mesh : meshes) {
        QXC::Vector4 corners[8];
        QXC::GetCorners(mesh->box, corners);
        float nearest = FLT_MAX;
        float farthest = -FLT_MAX;
        bool unbounded = false;
        for (const QXC::Vector4& corner : corners) {
            const float distance = Dot(nearPlane, QXC::Vector3(corner.x, corner.y, corner.z));
            // An infinite corner can give NaN (0 times infinity), which no comparison catches.
            unbounded = unbounded || !std::isfinite(distance);
            nearest = std::min(nearest, distance);
            farthest = std::max(farthest, distance);
        }
        float key = Dot(nearPlane, mesh->centre);
        // Unbounded boxes (and a NaN key, which would break the ordering) sort with key 0.
        if (unbounded || nearest < -FLT_MAX || farthest > FLT_MAX || !std::isfinite(key)) key = 0.0f;
        keyed.emplace_back(key, mesh);
    }
    // Stable, so meshes with equal keys, including those forced to 0, keep their incoming order
    // and do not swap from one frame to the next.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        meshes[i] = keyed[i].second;
}

// BuildInstanceData must run first, because the loop reads the records it groups under each
// geometry. Meshes whose geometry is not a Mesh3 are skipped.
void UVQ_Scene_30::UpdateInstanceBuffers(const std::vector<QXC::Mesh*>& meshes) {
    BuildInstanceData(meshes);
    for (QXC::Mesh* mesh : meshes) {
        auto* geometry = dynamic_cast<UVQ::Mesh3*>(mesh->geometry);
        if (!geometry) continue;
        const std::vector<QXR::InstanceRecord>& records = geometry->instanceRecords[mesh->currentMaterial];
        // The transposed matrices go into a copy. Transposing the stored records in place would
        // flip them back when a second mesh shares the same geometry and material.
        std::vector<QXR::InstanceRecord> data(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            data[i].world = records[i].world;
            data[i].world.Transpose();
            data[i].inverseRotation = records[i].inverseRotation;
        }
        // Capacity counts the instances of all materials, while the upload below holds only this
        // mesh's material: 3 records of one and 5 of another make room for 8, so either list fits.
        std::size_t instances = 0;
        for (const auto& [material, list] : geometry->instanceRecords)
            instances += list.size();
        if (instances == 0) continue;
        const auto count = static_cast<std::uint32_t>(data.size());
        const auto makeBuffer = [&](std::size_t capacity) {
            geometry->instanceBuffer.reset(QXC::GetVertexBufferFactory()->create(
                nullptr, UVQ::Mesh3::kInstanceRecordSize, static_cast<std::uint32_t>(capacity), false, true, false));
            geometry->instanceBuffer->commit();
        };
        if (!geometry->instanceBuffer) makeBuffer(instances);
        if (count == 0) continue;
        // A geometry that gained instances since its buffer was made gets a larger one.
        if (geometry->instanceBuffer->updateData(data.data(), count) == QXC::BufferDataTooLarge) {
            makeBuffer(std::max<std::size_t>(instances, count));
            geometry->instanceBuffer->updateData(data.data(), count);
        }
    }
}

// Fills the per-draw constants, unmaps them, then draws a sphere or cone scaled to the light's
// range. Needs activeCamera set; blend, depth and rasterizer states stay as the caller left them.
void UVQ_Scene_30::RenderLightVolume(QXC::Light& light) {
    const QXC::Camera& camera = *activeCamera;
    void* mapped = perDrawConstants ? perDrawConstants->map() : nullptr;
    if (!mapped) return;
    // Registers that a light type does not write reach the shader as zero, such as the spot axis
    // for an omni light.
    std::memset(mapped, 0, kPerDrawConstantBytes);
    Registers r(mapped);
    const auto w = static_cast<float>(viewportWidth);
    const auto h = static_cast<float>(viewportHeight);
    r.Set(kEye, camera.eye, 1.0f);
    r.Set(kViewportSize, w, h, 1.0f / w, 1.0f / h);
    r.SetMatrix(kShadowMatrix, shadowMaps[0] ? shadowMaps[0]->shadowMatrix : QXC::Matrix4x4());
    // The first two values turn a depth-buffer value d back into view depth as y / (d - x). With
    // near 1 and far 101 they are 1.01 and -1.01: d = 0 gives 1, d = 1 gives 101. Near and far
    // must differ.
    r.Set(kDepthValues, camera.farZ / (camera.farZ - camera.nearZ),
          camera.nearZ * camera.farZ / (camera.nearZ - camera.farZ), camera.nearZ, camera.farZ);
    r.Set(kViewDirection, -camera.view[2], -camera.view[6], -camera.view[10], 1.0f);
    const float factor = light.intensityTrack ? TrackValue(light, animationTimeMs) * kVolumeTrackScale : 1.0f;
    r.Set(kLightColor, light.color * factor, 1.0f);

    const QXC::Matrix4x4& world = light.worldTransforms[0];
    const QXC::Vector3 position = scene30::Translation(world);
    const float radius = light.range;
    QXC::Matrix4x4 model;
    QXC::VertexBuffer* vertices = nullptr;
    QXC::IndexBuffer* indices = nullptr;
    const Shader* shader = nullptr;
    if (light.kind == kOmniLight || light.kind == kShadowDecalLight) {
        r.Set(kLightPosition, position, 1.0f);
        // A cutoff cosine of -1 is a half angle of 180 degrees, so no direction falls outside the
        // cone.
        r.SetFloat(kSpotCone, 0, -1.0f);
        r.SetFloat(kSpotCone, 1, 1.0f);
        // Multiplied by a squared distance this gives -1 exactly at the range; a range of 10
        // stores -0.01. The range must not be 0.
        r.SetFloat(kInverseRadius, 3, -1.0f / (radius * radius));
        model[0] = model[5] = model[10] = kVolumeScale * radius;
        model[12] = position.x;
        model[13] = position.y;
        model[14] = position.z;
        vertices = sphereVertices.get();
        indices = sphereIndices.get();
        shader = light.kind == kOmniLight ? shaders.pointLight : shaders.shadowDecal;
    } else if (light.kind == kSpotLight) {
        r.Set(kLightPosition, position, 1.0f);
        r.SetFloat(kInverseRadius, 3, -1.0f / (radius * radius));
        r.Set(kSpotAxis, scene30::SpotAxis(world), world[14]);
        // The light stores the full cone angle. At 90 degrees the cosine is 0.707 and the
        // reciprocal 3.41, which maps the cutoff edge to 0 and the axis to 1; the side equals the
        // range, as tan 45 is 1. The angle must lie strictly between 0 and 180, since 0 makes the
        // reciprocal divide by zero.
        const float halfAngle = light.coneAngleDeg * 0.5f * kDegreesToRadians;
        const float cosine = std::cos(halfAngle);
        r.SetFloat(kSpotCone, 0, cosine);
        r.SetFloat(kSpotCone, 1, 1.0f / (1.0f - cosine));
        const float side = std::tan(halfAngle) * radius;
        QXC::Matrix4x4 scale;
        scale[0] = side;
        scale[5] = side;
        // Negative, so the mesh's +z runs along the light's negated z axis, the direction SpotAxis
        // returns. Mirroring one axis also reverses the triangle winding, which matters to the
        // culling state.
        scale[10] = -radius;
        QXC::Matrix4x4::Multiply(model, scale, world);
        vertices = coneVertices.get();
        indices = coneIndices.get();
        shader = shaders.spotLight;
    } else {
        // The buffer is already mapped here, so this early return has to unmap it too.
        perDrawConstants->unmap();
        return;
    }
    QXC::Matrix4x4 modelView;
    QXC::Matrix4x4 modelViewProjection;
    QXC::Matrix4x4 inverseModelView;
    QXC::Matrix4x4::Multiply(modelView, model, camera.view);
    QXC::Matrix4x4::Multiply(modelViewProjection, model, camera.viewProjection);
    modelView.Invert(inverseModelView);
    r.SetMatrix(kVolumeModel, model);
    r.SetMatrix(kVolumeModelView, modelView);
    r.SetMatrix(kVolumeModelViewProjection, modelViewProjection);
    r.SetMatrix(kInverseModelView, inverseModelView);
    // Direct3D 11 needs the buffer unmapped before a draw reads it, so this also comes before the
    // return for missing volume buffers.
    perDrawConstants->unmap();
    if (!vertices || !indices) return;
    vertices->bind(0);
    indices->bind();
    ForgetPoolBindings();
    Shader::Bind(shader);
    ORQ::GetD3DContext()->DrawIndexed(indices->indexCount, 0, 0);
}

// Binds no vertex or index buffer: the shaft buffers must already be bound, and firstIndex selects
// this light's range in them. Without a frustum for the light nothing is drawn.
void UVQ_Scene_30::RenderLightShaft(QXC::Light& light, int indexCount, int firstIndex) {
    if (indexCount <= 0) return;
    const QXR::LightFrustum* frustum = FindLightFrustum(light);
    void* mapped = perDrawConstants ? perDrawConstants->map() : nullptr;
    if (!mapped || !frustum) {
        if (mapped) perDrawConstants->unmap();
        return;
    }
    std::memset(mapped, 0, kPerDrawConstantBytes);
    const QXC::Camera& camera = *activeCamera;
    Registers r(mapped);
    const auto w = static_cast<float>(viewportWidth);
    const auto h = static_cast<float>(viewportHeight);
    r.SetMatrix(kVolumeModelView, camera.view);
    r.SetMatrix(kVolumeModelViewProjection, camera.viewProjection);
    r.Set(kEye, camera.eye, 1.0f);
    r.Set(kShaftZero, 0.0f, 0.0f, 0.0f, 0.0f);
    r.SetFloat(kShaftTime, 0,
               static_cast<float>(animationTimeMs % kShaftPeriodMs) / static_cast<float>(kShaftPeriodMs));
    r.Set(kViewportSize, w, h, 1.0f / w, 1.0f / h);

    const QXC::Matrix4x4& world = light.worldTransforms[0];
    QXC::Matrix4x4 inverseWorld;
    world.Invert(inverseWorld);
    QXC::Matrix4x4 lightClip;
    // The inverse world matrix takes world space to light space, and the light's projection then
    // takes it to clip space.
    QXC::Matrix4x4::Multiply(lightClip, inverseWorld, frustum->projection);
    QXC::Matrix4x4 bias;
    // Maps clip coordinates from [-1, 1] to [0, 1] for the texture lookup: -1 becomes 0, 0 becomes
    // 0.5 and 1 stays 1. The offsets sit in the translation row, so they scale with w and survive
    // the perspective divide.
    bias[0] = bias[5] = bias[10] = 0.5f;
    bias[12] = bias[13] = bias[14] = 0.5f;
    QXC::Matrix4x4 textureProjection;
    QXC::Matrix4x4::Multiply(textureProjection, lightClip, bias);
    r.SetMatrix(kShadowMatrix, textureProjection);
    r.Set(kDepthValues, camera.farZ / (camera.farZ - camera.nearZ),
          camera.nearZ * camera.farZ / (camera.nearZ - camera.farZ), camera.nearZ, camera.farZ);
    r.Set(kViewDirection, -camera.view[2], -camera.view[6], -camera.view[10], 1.0f);
    r.SetFloat(kInverseRadius, 3, -1.0f / (light.range * light.range));
    // The track is taken relative to the light's intensity: a value of 50 at intensity 100 halves
    // the colour. A light with a track therefore needs a non-zero intensity.
    const float factor = light.intensityTrack ? TrackValue(light, animationTimeMs) / light.intensity : 1.0f;
    r.Set(kLightColor, light.color * factor, 1.0f);
    r.Set(kLightPosition, scene30::Translation(world), 1.0f);
    r.Set(kSpotAxis, scene30::SpotAxis(world), world[14]);
    const float cosine = std::cos(light.coneAngleDeg * 0.5f * kDegreesToRadians);
    r.SetFloat(kSpotCone, 0, cosine);
    r.SetFloat(kSpotCone, 1, 1.0f / (1.0f - cosine));

    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    // Slot 0 takes the spot texture, slot 1 the G-buffer depth; a null view leaves its slot empty.
    // Direct3D 11 will not keep the depth bound for reading while it is also bound as a writable
    // depth target.
    ID3D11ShaderResourceView* inputs[2] = {spotTexture ? spotTexture->GetView() : nullptr,
                                           gbuffer ? gbuffer->depthShaderView() : nullptr};
    context->PSSetShaderResources(0, 2, inputs);
    Shader::Bind(shaders.fog);
    perDrawConstants->unmap();
    context->DrawIndexed(static_cast<UINT>(indexCount), static_cast<UINT>(firstIndex), 0);
}

// Emitters with "soot" in their name use the spark material, the others the fire material. A
// chosen material that is null or of another type draws nothing.
void UVQ_Scene_30::RenderEmitter(UVQ::UVQEmitter& emitter) {
    QXC::Material* chosen = Contains(emitter.GetName(), "soot") ? instancedSparkMaterial : instancedFireMaterial;
    auto* material = dynamic_cast<UVQ::Material*>(chosen);
    if (!material || !particleConstants) return;
    int textureCounter = 0;
    material->Bind(textureCounter, QXR::MESH_PLAIN, UVQ::Material::kColorPass);
    Shader* shader = material->GetShader(QXR::MESH_PLAIN, false);
    emitter.setRenderShader(shader);
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    // Must follow the material's Bind, so that the fire texture is what remains in slot 0 for
    // shaders with "fire" in either stage's name.
    if (shader && (Contains(shader->vertex.name, "fire") || Contains(shader->pixel.name, "fire"))) {
        ID3D11ShaderResourceView* fire = fireTexture ? fireTexture->GetView() : nullptr;
        context->PSSetShaderResources(0, 1, &fire);
    }
    Shader::Bind(shader);
    if (void* mapped = particleConstants->map()) {
        emitter.FillConstants(mapped);
        Registers r(mapped);
        // Written after FillConstants so the active camera's matrices are the ones that stay. The
        // emitter's offsets count floats, hence the division by 4: float 16 is register 4.
        r.SetMatrix(UVQ::UVQEmitter::kViewFloat / 4, activeCamera->view);
        r.SetMatrix(UVQ::UVQEmitter::kViewProjectionFloat / 4, activeCamera->viewProjection);
        particleConstants->unmap();
    }
    emitter.BindForDraw();
    ForgetPoolBindings();
    // One quad per live particle; with a live count of 0 the call draws nothing.
    context->DrawInstanced(UVQ::UVQEmitter::kQuadVertexCount, emitter.liveCount, 0, 0);
    UVQ::Material::Unbind();
}
