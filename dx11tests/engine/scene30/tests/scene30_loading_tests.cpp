// What the 3.0 scene loads besides the base's resources, and what it releases.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dx11tests/uvq_emitter.h"
#include "dx11tests/uvq_light.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/actor.h"
#include "qxc/image.h"
#include "qxc/shapes.h"
#include "qxc/os.h"
#include "qxc/testing/recording_os.h"
#include "dx11tests/device_access.h"
#include "dx11tests/testing/failing_device.h"
#include "dx11tests/testing/substitute_context.h"
#include "scene30_fixture.h"

namespace {

// Runs the load of UVQ_Scene_30 on a test device and checks what it leaves in the scene's members:
// meshes, filters, render states, textures, queries and constant buffers. Most tests take a scene
// from MakeScene and call CreateFrameResources directly; the others build one on the stack and go
// through Process_GL, which runs the base's load first. Viewport, actors, image files and shader
// directory have to be set before that call, because the load reads them then. The fixture holds
// the scene in scene_, so resetting it destroys the scene, and the tests count device objects
// through host_ and Live.
class Scene30LoadingTest : public Scene30Fixture {};

// TEST_F default-constructs its fixture, so a device of another feature level needs a class of its
// own that passes the level on.
class Scene30FeatureLevel100Test : public Scene30Fixture {
protected:
    Scene30FeatureLevel100Test() : Scene30Fixture(D3D_FEATURE_LEVEL_10_0) {}
};

TEST_F(Scene30FeatureLevel100Test, LoadStopsWithTheFeatureLevelStatusBeforeAnythingIsMade) {
    UVQ_Scene_30 scene;
    // Counted after the scene is constructed, so only what Process_GL leaves behind can change the
    // number.
    const UINT before = Live();
    // The base's load is not reached: it would need the scene files.
    EXPECT_EQ(scene.Process_GL(ORQ::FBO_COLOR_DEFAULT, ORQ::FBO_DEPTH_NONE, 0), QXC::QXC_DX_FEATURE_LEVEL);
    EXPECT_EQ(Live(), before);
    EXPECT_EQ(scene.gbuffer, nullptr);
    EXPECT_EQ(scene.textureCopyShader, nullptr);
    EXPECT_EQ(scene.depthStates[0], nullptr);
}

// Reads raw buffer bytes as 16-bit indices: 6 bytes give 3 indices, and an odd last byte would be
// dropped. Copying avoids reading the bytes through a pointer of another type.
std::vector<std::uint16_t> Indices16(const std::vector<BYTE>& bytes) {
    std::vector<std::uint16_t> indices(bytes.size() / 2);
    std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
    return indices;
}

// The shape as built, each triangle's first two indices swapped.
std::vector<std::uint16_t> ReversedShape(bool sphere, std::vector<QXC::Vector3>& positions) {
    // The builders fill these in, but the light volumes hold positions only, so they are dropped.
    std::vector<QXC::Vector2> texCoords;
    std::vector<std::uint16_t> indices;
    if (sphere) {
        // The tessellation arguments here and for the cone must match the scene's, or the counts
        // and bytes compared later differ.
        QXC::CreateSphere(positions, texCoords, indices, 5, 5);
    } else {
        QXC::CreateCone(positions, texCoords, indices, 15, 1);
    }
    // Swapping two corners flips the winding: 0, 1, 2 becomes 1, 0, 2. Positions keep the
    // builder's order. The bound i + 2 < size leaves an incomplete last triangle alone and, unlike
    // size - 2, cannot wrap around on an empty list.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        std::swap(indices[i], indices[i + 1]);
    return indices;
}

TEST_F(Scene30LoadingTest, LightVolumesAreTheShapesWithReversedWindingAndPositionsOnly) {
    UVQ_Scene_30& scene = MakeScene();
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    struct Case {
        bool sphere;
        QXC::VertexBuffer* vertices;
        QXC::IndexBuffer* indices;
    };
    for (const Case& c : {Case{true, scene.sphereVertices.get(), scene.sphereIndices.get()},
                          Case{false, scene.coneVertices.get(), scene.coneIndices.get()}}) {
        SCOPED_TRACE(c.sphere ? "sphere" : "cone");
        std::vector<QXC::Vector3> positions;
        const std::vector<std::uint16_t> expected = ReversedShape(c.sphere, positions);
        ASSERT_TRUE(c.vertices && c.indices);
        // Three 4-byte floats for each vertex, which leaves no room for a normal or a texture
        // coordinate.
        EXPECT_EQ(c.vertices->stride, 12u);
        EXPECT_EQ(c.vertices->vertexCount, positions.size());
        EXPECT_FALSE(c.vertices->dynamic);
        EXPECT_EQ(c.indices->indexSize, 2u);
        EXPECT_EQ(c.indices->indexCount, expected.size());
        // The scene holds the general buffer types; the cast reaches the D3D11 buffer behind them.
        // A wrong type gives null, and the assertion tests the pointers before it calls GetBuffer
        // on them.
        auto* vb = dynamic_cast<UVQ::UVQVertexBuffer*>(c.vertices);
        auto* ib = dynamic_cast<UVQ::UVQIndexBuffer*>(c.indices);
        ASSERT_TRUE(vb && ib && vb->GetBuffer() && ib->GetBuffer());
        // Comparing whole vectors checks the buffer's length as well as its contents.
        EXPECT_EQ(Indices16(host_.bytes(ib->GetBuffer())), expected);
        const std::vector<BYTE> vertexBytes = host_.bytes(vb->GetBuffer());
        // Has to hold before the memcmp, which reads vertexBytes.size() bytes from positions too.
        ASSERT_EQ(vertexBytes.size(), positions.size() * 12);
        EXPECT_EQ(std::memcmp(vertexBytes.data(), positions.data(), vertexBytes.size()), 0);
    }
    // The shaft buffers: dynamic, empty, room for four unclipped cones.
    ASSERT_TRUE(scene.shaftVertices && scene.shaftIndices);
    EXPECT_TRUE(scene.shaftVertices->dynamic);
    EXPECT_EQ(scene.shaftVertices->vertexCount, 1024u);
    EXPECT_EQ(scene.shaftVertices->stride, 12u);
    EXPECT_TRUE(scene.shaftIndices->dynamic);
    EXPECT_EQ(scene.shaftIndices->indexCount, 1024u);
    EXPECT_EQ(scene.shaftIndices->indexSize, 2u);
    // D3D11 wants constant buffer sizes in multiples of 16 bytes: 48 is 3 x 16 and 336 is 21 x 16.
    EXPECT_EQ(scene.postProcessConstants->size, 48u);
    EXPECT_EQ(scene.particleConstants->size, 336u);
    EXPECT_NE(scene.textureCopyShader, nullptr);
}

TEST_F(Scene30LoadingTest, GBufferAndFiltersFollowTheViewport) {
    UVQ_Scene_30& scene = MakeScene();
    // Both sizes are odd so that halving has to round: 1001 x 0.5 is 500.5 and gives 500, 563 x
    // 0.5 is 281.5 and gives 281. An even size would not show whether the result is truncated or
    // rounded up.
    scene.viewportWidth = 1001;
    scene.viewportHeight = 563;
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    ASSERT_NE(scene.gbuffer, nullptr);
    EXPECT_EQ(scene.gbuffer->count(), 4u);
    D3D11_TEXTURE2D_DESC desc{};
    scene.gbuffer->textures()[0]->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 1001u);
    EXPECT_EQ(desc.Height, 563u);

