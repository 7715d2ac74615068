// Mesh drawing on the reference device: the draws a list makes, the registers of the three
// constant buffers each draw saw, material binding on change, input layouts by pass and kind,
// instanced groups, and the z-prepass, shadow-map and planar-reflection passes.

#include <cmath>

#include <dx11tests/shadow_map.h>
#include <dx11tests/uvq_planar_map.h>
#include <qxc/keyframe_node.h>
#include <qxc/light.h>

#include "mesh_drawing_fixture.h"

namespace meshdrawing {
namespace {

// A one-segment track from `from` at 0 s to `to` at 10 s (constant when both are equal).
QXC::KeyframeNode* Track(float from, float to) {
    // Only x of the two end values is filled, since the tracks here each drive a single scalar.
    // The caller gets a bare pointer and stores it in a material or a light.
    auto* node = new QXC::KeyframeNode;
    node->segment = new QXC::KeyframeSegment;
    node->segment->type = from == to ? QXC::KEYFRAME_CONSTANT : QXC::KEYFRAME_LINEAR_SCALAR;
    // One over ten seconds. At 2 s a linear track has covered 0.2 of its way, so Track(0, 1) gives
    // 0.2 there, the figure the texture offset test counts on.
    node->segment->inverseDuration = 0.1f;
    node->segment->firstValue = QXC::Vector4(from, 0, 0, 0);
    node->segment->secondValue = QXC::Vector4(to, 0, 0, 0);
    return node;
}

using MeshDrawingTest = MeshDrawingFixture;

// The same mesh is rendered four times and only the light changes in between: no track, a track,
// no light at all, and a track over zero intensity. The first draw is compared register by
// register, the later ones only where the light shows. Input values are kept mostly distinct so
// that two swapped fields would be noticed.
TEST_F(MeshDrawingTest, APlainMeshFillsThePerDrawConstants) {
    scene_->lightDir = {0.1f, 0.2f, 0.3f};
    scene_->lightColor = {0.4f, 0.5f, 0.6f};
    scene_->backgroundColor = {0.7f, 0.8f, 0.9f};
    scene_->fogDensity = 0.05f;
    scene_->focusDistance = 7.0f;
    // Register 129 holds this time as a fraction of a 100 second cycle: 123456 ms leaves 23456
    // after whole cycles, and 23456 / 100000 is 0.23456.
    scene_->animationTimeMs = 123456;
    scene_->viewportWidth = 640;
    scene_->viewportHeight = 320;
    CountingMaterial* material = NewMaterial("stone");
    material->diffuseIntensity = 0.1f;
    material->specularIntensity = 0.2f;
    material->reflectIntensity = 0.3f;
    material->specularExponent = 16.0f;
    material->transparency = 0.4f;
    material->fresnelIntensity = 1.0f;
    material->fresnelExponent = 2.0f;
    material->fresnelColorboost = 3.0f;
    material->uAnimation = Track(0.25f, 0.25f);
    UVQ::Mesh3* geometry = NewGeometry("rock");
    QXC::Mesh* mesh = NewMesh(geometry, material, {1, 2, 3});
    mesh->worldTransforms[0].Rotate(30.0f, {0, 1, 0}, true);
    mesh->engineColor = {0.2f, 0.3f, 0.4f};
    mesh->alpha = 0.6f;
    scene_->DrawStateOf(*mesh).motionBlur = true;
    // Nearest at distance 1, second at 3: weight 3 / (1 + 3).
    for (float x : {1.0f, 3.0f}) {
        // The distances 1 and 3 are counted from the origin. From the point 1, 2, 3 given to the
        // mesh they would be about 3.6 and 4.1, and the weight about 0.53 instead of the 0.75
        // expected in w of register 130.
        scene_->environmentMaps.push_back(new QXR_CubeEnvMap);
        scene_->environmentMaps.back()->position = {x, 0, 0};
    }
    QXC::Light light("lamp", nullptr, nullptr);
    light.worldTransforms[0].Translate({5, 6, 7});
    light.color = {1.0f, 0.5f, 0.25f};
    light.intensity = 2.0f;

    scene_->Render(camera(), {mesh}, nullptr, nullptr, 0, &light);
    light.intensityTrack = Track(3.0f, 3.0f); // 3 / 2 of the colour
    scene_->Render(camera(), {mesh}, nullptr, nullptr, 0, &light);
    scene_->Render(camera(), {mesh}, nullptr, nullptr, 0, nullptr);
    light.intensity = 0.0f; // the track's value as it is, not a division by 0
    scene_->Render(camera(), {mesh}, nullptr, nullptr, 0, &light);

    // Fatal on a mismatch, because the checks below index draws 0 to 3 directly.
    ASSERT_EQ(draws().size(), 4u);
    const d3dref::DrawRecord& draw = draws()[0];
    const QXC::Matrix4x4& world = mesh->worldTransforms[0];
    const QXC::Matrix4x4 modelView = Product(world, camera().view);
    QXC::Matrix4x4 inverse = world;
    inverse.AffineInverse();
    QXC::Matrix4x4 inverseRotation;
    // The mesh is only rotated and moved, never scaled, so transposing the rotation part of the
    // model-view matrix also inverts it.
    modelView.TransposeRotationNegateTranslation(inverseRotation);
    ExpectMatrix(draw, 0, 0, Product(world, camera().viewProjection), true);
    ExpectMatrix(draw, 0, 4, modelView, true);
    ExpectMatrix(draw, 0, 8, world, true);
    ExpectMatrix(draw, 0, 12, inverse, false);
    ExpectMatrix(draw, 0, 136, inverseRotation, false);
    // These are the ends of two blocks: 16 to 23 hold the two shadow matrices and 24 to 119 the
    // bone palette. A plain mesh in a scene without shadow maps must leave both zero.
    for (std::size_t reg : {16u, 23u, 24u, 119u})
        ExpectRegister(draw, 0, reg, {0, 0, 0, 0});
    ExpectRegister(draw, 0, 120, {0.2f, 0.3f, 0.4f, 0});
    ExpectRegister(draw, 0, 121, {0.1f, 0.2f, 0.3f, 0});
    ExpectRegister(draw, 0, 122, {0.4f, 0.5f, 0.6f, 0});
    // The negated third column of the view is the direction the camera looks in.
    const QXC::Vector3 look = camera().center - camera().eye;
    const float length = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    ExpectRegister(draw, 0, 123, {look.x / length, look.y / length, look.z / length, 0});
    ExpectRegister(draw, 0, 124, {3, 2, 10, 0});
    ExpectRegister(draw, 0, 125, {0.7f, 0.8f, 0.9f, 0});
    ExpectRegister(draw, 0, 126, {5, 6, 7, 1});
    ExpectRegister(draw, 0, 127, {0, 0, 0, 0});
    // The shader gets the track's value with its sign turned, so the constant 0.25 arrives as
    // -0.25. The v offset has no track and stays 0.
    ExpectRegister(draw, 0, 128, {-0.25f, 0, 0, 0});
    ExpectRegister(draw, 0, 129, {0.23456f, 0.05f, 0.1f, 0.2f});
    ExpectRegister(draw, 0, 130, {0.3f, 16.0f, 0.4f, 0.75f});
    ExpectRegister(draw, 0, 131, {7.0f, 0.6f, 1.0f, 0});
    // Without a track the colour arrives as it was set: the intensity of 2 does not double it.
    // Intensity matters only as the divisor of a track's value.
    ExpectRegister(draw, 0, 132, {1.0f, 0.5f, 0.25f, 1});
    ExpectRegister(draw, 0, 133, {640, 320, 1.0f / 640, 1.0f / 320});
    ExpectRegister(draw, 0, 134, {camera().depthA, camera().depthB, camera().depthNear, camera().depthFar});
    ExpectRegister(draw, 0, 140, {1, 2, 3, 0});
    // The track gives 3 against a base intensity of 2, so the colour 1, 0.5, 0.25 is scaled by
    // 1.5.
    ExpectRegister(draws()[1], 0, 132, {1.5f, 0.75f, 0.375f, 1});
    // A draw without a light clears position and colour including w, which is 1 in both registers
    // when a light is given.
    ExpectRegister(draws()[2], 0, 126, {0, 0, 0, 0});
    ExpectRegister(draws()[2], 0, 132, {0, 0, 0, 0});
    // With a base intensity of 0 the factor is the track's 3 itself, which keeps infinities out of
    // the constants.
    ExpectRegister(draws()[3], 0, 132, {3.0f, 1.5f, 0.75f, 1});

    EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_EQ(draw.inputLayout, host_.id(geometry->GetLayout(UVQ::Mesh3::kLayout27)));
    EXPECT_EQ(draw.indexFormat, DXGI_FORMAT_R16_UINT);
    ASSERT_FALSE(draw.vertexBuffers.empty());
    EXPECT_NE(draw.vertexBuffers[0].buffer, 0u);
    EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, host_.id(plainShader_->vertex.shader));
    // The counters add up across Render calls: four draws of six indices make 24 indices and 8
    // triangles.
    EXPECT_EQ(scene_->drawCalls, 4);
    EXPECT_EQ(scene_->triangleCount, 8);
    EXPECT_EQ(scene_->indexCount, 24);
}

// One material is rendered in four steps that differ only in frame number and time. The frame
// number decides whether the tracks are read again: a later time within frame 1 changes nothing,
// while a new frame is sampled even when its time is earlier than the last.
TEST_F(MeshDrawingTest, TextureOffsetsAreSampledOncePerFrame) {
    CountingMaterial* material = NewMaterial("water");
    material->uAnimation = Track(0.0f, 1.0f);
    material->vAnimation = Track(0.0f, -1.0f);
    QXC::Mesh* mesh = NewMesh(NewGeometry("pool"), material);
    struct Step {
        std::int32_t frame;
        std::uint32_t timeMs;
        // The expected x of register 128, the negated track value: at 5 s the u track reads 0.5,
        // so -0.5. The v track runs the opposite way, which is why the check takes -u for y.
        float u;
    } steps[] = {
        {1, 2000, -0.2f},
        {1, 5000, -0.2f}, // same frame: the cached offsets
        {2, 5000, -0.5f},
        {3, 1000, -0.1f}, // time went back
    };
    for (const Step& step : steps) {
        scene_->frameCounter = step.frame;
        scene_->animationTimeMs = step.timeMs;
        scene_->Render(camera(), {mesh}, nullptr, nullptr, 0, nullptr);
        ExpectRegister(draws().back(), 0, 128, {step.u, -step.u, 0, 0});
    }
}

// Incomplete meshes are skipped without a draw, a material bind or a change to the counters, and a
// null entry in the list is tolerated. The pools' bound indices must still be reset, even for an
// empty list.
TEST_F(MeshDrawingTest, MeshesWithoutGeometryOrMaterialAndEmptyListsDrawNothing) {
    CountingMaterial* material = NewMaterial("stone");
    QXC::Mesh* empty = NewMesh(nullptr, material);
    QXC::Mesh* unshaded = NewMesh(NewGeometry("rock"), nullptr);
    const std::vector<std::vector<QXC::Mesh*>> lists = {{}, {empty}, {nullptr, empty}, {unshaded}};
    for (const auto& list : lists) {
        // 7 is only a nonzero mark. It is set again before each list so that the zeros read
        // afterwards must come from that very Render call.
        VboPool::Instance()->SetBoundIndex(7);
        IndexBufferPool::Instance()->SetBoundIndex(7);
        scene_->Render(camera(), list, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(VboPool::Instance()->GetBoundIndex(), 0u);
        EXPECT_EQ(IndexBufferPool::Instance()->GetBoundIndex(), 0u);
    }
    EXPECT_TRUE(draws().empty());
    // The mesh without geometry does have this material, so a count of 0 shows that a mesh which
    // cannot be drawn costs no bind.
    EXPECT_EQ(material->binds, 0);
    EXPECT_EQ(scene_->drawCalls, 0);
    EXPECT_EQ(scene_->triangleCount, 0);
}

// Binds are counted by the material itself. Neighbours in the list that share both material and
// kind share one bind, so the order of the list decides the count.
TEST_F(MeshDrawingTest, AMaterialIsBoundOnlyWhenItOrTheKindChanges) {
    scene_->animationTimeMs = 3000;
    scene_->animationMultiplier = 0.5f;
    CountingMaterial* stone = NewMaterial("stone");
    CountingMaterial* wood = NewMaterial("wood");
    UVQ::Mesh3* rock = NewGeometry("rock");
    UVQ::Mesh3* body = NewGeometry("body", true);
    // Stone is bound for the first plain mesh, kept for the second, and bound again for the
    // skinned body, whose kind differs. Wood is bound once for its two meshes, which gives 2 and
    // 1.
    const std::vector<QXC::Mesh*> list = {NewMesh(rock, stone), NewMesh(rock, stone), NewMesh(body, stone),
                                          NewMesh(rock, wood), NewMesh(rock, wood)};
    scene_->Render(camera(), list, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(stone->binds, 2);
    EXPECT_EQ(wood->binds, 1);
    // The material is handed scaled seconds: 3000 ms is 3 s, times the multiplier 0.5 is 1.5.
    EXPECT_FLOAT_EQ(stone->lastTime, 1.5f);
    ASSERT_EQ(draws().size(), 5u);
    EXPECT_EQ(draws()[2].inputLayout, host_.id(body->GetLayout(UVQ::Mesh3::kLayout27Skinned)));

    // An override replaces every mesh's material: one bind for the whole list.
    CountingMaterial* caster = NewMaterial("caster");
    // The three meshes are of the plain kind and differ only in their own materials, which the
    // override hides. Wood's count therefore stays at the 1 it had before.
    scene_->Render(camera(), {list[0], list[3], list[4]}, caster, nullptr, 0, nullptr);
    EXPECT_EQ(caster->binds, 1);
    EXPECT_EQ(wood->binds, 1);
}

// The palette places a skinned mesh, so its own world transform must not be applied as well. The
// mesh is set at x = 4 to show this: the clip matrix is the bare view-projection and the world
// matrix is the identity.
TEST_F(MeshDrawingTest, SkinnedMeshesAreDrawnWithTheViewProjectionAndTheirPalette) {
    QXC::Mesh* mesh = NewMesh(NewGeometry("body", true), NewMaterial("skin"), {4, 0, 0});
    scene_->Render(camera(), {mesh}, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(draws().size(), 1u);
    ExpectMatrix(draws()[0], 0, 0, camera().viewProjection, true);
    ExpectMatrix(draws()[0], 0, 4, camera().view, true);
    ExpectMatrix(draws()[0], 0, 8, QXC::Matrix4x4(), true);
    ExpectMatrix(draws()[0], 0, 12, QXC::Matrix4x4(), false);
    // The palette takes 96 registers, 24 to 119, and the test values count upwards by four per
    // register. The last one is number 95 and so starts at 95 * 4 = 380.
    ExpectRegister(draws()[0], 0, 24, {0, 1, 2, 3});
    ExpectRegister(draws()[0], 0, 119, {380, 381, 382, 383});
}

// Only the clip-space matrix swaps in the sky version of the view-projection, which keeps the dome
// around the camera wherever it moves. The model-view matrix still uses the full view with its
// translation.
TEST_F(MeshDrawingTest, TheSkyIsPlacedWithoutTheViewsTranslation) {
    QXC::Mesh* sky = NewMesh(NewGeometry("dome"), NewMaterial("sky", QXC::MATERIAL_SKY), {0, 1, 0});
    scene_->Render(camera(), {sky}, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(draws().size(), 1u);
    ExpectMatrix(draws()[0], 0, 0, Product(sky->worldTransforms[0], camera().skyViewProjection), true);
    ExpectMatrix(draws()[0], 0, 4, Product(sky->worldTransforms[0], camera().view), true);
}

// An input layout is checked against the byte code of one shader when it is created. The
// material's normal shader is made incompatible with the plain vertex format, so whether the draw
// succeeds tells which shader the layout was built against.
TEST_F(MeshDrawingTest, TheDepthOnlyPassBuildsTheLayoutAgainstTheDepthOnlyShader) {
    // The normal shader reads a bone weight the plain layout lacks: the device refuses it.
    CountingMaterial* material = NewMaterial("stone");
    material->normalShaders[QXR::MESH_PLAIN] =
        MakeShader("float3 p : POSITION; float4 w : BONE_WEIGHT;", "float4(i.p, 1) + i.w");
    UVQ::Mesh3* first = NewGeometry("first");
    QXC::Mesh* mesh = NewMesh(first, material);
    // This pass must come first for this geometry. It builds and caches the layout with the
    // depth-only shader, and the colour pass below then finds it ready and needs no check against
    // the normal shader.
    scene_->RenderMeshes(camera(), {mesh}, nullptr, nullptr, 0, nullptr, UVQ_Scene::kDepthOnlyPass);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].stages[d3dref::StageVertex].shader, host_.id(depthShader_->vertex.shader));
    EXPECT_NE(first->GetLayout(UVQ::Mesh3::kLayout27), nullptr);
    // The cached layout serves the colour pass after it.
    EXPECT_NO_THROW(
        scene_->RenderMeshes(camera(), {mesh}, nullptr, nullptr, 0, nullptr, UVQ_Scene::kColorAfterPrepass));

    // A fresh geometry has no cached layout, so the ordinary colour pass has to build one against
    // the normal shader. The device's refusal surfaces as a runtime_error.
    QXC::Mesh* other = NewMesh(NewGeometry("second"), material);
    EXPECT_THROW(scene_->Render(camera(), {other}, nullptr, nullptr, 0, nullptr), std::runtime_error);
}

// Three sources are tried in order and the first that is not zero wins: the mesh's override, the
// uploaded count of the level of detail, then the length of that level's index data. With 0, 6 and
// 9 the draw uses 6.
TEST_F(MeshDrawingTest, IndexCountsFollowTheOverrideThenTheUploadThenTheIndexData) {
    UVQ::Mesh3* geometry = NewGeometry("rock");
    QXC::Mesh* mesh = NewMesh(geometry, NewMaterial("stone"));
    struct Case {
        std::uint32_t override_;
        std::uint32_t uploaded;
        std::size_t data;
        int lod;
        UINT expected;
    } cases[] = {
        {3, 6, 0, 0, 3}, {0, 6, 9, 0, 6}, {0, 0, 3, 0, 3}, {0, 3, 0, 1, 3}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Mesh and geometry are shared by the cases, so each one sets all three sources again.
        // Otherwise the index data left by the third case would give the last one a count of 3.
        scene_->DrawStateOf(*mesh).indexCountOverride = c.override_;
        geometry->indexCounts[c.lod] = c.uploaded;
        geometry->indexBuffers[c.lod].assign(c.data, 0);
        scene_->Render(camera(), {mesh}, nullptr, nullptr, c.lod, nullptr);
        // The case with nothing set still issues a draw, of zero indices. If it were skipped,
        // back() would return the previous draw with its 3.
        EXPECT_EQ(draws().back().indexCount, c.expected) << c.override_ << " " << c.uploaded << " " << c.data;
    }
}

// Buffer 1 has room for 50 particles: positions in registers 16 to 65 and colours in 66 to 115. A
// batch is a window into the scene's particle arrays, given by its first particle and an index
// count. Positions count upwards and colours downwards, so each register reveals its source.
TEST_F(MeshDrawingTest, AParticleBatchFillsTheParticleConstants) {
    // 300 indices are six for each of the 50 particles that one batch can hold.
    UVQ::Mesh3* particles = NewGeometry("common/particle", false, 300);
    scene_->particleGeometry = particles;
    QXC::Mesh* batch = NewMesh(particles, NewMaterial("fire"));
    QXC::Mesh* last = NewMesh(particles, NewMaterial("fire"));
    for (std::uint32_t i = 0; i < QXR_Scene::kMaxParticles; ++i) {
        scene_->particlePositions[i] = QXC::Vector4(static_cast<float>(i), 1, 2, 3);
        scene_->particleColors[i] = QXC::Vector4(-static_cast<float>(i), 1, 2, 3);
    }
    // The second value is the first particle to read, the third the index count override. At six
    // indices a particle, 138 makes 23 quads, hence the 46 triangles expected below.
    scene_->DrawStateOf(*batch) = {false, 100, 138}; // 23 particles
    // This window starts ten particles before the end of the arrays, and its 60 indices draw just
    // those ten. The other 40 slots have no source.
    scene_->DrawStateOf(*last) = {false, QXR_Scene::kMaxParticles - 10, 60};

    scene_->Render(camera(), {batch}, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(scene_->triangleCount, 46);
    EXPECT_EQ(scene_->indexCount, 138);
    scene_->Render(camera(), {last}, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(draws().size(), 2u);
    const d3dref::DrawRecord& draw = draws()[0];
    EXPECT_EQ(draw.indexCount, 138u);
    ExpectMatrix(draw, 1, 0, Product(batch->worldTransforms[0], camera().viewProjection), true);
    ExpectMatrix(draw, 1, 12, scene_->topDownSceneMatrix, true);
    ExpectRegister(draw, 1, 16, {100, 1, 2, 3});
    // The window is filled to its full 50 slots although only 23 particles are drawn: the last
    // slot holds particle 100 + 49 = 149.
    ExpectRegister(draw, 1, 65, {149, 1, 2, 3});
    ExpectRegister(draw, 1, 66, {-100, 1, 2, 3});
    ExpectRegister(draw, 1, 115, {-149, 1, 2, 3});
    // The batch at the end reads what the arrays hold, zeros after.
    ExpectRegister(draws()[1], 1, 25, {9999, 1, 2, 3});
    ExpectRegister(draws()[1], 1, 26, {0, 0, 0, 0});
}

// Drawn with the scene's motion blur material as the override, each mesh gets this frame's and the
// previous frame's placement in buffer 2. A plain mesh has one matrix for each, a skinned one adds
// two palettes: registers 8 to 103 for now and 104 to 199 for before.
TEST_F(MeshDrawingTest, TheMotionBlurMaterialFillsTheVelocityConstants) {
    CountingMaterial* blur = NewMaterial("mblur");
    scene_->motionBlurMaterial = blur;
    scene_->previousViewProjection.Translate({0, 0, -1});
    QXC::Mesh* plain = NewMesh(NewGeometry("car"), NewMaterial("paint"), {1, 0, 0});
    // Transform 1 is the previous frame's. Moving it apart from transform 0 makes a mix-up of the
    // two visible, as the shifted previous view-projection does for the camera.
    plain->worldTransforms[1].Translate({0.5f, 0, 0});
    QXC::Mesh* skinned = NewMesh(NewGeometry("driver", true), NewMaterial("skin"));
    scene_->Render(camera(), {plain, skinned}, blur, nullptr, 0, nullptr);
    ASSERT_EQ(draws().size(), 2u);
    ExpectMatrix(draws()[0], 2, 0, Product(plain->worldTransforms[0], camera().viewProjection), true);
    ExpectMatrix(draws()[0], 2, 4, Product(plain->worldTransforms[1], scene_->previousViewProjection), true);
    ExpectRegister(draws()[0], 2, 8, {0, 0, 0, 0});
    // As in the main constants, a skinned mesh contributes no world matrix, so the previous
    // view-projection stands alone.
    ExpectMatrix(draws()[1], 2, 4, scene_->previousViewProjection, true);
    ExpectRegister(draws()[1], 2, 8, {0, 1, 2, 3});
    // The fixture's previous palette is the current one negated, so the sign shows which of them
    // landed here.
    ExpectRegister(draws()[1], 2, 104, {0, -1, -2, -3});
    ExpectRegister(draws()[1], 2, 199, {-380, -381, -382, -383});
}

// Shadow maps are inputs of ordinary draws only. While casters are drawn, a map may itself be the
// target, so neither its texture nor the matrices are passed on. The bound case runs first, so the
// two others also show that nothing is left over from it.
TEST_F(MeshDrawingTest, ShadowMapsAreBoundUnlessTheCastersAreDrawn) {
    std::uint32_t counter = 0;
    ShadowMap* first = CreateShadowMap(32, ShadowMap::kDepthMapColor, counter, false);
    ASSERT_NE(first, nullptr);
    scene_->shadowMaps[0] = first;
    // The second map is only asked for its matrix; the texture check looks at the first map alone.
    scene_->shadowMaps[1] = new QXR_ShadowMap(32);
    first->shadowMatrix.Translate({1, 2, 3});
    scene_->shadowMaps[1]->shadowMatrix.Scale({2, 2, 2});
    scene_->shadowCasterMaterial = NewMaterial("caster");
    QXC::Mesh* mesh = NewMesh(NewGeometry("rock"), NewMaterial("stone"));
    // D3D11 does not let a texture be a shader input while it is bound as a target. Were the map
    // still the target, slot 10 would read as empty.
    ORQ::FBO::bind(nullptr);
    host_.inspection()->ClearDrawRecords();

    struct Case {
        int shadowCount;
        QXC::Material* override_;
        bool bound;
    } cases[] = {{2, nullptr, true}, {2, scene_->shadowCasterMaterial, false}, {0, nullptr, false}};
    for (const Case& c : cases) {
        scene_->shadowCount = c.shadowCount;
        scene_->Render(camera(), {mesh}, c.override_, nullptr, 0, nullptr);
        const d3dref::DrawRecord& draw = draws().back();
        const auto& views = draw.stages[d3dref::StagePixel].shaderResources;
        // The record's list can be shorter than eleven entries, and a missing slot counts as
        // empty.
        const UINT64 slot10 = views.size() > 10 ? views[10] : 0;
        EXPECT_EQ(slot10, c.bound ? host_.id(first->GetTexture()) : 0u) << c.shadowCount;
        if (c.bound) {
            ExpectMatrix(draw, 0, 16, first->shadowMatrix, true);
            ExpectMatrix(draw, 0, 20, scene_->shadowMaps[1]->shadowMatrix, true);
        } else {
            // Registers 16 and 23 are the first row of the first shadow matrix and the last row of
            // the second.
            ExpectRegister(draw, 0, 16, {0, 0, 0, 0});
            ExpectRegister(draw, 0, 23, {0, 0, 0, 0});
        }
    }
}

// In this scene version, meshes sharing geometry and material are collapsed into one instanced
// draw. The first member met draws the whole group and marks it under the pass's material; later
// members find the mark and are skipped, even with another mesh between them. The mark outlives
// the Render call.
TEST_F(MeshDrawingTest, AnInstanceGroupIsDrawnOnceInstancedInTheThreeZeroScene) {
    scene_->sceneVersion = 3;
    CountingMaterial* leaf = NewMaterial("leaf");
    UVQ::Mesh3* tree = NewGeometry("tree");
    std::vector<QXC::Mesh*> group = {NewMesh(tree, leaf), NewMesh(tree, leaf), NewMesh(tree, leaf)};
    // The number of records decides the instance count. It must agree with the stream created
    // next, which holds three entries of 128 bytes.
    tree->instanceRecords[leaf].resize(3);
    tree->instanceBuffer.reset(QXC::GetVertexBufferFactory()->create(nullptr, 128, 3, false, true, false));
    // A commit result of 0 means the upload succeeded. The draw reads this stream from slot 1
    // beside the geometry's own vertices.
    ASSERT_EQ(tree->instanceBuffer->commit(), 0);
    QXC::Mesh* alone = NewMesh(NewGeometry("bush"), leaf);

    scene_->Render(camera(), {group[0], group[1], alone, group[2]}, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(draws().size(), 2u);
    const d3dref::DrawRecord& instanced = draws()[0];
    EXPECT_EQ(instanced.kind, d3dref::DrawKind::DrawIndexedInstanced);
    EXPECT_EQ(instanced.indexCount, 6u);
    EXPECT_EQ(instanced.instanceCount, 3u);
    EXPECT_EQ(instanced.inputLayout, host_.id(tree->GetLayout(UVQ::Mesh3::kLayout30Instanced)));
    ASSERT_EQ(instanced.vertexBuffers.size(), 2u);
    EXPECT_NE(instanced.vertexBuffers[1].buffer, 0u);
    EXPECT_EQ(instanced.vertexBuffers[1].stride, 128u);
    EXPECT_EQ(draws()[1].kind, d3dref::DrawKind::DrawIndexed);
    // Instanced and plain meshes are different kinds, so the second bind is needed although the
    // material stays the same.
    EXPECT_EQ(leaf->binds, 2); // instanced, then plain
    EXPECT_EQ(tree->drawnInstanceMaterials.count(leaf), 1u);
    EXPECT_EQ(scene_->drawCalls, 2);

    // Drawn already: the group stays skipped until its records are rebuilt.
    scene_->Render(camera(), group, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(draws().size(), 2u);

    // A pass with an override draws the group once more, once.
    CountingMaterial* caster = NewMaterial("caster");
    scene_->Render(camera(), group, caster, nullptr, 0, nullptr);
    scene_->Render(camera(), group, caster, nullptr, 0, nullptr);
    ASSERT_EQ(draws().size(), 3u);
    EXPECT_EQ(draws()[2].instanceCount, 3u);

    // Without its instance stream a group is not drawn.
    UVQ::Mesh3* hedge = NewGeometry("hedge");
    hedge->instanceRecords[leaf].resize(2);
    scene_->Render(camera(), {NewMesh(hedge, leaf), NewMesh(hedge, leaf)}, nullptr, nullptr, 0, nullptr);
    // Records without a buffer do not fall back to one plain draw per mesh: neither hedge is drawn
    // and the counter stays at 3.
    EXPECT_EQ(draws().size(), 3u);
    EXPECT_EQ(scene_->drawCalls, 3);
}

// The prepass takes default meshes before foliage, whatever their order in the list, and leaves
// water out. The colour pass then goes through the whole list in its given order. Three meshes
// thus make 2 + 3 = 5 draws.
TEST_F(MeshDrawingTest, TheZPrepassDrawsDefaultAndFoliageDepthFirst) {
    QXC::Mesh* stone = NewMesh(NewGeometry("rock"), NewMaterial("stone", QXC::MATERIAL_DEFAULT));
    QXC::Mesh* water = NewMesh(NewGeometry("lake"), NewMaterial("water", QXC::MATERIAL_WATER));
    QXC::Mesh* leaves = NewMesh(NewGeometry("tree"), NewMaterial("leaves", QXC::MATERIAL_FOLIAGE));
    scene_->RenderWithZPrepass(camera(), {leaves, water, stone}, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(draws().size(), 5u);
    const struct {
        QXC::Mesh* mesh;
        Shader* shader;
        // The colour write mask: 0 lets a draw touch depth only, 15 enables the four channels.
        UINT8 mask;
    } expected[] = {{stone, depthShader_, 0},
                    {leaves, depthShader_, 0},
                    {leaves, plainShader_, 15},
                    {water, plainShader_, 15},
                    {stone, plainShader_, 15}};
    for (std::size_t i = 0; i < 5; ++i) {
        const d3dref::DrawRecord& draw = draws()[i];
        EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, host_.id(expected[i].shader->vertex.shader)) << i;
        EXPECT_EQ(draw.blend.RenderTarget[0].RenderTargetWriteMask, expected[i].mask) << i;
        ExpectMatrix(draw, 0, 8, expected[i].mesh->worldTransforms[0], true);
    }
}

// The two caster lists are drawn into the map with the caster material at reduced detail, seen
// through the light's camera. The receivers are not drawn here but passed to the scene, where a
// later pass picks them up.
TEST_F(MeshDrawingTest, AShadowMapDrawsItsCastersAndHandsOverItsReceivers) {
    std::uint32_t counter = 0;
    ShadowMap* map = CreateShadowMap(32, ShadowMap::kDepthMapColor, counter, false);
    ASSERT_NE(map, nullptr);
    scene_->shadowMaps[0] = map;
    scene_->shadowCount = 1;
    CountingMaterial* caster = NewMaterial("caster");
    scene_->shadowCasterMaterial = caster;
    map->lightCamera.Ortho(-10, 10, -10, 10, 1, 50);
    // The light looks straight down, so y cannot serve as the up vector, being parallel to the
    // view direction; z is used instead. Update then has to follow, since the test reads the
    // combined viewProjection.
    map->lightCamera.LookAt({0, 20, 0}, {0, 0, 0}, {0, 0, 1});
    map->lightCamera.Update();
    QXC::Mesh* first = NewMesh(NewGeometry("rock"), NewMaterial("stone"));
    QXC::Mesh* second = NewMesh(NewGeometry("car"), NewMaterial("paint"));
    QXC::Mesh* receiver = NewMesh(NewGeometry("floor"), NewMaterial("floor"));
    map->meshLists[QXR_ShadowMap::kFirstCasters] = {first};
    map->meshLists[QXR_ShadowMap::kSecondCasters] = {second};
    map->meshLists[QXR_ShadowMap::kReceivers] = {receiver};
    // Filled with the casters beforehand, so the check at the end shows that the list is replaced
    // and not appended to.
    scene_->shadowReceivers = {first, second};
    host_.inspection()->ClearDrawRecords();

    scene_->RenderShadowMap(*map);
    ASSERT_EQ(draws().size(), 2u);
    for (const d3dref::DrawRecord& draw : draws()) {
        EXPECT_EQ(draw.indexCount, 3u); // reduced detail
        ASSERT_FALSE(draw.renderTargets.empty());
        EXPECT_EQ(draw.renderTargets[0], host_.id(map->GetTarget().GetColorView()));
        ExpectRegister(draw, 0, 16, {0, 0, 0, 0});
    }
    ExpectMatrix(draws()[0], 0, 0, Product(first->worldTransforms[0], map->lightCamera.viewProjection), true);
    // Both lists use the same material and mesh kind, yet it is bound twice: each list is rendered
    // on its own and a bind does not carry over.
    EXPECT_EQ(caster->binds, 2);
    EXPECT_EQ(scene_->shadowReceivers, std::vector<QXC::Mesh*>{receiver});
}

// Both mesh lists are drawn through the map's camera into the map's target at reduced detail, with
// and without a z-prepass. Afterwards the target and winding used before must be back in place.
TEST_F(MeshDrawingTest, APlanarReflectionDrawsItsListsMirroredIntoItsTarget) {
    UVQ::PlanarMap* map = UVQ::CreatePlanarMap(64, 32, "mirror");
    ASSERT_NE(map, nullptr);
    scene_->planarMaps.push_back(map);
    map->camera.Perspective(60.0f, 64, 32, 0.5f, 100.0f);
    map->camera.LookAt({0, -2, 10}, {0, 0, 0}, {0, 1, 0});
    map->camera.Update();
    QXC::Mesh* stone = NewMesh(NewGeometry("rock"), NewMaterial("stone"));
    QXC::Mesh* glass = NewMesh(NewGeometry("window"), NewMaterial("glass", QXC::MATERIAL_GLASS));
    map->meshLists[0] = {stone};
    map->meshLists[1] = {glass};

    for (bool prepass : {false, true}) {
        scene_->zPrepass = prepass;
        host_.inspection()->ClearDrawRecords();
        scene_->RenderPlanarReflection(*map);
        // The prepass adds one draw, the stone's depth. Glass is not part of it, so the count is 1
        // + 2 instead of 2.
        ASSERT_EQ(draws().size(), prepass ? 3u : 2u);
        for (const d3dref::DrawRecord& draw : draws()) {
            // Mirroring reverses the winding of triangles on screen, so front faces have to count
            // as clockwise for this pass.
            EXPECT_FALSE(draw.rasterizer.FrontCounterClockwise);
            ASSERT_FALSE(draw.renderTargets.empty());
            EXPECT_EQ(draw.renderTargets[0], host_.id(map->GetTarget()->GetColorView()));
            EXPECT_EQ(draw.indexCount, 3u);
            ExpectMatrix(draw, 0, 0, Product(QXC::Matrix4x4(), map->camera.viewProjection), true);
        }
        EXPECT_EQ(draws().front().stages[d3dref::StageVertex].shader,
                  host_.id((prepass ? depthShader_ : plainShader_)->vertex.shader));
    }
    // Counter-clockwise front faces and the current target again.
    host_.immediate()->DrawIndexed(3, 0, 0);
    EXPECT_TRUE(draws().back().rasterizer.FrontCounterClockwise);
    EXPECT_NE(draws().back().renderTargets[0], host_.id(map->GetTarget()->GetColorView()));
}

} // namespace
} // namespace meshdrawing
