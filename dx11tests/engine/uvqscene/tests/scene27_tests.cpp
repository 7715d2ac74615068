// The 2.7 frame on the reference device: the order of its passes and targets with motion blur off
// and on, the z-prepass, shadow maps and receivers, reflective surfaces, the composite, the
// merged groups' index uploads and the frame's counters.

#include <cstring>

#include <dx11tests/image_ops.h>
#include <dx11tests/merged_mesh_group.h>
#include <dx11tests/shadow_map.h>
#include <dx11tests/uvq_planar_map.h>
#include <dx11tests/uvq_texture.h>
#include <qxc/image.h>

#include "mesh_drawing_fixture.h"

namespace meshdrawing {
namespace {

constexpr auto kWithDepth = static_cast<ORQ::FBO_DEPTHMODE>(1);

// Prepares what a whole frame reads from the scene: the composite's shader, quad and input layout,
// the two motion blur targets, two samplers and the materials of the special passes. Stone and
// glass go into the two buckets and the car into the motion blur list; each test then switches
// features on or empties lists.
class Scene27Test : public MeshDrawingFixture {
protected:
    void SetUp() override {
        MeshDrawingFixture::SetUp();
        composite_ = MakeShader("float3 p : POSITION;", "float4(i.p, 3)");
        // The layout is validated against the composite's byte code, so this element has to match
        // that shader's single float3 POSITION input.
        const D3D11_INPUT_ELEMENT_DESC element{
            "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        ASSERT_EQ(host_.device()->CreateInputLayout(&element, 1, composite_->vertex.byteCode.data(),
                                                    composite_->vertex.byteCode.size(), &scene_->quadInputLayout),
                  S_OK);
        const float corners[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        // Both triangles share the edge from corner 1 to corner 2 and run counter-clockwise, like
        // the front faces in the scene's normal state.
        const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        std::uint32_t offset = 0;
        VboPool::Instance()->AddData(sizeof(corners), corners, scene_->quadVertexEntry, offset, 12);
        IndexBufferPool::Instance()->AddData(sizeof(quad), quad, scene_->quadIndexEntry, offset, 0);
        scene_->shaders.motionBlurComposite = composite_;
        for (auto* target : {&scene_->motionBlurColorTarget, &scene_->motionBlurVelocityTarget}) {
            *target = std::make_unique<ORQ::FBO>();
            ASSERT_TRUE((*target)->init(64, 64, ORQ::FBO_COLOR_DEFAULT, kWithDepth, 1));
        }
        D3D11_SAMPLER_DESC sampler{};
        sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        // The descriptor starts zeroed, and a MaxLOD of 0 would confine sampling to the largest
        // mip level.
        sampler.MaxLOD = D3D11_FLOAT32_MAX;
        ASSERT_EQ(host_.device()->CreateSamplerState(&sampler, &scene_->samplers[0]), S_OK);
        // The same descriptor serves twice: slot 0 wraps and slot 1 clamps, and only the address
        // modes change in between.
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        ASSERT_EQ(host_.device()->CreateSamplerState(&sampler, &scene_->samplers[1]), S_OK);

        scene_->planarReflectionMaterial = NewMaterial("planar_reflection");
        scene_->shadowReceiverMaterial = NewMaterial("shadow_receiver");
        scene_->motionBlurMaterial = NewMaterial("mblur");
        stone_ = NewMesh(NewGeometry("rock"), NewMaterial("stone"));
        glass_ = NewMesh(NewGeometry("window"), NewMaterial("glass", QXC::MATERIAL_GLASS));
        // Placed away from the origin so that its world matrix tells its draws from those of the
        // other meshes.
        car_ = NewMesh(NewGeometry("car"), NewMaterial("paint"), {2, 0, 0});
        scene_->buckets[0] = {stone_};
        scene_->buckets[1] = {glass_};
        scene_->motionBlurMeshes = {car_};

        ORQ::BindBackBuffer();
        ID3D11RenderTargetView* view = nullptr;
        // OMGetRenderTargets adds a reference to the view it returns. Only its id is kept for
        // comparison, so the reference is released at once.
        host_.immediate()->OMGetRenderTargets(1, &view, nullptr);
        backBuffer_ = host_.id(view);
        if (view) view->Release();
        host_.inspection()->ClearDrawRecords();
    }
    void TearDown() override {
        // The scene goes before the textures that tests hang on its materials, and the base
        // fixture, which was set up first, is torn down last.
        scene_.reset();
        textures_.clear();
        MeshDrawingFixture::TearDown();
    }

