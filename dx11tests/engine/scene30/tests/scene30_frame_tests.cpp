// The deferred frame over the reference device: the passes in order with their targets, inputs,
// states and constants, in scenes whose mesh lists are empty.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dx11tests/uvq_light.h"
#include "dx11tests/light_shaft_geometry.h"
#include "dx11tests/shadow_map.h"
#include "dx11tests/uvq_emitter.h"
#include "dx11tests/uvq_material.h"
#include "dx11tests/uvq_mesh3.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/actor.h"
#include "qxc/keyframe_node.h"
#include "qxc/matrix4x4.h"
#include "qxc/mesh.h"
#include "scene30_fixture.h"

namespace {

// Adds ready scenes and hand-placed lights to the fixture. The lights belong to this class while
// the scene keeps raw pointers, which holds because TearDown destroys the scene before the members
// go.
class Scene30FrameTest : public Scene30Fixture {
protected:
    // The records are cleared last, so that index 0 in Draws is the first draw of the test's own
    // frame.
    UVQ_Scene_30& LoadedScene() {
        UVQ_Scene_30& scene = MakeScene();
        GiveShaders(scene);
        EXPECT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
        host_.inspection()->ClearDrawRecords();
        return scene;
    }
    // Puts the light straight into the visible list, so the scene's own visibility test plays no
    // part. A scene must exist already. The returned reference survives further calls, because the
    // vector holds pointers.
    UVQ::Light& AddLight(int kind, const QXC::Vector3& position, float range, bool lensFlare,
                         const QXC::Vector3& color = {1.0f, 0.5f, 0.25f}) {
        lights_.push_back(std::make_unique<UVQ::Light>("light", nullptr, nullptr));
        UVQ::Light& light = *lights_.back();
        light.kind = kind;
        light.range = range;
        light.lensFlare = lensFlare;
        light.color = color;
        // Elements 12 to 14 are the translation of the column-major world matrix.
        light.worldTransforms[0][12] = position.x;
        light.worldTransforms[0][13] = position.y;
        light.worldTransforms[0][14] = position.z;
        scene_->visibleLights.push_back(&light);
        return light;
    }
    // Copies what the vertex stage had in constant slot 0 at that draw. The result is empty when
    // nothing was bound, so check the size before reading registers where that can happen.
    std::vector<BYTE> PerDraw(const d3dref::DrawRecord& draw) {
        const auto& buffers = draw.stages[d3dref::StageVertex].constantBufferBytes;
        return buffers.empty() ? std::vector<BYTE>() : buffers[0];
    }
    // Registers r to r + 3 hold the matrix transposed.
    static void ExpectMatrix(const std::vector<BYTE>& bytes, int reg, const QXC::Matrix4x4& m) {
        // Element column * 4 + row goes to component column of register reg + row. The x
        // translation, m[12], is therefore expected in component 3 of the first register.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(RegisterAt(bytes, reg + row, column), m[column * 4 + row], 1e-4f)
                    << "register " << reg + row << "." << column;
    }

