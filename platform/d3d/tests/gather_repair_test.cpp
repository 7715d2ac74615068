// The repair of glslang's comparing gathers, on hand-assembled modules.

#include "gather_repair.h"

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>

#include <string>
#include <vector>

namespace {

// A fragment shader that gathers from a depth texture; `gathers` are the gather instructions,
// `biasLod` puts in the capability and extension that allow a gather's Bias and Lod operands.
std::string module(const std::string& gathers, bool biasLod) {
    // The inserted text has to define %first, since the tail stores it to %out, and may use the
    // constants, %coord, %image_state and %depth_in declared here. SPIR-V fixes the order of
    // sections, so the optional capability and extension go between the Shader capability and the
    // memory model. The image is declared as a depth image, which suits the comparing gathers.
    return std::string("OpCapability Shader\n") +
           (biasLod ? "OpCapability ImageGatherBiasLodAMD\nOpExtension \"SPV_AMD_texture_gather_bias_lod\"\n" : "") +
           R"(OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %uv %out
OpExecutionMode %main OriginUpperLeft
OpDecorate %texture DescriptorSet 0
OpDecorate %texture Binding 0
OpDecorate %sampler DescriptorSet 0
OpDecorate %sampler Binding 1
OpDecorate %uv Location 0
OpDecorate %out Location 0
%void = OpTypeVoid
%function = OpTypeFunction %void
%float = OpTypeFloat 32
%int = OpTypeInt 32 1
%float2 = OpTypeVector %float 2
%float4 = OpTypeVector %float 4
%int2 = OpTypeVector %int 2
%image = OpTypeImage %float 2D 1 0 0 1 Unknown
%image_ptr = OpTypePointer UniformConstant %image
%texture = OpVariable %image_ptr UniformConstant
%sampler_type = OpTypeSampler
%sampler_ptr = OpTypePointer UniformConstant %sampler_type
%sampler = OpVariable %sampler_ptr UniformConstant
%sampled = OpTypeSampledImage %image
%half = OpConstant %float 0.5
%quarter = OpConstant %float 0.25
%zero = OpConstant %int 0
%one = OpConstant %int 1
%offset = OpConstantComposite %int2 %one %zero
%in_ptr = OpTypePointer Input %float2
%uv = OpVariable %in_ptr Input
%depth_ptr = OpTypePointer Function %float

%out_ptr = OpTypePointer Output %float4
%out = OpVariable %out_ptr Output
%main = OpFunction %void None %function
%entry = OpLabel
%depth_in = OpVariable %depth_ptr Function
%coord = OpLoad %float2 %uv
%loaded = OpLoad %image %texture
%state = OpLoad %sampler_type %sampler
%image_state = OpSampledImage %sampled %loaded %state
)" + gathers + R"(OpStore %out %first
OpReturn
OpFunctionEnd
)";
}

// A text that does not assemble fails the test and is printed, which points at a mistake in a case
// rather than in the repair.
std::vector<uint32_t> assemble(const std::string& text) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::vector<uint32_t> words;
    EXPECT_TRUE(tools.Assemble(text, &words)) << text;
    return words;
}

// Friendly names print types and constants readably, such as a name built from float and 0.5 in
// place of a bare number. The header is printed too, so comparing two texts also compares their id
// bounds.
std::string disassemble(const std::vector<uint32_t>& words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::string text;
    tools.Disassemble(words, &text, SPV_BINARY_TO_TEXT_OPTION_FRIENDLY_NAMES);
    return text;
}

// Uses the same Vulkan 1.0 environment as the assembler above.
bool valid(const std::vector<uint32_t>& words) { return spvtools::SpirvTools(SPV_ENV_VULKAN_1_0).Validate(words); }

