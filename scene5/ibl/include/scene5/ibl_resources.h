// The two resources of the scene's image-based lighting: the split-sum BRDF table, rendered once
// on the GPU, and the prefiltered environment cube map read from its file (scene5/cubemap_file.h).
// The graphics layer owns the textures and the job. Called on the thread that owns the graphics
// context, once per scene.
#pragma once

#include <cstdint>
#include <string>

namespace VTRL {

// Records into the command buffer the pass that fills a size x size R10G10B10A2 texture
// "brdf_lut" from "integrate_brdf.vert" / "integrate_brdf.frag" (x: N.V, y: roughness; red the
// scale and green the bias of F0), drawn with the full-screen quad's buffers, and leaves the
// texture readable by fragment shaders. Returns the texture id.
uint32_t CreateIntegrateBRDF_LUT(uint32_t command_buffer, uint32_t vertex_buffer, uint32_t index_buffer,
                                 uint32_t size);

// Loads the cube-map file through the data paths into a new trilinear cube texture of format
// RGB9E5 named after the file. Returns 0 with the texture id and face size, 3 when the file
// cannot be opened, 4 when its header is not accepted ("Invalid cubemap file: %s" in the log)
// or the graphics layer refuses the texture. Out values are left alone on failure.
int32_t LoadCubemap(const std::string& name, uint32_t& texture, uint32_t& size);

}  // namespace VTRL
