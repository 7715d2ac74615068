// Helpers the effect passes share: uniform slots, shader registration and job creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene5/shader_descriptor.h"

namespace VTRL::postfx {

// The slot of a built-in uniform; every name the passes bind is in the table.
size_t Slot(const char* name);
// The factory's code for the descriptor; 0 without a factory.
uint32_t RegisterShader(const ShaderDescriptor& descriptor);
// A compute job without attachments, with one subpass of its name.
uint32_t GenComputeJob(const std::string& name);
// A graphics job that renders into level 0 of the texture (load don't-care, store), with one
// subpass of the given name and the depth test off.
uint32_t GenTargetJob(const std::string& name, uint32_t texture);
// Viewport and scissor of the job.
void SetViewport(uint32_t job, int32_t x, int32_t y, int32_t width, int32_t height);
// The texture created from the descriptor and registered with the state tracker.
uint32_t GenRegisteredTexture(NGL_texture_descriptor& descriptor);

}  // namespace VTRL::postfx
