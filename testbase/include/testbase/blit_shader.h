#pragma once
// The blit shader the screen managers draw textures to the window with: one vertex and one
// fragment stage in the shading language, compiled for the current graphics API.

#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "qxc/status.h"

namespace ORQ {

// The orientation define of the shader code (0 normal, 1 flipped, 2 rotated, 3 flipped and
// rotated; nothing for other codes) followed by the vertex program.
std::string BlitVertexSource(uint32_t shaderCode);
// The fragment program: samples "tex" at the interpolated texture coordinate.
extern const char* const kBlitFragmentSource;

// Compiles every record among the first six with a source, for `api`, against `uniforms`, links
// the stages and replaces each source with the API's version line (OpenGL, OpenGL ES, Vulkan) or
// sets the entry point and profile (Direct3D) in front of the generated text. On any compile,
// link or generation error, or an API without a shading language here, the error and the
// compiler's log go to the platform log, every record's source is emptied and QXC_SHADER_ERROR
// is returned.
QXC::QXC_Status CompileBlitStages(int32_t api, NGL_shader_source* sources, const std::vector<NGL_shader_uniform>& uniforms);

} // namespace ORQ