    std::vector<std::unique_ptr<UVQ::Light>> lights_;
};

// The five lights are chosen so that the two filters differ: a query needs the flare flag and a
// colour that is not black, a volume needs kind 130 or 131. Two lights pass the first and three
// the second.
TEST_F(Scene30FrameTest, QueriesVolumesCompositeAndTheBloomChainInOrder) {
    UVQ_Scene_30& scene = LoadedScene();
    UVQ::Light& omni = AddLight(130, {1, 2, 3}, 4.0f, true);
    UVQ::Light& spot = AddLight(131, {0, 0, -5}, 10.0f, false);
    // This is the full opening; the expected values further down use half of it, 30 degrees.
    spot.coneAngleDeg = 60.0f;
    AddLight(133, {0, 0, 0}, 2.0f, true);                     // queried, but no volume
    AddLight(128, {0, 0, 0}, 2.0f, true);                     // neither
    AddLight(130, {0, 1, 0}, 2.0f, true, {0.0f, 0.0f, 0.0f}); // black: a volume, no query

    scene.RenderFrame();

    const std::vector<d3dref::DrawRecord>& draws = Draws();
    // Fifteen draws in a fixed order: 0 and 1 are queries, 2 to 4 volumes, 5 the composite, 6 the
    // bright pass, 7 to 13 the blurs and 14 the final composite. The indices used below rest on
    // this count.
    ASSERT_EQ(draws.size(), 2u + 3u + 1u + 9u);
    const PP& g = *scene.gbuffer;
    const QXC::Camera& camera = *scene.activeCamera;

    // Occlusion queries: the flare lights with colour, quads the vertex shader makes.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const d3dref::DrawRecord& draw = draws[i];
        EXPECT_EQ(draw.kind, d3dref::DrawKind::Draw);
        EXPECT_EQ(draw.vertexCount, 4u);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        EXPECT_EQ(draw.inputLayout, 0u);
        EXPECT_EQ(draw.indexBuffer, 0u);
        // A zero write mask and no depth writes leave the picture untouched; the draw serves just
        // to count the samples that pass the depth test.
        EXPECT_EQ(draw.blend.RenderTarget[0].RenderTargetWriteMask, 0u);
        EXPECT_EQ(draw.depthStencil.DepthFunc, D3D11_COMPARISON_LESS);
        EXPECT_EQ(draw.depthStencil.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO);
        EXPECT_EQ(draw.rasterizer.CullMode, D3D11_CULL_NONE);
        EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, Id(scene.shaders.occlusionQuery->vertex.shader));
        ASSERT_EQ(draw.renderTargets.size(), 4u);
        // View 0 is the lighting target, so the G-buffer targets start at view 1.
        EXPECT_EQ(draw.renderTargets[0], Id(g.renderTargetViews()[1]));
        EXPECT_EQ(draw.depthStencilView, Id(g.depthView()));
    }
    const std::vector<BYTE> query = PerDraw(draws[0]);
    // Checked first because the register reads that follow do not check their range.
    ASSERT_EQ(query.size(), UVQ_Scene::kPerDrawConstantBytes);
    ExpectMatrix(query, 0, camera.viewProjection);
    // Register 126 holds the light's position, with 1 in w.
    EXPECT_EQ(RegisterAt(query, 126, 0), 1.0f);
    EXPECT_EQ(RegisterAt(query, 126, 2), 3.0f);
    EXPECT_EQ(RegisterAt(query, 126, 3), 1.0f);
    // Components z and w of register 133 are one over the target's width and height.
    EXPECT_FLOAT_EQ(RegisterAt(query, 133, 2), 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(RegisterAt(query, 133, 3), 1.0f / 360.0f);
    // Issuing a query moves the light to its next slot. The omni light issued one and stands at 1;
    // the spot has no flare and stays at 0.
    EXPECT_EQ(omni.GetCurrentSlot(), 1u);
    EXPECT_EQ(spot.GetCurrentSlot(), 0u);

    // Light volumes into the lighting target against the read-only depth.
    for (int i = 2; i < 5; ++i) {
        SCOPED_TRACE(i);
        const d3dref::DrawRecord& draw = draws[i];
        EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
        ASSERT_EQ(draw.renderTargets.size(), 1u);
        EXPECT_EQ(draw.renderTargets[0], Id(g.renderTargetViews()[0]));
        // The depth view has to be read-only, because the same depth buffer is sampled as input 4.
        EXPECT_EQ(draw.depthStencilView, Id(g.readOnlyDepthView()));
        const std::vector<UINT64>& inputs = draw.stages[d3dref::StagePixel].shaderResources;
        ASSERT_GE(inputs.size(), 5u);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(inputs[k], Id(g.shaderResourceViews()[k + 1]));
        EXPECT_EQ(inputs[4], Id(g.depthShaderView()));
        // With a destination factor of one, the volumes add up where lights overlap.
        EXPECT_TRUE(draw.blend.RenderTarget[0].BlendEnable);
        EXPECT_EQ(draw.blend.RenderTarget[0].DestBlend, D3D11_BLEND_ONE);
        // Drawing the back faces with a greater-or-equal depth test keeps the light when the
        // camera stands inside the volume, where front faces would be cut away.
        EXPECT_EQ(draw.rasterizer.CullMode, D3D11_CULL_FRONT);
        EXPECT_EQ(draw.depthStencil.DepthFunc, D3D11_COMPARISON_GREATER_EQUAL);
        EXPECT_EQ(draw.inputLayout, Id(scene.quadInputLayout));
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }
    // Omni: the sphere scaled by 1.25 radius at the light.
    const d3dref::DrawRecord& point = draws[2];
    EXPECT_EQ(point.stages[d3dref::StagePixel].shader, Id(scene.shaders.pointLight->pixel.shader));
    EXPECT_EQ(point.indexBuffer, Id(scene.sphereIndices.get()));
    EXPECT_EQ(point.indexCount, scene.sphereIndices->indexCount);
    ASSERT_FALSE(point.vertexBuffers.empty());
    EXPECT_EQ(point.vertexBuffers[0].buffer, Id(scene.sphereVertices.get()));
    const std::vector<BYTE> omniBytes = PerDraw(point);
    QXC::Matrix4x4 model;
    // Range 4 times 1.25 gives a scale of 5; the translation is the light's position.
    model[0] = model[5] = model[10] = 5.0f;
    model[12] = 1.0f;
    model[13] = 2.0f;
    model[14] = 3.0f;
    QXC::Matrix4x4 modelView;
    QXC::Matrix4x4 modelViewProjection;
    QXC::Matrix4x4 inverse;
    // The left factor is applied first: model, then view. The inverse expected at register 136 is
    // the inverse of this product, not of the model matrix.
    QXC::Matrix4x4::Multiply(modelView, model, camera.view);
    QXC::Matrix4x4::Multiply(modelViewProjection, model, camera.viewProjection);
    modelView.Invert(inverse);
    ExpectMatrix(omniBytes, 8, model);
    ExpectMatrix(omniBytes, 4, modelView);
    ExpectMatrix(omniBytes, 0, modelViewProjection);
    ExpectMatrix(omniBytes, 136, inverse);
    // A volume light leaves a default matrix in registers 16 to 19; the shaft and decal draws put
    // a texture projection there.
    ExpectMatrix(omniBytes, 16, QXC::Matrix4x4());
    // Minus one over the range squared: range 4 gives -1/16, and the spot's range 10 gives -0.01
    // below.
    EXPECT_FLOAT_EQ(RegisterAt(omniBytes, 131, 3), -1.0f / 16.0f);
    EXPECT_EQ(RegisterAt(omniBytes, 132, 1), 0.5f);
    EXPECT_EQ(RegisterAt(omniBytes, 132, 3), 1.0f);
    // An omni light gets the fixed pair -1 and 1 where a spot has the cosine of its half angle and
    // one over one minus that cosine.
    EXPECT_EQ(RegisterAt(omniBytes, 141, 0), -1.0f);
    EXPECT_EQ(RegisterAt(omniBytes, 141, 1), 1.0f);
    EXPECT_EQ(RegisterAt(omniBytes, 133, 0), 640.0f);
    EXPECT_EQ(RegisterAt(omniBytes, 133, 1), 360.0f);
    // The two depth terms from near 0.5 and far 500: far / (far - near) is about 1.001, and near *
    // far / (near - far) is about -0.5005.
    EXPECT_FLOAT_EQ(RegisterAt(omniBytes, 134, 0), 500.0f / 499.5f);
    EXPECT_FLOAT_EQ(RegisterAt(omniBytes, 134, 1), 250.0f / -499.5f);
    // The camera's z, as set in MakeScene. It looks from there at the origin, so the direction's z
    // in register 123 is the negated view element, close to -1.
    EXPECT_EQ(RegisterAt(omniBytes, 124, 2), 10.0f);
    EXPECT_FLOAT_EQ(RegisterAt(omniBytes, 123, 2), -camera.view[10]);

    // Spot: the cone scaled to the opening and the radius along -z, then the light's matrix.
    const d3dref::DrawRecord& cone = draws[3];
    EXPECT_EQ(cone.stages[d3dref::StagePixel].shader, Id(scene.shaders.spotLight->pixel.shader));
    EXPECT_EQ(cone.indexBuffer, Id(scene.coneIndices.get()));
    const std::vector<BYTE> spotBytes = PerDraw(cone);
    // The cone's radius at its far end: tan(30 degrees) * 10 is about 5.77. The factor 0.017453292
    // turns degrees into radians.
    const float side = std::tan(30.0f * 0.017453292f) * 10.0f;
    QXC::Matrix4x4 spotModel;
    spotModel[0] = spotModel[5] = side;
    // The negative scale points the cone down -z, the way the light shines.
    spotModel[10] = -10.0f;
    spotModel[14] = -5.0f;
    ExpectMatrix(spotBytes, 8, spotModel);
    EXPECT_NEAR(RegisterAt(spotBytes, 141, 0), std::cos(30.0f * 0.017453292f), 1e-6f);
    // One over 1 - 0.866, about 7.46. The small divisor magnifies rounding, hence the wider
    // tolerance than for the cosine.
    EXPECT_NEAR(RegisterAt(spotBytes, 141, 1), 1.0f / (1.0f - std::cos(30.0f * 0.017453292f)), 1e-3f);
    EXPECT_EQ(RegisterAt(spotBytes, 135, 2), -1.0f);
    EXPECT_EQ(RegisterAt(spotBytes, 135, 3), -5.0f);
    EXPECT_FLOAT_EQ(RegisterAt(spotBytes, 131, 3), -0.01f);
    // The black omni light still lights nothing but gets its volume.
    EXPECT_EQ(draws[4].indexBuffer, Id(scene.sphereIndices.get()));

    // Composite into the lit-scene target.
    const d3dref::DrawRecord& composite = draws[5];
    EXPECT_EQ(composite.stages[d3dref::StagePixel].shader, Id(scene.shaders.re->pixel.shader));
    ASSERT_EQ(composite.renderTargets.size(), 1u);
    EXPECT_EQ(composite.renderTargets[0], Id(scene.filters[10].renderTargetView()));
    // The composite covers the screen without a depth buffer bound, which leaves depth free to be
    // read as its fifth input.
    EXPECT_EQ(composite.depthStencilView, 0u);
    EXPECT_FALSE(composite.depthStencil.DepthEnable);
    const std::vector<UINT64>& compositeInputs = composite.stages[d3dref::StagePixel].shaderResources;
    ASSERT_GE(compositeInputs.size(), 5u);
    // The lighting target comes fourth, after G-buffer views 1 to 3, so the input order is not the
    // order of the views.
    const std::vector<UINT64> expectedInputs = {Id(g.shaderResourceViews()[1]), Id(g.shaderResourceViews()[2]),
                                                Id(g.shaderResourceViews()[3]), Id(g.shaderResourceViews()[0]),
                                                Id(g.depthShaderView())};
    EXPECT_EQ(std::vector<UINT64>(compositeInputs.begin(), compositeInputs.begin() + 5), expectedInputs);
    // The restored blend state: the one before the queries (none bound).
    EXPECT_FALSE(composite.blend.RenderTarget[0].BlendEnable);

    // Bright pass, seven blurs, final composite into the back buffer.
    const std::vector<const Shader*> shaders = {
        scene.shaders.subtraction, scene.shaders.colorBlur, scene.shaders.colorBlur,
        scene.shaders.colorBlur,   scene.shaders.colorBlur, scene.shaders.colorBlur,
        scene.shaders.colorBlur,   scene.shaders.colorBlur, scene.shaders.postProcessing};
    // Step k is draw 5 + k and writes filter k, up to k = 8. The ninth step writes the back buffer
    // but takes its viewport size from filter 0.
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        const d3dref::DrawRecord& draw = draws[5 + k];
        const int filter = k == 9 ? 0 : k;
        EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, Id(shaders[k - 1]->pixel.shader));
        ASSERT_EQ(draw.renderTargets.size(), 1u);
        const UINT64 target =
            filter == 0 ? Id(host_.context().renderTargetView()) : Id(scene.filters[filter].renderTargetView());
        EXPECT_EQ(draw.renderTargets[0], target);
        EXPECT_EQ(draw.viewports.at(0).Width, scene.filters[filter].viewport().Width);
        const std::vector<UINT64>& inputs = draw.stages[d3dref::StagePixel].shaderResources;
        ASSERT_FALSE(inputs.empty());
        // The blurs form a chain, each reading what the step before wrote: k = 2 is draw 7, which
        // reads filter 1 and writes filter 2.
        if (k >= 2 && k <= 8) {
            EXPECT_EQ(inputs[0], Id(scene.filters[k - 1].shaderResourceView()));
        }
    }
    // The bright pass reads the lit scene and filter 9, which none of this frame's draws has as
    // its target.
    const std::vector<UINT64>& bright = draws[6].stages[d3dref::StagePixel].shaderResources;
    ASSERT_GE(bright.size(), 2u);
    EXPECT_EQ(bright[0], Id(scene.filters[10].shaderResourceView()));
    EXPECT_EQ(bright[1], Id(scene.filters[9].shaderResourceView()));
    // The final composite combines the lit scene, the last blur's output in filter 8, and depth.
    const std::vector<UINT64>& last = draws[14].stages[d3dref::StagePixel].shaderResources;
    ASSERT_GE(last.size(), 3u);
    EXPECT_EQ(last[0], Id(scene.filters[10].shaderResourceView()));
    EXPECT_EQ(last[1], Id(scene.filters[8].shaderResourceView()));
    EXPECT_EQ(last[2], Id(g.depthShaderView()));
    // Constant slot 3 of the pixel stage; float 7 is register 1, component 3, and holds the far
    // distance.
    const std::vector<BYTE>& finalConstants = draws[14].stages[d3dref::StagePixel].constantBufferBytes.at(3);
    EXPECT_EQ(FloatAt(finalConstants, 7), 500.0f);
}