    struct Expected {
        // Floats, because D3D11_VIEWPORT stores its size as floats.
        float width, height;
        bool texture, mips;
        int direction;
    };
    // Halving multiplies the unsigned size by a float and truncates.
    const Expected expected[UVQ_Scene_30::kFilterCount] = {
        {1001, 563, false, false, 0}, {500, 281, true, false, 0}, {500, 281, true, false, 1},
        {250, 140, true, false, 0},   {250, 140, true, false, 1}, {125, 70, true, false, 0},
        {125, 70, true, false, 1},    {62, 35, true, false, 0},   {62, 35, true, false, 1},
        {1024, 1024, true, true, 1},  {1001, 563, true, true, 0},
    };
    for (int i = 0; i < UVQ_Scene_30::kFilterCount; ++i) {
        SCOPED_TRACE(i);
        const Filter& filter = scene.filters[i];
        // The array has room for more filters than the load sets up; the rest must stay without a
        // texture and with an empty viewport.
        if (i >= UVQ_Scene_30::kUsedFilters) {
            EXPECT_EQ(filter.texture(), nullptr);
            EXPECT_EQ(filter.viewport().Width, 0.0f);
            continue;
        }
        EXPECT_EQ(filter.viewport().Width, expected[i].width);
        EXPECT_EQ(filter.viewport().Height, expected[i].height);
        EXPECT_EQ(filter.texture() != nullptr, expected[i].texture);
        EXPECT_EQ(filter.mipChain(), expected[i].mips);
        EXPECT_EQ(filter.direction(), expected[i].direction);
        if (filter.texture()) {
            filter.texture()->GetDesc(&desc);
            // Checks the real texture, not just the filter's own flag: a mip chain means more than
            // one level.
            EXPECT_EQ(desc.MipLevels > 1, expected[i].mips);
        }
    }
}

