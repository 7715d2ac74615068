/*
 * Draws lists of meshes through Direct3D 11 and counts what was drawn. Render and
 * RenderWithZPrepass both end in RenderMeshes, which picks a material and a kind for each mesh,
 * binds the material when either changes, computes the matrices, fills one of the scene's three
 * constant buffers through the MeshDrawing functions and issues one indexed draw. The kind selects
 * matrices, shader and input layout alike, so a new kind needs a case in each of them.
 */
#include <algorithm>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/d3d_state_stack.h>
#include <dx11tests/device_access.h>
#include <dx11tests/uvq_scene.h>
#include <qxc/camera.h>
#include <qxc/material.h>
#include <qxc/mesh.h>

#include "mesh_drawing_constants.h"

namespace {

constexpr std::int32_t kVersion30 = 3;
constexpr std::uint8_t kNoColorWrites = 0;
// Sets all four channel bits: 1 red, 2 green, 4 blue, 8 alpha.
constexpr std::uint8_t kAllColorWrites = 15;

// Kind 0 places the mesh with its world matrix (the sky without the view's translation); the
// skinning matrices or instance records carry the placement of kinds 1 and 2.
MeshDrawing::DrawMatrices MatricesFor(const QXC::Camera& camera, const QXC::Mesh& mesh, int kind,
                                      const UVQ::Material& material) {
    MeshDrawing::DrawMatrices matrices;
    // The camera matrices go in without the mesh's world matrix, which would otherwise place the
    // vertices a second time. The model and inverse model matrices keep the values they were
    // constructed with.
    if (kind != QXR::MESH_PLAIN) {
        matrices.modelViewProjection = camera.viewProjection;
        matrices.modelView = camera.view;
        return matrices;
    }
    const QXC::Matrix4x4& world = mesh.worldTransforms[0];
    const QXC::Matrix4x4& viewProjection =
        material.materialType == QXC::MATERIAL_SKY ? camera.skyViewProjection : camera.viewProjection;
    // The world matrix is the left operand because vectors are rows here, with the translation in
    // elements 12 to 14; swapped, the view would apply first. The model-view product below takes
    // the full camera view even for the sky.
    QXC::Matrix4x4::Multiply(matrices.modelViewProjection, world, viewProjection);
    QXC::Matrix4x4::Multiply(matrices.modelView, world, camera.view);
    matrices.model = world;
    matrices.inverseModel = world;
    matrices.inverseModel.AffineInverse();
    return matrices;
}

// Outside version 3 there are only two layouts, so the instanced kind shares the skinned one. The
// shader is passed because Direct3D 11 checks an input layout against a vertex shader's input
// signature.
void BindLayout(UVQ::Mesh3& geometry, const Shader* shader, int kind, std::int32_t sceneVersion) {
    if (sceneVersion == kVersion30) {
        switch (kind) {
        case QXR::MESH_PLAIN: geometry.BindLayout30(shader); break;
        case QXR::MESH_SKINNED: geometry.BindLayout30_Skinned(shader); break;
        default: geometry.BindLayout30_Instanced(shader); break;
        }
    } else if (kind == QXR::MESH_PLAIN) {
        geometry.BindLayout27(shader);
    } else {
        geometry.BindLayout27_Skinned(shader);
    }
}

// The override when not 0, else the uploaded count of the level, else the level's index data.
std::uint32_t IndexCountOf(const UVQ_Scene& scene, const QXC::Mesh& mesh, const UVQ::Mesh3& geometry, int lod) {
    // An override of 0 counts as unset, so it cannot be used to draw nothing. The level indexes
    // the arrays unchecked; RenderMeshes passes one already clamped to 0..1.
    const QXR::MeshDrawState* state = scene.FindDrawState(mesh);
    if (state && state->indexCountOverride != 0) return state->indexCountOverride;
    if (geometry.indexCounts[lod] != 0) return geometry.indexCounts[lod];
    return static_cast<std::uint32_t>(geometry.indexBuffers[lod].size());
}

void SetColorWriteMask(std::uint8_t mask) {
    if (D3DStateStack* stack = D3DStateStack::Instance()) stack->SetColorWriteMask(mask);
}

} // namespace

void UVQ_Scene::Render(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                       QXC::Material* overrideMaterial, QXC::PlanarMap* planarMap, int lod, QXC::Light* light) {
    RenderMeshes(camera, meshes, overrideMaterial, planarMap, lod, light, kNormalPass);
}