// Runs a frame with no lights or meshes, then asks the immediate context what is still bound. A
// target left bound would clash with its use as an input in the next frame.
TEST_F(Scene30FrameTest, TheGBufferPassClearsItsTargetsAndTheFrameLeavesNothingBound) {
    UVQ_Scene_30& scene = LoadedScene();
    scene.RenderFrame();
    // With nothing visible only the composite and the bloom chain draw.
    EXPECT_EQ(Draws().size(), 10u);
    ID3D11RenderTargetView* targets[8] = {};
    ID3D11DepthStencilView* depth = nullptr;
    // The eight slots are the most Direct3D 11 can bind at once. A returned view would carry a
    // reference, but the expected nulls need no release.
    host_.immediate()->OMGetRenderTargets(8, targets, &depth);
    for (ID3D11RenderTargetView* target : targets)
        EXPECT_EQ(target, nullptr);
    EXPECT_EQ(depth, nullptr);
    ID3D11ShaderResourceView* inputs[5] = {};
    // Five slots, because the volumes and the composite sample five inputs.
    host_.immediate()->PSGetShaderResources(0, 5, inputs);
    for (ID3D11ShaderResourceView* input : inputs)
        EXPECT_EQ(input, nullptr);
    // The depth buffer was cleared to 1: 24-bit depth of 0xffffff in each texel.
    const std::vector<BYTE> bytes = host_.bytes(scene.gbuffer->depthTexture());
    ASSERT_GE(bytes.size(), 4u);
    // The depth fills the low three bytes of the texel; the fourth is not part of it and is left
    // unchecked.
    EXPECT_EQ(bytes[0], 0xff);
    EXPECT_EQ(bytes[1], 0xff);
    EXPECT_EQ(bytes[2], 0xff);
}

// Runs a ring of four queries through more than one turn, with the device answering that nothing
// was visible. The flare pass has to read an answer from frame 4 on, without drawing the mesh.
TEST_F(Scene30FrameTest, ALensFlareIsDecidedByTheQueryIssuedThreeFramesBefore) {
    UVQ_Scene_30& scene = LoadedScene();
    UVQ::Light& light = AddLight(130, {0, 0, 0}, 1.0f, true);
    ID3D11Query* queries[4] = {};
    const D3D11_QUERY_DESC desc{D3D11_QUERY_OCCLUSION_PREDICATE, 0};
    for (ID3D11Query*& query : queries)
        ASSERT_EQ(host_.device()->CreateQuery(&desc, &query), S_OK);
    light.SetQueries(queries[0], queries[1], queries[2], queries[3]);
    // The flare mesh would be drawn (by the mesh drawing) once a query answers non-zero; the
    // reference device answers every query with no samples here.
    scene.lensFlare = new QXC::Mesh();
    host_.inspection()->SetOcclusionResult(0, FALSE);
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        host_.inspection()->ClearDrawRecords();
        EXPECT_NO_THROW(scene.RenderFrame());
        // From the fourth frame on the flare pass reads (and here finds no samples).
        EXPECT_EQ(light.IsOldestQueryIssued(), frame >= 4 ? 1 : 0);
        // One query, one volume, the composite and the bloom chain.
        EXPECT_EQ(Draws().size(), 12u);
        // One query a frame, so the slot runs 1, 2, 3, 0, 1, 2.
        EXPECT_EQ(light.GetCurrentSlot(), static_cast<std::uint32_t>(frame % 4));
    }
}

// Sorts boxes around a camera at the origin that looks down -z, including boxes with no usable
// distance. The sort must be stable for the expected order to hold among equal keys.
TEST_F(Scene30FrameTest, SortFrontToBackOrdersByTheNearPlaneDistanceOfTheCentre) {
    QXC::Camera camera;
    // Near is 1, so a centre at z -5 has distance 4, one at -20 has 19 and one at -50 has 49. The
    // centre at z 3 lies behind the plane, at -4.
    camera.Perspective(60.0f, 640, 360, 1.0f, 100.0f);
    camera.LookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    camera.Update();
    const float inf = INFINITY;
    struct Case {
        const char* name;
        QXC::Vector3 centre, min, max;
    };
    const Case cases[] = {
        {"far", {0, 0, -50}, {-1, -1, -51}, {1, 1, -49}},
        {"near", {0, 0, -5}, {-1, -1, -6}, {1, 1, -4}},
        {"unbounded", {0, 0, -80}, {-inf, -inf, -inf}, {inf, inf, inf}},
        {"behind", {0, 0, 3}, {-1, -1, 2}, {1, 1, 4}},
        {"middle", {0, 0, -20}, {-1, -1, -21}, {1, 1, -19}},
        {"nan", {NAN, 0, -30}, {NAN, -1, -31}, {1, 1, -29}},
    };
    // One vector owns the meshes; the other holds the raw pointers that are sorted in place.
    std::vector<std::unique_ptr<QXC::Mesh>> owned;
    std::vector<QXC::Mesh*> meshes;
    for (const Case& c : cases) {
        owned.push_back(std::make_unique<QXC::Mesh>(c.name, nullptr, nullptr));
        // The key comes from the centre, while the box decides whether there is a usable key.
        // Without that rule the unbounded mesh, at z -80, would sort last with 79.
        owned.back()->centre = c.centre;
        owned.back()->box = QXC::AABB(c.min, c.max);
        meshes.push_back(owned.back().get());
    }
    UVQ_Scene_30::SortFrontToBack(camera, meshes);
    std::vector<std::string> order;
    for (QXC::Mesh* mesh : meshes)
        order.push_back(mesh->GetName());
    // Behind the near plane is negative; unbounded and NaN boxes sort with key 0, in list order.
    EXPECT_EQ(order, (std::vector<std::string>{"behind", "unbounded", "nan", "near", "middle", "far"}));
}

