// Planar reflection maps on the reference device: the base record a new map starts with, its
// reflection target, the bind / clear / finish sequence of a mirror pass, and what it releases.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_planar_map.h"

namespace {

// ORQ::FBO works through a global graphics context, so SetUp points it at this test's host.
// TearDown gives up the global device state and the state stack while host_ still exists.
class PlanarMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ORQ::SetGraphicsContext(&host_.context());
    }
    void TearDown() override {
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
    }

    // GetResource adds a reference to the texture behind the view, which is released once its
    // bytes are copied.
    std::vector<BYTE> bytesOf(ID3D11View* view) {
        ID3D11Resource* resource = nullptr;
        view->GetResource(&resource);
        std::vector<BYTE> bytes = host_.bytes(resource);
        resource->Release();
        return bytes;
    }
    // Drops the references that OMGetRenderTargets adds. The pointers are meant for comparison
    // only; the map or the host keeps the views alive.
    std::pair<ID3D11RenderTargetView*, ID3D11DepthStencilView*> boundTargets() {
        ID3D11RenderTargetView* color = nullptr;
        ID3D11DepthStencilView* depth = nullptr;
        host_.immediate()->OMGetRenderTargets(1, &color, &depth);
        if (color) color->Release();
        if (depth) depth->Release();
        return {color, depth};
    }
    UINT liveTextures() { return host_.inspection()->LiveObjectsByKind()["Texture2D"]; }

    dx11testing::ReferenceHost host_;
};

TEST_F(PlanarMapTest, ANewMapHasAnEmptyBaseAndAColourAndDepthTarget) {
    std::unique_ptr<UVQ::PlanarMap> map(UVQ::CreatePlanarMap(128, 64, "mirror"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name, "mirror");
    EXPECT_EQ(map->width, 128u);
    EXPECT_EQ(map->height, 64u);
    EXPECT_EQ(map->reserved, 0u);
    // The box starts inverted, with min at the largest float and max at the lowest, so the first
    // point merged into it sets both ends.
    EXPECT_EQ(map->box.min.x, FLT_MAX);
    EXPECT_EQ(map->box.max.z, -FLT_MAX);
    EXPECT_EQ(map->plane.w, 0.0f);
    EXPECT_EQ(map->room, nullptr);
    EXPECT_TRUE(map->surfaceMeshes.empty());
    EXPECT_TRUE(map->meshLists[0].empty() && map->meshLists[1].empty());

    ORQ::FBO* target = map->GetTarget();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetColorView(), nullptr);
    ASSERT_NE(target->GetDepthView(), nullptr);
    EXPECT_FALSE(target->IsMultisampled());
    EXPECT_EQ(target->GetViewport().Width, 128.0f);
    EXPECT_EQ(target->GetViewport().Height, 64.0f);
    EXPECT_NE(target->GetTexture(), nullptr);
}

TEST_F(PlanarMapTest, AMirrorPassBindsClearsAndReturnsToTheBackBuffer) {
    std::unique_ptr<UVQ::PlanarMap> map(UVQ::CreatePlanarMap(8, 8, "mirror"));
    ASSERT_NE(map, nullptr);
    ORQ::FBO* target = map->GetTarget();

    map->Bind();
    EXPECT_EQ(boundTargets(), std::make_pair(target->GetColorView(), target->GetDepthView()));

    map->Clear();
    // A discard leaves contents undefined. The reference device writes a marker byte instead,
    // which makes the discard visible to the test.
    for (BYTE b : bytesOf(target->GetColorView())) ASSERT_EQ(b, d3dref::kDiscardMarker);
    const std::vector<BYTE> depth = bytesOf(target->GetDepthView());
    ASSERT_GE(depth.size(), 4u);
    std::uint32_t texel = 0;
    std::memcpy(&texel, depth.data(), 4);
    // The low 24 bits hold depth and the top 8 stencil, which the mask removes. All ones is the
    // far end, so Clear also resets depth although its colour is only discarded.
    EXPECT_EQ(texel & 0xFFFFFFu, 0xFFFFFFu);  // D24 depth 1.0

    map->Finish();
    for (BYTE b : bytesOf(target->GetDepthView())) ASSERT_EQ(b, d3dref::kDiscardMarker);
    // Binding null in Finish selects the context's own colour and depth views.
    EXPECT_EQ(boundTargets(), std::make_pair(host_.context().renderTargetView(), host_.context().depthStencilView()));
}

// Deleting through QXC::PlanarMap relies on its virtual destructor; without it the target's
// textures would stay in the live count.
TEST_F(PlanarMapTest, DestroyingAMapReleasesItsTarget) {
    const UINT before = liveTextures();
    UVQ::PlanarMap* map = UVQ::CreatePlanarMap(16, 16, "mirror");
    ASSERT_NE(map, nullptr);
    EXPECT_GT(liveTextures(), before);
    // The scene deletes its maps through the base.
    delete static_cast<QXC::PlanarMap*>(map);
    EXPECT_EQ(liveTextures(), before);
}

} // namespace