TEST_F(Scene30LoadingTest, RenderStatesAsTheFrameUsesThem) {
    UVQ_Scene_30& scene = MakeScene();
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    struct DepthCase {
        BOOL enable;
        D3D11_DEPTH_WRITE_MASK write;
        D3D11_COMPARISON_FUNC func;
    };
    // The row number is the index into depthStates, so reordering the states means reordering this
    // table. The last three rows test depth without writing it, so drawing with them leaves the
    // depth buffer as it was.
    const DepthCase depths[UVQ_Scene_30::kDepthStates] = {
        {TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS_EQUAL},
        {FALSE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_ALWAYS},
        {TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_LESS},
        {TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_LESS_EQUAL},
        {TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_GREATER_EQUAL},
    };
    for (int i = 0; i < UVQ_Scene_30::kDepthStates; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(scene.depthStates[i], nullptr);
        D3D11_DEPTH_STENCIL_DESC desc{};
        scene.depthStates[i]->GetDesc(&desc);
        EXPECT_EQ(desc.DepthEnable, depths[i].enable);
        EXPECT_EQ(desc.DepthWriteMask, depths[i].write);
        EXPECT_EQ(desc.DepthFunc, depths[i].func);
        EXPECT_FALSE(desc.StencilEnable);
    }
    D3D11_RASTERIZER_DESC cullFront{};
    D3D11_RASTERIZER_DESC noCulling{};
    ASSERT_TRUE(scene.rasterizerStates[0] && scene.rasterizerStates[1]);
    scene.rasterizerStates[UVQ_Scene_30::kCullFront]->GetDesc(&cullFront);
    scene.rasterizerStates[UVQ_Scene_30::kNoCulling]->GetDesc(&noCulling);
    EXPECT_EQ(cullFront.CullMode, D3D11_CULL_FRONT);
    // With this flag off, clockwise triangles count as front faces, and those are the ones this
    // state culls. The reversed winding of the light volumes therefore decides which of their
    // sides is drawn.
    EXPECT_FALSE(cullFront.FrontCounterClockwise);
    EXPECT_TRUE(cullFront.DepthClipEnable);
    EXPECT_FALSE(cullFront.ScissorEnable);
    EXPECT_EQ(noCulling.CullMode, D3D11_CULL_NONE);
    // Without culling the flag no longer decides what is drawn, only which side counts as the
    // front.
    EXPECT_TRUE(noCulling.FrontCounterClockwise);

    struct BlendCase {
        BOOL enable;
        D3D11_BLEND source, dest, sourceAlpha, destAlpha;
        UINT8 mask;
    };
    // In index order: adding, mixing by source alpha, multiplying, and writing nothing. The third
    // gives source x target for colour, so 0.5 over 0.5 becomes 0.25, and keeps the target's
    // alpha. Mask 15 is 1 + 2 + 4 + 8, all four channels; mask 0 lets no colour through.
    const BlendCase blends[UVQ_Scene_30::kBlendStates] = {
        {TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, 15},
        {TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, 15},
        {TRUE, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_ZERO, D3D11_BLEND_ZERO, D3D11_BLEND_ONE, 15},
        {FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, 0},
    };
    for (int i = 0; i < UVQ_Scene_30::kBlendStates; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(scene.blendStates[i], nullptr);
        D3D11_BLEND_DESC desc{};
        scene.blendStates[i]->GetDesc(&desc);
        // With IndependentBlendEnable off, checked below, D3D11 applies entry 0 to every render
        // target, so the other entries need no check.
        const D3D11_RENDER_TARGET_BLEND_DESC& rt = desc.RenderTarget[0];
        EXPECT_EQ(rt.BlendEnable, blends[i].enable);
        EXPECT_EQ(rt.SrcBlend, blends[i].source);
        EXPECT_EQ(rt.DestBlend, blends[i].dest);
        EXPECT_EQ(rt.SrcBlendAlpha, blends[i].sourceAlpha);
        EXPECT_EQ(rt.DestBlendAlpha, blends[i].destAlpha);
        EXPECT_EQ(rt.BlendOp, D3D11_BLEND_OP_ADD);
        EXPECT_EQ(rt.RenderTargetWriteMask, blends[i].mask);
        EXPECT_FALSE(desc.AlphaToCoverageEnable);
        EXPECT_FALSE(desc.IndependentBlendEnable);
    }
}

