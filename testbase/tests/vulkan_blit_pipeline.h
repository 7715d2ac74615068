#pragma once
// lavapipe as the judge of the blit shader's Vulkan text: a graphics pipeline over the managers'
// quad layout (in_position at location 0, in_texcoord at 1, 16-byte stride) and one combined
// image sampler at set 0, binding 0, created under the Khronos validation layer.

#include <cstdint>
#include <string>
#include <vector>

// Empty when the pipeline was created and the validation layer said nothing; otherwise what
// went wrong and every message of the layer.
std::string CreateBlitPipeline(const std::vector<uint32_t>& vertexSpirv, const std::vector<uint32_t>& fragmentSpirv);
