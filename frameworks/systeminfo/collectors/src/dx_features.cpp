/*
 * Turns Direct3D capability queries into named features of a DXDeviceInfo. Two tables list, for
 * each query, the feature number, the block size and the 32-bit fields to record. run sends a
 * zeroed block through the caller's FeatureQuery and hands each listed field to the flag, number
 * or text helper. The Direct3D 12 path ends with a separate query for the highest feature level,
 * whose result goes back to the caller instead of into the record.
 */
#include "dx_features.h"

#include <stdexcept>
#include <vector>

namespace sysinf {

namespace {

// Decides how a raw field is recorded: Flag as true or false, Number unchanged, and the two text
// forms only when the value has a text.
enum class Form { Flag, Number, Tier11, Text12 };

struct Entry {
    Form form;
    const char* name;
    // Must be below the query's bytes / 4, because run uses it directly as an index into the
    // block.
    uint32_t field; // index of the 32-bit field in the data block
};

struct Query {
    int32_t feature;
    // Size of the structure that CheckFeatureSupport expects for this feature; the call fails on a
    // different size. It is a multiple of 4, as the block is built from 32-bit words.
    uint32_t bytes;
    std::vector<Entry> entries;
    uint32_t input = 0; // a value placed in field 0 before the query (D3D12 inputs left 0)
};

constexpr Form F = Form::Flag;
constexpr Form N = Form::Number;
constexpr Form T11 = Form::Tier11;
constexpr Form T12 = Form::Text12;

const std::vector<Query>& d3d11Queries()
{
    // Built once, on the first call. The order of queries and entries becomes the order of the
    // recorded features. A field can be left out: feature 14 has 32 bytes, so 8 words, and word 4
    // is not recorded.
    static const std::vector<Query> queries = {
        {0, 8, {{F, "DriverConcurrentCreates", 0}, {F, "DriverCommandLists", 1}}},
        {1, 4, {{F, "DoublePrecisionFloatShaderOps", 0}}},
        {4, 4, {{F, "ComputeShaders_Plus_RawAndStructuredBuffers_Via_Shader_4_x", 0}}},
        {5, 56,
            {{F, "OutputMergerLogicOp", 0}, {F, "UAVOnlyRenderingForcedSampleCount", 1},
                {F, "DiscardAPIsSeenByDriver", 2}, {F, "FlagsForUpdateAndCopySeenByDriver", 3}, {F, "ClearView", 4},
                {F, "CopyWithOverlap", 5}, {F, "ConstantBufferPartialUpdate", 6}, {F, "ConstantBufferOffsetting", 7},
                {F, "MapNoOverwriteOnDynamicConstantBuffer", 8}, {F, "MapNoOverwriteOnDynamicBufferSRV", 9},
                {F, "MultisampleRTVWithForcedSampleCountOne", 10}, {F, "SAD4ShaderInstructions", 11},
                {F, "ExtendedDoublesShaderInstructions", 12}, {F, "ExtendedResourceSharing", 13}}},
        {6, 4, {{F, "TileBasedDeferredRenderer", 0}}},
        {7, 4, {{F, "FullNonPow2TextureSupport", 0}}},
        {8, 8, {{N, "PixelShaderMinPrecision", 0}, {N, "AllOtherShaderStagesMinPrecision", 1}}},
        {9, 4, {{F, "SupportsDepthAsTextureWithLessEqualComparisonFilter", 0}}},
        {10, 16,
            {{T11, "TiledResourcesTier", 0}, {F, "MinMaxFiltering", 1}, {F, "ClearViewAlsoSupportsDepthOnlyFormats", 2},
                {F, "MapOnDefaultBuffers", 3}}},
        {11, 4, {{F, "SimpleInstancingSupported", 0}}},
        {12, 4, {{F, "GPU Profiling Marker Support", 0}}},
        {13, 16,
            {{F, "FullNonPow2TextureSupported", 0}, {F, "DepthAsTextureWithLessEqualComparisonFilterSupported", 1},
                {F, "SimpleInstancingSupported", 2},
                {F, "TextureCubeFaceRenderTargetWithNonCubeDepthStencilSupported", 3}}},
        {14, 32,
            {{F, "PSSpecifiedStencilRefSupported", 0}, {F, "TypedUAVLoadAdditionalFormats", 1},
                {F, "ROVsSupported", 2}, {T11, "ConservativeRasterizationTier", 3}, {F, "MapOnDefaultTextures", 5},
                {F, "StandardSwizzle", 6}, {F, "UnifiedMemoryArchitecture", 7}}},
        {15, 4, {{F, "VPAndRTArrayIndexFromAnyShaderFeedingRasterizer", 0}}},
        {16, 8, {{N, "MaxGPUVirtualAddressBitsPerResource", 0}, {N, "MaxGPUVirtualAddressBitsPerProcess", 1}}},
        {17, 4, {{F, "ExtendedNV12SharedTextureSupported", 0}}},
    };
    return queries;
}

const std::vector<Query>& d3d12Queries()
{
    // Entries need not follow field order: in feature 0, field 5 is recorded before fields 2 to 4.
    // In feature 1, word 0 is the node index given to the device, so it has no entry and its zero
    // selects the first node.
    static const std::vector<Query> queries = {
        {0, 60,
            {{F, "DoublePrecisionFloatShaderOps", 0}, {F, "OutputMergerLogicOp", 1},
                {F, "PSSpecifiedStencilRefSupported", 5}, {T12, "MinPrecisionSupport", 2},
                {T12, "TiledResourcesTier", 3}, {T12, "ResourceBindingTier", 4},
                {F, "TypedUAVLoadAdditionalFormats", 6}, {F, "ROVsSupported", 7},
                {T12, "ConservativeRasterizationTier", 8}, {N, "MaxGPUVirtualAddressBitsPerResource", 9},
                {F, "StandardSwizzle64KBSupported", 10}, {T12, "CrossNodeSharingTier", 11},
                {F, "CrossAdapterRowMajorTextureSupported", 12},
                {F, "VPAndRTArrayIndexFromAnyShaderFeedingRasterizerSupportedWithoutGSEmulation", 13},
                {T12, "ResourceHeapTier", 14}}},
        {1, 16, {{F, "TileBasedRenderer", 1}, {F, "UMA", 2}, {F, "CacheCoherentUMA", 3}}},
        {6, 8, {{N, "MaxGPUVirtualAddressBitsPerResource", 0}, {N, "MaxGPUVirtualAddressBitsPerProcess", 1}}},
        {7, 4, {{T12, "HighestShaderModel", 0}}},
        {8, 24,
            {{F, "WaveOps", 0}, {N, "WaveLaneCountMin", 1}, {N, "WaveLaneCountMax", 2}, {N, "TotalLaneCount", 3},
                {F, "ExpandedComputeResourceStates", 4}, {F, "Int64ShaderOps", 5}}},
        {12, 4, {{T12, "HighestVersion", 0}}},
    };
    return queries;
}

// Values above 3 give null, which makes run leave the feature out.
const char* tier11Text(uint32_t value)
{
    switch (value) {
    case 0: return "NOT_SUPPORTED";
    case 1: return "TIER_1";
    case 2: return "TIER_2";
    case 3: return "TIER_3";
    default: return nullptr;
    }
}

// Searches by name and value together, because the same number reads differently per feature: 2 is
// "2" for TiledResourcesTier but "1" for CrossNodeSharingTier.
const char* text12(const std::string& name, uint32_t value)
{
    struct Row {
        const char* name;
        uint32_t value;
        const char* text;
    };
    // The names must match those in d3d12Queries exactly; a name changed in only one place drops
    // its feature without an error.
    static const Row rows[] = {
        {"MinPrecisionSupport", 0, "NONE"}, {"MinPrecisionSupport", 1, "10_BIT"}, {"MinPrecisionSupport", 2, "16_BIT"},
        {"TiledResourcesTier", 0, "NOT_SUPPORTED"}, {"TiledResourcesTier", 1, "1"}, {"TiledResourcesTier", 2, "2"},
        {"TiledResourcesTier", 3, "3"}, {"ResourceBindingTier", 1, "1"}, {"ResourceBindingTier", 2, "2"},
        {"ResourceBindingTier", 3, "3"}, {"ConservativeRasterizationTier", 0, "NOT_SUPPORTED"},
        {"ConservativeRasterizationTier", 1, "1"}, {"ConservativeRasterizationTier", 2, "2"},
        {"ConservativeRasterizationTier", 3, "3"}, {"CrossNodeSharingTier", 0, "NOT_SUPPORTED"},
        {"CrossNodeSharingTier", 1, "1_EMULATED"}, {"CrossNodeSharingTier", 2, "1"}, {"CrossNodeSharingTier", 3, "2"},
        {"ResourceHeapTier", 1, "1"}, {"ResourceHeapTier", 2, "2"}, {"HighestShaderModel", 0x51, "5_1"},
        {"HighestShaderModel", 0x60, "6_0"}, {"HighestVersion", 1, "1_0"}, {"HighestVersion", 2, "1_1"},
    };
    for (const Row& row : rows)
        if (name == row.name && value == row.value)
            return row.text;
    // A pair without a row, such as ResourceBindingTier with 0, ends here and is not recorded.
    return nullptr;
}

void run(DXDeviceInfo& info, const FeatureQuery& query, const Query& q)
{
    // One word for each 32-bit field: 56 bytes give 14 words, indexed 0 to 13.
    std::vector<uint32_t> data(q.bytes / 4, 0);
    // A negative result drops all features of this query, while the queries after it still run.
    if (query(q.feature, data.data(), q.bytes) < 0)
        return;
    for (const Entry& e : q.entries) {
        const uint32_t value = data[e.field];
        switch (e.form) {
        case Form::Flag: addFlagFeature(info, e.name, value); break;
        case Form::Number: addNumberFeature(info, e.name, value); break;
        case Form::Tier11:
            if (const char* text = tier11Text(value))
                addTextFeature(info, e.name, text);
            break;
        case Form::Text12:
            if (const char* text = text12(e.name, value))
                addTextFeature(info, e.name, text);
            break;
        }
    }
}

// D3D12_FEATURE_DATA_FEATURE_LEVELS: count, pointer to the requested levels, maximum.
struct FeatureLevels {
    uint32_t count;
    const uint32_t* requested;
    uint32_t maxSupported;
};
// Holds for 8-byte pointers: 4 bytes of count, 4 of padding, 8 of pointer, 4 of maximum and 4 of
// tail padding. A build with 4-byte pointers stops here.
static_assert(sizeof(FeatureLevels) == 24);

} // namespace

void addTextFeature(DXDeviceInfo& info, const std::string& name, const std::string& text)
{
    info.textFeatures.emplace_back(name, text);
}

void addFlagFeature(DXDeviceInfo& info, const std::string& name, uint32_t value)
{
    // Only 1 counts as set; other nonzero values are recorded as false.
    info.flagFeatures.emplace_back(name, value == 1);
}

void addNumberFeature(DXDeviceInfo& info, const std::string& name, uint32_t value)
{
    info.numberFeatures.emplace_back(name, value);
}

void featureLevelVersion(uint32_t featureLevel, int32_t& major, int32_t& minor)
{
    // Cleared first so that a level not listed below yields 0.0 instead of the caller's old
    // values.
    major = 0;
    minor = 0;
    switch (featureLevel) {
    case 0x9100: major = 9; minor = 1; break;
    case 0x9200: major = 9; minor = 2; break;
    case 0x9300: major = 9; minor = 3; break;
    case 0xA000: major = 10; minor = 0; break;
    case 0xA100: major = 10; minor = 1; break;
    case 0xB000: major = 11; minor = 0; break;
    case 0xB100: major = 11; minor = 1; break;
    case 0xC000: major = 12; minor = 0; break;
    case 0xC100: major = 12; minor = 1; break;
    default: break;
    }
}

std::string toUtf8(const wchar_t* text, size_t length)
{
    std::string out;
    // The length test comes first, so an array filled without a terminating zero is not read past
    // its end.
    for (size_t i = 0; i < length && text[i] != 0; ++i) {
        const auto unit = static_cast<uint32_t>(text[i]);
        // wchar_t can be wider than 16 bits, and three bytes hold at most 0xFFFF. A larger value
        // throws, so the caller gets no partial text.
        if (unit > 0xFFFF)
            throw std::range_error("bad conversion");
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            // 0xE9 becomes 0xC3 0xA9: the upper bits give 3, the lower six give 0x29.
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            // 0x20AC becomes 0xE2 0x82 0xAC, from the parts 0x2, 0x02 and 0x2C.
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

void appendD3D11Features(DXDeviceInfo& info, const FeatureQuery& query)
{
    for (const Query& q : d3d11Queries())
        run(info, query, q);
}

uint32_t appendD3D12Features(DXDeviceInfo& info, const FeatureQuery& query)
{
    for (const Query& q : d3d12Queries())
        run(info, query, q);
    static const uint32_t requested[] = {0xC100, 0xC000, 0xB100, 0xB000};
    // The count must equal the length of `requested`. The device answers with the highest level
    // from that list, so hardware beyond 12_1 is still reported as 12_1.
    FeatureLevels levels{4, requested, 0xB000};
    // 11_0 is a sound fallback for a device from D3D12Library::createDevice, which asks for that
    // level as the minimum.
    if (query(2, &levels, sizeof levels) < 0)
        return 0xB000;
    return levels.maxSupported;
}

} // namespace sysinf
