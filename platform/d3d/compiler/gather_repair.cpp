/*
 * Rewrites a SPIR-V word stream without the Bias operand on depth-comparing gathers. A first walk
 * copies instructions to a new vector, shortening those gathers and noting whether a gather copied
 * unchanged has a Bias or Lod operand. If none has, a second walk drops the capability and
 * extension declarations. The caller's vector is replaced only at the end, so an early return
 * leaves it untouched.
 */
#include "gather_repair.h"

#include <glslang/SPIRV/spirv.hpp>

#include <cstring>
#include <string_view>

namespace d3dref::shader {
namespace {

constexpr size_t kHeaderWords = 5;
constexpr std::string_view kBiasLodExtension = "SPV_AMD_texture_gather_bias_lod";

// Words of an OpImage*Gather: result type, result, sampled image, coordinate, component or
// comparison value, then the image-operand mask and the operands it names, Bias first.
constexpr size_t kMaskWord = 6, kBiasWord = 7;

bool isGather(uint32_t opcode) {
    return opcode == spv::OpImageGather || opcode == spv::OpImageDrefGather || opcode == spv::OpImageSparseGather ||
           opcode == spv::OpImageSparseDrefGather;
}

bool isCompareGather(uint32_t opcode) { return opcode == spv::OpImageDrefGather || opcode == spv::OpImageSparseDrefGather; }

// Image operands are optional, so an instruction that ends before the mask word counts as having
// none.
uint32_t maskOf(const uint32_t* instruction, uint32_t count) { return count > kMaskWord ? instruction[kMaskWord] : 0; }

bool namesBiasLodExtension(const uint32_t* instruction, uint32_t count) {
    const char* text = reinterpret_cast<const char*>(instruction + 1);
    // Limits the string search to this instruction's own words, even if the terminating zero is
    // absent.
    const size_t bytes = (count - 1) * sizeof(uint32_t);
    return std::string_view(text, strnlen(text, bytes)) == kBiasLodExtension;
}

} // namespace

unsigned removeCompareGatherBias(std::vector<uint32_t>& words) {
    if (words.size() < kHeaderWords) return 0;
    std::vector<uint32_t> out(words.begin(), words.begin() + kHeaderWords);
    out.reserve(words.size());
    unsigned mended = 0;
    bool levelOperandsLeft = false;
    for (size_t at = kHeaderWords; at < words.size();) {
        const uint32_t* instruction = words.data() + at;
        const uint32_t count = instruction[0] >> spv::WordCountShift, opcode = instruction[0] & spv::OpCodeMask;
        if (count == 0 || at + count > words.size()) return 0;  // not well formed: left to the validator
        at += count;
        const uint32_t mask = isGather(opcode) ? maskOf(instruction, count) : 0;
        if (isCompareGather(opcode) && (mask & spv::ImageOperandsBiasMask) && count > kBiasWord) {
            const uint32_t rest = mask & ~uint32_t(spv::ImageOperandsBiasMask);
            // The Bias value always goes, and the mask word goes too once no bit is left. A gather
            // of 8 words with only Bias shrinks to 6; one of 9 words with Bias and a constant
            // offset becomes 8 and keeps its mask.
            const uint32_t kept = count - (rest ? 1 : 2);
            out.push_back((kept << spv::WordCountShift) | opcode);
            out.insert(out.end(), instruction + 1, instruction + kMaskWord);
            if (rest) out.push_back(rest);
            out.insert(out.end(), instruction + kBiasWord + 1, instruction + count);
            ++mended;
            continue;
        }
        if (mask & (spv::ImageOperandsBiasMask | spv::ImageOperandsLodMask)) levelOperandsLeft = true;
        out.insert(out.end(), instruction, instruction + count);
    }
    if (!mended) return 0;
    // Declarations precede the code that uses them, so whether they can go is known only after the
    // first walk.
    if (!levelOperandsLeft) {
        std::vector<uint32_t> pruned(out.begin(), out.begin() + kHeaderWords);
        for (size_t at = kHeaderWords; at < out.size();) {
            const uint32_t* instruction = out.data() + at;
            // No bounds check is needed here, as these lengths were checked or computed in the
            // first walk.
            const uint32_t count = instruction[0] >> spv::WordCountShift, opcode = instruction[0] & spv::OpCodeMask;
            at += count;
            if (opcode == spv::OpCapability && count == 2 && instruction[1] == spv::CapabilityImageGatherBiasLodAMD) continue;
            if (opcode == spv::OpExtension && namesBiasLodExtension(instruction, count)) continue;
            pruned.insert(pruned.end(), instruction, instruction + count);
        }
        out.swap(pruned);
    }
    words.swap(out);
    return mended;
}

} // namespace d3dref::shader
