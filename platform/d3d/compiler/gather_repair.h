#pragma once
// glslang's HLSL front end repeats the comparison value of GatherCmp (without an offset) as a
// Bias image operand, which a gather may not carry. HLSL has no biased gather, so on SPIR-V from
// HLSL every Bias of a depth-comparing gather is that copy (the same value, perhaps loaded again).

#include <cstdint>
#include <vector>

namespace d3dref::shader {

// Removes the Bias operand of every depth-comparing gather and, when no gather keeps a Bias or
// Lod operand, the capability and extension that allow them.
// Answers the number of gathers mended; other words stay as they are.
unsigned removeCompareGatherBias(std::vector<uint32_t>& words);

} // namespace d3dref::shader