    // The first texel of the view's texture (the back buffer's for null).
    std::vector<BYTE> firstTexel(ID3D11RenderTargetView* view) {
        // Passing null has a side effect: the back buffer becomes the bound target and stays so.
        ID3D11RenderTargetView* bound = view;
        if (!bound) {
            ORQ::BindBackBuffer();
            host_.immediate()->OMGetRenderTargets(1, &bound, nullptr);
        } else {
            // Matches the reference that OMGetRenderTargets adds in the other branch, so the one
            // Release below suits both.
            bound->AddRef();
        }
        ID3D11Resource* resource = nullptr;
        bound->GetResource(&resource);
        bound->Release();
        std::vector<BYTE> bytes = host_.bytes(resource);
        resource->Release();
        bytes.resize(4);
        return bytes;
    }
    // A colour that the frame does not produce. If the back buffer reads black afterwards,
    // RenderFrame must have cleared it.
    void FillBackBufferRed() {
        ORQ::BindBackBuffer();
        ID3D11RenderTargetView* view = nullptr;
        host_.immediate()->OMGetRenderTargets(1, &view, nullptr);
        const float red[4] = {1, 0, 0, 1};
        host_.immediate()->ClearRenderTargetView(view, red);
        view->Release();
    }

    UINT64 target(const d3dref::DrawRecord& draw) { return draw.renderTargets.empty() ? 0 : draw.renderTargets[0]; }
    UINT64 colorTarget() { return host_.id(scene_->motionBlurColorTarget->GetColorView()); }
    UINT64 velocityTarget() { return host_.id(scene_->motionBlurVelocityTarget->GetColorView()); }
    // Gives 0 both for an empty slot and for one beyond the recorded list, so callers can compare
    // with 0 without knowing its length.
    static UINT64 pixelView(const d3dref::DrawRecord& draw, std::size_t slot) {
        const auto& views = draw.stages[d3dref::StagePixel].shaderResources;
        return slot < views.size() ? views[slot] : 0;
    }

    // Makes a 2 by 2 texture of zero bytes. The fixture keeps ownership in textures_, and the
    // returned pointer is good until TearDown.
    UVQ::UVQTexture* NewTexture() {
        auto* image = new QXC::Image();
        QXC::ImageOps::Allocate(*image, 2, 2, QXC::FORMAT_RGBA8888);
        image->dataSize = image->faceSize;
        image->data = std::make_unique<std::uint8_t[]>(image->dataSize);
        image->kind = QXC::IMAGE_2D;
        image->layers = 1;
        textures_.push_back(std::make_unique<UVQ::UVQTexture>(image, true));
        // EXPECT is used because gtest's ASSERT macros return without a value, which does not
        // compile in a function with a result.
        EXPECT_EQ(textures_.back()->commitTexture(), 0);
        return textures_.back().get();
    }

    // A visible mirror of the scene; its lists are what it sees.
    UVQ::PlanarMap* AddMirror(std::vector<QXC::Mesh*> surfaces, std::vector<QXC::Mesh*> sees) {
        // The map is entered in both lists, as an existing map and as a visible one. It gets a
        // copy of the scene's camera, so its image is drawn from the same viewpoint.
        UVQ::PlanarMap* map = UVQ::CreatePlanarMap(32, 32, "mirror");
        EXPECT_NE(map, nullptr);
        scene_->planarMaps.push_back(map);
        scene_->visiblePlanarMaps.push_back(map);
        map->camera = camera();
        map->surfaceMeshes = std::move(surfaces);
        map->meshLists[0] = std::move(sees);
        return map;
    }

