// The scene's own jobs: one colour attachment (a level of a texture) and one subpass of the
// job's name, with the shader factory's loader.
#pragma once

#include <cstdint>
#include <string>

namespace VTRL {

// Load settings of the attachment.
constexpr int kAttachmentClear = 1;
constexpr int kAttachmentOverwrite = 2;

uint32_t GenJobWithOneTarget(const std::string& name, uint32_t texture, int32_t level, int load_action);
// The viewport and scissor rectangle from the origin; at a resize at least 1 x 1.
void SetJobViewport(uint32_t job, int32_t width, int32_t height);
void ResizeJobViewport(uint32_t job, int32_t width, int32_t height);

}  // namespace VTRL
