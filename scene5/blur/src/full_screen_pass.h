// What the blur, chain and bloom passes share: their jobs, their textures and their draw.
#pragma once

#include <cstdint>
#include <string>

#include "ngl/ngl.h"
#include "scene5/shader_uniforms.h"

namespace VTRL {

class Shapes;
class ShaderDescriptor;

// A graphics job with one colour attachment (the texture's level, contents not loaded, stored)
// and one subpass of the given name writing it; pipelines built through the shader factory.
uint32_t GenFullScreenJob(const std::string& subpass_name, uint32_t texture, uint32_t level);

// A render-target texture descriptor: 2D, clamp to edge, one layer and sample, cleared to 0.
NGL_texture_descriptor TargetDescriptor(const std::string& name, NGL_format format, uint32_t filter,
                                        uint32_t level_count, uint32_t width, uint32_t height);

// Creates the texture without data and registers it with the resource-state tracker.
uint32_t GenTargetTexture(const NGL_texture_descriptor& descriptor);

// The same rectangle as viewport and scissor.
void SetViewport(uint32_t job, int x, int y, int width, int height);

// The shader code of the descriptor in the shader factory; 0 without a factory.
uint32_t ShaderCode(const ShaderDescriptor& descriptor);

// Begin, the full-screen quad as a triangle list without culling, and End when end_job is set.
void DrawQuad(uint32_t job, uint32_t command_buffer, uint32_t shader, const Shapes& shapes,
              const UniformValues& uniforms, bool end_job);

// Slot of a built-in uniform, for filling UniformValues.
size_t Slot(const char* name);

}  // namespace VTRL
