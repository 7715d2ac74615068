/*
 * Runs the DirectX collector against reference adapters described in code and checks which
 * adapters get a record and what it holds. The first test installs no adapter; the others go
 * through collect(), which installs a list as the process-wide system and runs collectDXInfo on a
 * fresh SystemInfo. The tests cover adapter filtering, identity, feature levels and the feature
 * queries, where a failing query must cost its own entries and nothing more.
 */
#include <gtest/gtest.h>

#include "systeminfo/api_collectors.h"

#include <d3dref/system.h>

#include <cwchar>

namespace sysinf {
namespace {

using d3dref::AdapterDesc;

TEST(DXInfoCollector, FindsNoAdapterHereAndLeavesTheRecordsAlone) {
    SystemInfo info;
    collectDXInfo(info);
    EXPECT_FALSE(info.hasDirectX);
    EXPECT_FALSE(info.hasDirectX12);
    EXPECT_TRUE(info.directx.devices.empty());
    EXPECT_TRUE(info.directx12.devices.empty());
    // Comparing whole records also covers the parts of SystemInfo that this collector has no
    // business changing.
    EXPECT_EQ(info, SystemInfo{});
}

AdapterDesc adapter(const wchar_t* name, UINT vendor, UINT device, UINT flags = 0) {
    AdapterDesc a;
    // Description holds 128 characters; copying at most 127 leaves the last one for the
    // terminator.
    std::wcsncpy(a.desc.Description, name, 127);
    a.desc.VendorId = vendor;
    a.desc.DeviceId = device;
    a.desc.Flags = flags;
    // 4 GiB. The operand is widened to SIZE_T first, since 4 << 30 does not fit an int.
    a.desc.DedicatedVideoMemory = SIZE_T{4} << 30;
    return a;
}

class DXInfoOnReferenceAdapters : public ::testing::Test {
protected:
    // The adapter list is process-wide, so it is reset here to keep one test's adapters out of the
    // next.
    void TearDown() override { d3dref::resetSystem(); }
    // Each call installs its own list and fills a new record, so a test can call it repeatedly in
    // a loop without results adding up.
    SystemInfo collect(std::vector<AdapterDesc> adapters) {
        d3dref::setSystem({std::move(adapters)});
        SystemInfo info;
        collectDXInfo(info);
        return info;
    }
};

TEST_F(DXInfoOnReferenceAdapters, TwoHardwareAdaptersInOrderWithTheirIdentity) {
    AdapterDesc first = adapter(L"Reference \u00c4dapter \u20ac", 0x10de, 0x1b80);
    // Low part first, then the signed high part. High -2 is 0xfffffffe, so the joined value is
    // 0xfffffffe89abcdef. The low part has its top bit set as well, so extending its sign would
    // corrupt the upper half.
    first.desc.AdapterLuid = {0x89abcdef, -2};
    AdapterDesc second = adapter(L"Second", 0x1002, 0x67df);
    second.desc.AdapterLuid = {7, 1};
    second.maxFeatureLevel = D3D_FEATURE_LEVEL_10_0;
    // The skipped adapter sits in the middle, so the test also shows that it leaves no gap in the
    // device list.
    const SystemInfo info = collect({first, adapter(L"Skipped", 0x1414, 0x8c), second});

    EXPECT_TRUE(info.hasDirectX);
    EXPECT_FALSE(info.hasDirectX12) << "none of these adapters creates Direct3D 12 devices";
    EXPECT_TRUE(info.directx12.devices.empty());
    ASSERT_EQ(info.directx.devices.size(), 2u);
    const DXDeviceInfo& a = info.directx.devices[0];
    // The literal is split after \x84 because a hex escape takes in all hex digits that follow,
    // and the d and a of "dapter" are such digits.
    EXPECT_EQ(a.name, "Reference \xc3\x84" "dapter \xe2\x82\xac");
    EXPECT_EQ(a.vendorID, 0x10deu);
    EXPECT_EQ(a.deviceID, 0x1b80u);
    EXPECT_EQ(a.luid, 0xfffffffe89abcdefull);
    EXPECT_EQ(a.featureLevelMajor, 11);
    EXPECT_EQ(a.featureLevelMinor, 1);
    const DXDeviceInfo& b = info.directx.devices[1];
    EXPECT_EQ(b.name, "Second");
    // High 1 and low 7 join as (1 << 32) + 7.
    EXPECT_EQ(b.luid, 0x100000007ull);
    EXPECT_EQ(b.featureLevelMajor, 10);
    EXPECT_EQ(b.featureLevelMinor, 0);
}

TEST_F(DXInfoOnReferenceAdapters, SoftwareAndBasicRenderAdaptersAreLeftOut) {
    struct Case {
        UINT vendor, device, flags;
        bool described;
    };
    // Vendor 0x1414 and device 0x8c must match together to exclude an adapter: 0x1414 with 0x8d
    // and 0x1415 with 0x8c are both described. The software flag excludes by itself, the remote
    // flag does not.
    const Case cases[] = {{0x1414, 0x8c, 0, false}, {0x10de, 0x1b80, DXGI_ADAPTER_FLAG_SOFTWARE, false},
                          {0x1414, 0x8d, 0, true}, {0x1415, 0x8c, 0, true}, {0x10de, 0x8c, DXGI_ADAPTER_FLAG_REMOTE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << "/" << c.device << " flags " << c.flags);
        const SystemInfo info = collect({adapter(L"A", c.vendor, c.device, c.flags)});
        EXPECT_EQ(info.hasDirectX, c.described);
        EXPECT_EQ(info.directx.devices.size(), c.described ? 1u : 0u);
        EXPECT_FALSE(info.hasDirectX12);
    }
}

TEST_F(DXInfoOnReferenceAdapters, EachLevelOfTheLadder) {
    struct Case {
        D3D_FEATURE_LEVEL max;
        int major, minor;
    };
    const Case cases[] = {{D3D_FEATURE_LEVEL_11_1, 11, 1}, {D3D_FEATURE_LEVEL_11_0, 11, 0}, {D3D_FEATURE_LEVEL_10_1, 10, 1},
                          {D3D_FEATURE_LEVEL_10_0, 10, 0}, {D3D_FEATURE_LEVEL_9_3, 9, 3},  {D3D_FEATURE_LEVEL_9_2, 9, 2},
                          {D3D_FEATURE_LEVEL_9_1, 9, 1}};
    for (const Case& c : cases) {
        AdapterDesc a = adapter(L"A", 0x8086, 0x3e92);
        // Caps what the adapter can create, so the record must show this level and not a higher
        // one.
        a.maxFeatureLevel = c.max;
        const SystemInfo info = collect({a});
        ASSERT_EQ(info.directx.devices.size(), 1u) << std::hex << c.max;
        EXPECT_EQ(info.directx.devices[0].featureLevelMajor, c.major) << std::hex << c.max;
        EXPECT_EQ(info.directx.devices[0].featureLevelMinor, c.minor) << std::hex << c.max;
    }

    // No level at all: the adapter gets no record, the next one still does.
    AdapterDesc none = adapter(L"None", 0x8086, 1);
    // Device creation fails at each level, unlike an adapter that is merely capped at a low one.
    none.createsDevices = false;
    const SystemInfo info = collect({none, adapter(L"Next", 0x8086, 2)});
    ASSERT_EQ(info.directx.devices.size(), 1u);
    EXPECT_EQ(info.directx.devices[0].name, "Next");
}

using Flags = PairList<bool>;
using Numbers = PairList<uint32_t>;
using Texts = PairList<std::string>;

// Every field answers 1 except the tiers (2 and 3) and the numbers.
AdapterDesc answeringAdapter() {
    AdapterDesc a = adapter(L"Answers", 0x10de, 0x2204);
    // The feature codes whose answers are plain flags. Fourteen ones are enough for the longest,
    // D3D11_FEATURE_D3D11_OPTIONS, which yields 14 entries.
    for (int f : {0, 1, 4, 5, 6, 7, 9, 11, 12, 13, 15, 17})
        a.answers[static_cast<D3D11_FEATURE>(f)] = std::vector<UINT>(14, 1);
    // Replaces the ones that the loop stored under code 0, so it has to come after the loop.
    a.answers[D3D11_FEATURE_THREADING] = {1, 2};  // 2 is not a yes
    a.answers[D3D11_FEATURE_SHADER_MIN_PRECISION_SUPPORT] = {3, 1};
    // The tiled resources tier, then three flags, of which the middle one is off.
    a.answers[D3D11_FEATURE_D3D11_OPTIONS1] = {2, 1, 0, 1};
    // Three flags, the conservative rasterization tier 3, a second tiled resources tier, then
    // three flags. The second tiled tier gets no entry: the expected texts hold TiledResourcesTier
    // once, from the query above.
    a.answers[D3D11_FEATURE_D3D11_OPTIONS2] = {1, 0, 1, 3, 2, 1, 0, 1};
    a.answers[D3D11_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT] = {40, 47};
    return a;
}

TEST_F(DXInfoOnReferenceAdapters, EveryQueryAnswersIntoTheRecord) {
    const SystemInfo info = collect({answeringAdapter()});
    ASSERT_EQ(info.directx.devices.size(), 1u);
    const DXDeviceInfo& d = info.directx.devices[0];
    // The order is that of the queries and, within one, of its fields. SimpleInstancingSupported
    // is listed twice because D3D11_FEATURE_D3D9_SIMPLE_INSTANCING_SUPPORT and
    // D3D11_FEATURE_D3D9_OPTIONS1 both report it.
    const Flags flags = {{"DriverConcurrentCreates", true}, {"DriverCommandLists", false},
        {"DoublePrecisionFloatShaderOps", true}, {"ComputeShaders_Plus_RawAndStructuredBuffers_Via_Shader_4_x", true},
        {"OutputMergerLogicOp", true}, {"UAVOnlyRenderingForcedSampleCount", true}, {"DiscardAPIsSeenByDriver", true},
        {"FlagsForUpdateAndCopySeenByDriver", true}, {"ClearView", true}, {"CopyWithOverlap", true},
        {"ConstantBufferPartialUpdate", true}, {"ConstantBufferOffsetting", true},
        {"MapNoOverwriteOnDynamicConstantBuffer", true}, {"MapNoOverwriteOnDynamicBufferSRV", true},
        {"MultisampleRTVWithForcedSampleCountOne", true}, {"SAD4ShaderInstructions", true},
        {"ExtendedDoublesShaderInstructions", true}, {"ExtendedResourceSharing", true},
        {"TileBasedDeferredRenderer", true}, {"FullNonPow2TextureSupport", true},
        {"SupportsDepthAsTextureWithLessEqualComparisonFilter", true}, {"MinMaxFiltering", true},
        {"ClearViewAlsoSupportsDepthOnlyFormats", false}, {"MapOnDefaultBuffers", true},
        {"SimpleInstancingSupported", true}, {"GPU Profiling Marker Support", true},
        {"FullNonPow2TextureSupported", true}, {"DepthAsTextureWithLessEqualComparisonFilterSupported", true},
        {"SimpleInstancingSupported", true}, {"TextureCubeFaceRenderTargetWithNonCubeDepthStencilSupported", true},
        {"PSSpecifiedStencilRefSupported", true}, {"TypedUAVLoadAdditionalFormats", false}, {"ROVsSupported", true},
        {"MapOnDefaultTextures", true}, {"StandardSwizzle", false}, {"UnifiedMemoryArchitecture", true},
        {"VPAndRTArrayIndexFromAnyShaderFeedingRasterizer", true}, {"ExtendedNV12SharedTextureSupported", true}};
    EXPECT_EQ(d.flagFeatures, flags);
    const Numbers numbers = {{"PixelShaderMinPrecision", 3}, {"AllOtherShaderStagesMinPrecision", 1},
        {"MaxGPUVirtualAddressBitsPerResource", 40}, {"MaxGPUVirtualAddressBitsPerProcess", 47}};
    EXPECT_EQ(d.numberFeatures, numbers);
    const Texts texts = {{"TiledResourcesTier", "TIER_2"}, {"ConservativeRasterizationTier", "TIER_3"}};
    EXPECT_EQ(d.textFeatures, texts);
}

TEST_F(DXInfoOnReferenceAdapters, AFailingQueryLeavesOnlyItsEntriesOut) {
    const SystemInfo all = collect({answeringAdapter()});
    // Refers into the record above, which therefore has to stay alive through the loop.
    const DXDeviceInfo& full = all.directx.devices.at(0);
    struct Case {
        D3D11_FEATURE feature;
        size_t flags, numbers, texts;  // entries the query contributes
    };
    // The columns add up to 38 flags, 4 numbers and 2 texts, the whole record of the answering
    // adapter, so a new query needs a row here too.
    const Case cases[] = {{D3D11_FEATURE_THREADING, 2, 0, 0}, {D3D11_FEATURE_DOUBLES, 1, 0, 0},
        {D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS, 1, 0, 0}, {D3D11_FEATURE_D3D11_OPTIONS, 14, 0, 0},
        {D3D11_FEATURE_ARCHITECTURE_INFO, 1, 0, 0}, {D3D11_FEATURE_D3D9_OPTIONS, 1, 0, 0},
        {D3D11_FEATURE_SHADER_MIN_PRECISION_SUPPORT, 0, 2, 0}, {D3D11_FEATURE_D3D9_SHADOW_SUPPORT, 1, 0, 0},
        {D3D11_FEATURE_D3D11_OPTIONS1, 3, 0, 1}, {D3D11_FEATURE_D3D9_SIMPLE_INSTANCING_SUPPORT, 1, 0, 0},
        {D3D11_FEATURE_MARKER_SUPPORT, 1, 0, 0}, {D3D11_FEATURE_D3D9_OPTIONS1, 4, 0, 0},
        {D3D11_FEATURE_D3D11_OPTIONS2, 6, 0, 1}, {D3D11_FEATURE_D3D11_OPTIONS3, 1, 0, 0},
        {D3D11_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT, 0, 2, 0}, {D3D11_FEATURE_D3D11_OPTIONS4, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feature);
        AdapterDesc a = answeringAdapter();
        a.failing = {c.feature};
        const SystemInfo info = collect({a});
        ASSERT_EQ(info.directx.devices.size(), 1u);
        const DXDeviceInfo& d = info.directx.devices[0];
        EXPECT_EQ(d.flagFeatures.size(), full.flagFeatures.size() - c.flags);
        EXPECT_EQ(d.numberFeatures.size(), full.numberFeatures.size() - c.numbers);
        EXPECT_EQ(d.textFeatures.size(), full.textFeatures.size() - c.texts);
        // Identity and level do not come from these queries and must survive the failure of any
        // one of them.
        EXPECT_EQ(d.name, "Answers");
        EXPECT_EQ(d.featureLevelMajor, 11);
    }
}

TEST_F(DXInfoOnReferenceAdapters, TierAnswersOutsideTheTableAppendNothing) {
    AdapterDesc a = adapter(L"Tiers", 0x10de, 1);
    a.answers[D3D11_FEATURE_D3D11_OPTIONS1] = {4};
    // Zero is treated differently per tier: conservative rasterization has a text for it,
    // NOT_SUPPORTED, so this entry appears, while the tiled tier 4 above has none and is left out.
    a.answers[D3D11_FEATURE_D3D11_OPTIONS2] = {0, 0, 0, 0};
    const SystemInfo info = collect({a});
    const Texts texts = {{"ConservativeRasterizationTier", "NOT_SUPPORTED"}};
    EXPECT_EQ(info.directx.devices.at(0).textFeatures, texts);
}

} // namespace
} // namespace sysinf