// The list is drawn in its given order, so grouping by material saves binds: A, A, B of one kind
// binds twice, A, B, A three times. The variant is fixed for the call and needs no tracking.
void UVQ_Scene::RenderMeshes(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                             QXC::Material* overrideMaterial, QXC::PlanarMap* /*planarMap*/, int lod, QXC::Light* light,
                             int variant) {
    auto* overriding = dynamic_cast<UVQ::Material*>(overrideMaterial);
    // Only the index data differs by level; both share one vertex entry. A lod of 3 draws level 1,
    // and -1 draws level 0.
    const int level = std::clamp(lod, 0, 1);
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    UVQ::Material* currentMaterial = nullptr;
    int currentKind = -1;

    for (QXC::Mesh* mesh : meshes) {
        auto* geometry = mesh ? dynamic_cast<UVQ::Mesh3*>(mesh->geometry) : nullptr;
        if (!geometry) continue;
        QXC::Material* meshMaterial = mesh->currentMaterial;
        UVQ::Material* material = overriding ? overriding : dynamic_cast<UVQ::Material*>(meshMaterial);
        // Nothing to shade with.
        if (!material) continue;

        int kind = geometry->joints.empty() ? QXR::MESH_PLAIN : QXR::MESH_SKINNED;
        // Looked up under the mesh's own material even when an override shades it. A single record
        // is not a group, and that mesh keeps its plain or skinned kind.
        const std::vector<QXR::InstanceRecord>& records = geometry->instanceRecords[meshMaterial];
        if (records.size() > 1) {
            // Keyed by the material drawn with, so that an override pass and the normal pass each
            // draw the group once.
            if (geometry->drawnInstanceMaterials.count(material) != 0) continue;
            kind = QXR::MESH_INSTANCED;
        }
        const bool instancedDraw = kind == QXR::MESH_INSTANCED && sceneVersion == kVersion30;
        // An instanced draw without its instance stream would read an unbound slot.
        if (instancedDraw && !geometry->instanceBuffer) continue;

        // The kind counts too, because one material has a different shader for each kind. The
        // starting values, null and -1, force a bind on the first mesh drawn.
        if (material != currentMaterial || kind != currentKind) {
            if (currentMaterial) UVQ::Material::Unbind();
            // Milliseconds become scaled seconds: 2500 ms with a multiplier of 2 gives 5.
            material->UpdateVideo(static_cast<float>(animationTimeMs) * animationMultiplier / 1000.0f);
            int textureCount = 0;
            material->Bind(textureCount, static_cast<QXR::MeshKind>(kind), variant);
            currentMaterial = material;
            currentKind = kind;
        }

        const MeshDrawing::DrawMatrices matrices = MatricesFor(camera, *mesh, kind, *material);
        QXC::ConstantBuffer* constants = nullptr;
        // Particles are tested first, so their geometry keeps its own register layout under any
        // override. The null test on the motion-blur material below keeps an absent one from
        // matching an absent override.
        if (particleGeometry && mesh->geometry == particleGeometry) {
            constants = particleBatchConstants.get();
        } else if (motionBlurMaterial && overrideMaterial == motionBlurMaterial) {
            constants = velocityConstants.get();
        } else {
            constants = perDrawConstants.get();
        }
        if (void* mapped = constants ? constants->map() : nullptr) {
            // A register is 16 bytes, so the 2272 bytes of the per-draw buffer give 142 registers,
            // 0 to 141.
            MeshDrawing::Registers registers(mapped, constants->size / 16);
            if (constants == particleBatchConstants.get()) {
                MeshDrawing::FillParticleBatch(*this, registers, *mesh, matrices);
            } else if (constants == velocityConstants.get()) {
                MeshDrawing::FillVelocity(*this, registers, *mesh, *geometry, kind, matrices);
            } else {
                MeshDrawing::FillPerDraw(*this, registers,
                                         {camera, *mesh, *geometry, *material, meshMaterial ? *meshMaterial : *material,
                                          overriding, light, matrices});
            }
            constants->unmap();
        }

        // The draws below start at index 0 and vertex 0, so these binds alone select the mesh's
        // data.
        VboPool::Instance()->Bind(geometry->vertexPoolEntry);
        IndexBufferPool::Instance()->Bind(geometry->indexPoolEntries[level]);
        BindLayout(*geometry, material->GetShader(static_cast<QXR::MeshKind>(kind), variant == kDepthOnlyPass), kind,
                   sceneVersion);

        const std::uint32_t count = IndexCountOf(*this, *mesh, *geometry, level);
        if (instancedDraw) {
            geometry->drawnInstanceMaterials.insert(material);
            geometry->instanceBuffer->bind(1);
            context->DrawIndexedInstanced(count, static_cast<UINT>(records.size()), 0, 0, 0);
        } else {
            context->DrawIndexed(count, 0, 0);
        }
        drawCalls += 1;
        // Three indices make a triangle: a count of 36 adds 12.
        triangleCount += static_cast<std::int32_t>(count / 3);
        indexCount += static_cast<std::int32_t>(count);
    }

    // Still null when the list was empty or every mesh was skipped.
    if (currentMaterial) UVQ::Material::Unbind();
    VboPool::Instance()->Bind(0);
    IndexBufferPool::Instance()->Bind(0);
}

void UVQ_Scene::RenderWithZPrepass(const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                                   QXC::Material* overrideMaterial, QXC::PlanarMap* planarMap, int lod,
                                   QXC::Light* light) {
    std::vector<QXC::Mesh*> plain;
    std::vector<QXC::Mesh*> foliage;
    for (QXC::Mesh* mesh : meshes) {
        const QXC::Material* own = mesh ? mesh->currentMaterial : nullptr;
        if (!own) continue;
        // Sorted by the mesh's own material type, even when an override will shade it. Other types
        // get no depth pass and appear only in the colour pass.
        if (own->materialType == QXC::MATERIAL_DEFAULT) plain.push_back(mesh);
        if (own->materialType == QXC::MATERIAL_FOLIAGE) foliage.push_back(mesh);
    }
    SetColorWriteMask(kNoColorWrites);
    RenderMeshes(camera, plain, overrideMaterial, planarMap, lod, light, kDepthOnlyPass);
    RenderMeshes(camera, foliage, overrideMaterial, planarMap, lod, light, kDepthOnlyPass);
    // Has to come before the colour pass, which would otherwise write depth alone.
    SetColorWriteMask(kAllColorWrites);
    RenderMeshes(camera, meshes, overrideMaterial, planarMap, lod, light, kColorAfterPrepass);
}