    Shader* composite_ = nullptr;
    UINT64 backBuffer_ = 0;
    QXC::Mesh* stone_ = nullptr;
    QXC::Mesh* glass_ = nullptr;
    QXC::Mesh* car_ = nullptr;
    std::vector<std::unique_ptr<UVQ::UVQTexture>> textures_;
};

// The expected order is the mirror's image first, since a later draw samples it, then the two
// buckets, and last the mirror's surface. The water is in no bucket and is reached only through
// the mirror's surface list.
TEST_F(Scene27Test, WithoutMotionBlurOrShadowsTheFrameDrawsBucketsThenReflectiveSurfaces) {
    CountingMaterial* lake = NewMaterial("lake");
    lake->reflectIntensity = 0.7f;
    UVQ::UVQTexture* normals = NewTexture();
    lake->textures[2] = normals;
    QXC::Mesh* water = NewMesh(NewGeometry("water"), lake);
    UVQ::PlanarMap* mirror = AddMirror({water}, {stone_});
    AddMirror({}, {}); // nothing to prepare
    // With no shadow maps in use this leftover list must not be drawn; a receiver pass would add a
    // fifth draw.
    scene_->shadowReceivers = {stone_};
    // A stale count that the frame has to reset: 4 is expected at the end, not 104.
    scene_->drawCalls = 100;
    FillBackBufferRed();

    scene_->RenderFrame();
    EXPECT_EQ(firstTexel(nullptr), (std::vector<BYTE>{0, 0, 0, 255}));
    ASSERT_EQ(draws().size(), 4u);
    const UINT64 mirrorTarget = host_.id(mirror->GetTarget()->GetColorView());
    const UINT64 expectedTargets[] = {mirrorTarget, backBuffer_, backBuffer_, backBuffer_};
    const QXC::Mesh* expectedMeshes[] = {stone_, stone_, glass_, water};
    for (std::size_t i = 0; i < 4; ++i) {
        const d3dref::DrawRecord& draw = draws()[i];
        EXPECT_EQ(target(draw), expectedTargets[i]) << i;
        ExpectMatrix(draw, 0, 8, expectedMeshes[i]->worldTransforms[0], true);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const auto& buffers = draw.stages[d3dref::StageVertex].constantBuffers;
        // The three constant buffers stay bound for each draw, and the particle buffer sits in
        // slot 1 even though no particles are drawn.
        ASSERT_EQ(buffers.size(), 3u);
        EXPECT_EQ(buffers[1],
                  host_.id(dynamic_cast<UVQ::UVQConstantBuffer*>(scene_->particleBatchConstants.get())->GetBuffer()));
        const auto& samplers = draw.stages[d3dref::StagePixel].samplers;
        ASSERT_GE(samplers.size(), 2u);
        // A bound texture brings its own sampler to slot 0.
        if (i < 3) {
            EXPECT_EQ(samplers[0], host_.id(scene_->samplers[0]));
        }
        EXPECT_EQ(samplers[1], host_.id(scene_->samplers[1]));
    }
    // The reflective surface: the mirror's image at slot 11, the lake's strength and textures.
    const d3dref::DrawRecord& surface = draws()[3];
    EXPECT_EQ(pixelView(surface, 11), host_.id(mirror->GetTarget()->GetTexture()));
    EXPECT_EQ(pixelView(surface, 2), host_.id(normals->GetView()));
    // Plain draws carry their material's transparency in this component. For a reflective surface
    // it takes the surface material's reflectIntensity instead.
    EXPECT_FLOAT_EQ(Reg(surface, 0, 130)[2], 0.7f);
    auto* reflection = static_cast<UVQ::Material*>(scene_->planarReflectionMaterial);
    // One reflection material is shared by the surfaces and takes on each one's textures for its
    // draw. They must be gone afterwards, or the material would keep a pointer to a texture it
    // does not own.
    EXPECT_EQ(reflection->planarMap, mirror);
    EXPECT_EQ(reflection->textures[2], nullptr);
    EXPECT_EQ(static_cast<CountingMaterial*>(scene_->motionBlurMaterial)->binds, 0);
    EXPECT_EQ(scene_->drawCalls, 4);
    // The mirror's image uses the reduced detail of one triangle; the other three draws have two
    // each.
    EXPECT_EQ(scene_->triangleCount, 1 + 2 + 2 + 2);
    for (const d3dref::DrawRecord& draw : draws())
        EXPECT_NE(target(draw), velocityTarget());
}

// The scene goes into the colour target, the car's movement into the velocity target, and the
// composite joins both in the back buffer. With glass removed, the draws are the stone's depth,
// the stone's colour, the car's velocity and the quad.
TEST_F(Scene27Test, WithMotionBlurAndZPrepassTheCompositeFillsTheCurrentTarget) {
    scene_->motionBlur = true;
    scene_->zPrepass = true;
    scene_->buckets[1].clear();
    FillBackBufferRed();

    scene_->RenderFrame();
    // Nothing draws pixels here: the targets show their clears and discards.
    EXPECT_EQ(firstTexel(nullptr), (std::vector<BYTE>{0, 0, 0, 255}));
    const std::vector<BYTE> velocityTexel = firstTexel(scene_->motionBlurVelocityTarget->GetColorView());
    // Red and green are cleared to one half, which is 127.5 of 255 and may round either way, hence
    // the tolerance of 1.
    EXPECT_NEAR(velocityTexel[0], 128, 1);
    EXPECT_NEAR(velocityTexel[1], 128, 1);
    EXPECT_EQ(velocityTexel[2], 0);
    EXPECT_EQ(velocityTexel[3], 255);
    // Once the composite has read the colour target its contents are discarded, which the
    // reference device shows as marker bytes.
    EXPECT_EQ(firstTexel(scene_->motionBlurColorTarget->GetColorView()), std::vector<BYTE>(4, d3dref::kDiscardMarker));
    ASSERT_EQ(draws().size(), 4u);
    const d3dref::DrawRecord& depth = draws()[0];
    EXPECT_EQ(target(depth), colorTarget());
    EXPECT_EQ(depth.blend.RenderTarget[0].RenderTargetWriteMask, 0);
    EXPECT_EQ(depth.stages[d3dref::StageVertex].shader, host_.id(depthShader_->vertex.shader));
    EXPECT_EQ(target(draws()[1]), colorTarget());
    EXPECT_EQ(draws()[1].blend.RenderTarget[0].RenderTargetWriteMask, 15);

    const d3dref::DrawRecord& velocity = draws()[2];
    EXPECT_EQ(target(velocity), velocityTarget());
    // The velocity pass uses the motion blur material, so the car's matrix is looked up in buffer
    // 2.
    ExpectMatrix(velocity, 2, 0, Product(car_->worldTransforms[0], camera().viewProjection), true);

    const d3dref::DrawRecord& composite = draws()[3];
    EXPECT_EQ(target(composite), backBuffer_);
    EXPECT_EQ(composite.kind, d3dref::DrawKind::DrawIndexed);
    EXPECT_EQ(composite.indexCount, 6u);
    EXPECT_EQ(composite.inputLayout, host_.id(scene_->quadInputLayout));
    EXPECT_EQ(composite.stages[d3dref::StagePixel].shader, host_.id(composite_->pixel.shader));
    EXPECT_EQ(pixelView(composite, 0), host_.id(scene_->motionBlurColorTarget->GetTexture()));
    EXPECT_EQ(pixelView(composite, 1), host_.id(scene_->motionBlurVelocityTarget->GetTexture()));
    // The composite is not a scene draw.
    EXPECT_EQ(scene_->drawCalls, 3);

    // The slots are free again for the next frame.
    host_.immediate()->DrawIndexed(3, 0, 0);
    EXPECT_EQ(pixelView(draws().back(), 0), 0u);
    EXPECT_EQ(pixelView(draws().back(), 1), 0u);
}

// The map has to be filled before any draw can sample it, and the receivers come after the
// buckets. The floor is only in the map's receiver list, so its draw shows that the shadow pass
// handed the list on to the frame.
TEST_F(Scene27Test, ShadowMapsAreDrawnFirstAndTheirReceiversLast) {
    std::uint32_t counter = 0;
    ShadowMap* map = CreateShadowMap(32, ShadowMap::kDepthMapColor, counter, false);
    ASSERT_NE(map, nullptr);
    scene_->shadowMaps[0] = map;
    scene_->shadowCount = 1;
    scene_->shadowCasterMaterial = NewMaterial("caster");
    // Any valid camera will do for the light here, since the test compares world matrices and
    // targets but not the light's projection.
    map->lightCamera = camera();
    QXC::Mesh* floor = NewMesh(NewGeometry("floor"), NewMaterial("floor"));
    map->meshLists[QXR_ShadowMap::kFirstCasters] = {car_};
    map->meshLists[QXR_ShadowMap::kReceivers] = {floor};
    scene_->buckets[1].clear();
    host_.inspection()->ClearDrawRecords();

    scene_->RenderFrame();
    ASSERT_EQ(draws().size(), 3u);
    EXPECT_EQ(target(draws()[0]), host_.id(map->GetTarget().GetColorView()));
    ExpectMatrix(draws()[0], 0, 8, car_->worldTransforms[0], true);
    EXPECT_EQ(target(draws()[1]), backBuffer_);
    ExpectMatrix(draws()[1], 0, 8, stone_->worldTransforms[0], true);
    const d3dref::DrawRecord& receiver = draws()[2];
    ExpectMatrix(receiver, 0, 8, floor->worldTransforms[0], true);
    // The draw can sample the map in slot 10 because the frame has switched from the map to the
    // back buffer by then.
    EXPECT_EQ(pixelView(receiver, 10), host_.id(map->GetTexture()));
    EXPECT_EQ(static_cast<CountingMaterial*>(scene_->shadowReceiverMaterial)->binds, 1);
    EXPECT_EQ(scene_->drawCalls, 3);
}

TEST_F(Scene27Test, OnlyChangedMergedGroupsRewriteTheirIndices) {
    auto indicesOf = [&](std::uint32_t entry) {
        // Entry 0 goes first so that the buffer read back comes from the bind that follows and not
        // from what the frame left bound.
        IndexBufferPool::Instance()->Bind(0);
        IndexBufferPool::Instance()->Bind(entry);
        ID3D11Buffer* buffer = nullptr;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        UINT offset = 0;
        host_.immediate()->IAGetIndexBuffer(&buffer, &format, &offset);
        std::vector<std::uint16_t> values;
        // No buffer gives an empty list, which then fails the comparison instead of crashing the
        // test.
        if (!buffer) return values;
        const std::vector<BYTE> bytes = host_.bytes(buffer);
        buffer->Release();
        // Indices are 16 bits wide, so the byte count is halved. The pool buffer is read whole,
        // from its first byte.
        values.resize(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), values.size() * 2);
        return values;
    };
    // A level is rewritten only if its group is marked as changed and the new indices are as many
    // as were uploaded. Levels are judged separately: in the last case level 0 has 4 indices
    // against 6 and keeps its old ones, while level 1 matches with 3 and is replaced.
    struct Case {
        bool changed;
        std::vector<std::uint16_t> current0;
        std::vector<std::uint16_t> expected0;
        std::vector<std::uint16_t> expected1;
    } cases[] = {
        {true, {2, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {2, 2, 2}},
        {false, {2, 1, 0, 0, 0, 0}, {0, 1, 2, 0, 1, 2}, {0, 1, 2}},
        {true, {2, 1, 0, 0}, {0, 1, 2, 0, 1, 2}, {2, 2, 2}}, // not the uploaded length
    };
    std::vector<UVQ::Mesh3*> geometries;
    for (const Case& c : cases) {
        auto* group = new QXC::MergedMeshGroup;
        scene_->mergedMeshGroups.push_back(group);
        geometries.push_back(NewGeometry("merged"));
        group->mergedMesh->geometry = geometries.back();
        group->changed = c.changed;
        group->currentIndices[0] = c.current0;
        // The same for the three groups, so level 1 differs between them only through the changed
        // flag.
        group->currentIndices[1] = {2, 2, 2};
    }
    // A single frame handles the three groups together, so one that is skipped must not stop those
    // after it.
    scene_->RenderFrame();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(indicesOf(geometries[i]->indexPoolEntries[0]), cases[i].expected0) << i;
        EXPECT_EQ(indicesOf(geometries[i]->indexPoolEntries[1]), cases[i].expected1) << i;
    }
}

} // namespace
} // namespace meshdrawing