// Spot lights with light shafts, found by the scene's own light test.
class Scene30ShaftTest : public Scene30FrameTest {
protected:
    // Here the lights hang in an actor's tree and reach the scene's lists through Animate, unlike
    // those AddLight places. The camera, the size and the lights must therefore be set before
    // Animate, and the draw records are cleared after it.
    UVQ_Scene_30& ShaftScene(int lights) {
        UVQ_Scene_30& scene = MakeScene();
        scene.sceneVersion = 3;
        scene.freeCameraOn = true;
        scene.freeCameraEye = QXC::Vector3(0.0f, 0.0f, 0.0f);
        scene.freeCameraTarget = QXC::Vector3(0.0f, 0.0f, -1.0f);
        scene.resize(640, 360);
        scene.cameraNear = 0.5f;
        // Longer than 100 seconds on purpose, so that the time constant has to wrap.
        scene.animationTimeMs = 123456;
        auto* actor = new QXC::Actor("lamps", true);
        actor->root = new QXC::Node("lamps_root", QXC::OBJECT_ACTOR, nullptr, nullptr);
        scene.actors.push_back(actor);
        for (int i = 0; i < lights; ++i) {
            UVQ::Light* light = scene.GetLightFactory().Create("spot" + std::to_string(i), actor->root, actor);
            light->kind = QXC::Light::kSpot;
            light->range = 10.0f;
            light->coneAngleDeg = 40.0f;
            light->hasLightshaft = true;
            // Lights stand one unit apart from x -2 at z -20, in front of the camera. The local
            // transform is set here, and the world transform follows from it in Animate.
            light->localTransform.Translate(QXC::Vector3(static_cast<float>(i) - 2.0f, 0.0f, -20.0f));
        }
        GiveShaders(scene);
        EXPECT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
        scene.Animate();
        host_.inspection()->ClearDrawRecords();
        return scene;
    }
    // Picks out shafts by the fog pixel shader. The pointers lead into Draws, so they must be used
    // before the records are cleared.
    std::vector<const d3dref::DrawRecord*> ShaftDraws(const UVQ_Scene_30& scene) {
        std::vector<const d3dref::DrawRecord*> found;
        for (const d3dref::DrawRecord& draw : Draws())
            if (draw.stages[d3dref::StagePixel].shader == Id(scene.shaders.fog->pixel.shader)) found.push_back(&draw);
        return found;
    }
};

TEST_F(Scene30ShaftTest, EachShaftLightDrawsItsRangeOfTheSharedBuffers) {
    UVQ_Scene_30& scene = ShaftScene(2);
    ASSERT_EQ(scene.lightShaftLights.size(), 2u);
    // The reference is to the light itself, so it stays good after the frame empties the list.
    QXC::Light& first = *scene.lightShaftLights[0];
    // Fetched before the frame, since the expected projection and cone are worked out from it
    // afterwards.
    const QXR::LightFrustum* frustum = scene.FindLightFrustum(first);
    ASSERT_NE(frustum, nullptr);
    // A constant track of 3 over an intensity of 2: the shaft's colour factor is 1.5.
    first.intensity = 2.0f;
    first.intensityTrack = new QXC::KeyframeNode;
    first.intensityTrack->segment = new QXC::KeyframeSegment;
    first.intensityTrack->segment->firstValue = QXC::Vector4(3.0f, 0, 0, 0);
    scene.RenderFrame();

    const std::vector<const d3dref::DrawRecord*> shafts = ShaftDraws(scene);
    ASSERT_EQ(shafts.size(), 2u);
    // The frame uses the list up, so the next one needs Animate to fill it again.
    EXPECT_TRUE(scene.lightShaftLights.empty());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const d3dref::DrawRecord& draw = *shafts[i];
        EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
        // The cones lie one after another in a shared index buffer. At 210 indices a cone, the
        // first starts at 0 and the second at 210.
        EXPECT_EQ(draw.indexCount, static_cast<UINT>(LightShaftGeometry::kConeIndexCount));
        EXPECT_EQ(draw.startIndex, static_cast<UINT>(i * LightShaftGeometry::kConeIndexCount));
        EXPECT_EQ(draw.indexBuffer, Id(scene.shaftIndices.get()));
        ASSERT_FALSE(draw.vertexBuffers.empty());
        EXPECT_EQ(draw.vertexBuffers[0].buffer, Id(scene.shaftVertices.get()));
        EXPECT_EQ(draw.blend.RenderTarget[0].SrcBlend, D3D11_BLEND_SRC_ALPHA);
        EXPECT_EQ(draw.blend.RenderTarget[0].DestBlend, D3D11_BLEND_INV_SRC_ALPHA);
        ASSERT_EQ(draw.renderTargets.size(), 1u);
        EXPECT_EQ(draw.renderTargets[0], Id(scene.filters[10].renderTargetView()));
        // Read-only again, because the shaft shader samples the same depth as input 1.
        EXPECT_EQ(draw.depthStencilView, Id(scene.gbuffer->readOnlyDepthView()));
        const std::vector<UINT64>& inputs = draw.stages[d3dref::StagePixel].shaderResources;
        ASSERT_GE(inputs.size(), 2u);
        EXPECT_EQ(inputs[1], Id(scene.gbuffer->depthShaderView()));
    }
    const std::vector<BYTE> bytes = PerDraw(*shafts[0]);
    const QXC::Camera& camera = *scene.activeCamera;
    ExpectMatrix(bytes, 0, camera.viewProjection);
    ExpectMatrix(bytes, 4, camera.view);
    QXC::Matrix4x4 inverseWorld;
    ASSERT_TRUE(first.worldTransforms[0].Invert(inverseWorld));
    QXC::Matrix4x4 lightClip;
    // World to light, then the light's projection, then the bias: the left factor acts first, so
    // swapping the arguments changes the result.
    QXC::Matrix4x4::Multiply(lightClip, inverseWorld, frustum->projection);
    QXC::Matrix4x4 bias;
    // Scales and shifts clip coordinates by a half, so -1 becomes 0 and 1 stays 1, the range of
    // texture coordinates.
    bias[0] = bias[5] = bias[10] = bias[12] = bias[13] = bias[14] = 0.5f;
    QXC::Matrix4x4 textureProjection;
    QXC::Matrix4x4::Multiply(textureProjection, lightClip, bias);
    ExpectMatrix(bytes, 16, textureProjection);
    // The time wraps at 100000 ms: 123456 leaves 23456, which is 0.23456 of the cycle.
    EXPECT_FLOAT_EQ(RegisterAt(bytes, 129, 0), 23456.0f / 100000.0f);
    EXPECT_EQ(RegisterAt(bytes, 125, 0), 0.0f);
    EXPECT_EQ(RegisterAt(bytes, 126, 0), -2.0f);
    EXPECT_EQ(RegisterAt(bytes, 126, 2), -20.0f);
    // Half of the 40 degree opening.
    EXPECT_NEAR(RegisterAt(bytes, 141, 0), std::cos(20.0f * 0.017453292f), 1e-6f);
    EXPECT_FLOAT_EQ(RegisterAt(bytes, 131, 3), -0.01f);
    EXPECT_FLOAT_EQ(RegisterAt(bytes, 132, 0), 1.5f);
    EXPECT_EQ(RegisterAt(bytes, 132, 3), 1.0f);
    // The second light has no intensity track, so its factor stays 1.
    EXPECT_EQ(RegisterAt(PerDraw(*shafts[1]), 132, 0), 1.0f);
    // The cones themselves: the shared geometry of both lights in the dynamic buffer.
    LightShaftGeometry expected;
    // The expected geometry is the first light's cone alone, so the comparison covers the start of
    // the shared buffer and not the second cone.
    for (const auto* light : {&first}) {
        QXC::Matrix4x4 lightMatrix;
        // The inverse projection takes the light's clip volume into light space, and the world
        // matrix takes it on into the scene, where the camera plane can cut it.
        QXC::Matrix4x4::Multiply(lightMatrix, frustum->inverseProjection, light->worldTransforms[0]);
        expected.AddSpotCone(lightMatrix, camera.planes[5]);
    }
    const std::vector<BYTE> vertices =
        host_.bytes(dynamic_cast<UVQ::UVQVertexBuffer*>(scene.shaftVertices.get())->GetBuffer());
    // A position is three floats, 12 bytes. The buffer may be larger than the cone, so its size is
    // a lower bound.
    ASSERT_GE(vertices.size(), expected.positions.size() * 12);
    EXPECT_EQ(std::memcmp(vertices.data(), expected.positions.data(), expected.positions.size() * 12), 0);
}

