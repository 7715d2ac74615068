/*
 * Drives the Direct3D 12 feature code with scripted answers and checks the entries it appends,
 * their order, the buffer sizes it passes and the feature level it returns. ScriptedDevice12
 * stands in for the device: its query() yields the callback that appendD3D12Features calls with a
 * feature code, a buffer and a size. The last test checks the helpers that turn raw levels, wide
 * text and flag words into record values.
 */
#include <gtest/gtest.h>

#include "dx_features.h"

#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace sysinf {
namespace {

// Answers Direct3D 12 queries from a table of 32-bit fields; the feature-levels query (2) gets
// its maximum from `maxLevel`.
struct ScriptedDevice12 {
    // Answers by feature code, one word per 32-bit field. A code with no entry still succeeds and
    // leaves the caller's buffer as it was.
    std::map<int32_t, std::vector<uint32_t>> answers;
    std::set<int32_t> failing;
    uint32_t maxLevel = 0xC000;
    std::map<int32_t, uint32_t> sizes;

    FeatureQuery query()
    {
        // Captures this, so the device must outlive the returned callback.
        return [this](int32_t feature, void* data, uint32_t size) -> int32_t {
            // Noted before the failure check, so failing queries are recorded too.
            sizes[feature] = size;
            if (failing.count(feature))
                return -1;
            if (feature == 2) {
                // The 24 bytes are a count in word 0, padding, an 8-byte pointer in words 2 and 3,
                // the maximum level in word 4 and padding. This layout assumes 64-bit pointers.
                uint32_t fields[6];
                std::memcpy(fields, data, sizeof fields);
                EXPECT_EQ(fields[0], 4u);
                EXPECT_EQ(fields[4], 0xB000u) << "maximum pre-set to 11_0";
                const uint32_t* requested;
                std::memcpy(&requested, fields + 2, sizeof requested);
                EXPECT_EQ(requested[0], 0xC100u);
                EXPECT_EQ(requested[3], 0xB000u);
                std::memcpy(static_cast<char*>(data) + 16, &maxLevel, 4);
                return 0;
            }
            const auto it = answers.find(feature);
            // Bounded by both sizes: a long answer is cut to the caller's buffer, a short one
            // leaves the rest of it untouched.
            if (it != answers.end())
                std::memcpy(data, it->second.data(), std::min<size_t>(size, it->second.size() * 4));
            return 0;
        };
    }
};

ScriptedDevice12 answering()
{
    ScriptedDevice12 d;
    // Fifteen words, matching the 60-byte query. The eighth, for ROVsSupported, is 2 and ends up
    // false, because a flag counts as set only when it is exactly 1.
    d.answers[0] = {1, 0, 2, 3, 2, 1, 1, 2, 1, 40, 1, 1, 1, 0, 2};
    d.answers[1] = {0, 1, 1, 0};
    // The first word is the node index, so four words give three flags.
    d.answers[6] = {40, 47};
    d.answers[7] = {0x60};
    d.answers[8] = {1, 32, 64, 2560, 1, 1};
    d.answers[12] = {2};
    return d;
}

TEST(D3D12Features, EveryQueryWithItsSizeAndEntries)
{
    ScriptedDevice12 device = answering();
    DXDeviceInfo info;
    EXPECT_EQ(appendD3D12Features(info, device.query()), 0xC000u);
    const std::map<int32_t, uint32_t> sizes = {{0, 60}, {1, 16}, {2, 24}, {6, 8}, {7, 4}, {8, 24}, {12, 4}};
    EXPECT_EQ(device.sizes, sizes);
    const PairList<bool> flags = {{"DoublePrecisionFloatShaderOps", true}, {"OutputMergerLogicOp", false},
        {"PSSpecifiedStencilRefSupported", true}, {"TypedUAVLoadAdditionalFormats", true}, {"ROVsSupported", false},
        {"StandardSwizzle64KBSupported", true}, {"CrossAdapterRowMajorTextureSupported", true},
        {"VPAndRTArrayIndexFromAnyShaderFeedingRasterizerSupportedWithoutGSEmulation", false},
        {"TileBasedRenderer", true}, {"UMA", true}, {"CacheCoherentUMA", false}, {"WaveOps", true},
        {"ExpandedComputeResourceStates", true}, {"Int64ShaderOps", true}};
    EXPECT_EQ(info.flagFeatures, flags);
    const PairList<std::string> texts = {{"MinPrecisionSupport", "16_BIT"}, {"TiledResourcesTier", "3"},
        {"ResourceBindingTier", "2"}, {"ConservativeRasterizationTier", "1"}, {"CrossNodeSharingTier", "1_EMULATED"},
        {"ResourceHeapTier", "2"}, {"HighestShaderModel", "6_0"}, {"HighestVersion", "1_1"}};
    EXPECT_EQ(info.textFeatures, texts);
    // The per-resource address bits appear twice because queries 0 and 6 both report them, and the
    // list keeps both.
    const PairList<uint32_t> numbers = {{"MaxGPUVirtualAddressBitsPerResource", 40},
        {"MaxGPUVirtualAddressBitsPerResource", 40}, {"MaxGPUVirtualAddressBitsPerProcess", 47},
        {"WaveLaneCountMin", 32}, {"WaveLaneCountMax", 64}, {"TotalLaneCount", 2560}};
    EXPECT_EQ(info.numberFeatures, numbers);
}

TEST(D3D12Features, AnswersOutsideTheTextTablesAppendNothing)
{
    ScriptedDevice12 device;
    // Values without a text: 3 for the minimum precision, 4 for three of the tiers, and 0 for the
    // binding and heap tiers.
    device.answers[0] = {0, 0, 3, 4, 0, 0, 0, 0, 4, 0, 0, 4, 0, 0, 0};
    device.answers[7] = {0x61};
    device.answers[12] = {3};
    DXDeviceInfo info;
    appendD3D12Features(info, device.query());
    EXPECT_TRUE(info.textFeatures.empty()) << info.textFeatures.front().first;
}

TEST(D3D12Features, AFailingQueryLeavesOnlyItsEntriesOut)
{
    struct Case {
        int32_t feature;
        size_t flags, texts, numbers;
    };
    // Entries lost per failing query. The columns add up to 14 flags, 8 texts and 6 numbers, the
    // full record, so no entry goes unaccounted for.
    const Case cases[] = {{0, 8, 6, 1}, {1, 3, 0, 0}, {6, 0, 0, 2}, {7, 0, 1, 0}, {8, 3, 0, 3}, {12, 0, 1, 0}};
    DXDeviceInfo full;
    ScriptedDevice12 all = answering();
    appendD3D12Features(full, all.query());
    for (const Case& c : cases) {
        ScriptedDevice12 device = answering();
        device.failing = {c.feature};
        DXDeviceInfo info;
        EXPECT_EQ(appendD3D12Features(info, device.query()), 0xC000u) << c.feature;
        EXPECT_EQ(info.flagFeatures.size(), full.flagFeatures.size() - c.flags) << c.feature;
        EXPECT_EQ(info.textFeatures.size(), full.textFeatures.size() - c.texts) << c.feature;
        EXPECT_EQ(info.numberFeatures.size(), full.numberFeatures.size() - c.numbers) << c.feature;
    }
    ScriptedDevice12 device = answering();
    // Tested apart because this query appends no entry; its failure shows in the returned level.
    device.failing = {2};
    DXDeviceInfo info;
    EXPECT_EQ(appendD3D12Features(info, device.query()), 0xB000u) << "11_0 when the levels query fails";
}

TEST(DXFeatureValues, LevelsTextsAndFlags)
{
    struct Case {
        uint32_t level;
        int32_t major, minor;
    };
    const Case cases[] = {{0x9100, 9, 1}, {0x9200, 9, 2}, {0x9300, 9, 3}, {0xA000, 10, 0}, {0xA100, 10, 1},
        {0xB000, 11, 0}, {0xB100, 11, 1}, {0xC000, 12, 0}, {0xC100, 12, 1}, {0xC200, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        // Start values that no case expects, so an unknown level must write both zeros itself.
        int32_t major = -1, minor = -1;
        featureLevelVersion(c.level, major, minor);
        EXPECT_EQ(major, c.major) << std::hex << c.level;
        EXPECT_EQ(minor, c.minor) << std::hex << c.level;
    }

    // Conversion stops at the zero, so Z never appears. The two surrogates 0xD83D and 0xDE00 are
    // encoded separately, three bytes each, not joined into one four-byte character.
    const wchar_t text[] = {L'A', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0, L'Z'};
    EXPECT_EQ(toUtf8(text, 7), "A\xc3\xa9\xe2\x82\xac\xed\xa0\xbd\xed\xb8\x80");
    // Here the length limit ends the text before any terminator is reached.
    EXPECT_EQ(toUtf8(text, 2), "A\xc3\xa9");
    // Above 0xFFFF, so it does not fit one 16-bit unit; this needs a wchar_t wider than 16 bits.
    const wchar_t beyond[] = {static_cast<wchar_t>(0x1F600), 0};
    EXPECT_THROW(toUtf8(beyond, 2), std::range_error);

    DXDeviceInfo info;
    addFlagFeature(info, "a", 1);
    addFlagFeature(info, "b", 2);
    addFlagFeature(info, "c", 0);
    const PairList<bool> flags = {{"a", true}, {"b", false}, {"c", false}};
    EXPECT_EQ(info.flagFeatures, flags);
}

} // namespace
} // namespace sysinf