TEST_F(Scene30LoadingTest, TexturesComeFromTheImageFolderAndCommonLight) {
    WritePng("common/light.png", 4, 4);
    WritePng("images_/anims/fire_0001.png");
    WritePng("images_/anims/fire_0002.png");
    WritePng("images_/anims/fire_0003.png");
    UVQ_Scene_30& scene = MakeScene();
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    ASSERT_NE(scene.spotTexture, nullptr);
    ASSERT_NE(scene.spotTexture->GetView(), nullptr);
    ASSERT_NE(scene.fireTexture, nullptr);
    ID3D11Resource* resource = nullptr;
    // GetResource adds a reference for the caller, which the Release below gives back.
    scene.fireTexture->GetView()->GetResource(&resource);
    ASSERT_NE(resource, nullptr);
    D3D11_RESOURCE_DIMENSION dimension{};
    resource->GetType(&dimension);
    // The numbered frames are one texture: three slices of 2 x 2.
    EXPECT_EQ(dimension, D3D11_RESOURCE_DIMENSION_TEXTURE3D);
    // The expectation above does not stop the test on a mismatch, so the cast needs its own guard,
    // and the Release is still reached.
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        D3D11_TEXTURE3D_DESC desc{};
        static_cast<ID3D11Texture3D*>(resource)->GetDesc(&desc);
        EXPECT_EQ(desc.Depth, 3u);
    }
    resource->Release();
    // No fog frames: no fog texture, and the load goes on.
    EXPECT_EQ(scene.fogTexture, nullptr);
}

TEST_F(Scene30LoadingTest, LensFlareLightsGetQueryRingsAndEmittersTheParticleConstants) {
    UVQ_Scene_30& scene = MakeScene();
    auto flare = std::make_unique<UVQ::Light>("flare", nullptr, nullptr);
    flare->lensFlare = true;
    auto plain = std::make_unique<UVQ::Light>("plain", nullptr, nullptr);
    auto emitter = std::make_unique<UVQ::UVQEmitter>("fire", nullptr, nullptr);
    auto* actor = new QXC::Actor("room", false);
    // The actor gets plain pointers; flare, plain and emitter stay owned by this test.
    actor->lights = {flare.get(), plain.get()};
    actor->emitters = {emitter.get()};
    scene.actors.push_back(actor);

    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    for (std::uint32_t slot = 0; slot < UVQ::Light::kQuerySlots; ++slot) {
        ID3D11Query* query = flare->GetQuery(slot);
        ASSERT_NE(query, nullptr) << slot;
        D3D11_QUERY_DESC desc{};
        query->GetDesc(&desc);
        EXPECT_EQ(desc.Query, D3D11_QUERY_OCCLUSION_PREDICATE);
        EXPECT_EQ(desc.MiscFlags, 0u);
        EXPECT_EQ(plain->GetQuery(slot), nullptr);
    }
    // Two slots hold different queries, so the ring is not one query handed out again.
    EXPECT_NE(flare->GetQuery(0), flare->GetQuery(3));
    EXPECT_NE(emitter->advectionShader, nullptr);
    // The emitter points at the scene's own buffer instead of having one for itself.
    EXPECT_EQ(emitter->particleConstants, scene.particleConstants.get());
    // The unique_ptrs free these objects when the test body ends, before the fixture goes.
    // Emptying the lists keeps the actor from holding dangling pointers after that.
    actor->lights.clear();
    actor->emitters.clear();
}