// Repairs each input in place and compares the whole module with a separately assembled expected
// one, so a change anywhere else in the module fails as well.
TEST(GatherRepair, ComparingGathersLoseTheirBias) {
    struct Case {
        const char* what;
        std::string gathers;          // as glslang writes them
        std::string mended;           // as they must come out
        // True where an instruction that remains still uses Bias or Lod; otherwise the repair has
        // to remove both declarations.
        bool biasLodKept;             // the capability and extension stay
        unsigned count;               // gathers mended
    };
    const std::string plain = "%first = OpImageDrefGather %float4 %image_state %coord %half\n";
    // SPIR-V lists image operands in the order of their mask bits, Bias ahead of ConstOffset. For
    // the offset case the repair therefore has to clear the Bias bit and drop the first operand:
    // %half goes, %offset stays. In the loaded-again case the Bias has another id than the
    // comparison value, so equal ids cannot be the condition, and the load of %again stays
    // although nothing uses it any more. With two gathers, just the one carrying Bias counts.
    const Case cases[] = {
        {"the comparison value as Bias", "%first = OpImageDrefGather %float4 %image_state %coord %half Bias %half\n",
         plain, false, 1},
        {"Bias before an offset",
         "%first = OpImageDrefGather %float4 %image_state %coord %half Bias|ConstOffset %half %offset\n",
         "%first = OpImageDrefGather %float4 %image_state %coord %half ConstOffset %offset\n", false, 1},
        {"two gathers", plain + "%second = OpImageDrefGather %float4 %image_state %coord %quarter Bias %quarter\n",
         plain + "%second = OpImageDrefGather %float4 %image_state %coord %quarter\n", false, 1},
        {"the comparison value loaded again as Bias",
         "%depth = OpLoad %float %depth_in\n%again = OpLoad %float %depth_in\n"
         "%first = OpImageDrefGather %float4 %image_state %coord %depth Bias %again\n",
         "%depth = OpLoad %float %depth_in\n%again = OpLoad %float %depth_in\n"
         "%first = OpImageDrefGather %float4 %image_state %coord %depth\n", false, 1},
        {"a gather that does not compare keeps its Lod",
         "%first = OpImageGather %float4 %image_state %coord %zero Lod %quarter\n",
         "%first = OpImageGather %float4 %image_state %coord %zero Lod %quarter\n", true, 0},
        {"another gather keeps its Lod and the capability",
         "%first = OpImageDrefGather %float4 %image_state %coord %half Bias %half\n"
         "%second = OpImageGather %float4 %image_state %coord %zero Lod %quarter\n",
         plain + "%second = OpImageGather %float4 %image_state %coord %zero Lod %quarter\n", true, 1},
        {"a gather without operands", plain, plain, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The input gets the capability just when a gather in it has a Bias or Lod operand,
        // because it would not validate otherwise. The plain gather starts without it and must
        // come back unchanged, with a count of 0.
        const bool biasLodBefore =
            c.gathers.find(" Bias") != std::string::npos || c.gathers.find(" Lod") != std::string::npos;
        std::vector<uint32_t> words = assemble(module(c.gathers, biasLodBefore));
        const std::vector<uint32_t> expected = assemble(module(c.mended, c.biasLodKept));
        EXPECT_EQ(d3dref::shader::removeCompareGatherBias(words), c.count);
        EXPECT_EQ(disassemble(words), disassemble(expected));
        // Catches a result that uses an operand whose capability was removed, even if the expected
        // text had the same mistake.
        EXPECT_TRUE(valid(words)) << disassemble(words);
    }
}

TEST(GatherRepair, WordsThatAreNotAWholeModuleStayAsTheyAre) {
    std::vector<uint32_t> words = assemble(module("%first = OpImageDrefGather %float4 %image_state %coord %half Bias %half\n", true));
    // The three cases are no words at all, three words, which is less than the five-word SPIR-V
    // header, and a module short of its last three words. That cut takes OpFunctionEnd, OpReturn
    // and one word of OpStore. The gather with Bias is still complete in it, so the repair has to
    // find the broken end before it changes anything.
    const std::vector<std::vector<uint32_t>> broken = {
        {}, {words.begin(), words.begin() + 3}, {words.begin(), words.end() - 3},  // ends inside an instruction
    };
    // Taken by value, since the repair writes to its argument and the list is const.
    for (std::vector<uint32_t> b : broken) {
        const std::vector<uint32_t> before = b;
        EXPECT_EQ(d3dref::shader::removeCompareGatherBias(b), 0u);
        EXPECT_EQ(b, before);
    }
}

} // namespace