// Checks the limit from both sides. When the cones do not fit together, none is drawn, not even
// those that would have fitted.
TEST_F(Scene30ShaftTest, MoreShaftsThanTheBuffersHoldDrawNone) {
    struct Case {
        int lights;
        std::size_t drawn;
    };
    // Four unclipped cones fill 840 of the 1024 indices; a fifth does not fit.
    for (const Case& c : {Case{1, 1}, Case{4, 4}, Case{5, 0}}) {
        SCOPED_TRACE(c.lights);
        UVQ_Scene_30& scene = ShaftScene(c.lights);
        ASSERT_EQ(scene.lightShaftLights.size(), static_cast<std::size_t>(c.lights));
        scene.RenderFrame();
        EXPECT_EQ(ShaftDraws(scene).size(), c.drawn);
        // The list is emptied even when nothing was drawn.
        EXPECT_TRUE(scene.lightShaftLights.empty());
        // Frees this scene now; otherwise MakeScene would build the next one while this one still
        // held its objects.
        scene_.reset();
    }
}

// Calls the buffer update directly, so neither shaders nor frame resources are needed. Three
// meshes share one geometry but not one material, which shows where each material's records start.
TEST_F(Scene30FrameTest, InstanceBuffersHoldEachMaterialsRecordsWithTheWorldMatrixTransposed) {
    UVQ_Scene_30& scene = MakeScene();
    auto* geometry = new UVQ::Mesh3("rock");
    scene.geometries.push_back(geometry);
    QXC::Material stone("stone");
    QXC::Material moss("moss");
    std::vector<std::unique_ptr<QXC::Mesh>> owned;
    std::vector<QXC::Mesh*> meshes;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<QXC::Mesh>("rock" + std::to_string(i), nullptr, nullptr));
        QXC::Mesh& mesh = *owned.back();
        mesh.geometry = geometry;
        // The first two meshes are stone, at x 1 and 2; the third is moss, at x 3.
        mesh.currentMaterial = i == 2 ? &moss : &stone;
        mesh.worldTransforms[0].Translate(QXC::Vector3(static_cast<float>(i + 1), 0.0f, 0.0f));
        meshes.push_back(&mesh);
    }
    scene.UpdateInstanceBuffers(meshes);
    ASSERT_NE(geometry->instanceBuffer, nullptr);
    // One record is two matrices of 64 bytes: the transposed world matrix, then the one derived
    // from its rotation and translation.
    EXPECT_EQ(geometry->instanceBuffer->stride, 128u);
    EXPECT_TRUE(geometry->instanceBuffer->dynamic);
    // The last mesh's material wrote last: one record, the moss one.
    const std::vector<BYTE> bytes =
        host_.bytes(dynamic_cast<UVQ::UVQVertexBuffer*>(geometry->instanceBuffer.get())->GetBuffer());
    // There is room for three instances, 384 bytes, although the last write filled one record.
    ASSERT_GE(bytes.size(), 3u * 128u);
    QXC::Matrix4x4 world = meshes[2]->worldTransforms[0];
    QXC::Matrix4x4 inverseRotation;
    // Must be taken before the next line transposes the world matrix in place.
    world.TransposeRotationNegateTranslation(inverseRotation);
    world.Transpose();
    EXPECT_EQ(std::memcmp(bytes.data(), world.m, 64), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 64, inverseRotation.m, 64), 0);
    // After the transpose the x translation is float 3. The value 3 belongs to the moss mesh, so
    // its record was written at the start, over the first stone one.
    EXPECT_EQ(FloatAt(bytes, 3), 3.0f);

    // A fourth stone: the buffer made for three instances grows.
    owned.push_back(std::make_unique<QXC::Mesh>("rock3", nullptr, nullptr));
    owned.back()->geometry = geometry;
    owned.back()->currentMaterial = &stone;
    // With the first mesh added once more below, the list has four entries. A repeated mesh counts
    // as an instance of its own.
    std::vector<QXC::Mesh*> stones = {meshes[0], meshes[1], owned.back().get()};
    stones.push_back(meshes[0]);
    scene.UpdateInstanceBuffers(stones);
    // Read through the geometry again, because growing may have replaced the buffer fetched above.
    const std::vector<BYTE> grown =
        host_.bytes(dynamic_cast<UVQ::UVQVertexBuffer*>(geometry->instanceBuffer.get())->GetBuffer());
    // Four records of 128 bytes make 512.
    ASSERT_EQ(grown.size(), 4u * 128u);
    EXPECT_EQ(FloatAt(grown, 3), 1.0f);
    // A record is 32 floats, so float 35 is the x translation of the second one, the mesh at x 2.
    EXPECT_EQ(FloatAt(grown, 32 + 3), 2.0f);
}