TEST_F(Scene30LoadingTest, TheSceneReleasesEverythingItMade) {
    WritePng("common/light.png");
    WritePng("images_/anims/fog_0001.png");
    UVQ_Scene_30& scene = MakeScene();
    // Taken after MakeScene, so it includes what the fixture made for the scene; the lines after
    // the reset take that share out again.
    std::map<std::string, UINT> expected = host_.inspection()->LiveObjectsByKind();
    const UINT before = Live();
    ASSERT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
    // Makes sure the load really made a good number of objects, since the comparison at the end
    // would also pass if it had made none.
    EXPECT_GT(Live(), before + 40);
    scene_.reset();
    // The base releases what the fixture made for it: samplers, the quad layout, three constant
    // buffers. The cached shaders and the pooled quad stay.
    expected.erase("SamplerState");
    // Erased instead of set to zero because the maps are compared whole: a kind with nothing left
    // has to be absent. A leaked object of a kind not listed here fails the comparison too.
    expected.erase("InputLayout");
    expected["Buffer"] -= 3;
    EXPECT_EQ(host_.inspection()->LiveObjectsByKind(), expected);
}

TEST_F(Scene30LoadingTest, AFailedBaseLoadIsReturnedAndNothingOfTheFrameIsMade) {
    QXC::Testing::RecordingOS* os = QXC::Testing::RecordingOS::Install();
    // The load picks this status up and hands it back as its own result.
    os->SetInterruptStatus(QXC::QXC_INTERRUPTED);
    UVQ_Scene_30 scene;
    scene.sceneVersion = 3;
    scene.resize(640, 360);
    EXPECT_EQ(scene.Process_GL(static_cast<ORQ::FBO_COLORMODE>(5), static_cast<ORQ::FBO_DEPTHMODE>(1), 0),
              QXC::QXC_INTERRUPTED);
    // One member of each group stands for the rest: G-buffer, shader, mesh, blend state and
    // filter. Filter 10 is one that a finished load gives a texture.
    EXPECT_EQ(scene.gbuffer, nullptr);
    EXPECT_EQ(scene.textureCopyShader, nullptr);
    EXPECT_EQ(scene.sphereVertices, nullptr);
    EXPECT_EQ(scene.blendStates[0], nullptr);
    EXPECT_EQ(scene.filters[10].texture(), nullptr);
    // g_os is global, so it is released here and not left to the tests that follow.
    QXC::OS::Release(&QXC::g_os);
}

TEST_F(Scene30LoadingTest, AMissingTextureCopyShaderEndsTheLoadWithTheShaderStatus) {
    UVQ_Scene_30& scene = MakeScene();
    Shader::SetShaderDirectory("es2"); // no texture-copy pair there
    EXPECT_EQ(scene.CreateFrameResources(), QXC::QXC_SHADER_ERROR);
    // Both are still null, which fixes the order: the texture-copy shader is loaded before the
    // meshes and the G-buffer.
    EXPECT_EQ(scene.sphereVertices, nullptr);
    EXPECT_EQ(scene.gbuffer, nullptr);
}

