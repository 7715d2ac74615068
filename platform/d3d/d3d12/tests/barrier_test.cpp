// Per-subresource state tracking: transitions checked against the tracked states at execution.

#include "fixture12.h"

namespace d3d12test {
namespace {

// Helpers shared by the barrier tests. A transition is only recorded on the list; its before state
// is compared with the tracked state once run executes the list.
class Barriers12 : public Device12Test {
protected:
    // A 4-level, 2-slice texture that starts in COPY_DEST.
    ComPtr<ID3D12Resource> texture() {
        // The arguments after the size are 2 slices and 4 levels, giving subresources 0 to 7,
        // numbered mip + slice * 4.
        return committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 2, 4), D3D12_RESOURCE_STATE_COPY_DEST);
    }
    void transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after,
                    UINT subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES) {
        const auto barrier = CD3DX12_RESOURCE_BARRIER::Transition(resource, before, after, subresource);
        list->ResourceBarrier(1, &barrier);
    }
};

TEST_F(Barriers12, TransitionsAsATable) {
    using S = D3D12_RESOURCE_STATES;
    constexpr S kDest = D3D12_RESOURCE_STATE_COPY_DEST, kRead = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, kTarget = D3D12_RESOURCE_STATE_RENDER_TARGET;
    constexpr UINT kAll = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    struct Step {
        S before, after;
        UINT subresource;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t entries;
    };
    // The first chain takes subresource 3 out and back, so all eight agree again before the last
    // step. In the third case only subresource 5 has left COPY_DEST when the second step claims
    // that state for all, which makes one entry. The fourth names index 8, one past the last.
    const Case cases[] = {
        {"a correct chain", {{kDest, kRead, kAll}, {kRead, kDest, 3}, {kDest, kRead, 3}, {kRead, kTarget, kAll}}, 0},
        {"a wrong before state", {{kRead, kDest, kAll}}, 1},
        {"one subresource moved, then all from the stale state", {{kDest, kRead, 5}, {kDest, kTarget, kAll}}, 1},
        {"a subresource that does not exist", {{kDest, kRead, 8}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tracked states live on in a resource, so each case needs a fresh texture in COPY_DEST.
        auto resource = texture();
        for (const Step& step : c.steps) transition(resource.Get(), step.before, step.after, step.subresource);
        run();
        EXPECT_EQ(log().size(), c.entries);
        // The log outlives a case; without clearing it, the next count would include these
        // entries.
        inspect->ClearDebugLog();
    }
}

TEST_F(Barriers12, TrackedStatesFollowEachSubresource) {
    auto resource = texture();
    // Subresource 6 is mip 2 of slice 1 (2 + 1 * 4). Its seven neighbours must keep their initial
    // state.
    transition(resource.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE, 6);
    run();
    for (UINT sub = 0; sub < 8; ++sub)
        EXPECT_EQ(inspect->TrackedState(resource.Get(), sub), sub == 6 ? D3D12_RESOURCE_STATE_COPY_SOURCE : D3D12_RESOURCE_STATE_COPY_DEST) << sub;
    // Asserted rather than expected, because the next lines index the first record.
    ASSERT_EQ(inspect->Barriers().size(), 1u);
    EXPECT_EQ(inspect->Barriers()[0].subresource, 6u);
    EXPECT_EQ(inspect->Barriers()[0].resource, inspect->ObjectId(resource.Get()));
}

TEST_F(Barriers12, UavBarriersAreRecordedAndCopiesCheckTheirStates) {
    auto uav = buffer(D3D12_HEAP_TYPE_DEFAULT, 256, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    const auto barrier = CD3DX12_RESOURCE_BARRIER::UAV(uav.Get());
    list->ResourceBarrier(1, &barrier);
    // A texture in PIXEL_SHADER_RESOURCE cannot take a copy.
    auto target = committed(D3D12_HEAP_TYPE_DEFAULT, CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1),
                            D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    auto upload = buffer(D3D12_HEAP_TYPE_UPLOAD, 1024, D3D12_RESOURCE_STATE_GENERIC_READ);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
    const auto desc = target->GetDesc();
    // Fills the footprint that the copy source needs. With D3D12's 256-byte row pitch alignment, 4
    // rows of 16 bytes take 3 * 256 + 16 = 784 bytes, which fits the 1024-byte upload buffer.
    device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, nullptr, nullptr, nullptr);
    const CD3DX12_TEXTURE_COPY_LOCATION dst(target.Get(), 0), src(upload.Get(), layout);
    list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    run();
    ASSERT_EQ(inspect->Barriers().size(), 1u);
    EXPECT_EQ(inspect->Barriers()[0].type, D3D12_RESOURCE_BARRIER_TYPE_UAV);
    // The UAV barrier matches the buffer's state and adds nothing, so the single entry belongs to
    // the copy.
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find("PIXEL_SHADER_RESOURCE"), std::string::npos) << log()[0];
    // 4 x 4 texels of 4 bytes are 64 bytes, still zero from the texture's creation.
    EXPECT_EQ(inspect->ResourceBytes(target.Get(), 0), std::vector<BYTE>(64, 0)) << "a refused copy writes nothing";
}

} // namespace
} // namespace d3d12test