// Gives two emitters fixed particle counts and follows each into its instanced draw. Index 0 is
// the fire and 1 the spark throughout, for materials, emitters and draws alike.
TEST_F(Scene30FrameTest, EmittersDrawTheirParticlesWithTheFireOrSparkMaterial) {
    // Must exist before CreateFrameResources, as the test later expects a fire texture to have
    // been made.
    WritePng("images_/anims/fire_0001.png");
    UVQ_Scene_30& scene = MakeScene();
    GiveShaders(scene);
    struct Pair {
        const char* material;
        const char* vertex;
        const char* pixel;
    };
    UVQ::Material* byName[2] = {};
    int index = 0;
    for (const Pair& pair :
         {Pair{"instanced_fire", "fire.vs", "fire.fs"}, Pair{"instanced_spark", "spark.vs", "spark.fs"}}) {
        auto* material = new UVQ::Material(pair.material);
        // The plain mesh kind holds the shader the particle draws are expected to use.
        material->normalShaders[QXR::MESH_PLAIN] = Shader::CreateShader(pair.vertex, pair.pixel, nullptr);
        ASSERT_NE(material->normalShaders[QXR::MESH_PLAIN], nullptr) << pair.vertex;
        scene.materials.push_back(material);
        byName[index++] = material;
    }
    scene.instancedFireMaterial = byName[0];
    scene.instancedSparkMaterial = byName[1];
    auto* actor = new QXC::Actor("torches", true);
    actor->root = new QXC::Node("torches_root", QXC::OBJECT_ACTOR, nullptr, nullptr);
    scene.actors.push_back(actor);
    auto* fire = new UVQ::UVQEmitter("torch_fire", actor->root, actor);
    auto* soot = new UVQ::UVQEmitter("torch_soot", actor->root, actor);
    // The constructors registered the emitters with the actor; the frame finds them there and not
    // through a list on the scene.
    ASSERT_EQ(actor->emitters.size(), 2u);
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    // Set by hand in place of a simulation; the counts must come back as the instance counts.
    fire->liveCount = 300;
    soot->liveCount = 40;
    host_.inspection()->ClearDrawRecords();

    scene.RenderFrame();

    std::vector<const d3dref::DrawRecord*> particles;
    for (const d3dref::DrawRecord& draw : Draws())
        if (draw.kind == d3dref::DrawKind::DrawInstanced) particles.push_back(&draw);
    ASSERT_EQ(particles.size(), 2u);
    const QXC::Camera& camera = *scene.activeCamera;
    const UVQ::UVQEmitter* emitters[2] = {fire, soot};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const d3dref::DrawRecord& draw = *particles[i];
        // Two triangles for each particle, with the instance count giving the number of particles.
        EXPECT_EQ(draw.vertexCount, 6u);
        EXPECT_EQ(draw.instanceCount, i == 0 ? 300u : 40u);
        EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, Id(byName[i]->normalShaders[QXR::MESH_PLAIN]->pixel.shader));
        EXPECT_EQ(draw.inputLayout, Id(emitters[i]->renderLayout));
        ASSERT_EQ(draw.renderTargets.size(), 1u);
        EXPECT_EQ(draw.renderTargets[0], Id(scene.filters[10].renderTargetView()));
        // Particle constants sit in vertex slot 4, 336 bytes or 21 registers.
        const std::vector<BYTE>& constants = draw.stages[d3dref::StageVertex].constantBufferBytes.at(4);
        ASSERT_EQ(constants.size(), 336u);
        // The emitter's offsets count floats, so dividing by four gives the register.
        ExpectMatrix(constants, UVQ::UVQEmitter::kViewFloat / 4, camera.view);
        ExpectMatrix(constants, UVQ::UVQEmitter::kViewProjectionFloat / 4, camera.viewProjection);
    }
    // The fire shader gets the fire frames.
    ASSERT_NE(scene.fireTexture, nullptr);
    const std::vector<UINT64>& fireInputs = particles[0]->stages[d3dref::StagePixel].shaderResources;
    ASSERT_FALSE(fireInputs.empty());
    EXPECT_EQ(fireInputs[0], Id(scene.fireTexture->GetView()));
}

// Scenes with meshes in every list, drawn by the scene's mesh drawing.
class Scene30ListsTest : public Scene30FrameTest {
protected:
    // A material whose pixel shader tells its draws apart.
    UVQ::Material* NewMaterial(const std::string& name) {
        auto* material = new UVQ::Material(name);
        // The shader belongs to the fixture and the material points at it, so both survive until
        // the scene is gone.
        Shader* shader = Compiled(name);
        // One shader serves every mesh kind and the depth-only passes too, so DrawsOf recognises
        // the material whichever variant a pass selects.
        for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
            material->normalShaders[kind] = shader;
            material->depthOnlyShaders[kind] = shader;
        }
        scene_->materials.push_back(material);
        return material;
    }
    QXC::Mesh* NewMesh(const std::string& name, float z, QXC::Material* material) {
        // The first call makes one triangle that all later meshes share, so a check on geometry_
        // speaks for the whole list. The arrays are filled before Upload turns them into buffers.
        if (!geometry_) {
            geometry_ = new UVQ::Mesh3("triangle");
            geometry_->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            geometry_->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            geometry_->tangents = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
            geometry_->texCoords[0] = {{0, 0}, {1, 0}, {0, 1}};
            geometry_->texCoords[1] = geometry_->texCoords[0];
            geometry_->indexBuffers[0] = {0, 1, 2};
            geometry_->indexBuffers[1] = {0, 1, 2};
            geometry_->Upload();
            scene_->geometries.push_back(geometry_);
        }
        auto* mesh = new QXC::Mesh(name, nullptr, nullptr);
        mesh->geometry = geometry_;
        mesh->currentMaterial = material;
        mesh->worldTransforms[0].Translate(QXC::Vector3(0.0f, 0.0f, z));
        // Centre and box are set by hand to agree with the translation, because the sort reads
        // them and not the world matrix.
        mesh->centre = QXC::Vector3(0.0f, 0.0f, z);
        mesh->box = QXC::AABB(QXC::Vector3(-1.0f, -1.0f, z - 1.0f), QXC::Vector3(1.0f, 1.0f, z + 1.0f));
        // The test owns the mesh unless the caller releases it, which must happen before the next
        // NewMesh, while it is still the last entry.
        meshes_.emplace_back(mesh);
        return mesh;
    }
    // The draws whose pixel shader is the material's.
    std::vector<const d3dref::DrawRecord*> DrawsOf(const QXC::Material* material) {
        // Valid for materials from NewMaterial, which are of this type and have a shader for kind
        // 0.
        const auto* own = static_cast<const UVQ::Material*>(material);
        std::vector<const d3dref::DrawRecord*> found;
        for (const d3dref::DrawRecord& draw : Draws())
            if (draw.stages[d3dref::StagePixel].shader == Id(own->normalShaders[0]->pixel.shader))
                found.push_back(&draw);
        return found;
    }
    // The record must come from the current Draws list, since its position is found by pointer
    // distance.
    std::size_t IndexOf(const d3dref::DrawRecord* draw) { return static_cast<std::size_t>(draw - Draws().data()); }

    UVQ::Mesh3* geometry_ = nullptr;
    std::vector<std::unique_ptr<QXC::Mesh>> meshes_;
};