// The forwarding test device, refusing chosen state kinds.
class StateRefusingDevice : public dx11testing::FailingDevice {
public:
    using FailingDevice::FailingDevice;
    // A refusal returns before the out pointer is touched, so the caller keeps whatever value it
    // had put there. The two overrides below work the same way.
    HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* d, ID3D11BlendState** o) override {
        return refuseBlend ? E_OUTOFMEMORY : FailingDevice::CreateBlendState(d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* d,
                                                      ID3D11DepthStencilState** o) override {
        return refuseDepth ? E_OUTOFMEMORY : FailingDevice::CreateDepthStencilState(d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* d,
                                                    ID3D11RasterizerState** o) override {
        return refuseRasterizer ? E_OUTOFMEMORY : FailingDevice::CreateRasterizerState(d, o);
    }
    // Read at each call, so a test can change the refused kind between loads on the same device.
    bool refuseBlend = false;
    bool refuseDepth = false;
    bool refuseRasterizer = false;
};

TEST_F(Scene30LoadingTest, RefusedStatesThrowTheLoadsErrorExceptRasterizerStates) {
    StateRefusingDevice device(host_.device());
    dx11testing::SubstituteContext context(host_.context(), &device, nullptr);
    device.failAt(-1);
    struct Case {
        bool blend, depth, rasterizer, throws;
    };
    // The text names Process_GL although the test calls CreateFrameResources. It is compared in
    // full, so a change to that signature, its enums or its calling convention has to be repeated
    // here.
    const char* expected =
        "Unexpected error code at: enum QXC::QXC_Status __cdecl UVQ_Scene_30::Process_GL(enum ORQ::FBO_COLORMODE,enum "
        "ORQ::FBO_DEPTHMODE,int)";
    for (const Case& c :
         {Case{true, false, false, true}, Case{false, true, false, true}, Case{false, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.blend << c.depth << c.rasterizer);
        // Made before the context is swapped, so the fixture's own resources do not come from the
        // refusing device.
        UVQ_Scene_30& scene = MakeScene();
        device.refuseBlend = c.blend;
        device.refuseDepth = c.depth;
        device.refuseRasterizer = c.rasterizer;
        ORQ::StoreGraphicsContext(&context);
        try {
            EXPECT_EQ(scene.CreateFrameResources(), QXC::QXC_OK);
            // Reached only when nothing was thrown, so it fails the blend and depth cases if their
            // refusal goes unnoticed. The catch block checks the opposite.
            EXPECT_FALSE(c.throws);
            // A refused rasterizer state stays null: the device default applies.
            EXPECT_EQ(scene.rasterizerStates[0], nullptr);
            // Shows that the load carried on with the other states after the rasterizer refusal.
            EXPECT_NE(scene.depthStates[0], nullptr);
        } catch (const std::exception& error) {
            EXPECT_TRUE(c.throws);
            EXPECT_STREQ(error.what(), expected);
        }
        // Runs on both paths, thrown or not. The substitute context is a local of this test, so
        // the global must not keep pointing at it, and the next MakeScene needs the real one.
        ORQ::StoreGraphicsContext(&host_.context());
        scene_.reset();
    }
}

TEST_F(Scene30LoadingTest, TheWholeLoadOfAnEmptySceneMakesTheBasesAndTheFramesResources) {
    UVQ_Scene_30 scene;
    scene.sceneVersion = 3;
    scene.resize(320, 180);
    ASSERT_EQ(scene.Process_GL(static_cast<ORQ::FBO_COLORMODE>(5), static_cast<ORQ::FBO_DEPTHMODE>(1), 0), QXC::QXC_OK);
    // These two stand for the base's share of the load; the checks after them cover the frame's
    // own resources.
    EXPECT_NE(scene.perDrawConstants, nullptr);
    EXPECT_NE(scene.shaders.pointLight, nullptr);
    ASSERT_NE(scene.gbuffer, nullptr);
    D3D11_TEXTURE2D_DESC desc{};
    scene.gbuffer->textures()[1]->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 180u);
    // Half of 320. The size given to resize reaches both the G-buffer and the filters.
    EXPECT_EQ(scene.filters[1].viewport().Width, 160.0f);
    EXPECT_NE(scene.textureCopyShader, nullptr);
}

} // namespace
