// The light's ring of occlusion queries: which slot is begun, which one the flare pass may read,
// the factory, and the queries the light owns, on the reference device.

#include <gtest/gtest.h>

#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_light.h"

namespace {

class LightQueryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host_.isValid()); }

    ID3D11Query* predicate() {
        const D3D11_QUERY_DESC desc{D3D11_QUERY_OCCLUSION_PREDICATE, 0};
        ID3D11Query* query = nullptr;
        EXPECT_EQ(host_.device()->CreateQuery(&desc, &query), S_OK);
        return query;
    }
    void handFourQueries(UVQ::Light& light) {
        for (ID3D11Query*& q : queries_) q = predicate();
        light.SetQueries(queries_[0], queries_[1], queries_[2], queries_[3]);
    }
    UINT livePredicates() { return host_.inspection()->LiveObjectsByKind()["Predicate"]; }

    dx11testing::ReferenceHost host_;
    ID3D11Query* queries_[4] = {};
};

TEST_F(LightQueryTest, FactoryMakesALightWithAnEmptyRingUnderItsParent) {
    QXC::Node parent("root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    UVQ::UVQLightFactory factory;
    QXC::FactoryBase& base = factory;
    auto* light = dynamic_cast<UVQ::Light*>(base.Create("lamp", &parent, nullptr));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->ownName, "lamp");
    ASSERT_EQ(parent.children.size(), 1u);
    EXPECT_EQ(parent.children[0], light);
    EXPECT_EQ(light->GetCurrentSlot(), 0u);
    EXPECT_EQ(light->IsOldestQueryIssued(), 0);
    EXPECT_EQ(light->GetOldestQuery(), nullptr);
    EXPECT_EQ(light->BeginQuery(), nullptr);
}

// A light that never passed its test has no issued slot, so the flare pass never polls it.
TEST_F(LightQueryTest, NoSlotIsIssuedUntilAQueryIsBegun) {
    UVQ::Light light("lamp", nullptr, nullptr);
    handFourQueries(light);
    for (int frame = 0; frame < 9; ++frame) {
        light.AdvanceQuery();
        EXPECT_EQ(light.IsOldestQueryIssued(), 0) << frame;
    }
}

// Each begun slot becomes the oldest one three advances later.
TEST_F(LightQueryTest, TheOldestSlotIsTheOneBegunThreeAdvancesAgo) {
    UVQ::Light light("lamp", nullptr, nullptr);
    handFourQueries(light);
    const std::uint32_t expectedSlots[] = {1, 2, 3, 0, 1, 2};
    for (std::uint32_t frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        light.AdvanceQuery();
        EXPECT_EQ(light.GetCurrentSlot(), expectedSlots[frame]);
        ID3D11Query* begun = light.BeginQuery();
        EXPECT_EQ(begun, queries_[expectedSlots[frame]]);
        // Slots 2, 3 and 0 are issued from frames 1, 2 and 3 on; the oldest is issued once all
        // four were used.
        EXPECT_EQ(light.IsOldestQueryIssued(), frame >= 3 ? 1 : 0);
        EXPECT_EQ(light.GetOldestQuery(), queries_[(expectedSlots[frame] + 1) % 4]);
    }
}

// The flare pass reads the predicate of the oldest slot: the answer for the query begun there.
TEST_F(LightQueryTest, TheOldestQueryAnswersAfterThePollsTheDeviceNeeds) {
    UVQ::Light light("lamp", nullptr, nullptr);
    handFourQueries(light);
    host_.inspection()->SetOcclusionResult(12, TRUE);
    host_.inspection()->SetQueryPollsBeforeDone(2);
    for (int frame = 0; frame < 4; ++frame) {
        light.AdvanceQuery();
        ID3D11Query* query = light.BeginQuery();
        host_.immediate()->Begin(query);
        host_.immediate()->End(query);
    }
    ASSERT_EQ(light.IsOldestQueryIssued(), 1);
    BOOL visible = FALSE;
    EXPECT_EQ(host_.immediate()->GetData(light.GetOldestQuery(), &visible, sizeof(visible), 0), S_FALSE);
    EXPECT_EQ(host_.immediate()->GetData(light.GetOldestQuery(), &visible, sizeof(visible), 0), S_FALSE);
    EXPECT_EQ(host_.immediate()->GetData(light.GetOldestQuery(), &visible, sizeof(visible), 0), S_OK);
    EXPECT_EQ(visible, TRUE);
}

TEST_F(LightQueryTest, TheLightReleasesTheQueriesItHolds) {
    const UINT before = livePredicates();
    {
        UVQ::Light light("lamp", nullptr, nullptr);
        handFourQueries(light);
        EXPECT_EQ(livePredicates(), before + 4);
        // Handing over a new set releases the old one.
        handFourQueries(light);
        EXPECT_EQ(livePredicates(), before + 4);
    }
    EXPECT_EQ(livePredicates(), before);
}

} // namespace