// Puts a mesh of its own material in each list, so that a draw's shader tells which list it came
// from, and then compares targets and positions in the frame.
TEST_F(Scene30ListsTest, EachListIsDrawnInItsPassAndTarget) {
    UVQ_Scene_30& scene = LoadedScene();
    UVQ::Material* far = NewMaterial("far");
    UVQ::Material* nearest = NewMaterial("nearest");
    UVQ::Material* middle = NewMaterial("middle");
    UVQ::Material* sky = NewMaterial("sky");
    UVQ::Material* decal = NewMaterial("decal");
    UVQ::Material* blended = NewMaterial("blended");
    // Given out of order on purpose. The camera is at z 10, so the meshes lie 40, 5 and 15 units
    // away.
    scene.buckets[0] = {NewMesh("far", -30.0f, far), NewMesh("nearest", 5.0f, nearest),
                        NewMesh("middle", -5.0f, middle)};
    scene.skyMeshes = {NewMesh("sky", -100.0f, sky)};
    // Released right after its creation, while it is still the last mesh; a later release would
    // hit the decal instead.
    meshes_.back().release(); // the scene owns its sky meshes
    scene.buckets[2] = {NewMesh("decal", 0.0f, decal)};
    scene.buckets[1] = {NewMesh("blended", 0.0f, blended)};
    // No flare, so the light adds one volume and no query.
    AddLight(130, {0, 0, 0}, 3.0f, false);
    host_.inspection()->ClearDrawRecords();

    scene.RenderFrame();

    const PP& g = *scene.gbuffer;
    // Bucket 0 front to back into the four G-buffer targets with the writable depth.
    std::vector<std::size_t> order;
    for (const UVQ::Material* material : {nearest, middle, far}) {
        const std::vector<const d3dref::DrawRecord*> found = DrawsOf(material);
        ASSERT_EQ(found.size(), 1u) << material->GetName();
        const d3dref::DrawRecord& draw = *found[0];
        ASSERT_EQ(draw.renderTargets.size(), 4u);
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_EQ(draw.renderTargets[k], Id(g.renderTargetViews()[k + 1]));
        EXPECT_EQ(draw.depthStencilView, Id(g.depthView()));
        order.push_back(IndexOf(found[0]));
    }
    // The indices were gathered as nearest, middle, far, so a sorted list means front to back.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The frame sorts the scene's own bucket in place, not a copy.
    EXPECT_EQ(scene.buckets[0][0]->GetName(), "nearest");
    // The light volume comes after the opaque meshes; the sky after it, into the lighting target.
    const std::vector<const d3dref::DrawRecord*> skyDraws = DrawsOf(sky);
    ASSERT_EQ(skyDraws.size(), 1u);
    // The extra one leaves room for the light volume: with the last opaque mesh at index 2, the
    // volume is 3 and the sky at least 4.
    EXPECT_GT(IndexOf(skyDraws[0]), order.back() + 1);
    ASSERT_EQ(skyDraws[0]->renderTargets.size(), 1u);
    EXPECT_EQ(skyDraws[0]->renderTargets[0], Id(g.renderTargetViews()[0]));
    // Decals and blended meshes into the lit-scene target, over the read-only depth.
    const std::vector<const d3dref::DrawRecord*> decals = DrawsOf(decal);
    const std::vector<const d3dref::DrawRecord*> blends = DrawsOf(blended);
    ASSERT_EQ(decals.size(), 1u);
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_LT(IndexOf(skyDraws[0]), IndexOf(decals[0]));
    EXPECT_LT(IndexOf(decals[0]), IndexOf(blends[0]));
    for (const d3dref::DrawRecord* draw : {decals[0], blends[0]}) {
        ASSERT_EQ(draw->renderTargets.size(), 1u);
        EXPECT_EQ(draw->renderTargets[0], Id(scene.filters[10].renderTargetView()));
        EXPECT_EQ(draw->depthStencilView, Id(g.readOnlyDepthView()));
    }
    // The bloom chain follows: the final composite is the last draw.
    EXPECT_EQ(Draws().back().stages[d3dref::StagePixel].shader, Id(scene.shaders.postProcessing->pixel.shader));
    // At least nine draws follow the blended mesh, the length of the bloom chain.
    EXPECT_GT(Draws().size(), IndexOf(blends[0]) + 9);
}

// The counterpart of the ring test above, with a device that reports samples. The flare must
// appear from frame 4, when the answer of frame 1 is read.
TEST_F(Scene30ListsTest, TheLensFlareIsDrawnOnceTheRingsOldestQuerySawSamples) {
    UVQ_Scene_30& scene = LoadedScene();
    UVQ::Light& light = AddLight(130, {0, 0, 0}, 1.0f, true);
    ID3D11Query* queries[4] = {};
    const D3D11_QUERY_DESC desc{D3D11_QUERY_OCCLUSION_PREDICATE, 0};
    for (ID3D11Query*& query : queries)
        ASSERT_EQ(host_.device()->CreateQuery(&desc, &query), S_OK);
    light.SetQueries(queries[0], queries[1], queries[2], queries[3]);
    UVQ::Material* flare = NewMaterial("flare");
    scene.lensFlare = NewMesh("flare", 0.0f, flare);
    meshes_.back().release(); // the scene owns its lens-flare mesh
    host_.inspection()->SetOcclusionResult(100, TRUE);
    // The answer is not ready at the first poll. The flare is still expected in frame 4 exactly,
    // so the frame may not skip it because of the delay.
    host_.inspection()->SetQueryPollsBeforeDone(2);
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        host_.inspection()->ClearDrawRecords();
        scene.RenderFrame();
        const std::vector<const d3dref::DrawRecord*> flares = DrawsOf(flare);
        ASSERT_EQ(flares.size(), frame >= 4 ? 1u : 0u);
        if (!flares.empty()) {
            // Over the blended meshes, before the bloom chain.
            EXPECT_EQ(flares[0]->renderTargets.at(0), Id(scene.filters[10].renderTargetView()));
            // Nine bloom draws follow the flare, which puts it tenth from the end.
            EXPECT_EQ(IndexOf(flares[0]), Draws().size() - 10);
        }
    }
}

// Follows one shadow map through the frame: two casters into the map, then a decal volume that
// multiplies the shadow into the composite.
TEST_F(Scene30ListsTest, AShadowMapIsDrawnFirstAndDarkensTheCompositeThroughTheDecalVolume) {
    UVQ_Scene_30& scene = LoadedScene();
    UVQ::Material* caster = NewMaterial("caster");
    scene.shadowCasterMaterial = caster;
    scene.shadowCount = 1;
    ShadowMap* map = CreateShadowMap(64, ShadowMap::kDepthMapDepth, scene.shadowMapCounter, false);
    ASSERT_NE(map, nullptr);
    scene.shadowMaps[0] = map;
    map->lightCamera = *scene.activeCamera;
    // An offset that differs from a default matrix, so the check on register 16 shows that the
    // map's own matrix was used.
    map->shadowMatrix[12] = 0.25f;
    // The casters go directly into the map's list and into no bucket, so their draws can come from
    // the shadow pass alone.
    map->meshLists[QXR_ShadowMap::kFirstCasters] = {NewMesh("a", -3.0f, caster), NewMesh("b", -6.0f, caster)};
    host_.inspection()->ClearDrawRecords();

    scene.RenderFrame();

    const std::vector<const d3dref::DrawRecord*> casters = DrawsOf(caster);
    ASSERT_EQ(casters.size(), 2u);
    // Positions 0 and 1: the map has to be complete before a later pass samples it.
    EXPECT_EQ(IndexOf(casters[0]), 0u);
    EXPECT_EQ(IndexOf(casters[1]), 1u);
    // The casters write the map's own depth and not the G-buffer's.
    EXPECT_NE(casters[0]->depthStencilView, Id(scene.gbuffer->depthView()));

    std::vector<const d3dref::DrawRecord*> decals;
    for (const d3dref::DrawRecord& draw : Draws())
        if (draw.stages[d3dref::StagePixel].shader == Id(scene.shaders.shadowDecal->pixel.shader))
            decals.push_back(&draw);
    ASSERT_EQ(decals.size(), 1u);
    const d3dref::DrawRecord& decal = *decals[0];
    // The records lie in one array, so the one before the decal is the draw made just before it.
    const d3dref::DrawRecord& composite = *(decals[0] - 1);
    EXPECT_EQ(composite.stages[d3dref::StagePixel].shader, Id(scene.shaders.re->pixel.shader));
    EXPECT_EQ(decal.indexBuffer, Id(scene.sphereIndices.get()));
    // Destination colour times source with nothing added: a shader result of 0.5 halves the lit
    // scene and 1 leaves it as it was.
    EXPECT_EQ(decal.blend.RenderTarget[0].SrcBlend, D3D11_BLEND_DEST_COLOR);
    EXPECT_EQ(decal.blend.RenderTarget[0].DestBlend, D3D11_BLEND_ZERO);
    ASSERT_EQ(decal.renderTargets.size(), 1u);
    EXPECT_EQ(decal.renderTargets[0], Id(scene.filters[10].renderTargetView()));
    const d3dref::StageRecord& pixel = decal.stages[d3dref::StagePixel];
    ASSERT_GE(pixel.shaderResources.size(), 2u);
    EXPECT_EQ(pixel.shaderResources[0], Id(scene.gbuffer->depthShaderView()));
    EXPECT_EQ(pixel.shaderResources[1], Id(map->GetTexture()));
    ASSERT_GE(pixel.samplers.size(), 2u);
    // Slot 1, next to the shadow map, takes scene sampler 3, the one made for comparisons.
    EXPECT_EQ(pixel.samplers[0], Id(scene.samplers[2]));
    EXPECT_EQ(pixel.samplers[1], Id(scene.samplers[3]));
    const std::vector<BYTE> bytes = PerDraw(decal);
    ExpectMatrix(bytes, 16, map->shadowMatrix);
    // A range of 1000: minus one over its square here, and 1.25 times it, 1250, as the sphere's
    // scale in register 8.
    EXPECT_FLOAT_EQ(RegisterAt(bytes, 131, 3), -1.0f / 1000000.0f);
    EXPECT_EQ(RegisterAt(bytes, 8, 0), 1250.0f);
    // The samplers are the scene's first two again for what follows.
    ID3D11SamplerState* samplers[2] = {};
    // The call adds a reference to each sampler it returns, so the non-null ones are released
    // below. The expectation covers slot 0 alone.
    host_.immediate()->PSGetSamplers(0, 2, samplers);
    EXPECT_EQ(samplers[0], scene.samplers[1]); // the bloom chain's clamp sampler
    for (ID3D11SamplerState* sampler : samplers)
        if (sampler) sampler->Release();
    // The decal light made for the pass is gone again.
    EXPECT_EQ(scene.visibleLights.size(), 0u);
}

// Calls Render directly, first with a list of the test's own and then with bucket 0, holding the
// same meshes. Both must be drawn front to back, but the instance buffer may appear just in the
// second case.
TEST_F(Scene30ListsTest, RenderSortsEveryListAndRefreshesInstancesOnlyForBucketZero) {
    UVQ_Scene_30& scene = LoadedScene();
    UVQ::Material* far = NewMaterial("far");
    UVQ::Material* nearest = NewMaterial("nearest");
    const std::vector<QXC::Mesh*> list = {NewMesh("far", -30.0f, far), NewMesh("nearest", 5.0f, nearest)};
    // Render runs outside a frame here, so the test sets the topology itself.
    host_.immediate()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    scene.Render(*scene.activeCamera, list, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(DrawsOf(nearest).size(), 1u);
    ASSERT_EQ(DrawsOf(far).size(), 1u);
    EXPECT_LT(IndexOf(DrawsOf(nearest)[0]), IndexOf(DrawsOf(far)[0]));
    // The caller's list keeps its order; only bucket 0 gets instance buffers.
    EXPECT_EQ(list[0]->GetName(), "far");
    EXPECT_EQ(geometry_->instanceBuffer, nullptr);

    // The bucket gets a copy of the unsorted list, so the order has to be worked out again.
    scene.buckets[0] = list;
    host_.inspection()->ClearDrawRecords();
    scene.Render(*scene.activeCamera, scene.buckets[0], nullptr, nullptr, 0, nullptr);
    EXPECT_LT(IndexOf(DrawsOf(nearest)[0]), IndexOf(DrawsOf(far)[0]));
    EXPECT_NE(geometry_->instanceBuffer, nullptr);
}

// MakeScene alone gives neither the pass shaders nor the frame resources; the frame must return
// quietly without a draw.
TEST_F(Scene30FrameTest, AFrameBeforeTheLoadDrawsNothing) {
    UVQ_Scene_30& scene = MakeScene();
    EXPECT_NO_THROW(scene.RenderFrame());
    EXPECT_TRUE(Draws().empty());
}

TEST_F(Scene30FrameTest, AnIntensityTrackScalesTheVolumesColourByAHundredth) {
    UVQ_Scene_30& scene = LoadedScene();
    scene.animationTimeMs = 5000;
    UVQ::Light& light = AddLight(130, {0, 0, 0}, 2.0f, false, {1.0f, 0.5f, 0.25f});
    // 100 at 0 s rising to 300 at 10 s: 200 at the scene time.
    light.intensityTrack = new QXC::KeyframeNode;
    light.intensityTrack->segment = new QXC::KeyframeSegment;
    light.intensityTrack->segment->type = QXC::KEYFRAME_LINEAR_SCALAR;
    // One over the duration: at 5000 ms, 5 s * 0.1 is 0.5, halfway from 100 to 300.
    light.intensityTrack->segment->inverseDuration = 0.1f;
    light.intensityTrack->segment->firstValue = QXC::Vector4(100.0f, 0, 0, 0);
    light.intensityTrack->segment->secondValue = QXC::Vector4(300.0f, 0, 0, 0);
    scene.RenderFrame();
    ASSERT_GE(Draws().size(), 1u);
    // The light has no flare and so no query, which makes its volume the first draw.
    const std::vector<BYTE> bytes = PerDraw(Draws()[0]);
    EXPECT_EQ(Draws()[0].indexBuffer, Id(scene.sphereIndices.get()));
    // 200 / 100 doubles the colour, from 1, 0.5, 0.25 to 2, 1, 0.5, while the fourth component
    // stays 1. Shafts differ: they divide the track by the light's intensity.
    EXPECT_FLOAT_EQ(RegisterAt(bytes, 132, 0), 2.0f);
    EXPECT_FLOAT_EQ(RegisterAt(bytes, 132, 1), 1.0f);
    EXPECT_FLOAT_EQ(RegisterAt(bytes, 132, 2), 0.5f);
    EXPECT_EQ(RegisterAt(bytes, 132, 3), 1.0f);
}

// The messages of the device other than the input-output hazard the reference device reports
// for a depth buffer sampled while bound read-only (which Direct3D 11 allows).
std::vector<std::string> UnexpectedMessages(ID3D11ReferenceInspection& inspection) {
    std::vector<std::string> texts;
    // Texts keep their order and repeats, so a message that appears once more changes the list.
    for (const d3dref::Message& message : inspection.Messages())
        if (message.text.find("is also bound for output") == std::string::npos) texts.push_back(message.text);
    return texts;
}

// Uses the scene's own shader set in place of the pairs from GiveShaders, so that the real shaders
// meet the resources the frame binds.
TEST_F(Scene30FrameTest, TheSceneShaderSetDrawsEveryPassWithoutBindingFaults) {
    UVQ_Scene_30& scene = MakeScene();
    // Set before CreateShaders, so that the shaders are made for this scene version.
    scene.sceneVersion = 3;
    ASSERT_EQ(scene.CreateShaders(), QXC::QXC_OK);
    for (const Shader* shader : {scene.shaders.occlusionQuery, scene.shaders.pointLight, scene.shaders.spotLight,
                                 scene.shaders.shadowDecal, scene.shaders.fog, scene.shaders.re,
                                 scene.shaders.subtraction, scene.shaders.colorBlur, scene.shaders.postProcessing})
        ASSERT_NE(shader, nullptr);
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    AddLight(130, {1, 2, 3}, 4.0f, true);
    AddLight(131, {0, 0, -5}, 10.0f, false).coneAngleDeg = 60.0f;
    host_.inspection()->ClearDrawRecords();
    // Messages from the set-up are noted first; the equal lists at the end then show that the
    // frame itself added none of this sort.
    const std::vector<std::string> before = UnexpectedMessages(*host_.inspection());

    scene.RenderFrame();

    // One query for the omni light, two volumes, the composite and the nine bloom draws.
    EXPECT_EQ(Draws().size(), 1u + 2u + 1u + 9u);
    EXPECT_EQ(UnexpectedMessages(*host_.inspection()), before);
}

} // namespace
