/*
 * Gathers the scene's per-frame values into one input block and passes it, with a mesh list, to a
 * single mesh-list pass that records the draws into the job. The emissive draw takes the same
 * route with its own shader and depth test.
 */
#include "gbuffer_stage.h"

#include "ngl/ngl_table.h"
#include "qxc/camera.h"

namespace VTRL {

GBufferStage::GBufferStage(Scene5& scene) : m_scene(scene) {}

void GBufferStage::Resolve(const std::vector<QXC::Mesh*>& meshes)
{
    m_pass.Resolve(meshes);
}

void GBufferStage::RenderMeshList(uint32_t job, const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                                  int32_t shader_override, const QXC::Vector4* velocity_parameters)
{
    const FrameConstants& frame = m_scene.GetFrameConstants();
    const float* density = m_scene.m_scale_values;
    // Built anew on each call; it points into the scene's frame constants rather than copying the
    // matrix.
    MeshListPass::Inputs inputs;
    inputs.previous_view_projection = &frame.previous_view_projection;
    inputs.lod_distances_squared = frame.lod_distances_squared;
    inputs.texture_density = QXC::Vector4(density[0], density[1], density[2], 0.0f);
    inputs.wireframe_value = m_wireframe_value;
    inputs.velocity_parameters = velocity_parameters;
    inputs.debug_mip_texture = &m_scene.m_debug_mip_texture;
    inputs.empty_slot_texture = m_scene.m_empty_slot_texture;
    inputs.flat_normal_texture = m_scene.m_flat_normal_texture;
    inputs.colorize_shadow_casters = m_scene.IsRenderSwitchOn(RenderSwitches::kColorizeShadowCasters);
    m_pass.Record(job, camera, meshes, shader_override, inputs);
}

void GBufferStage::RenderEmissive(uint32_t job, const QXC::Vector4* velocity_parameters)
{
    // Without a view camera nothing is recorded and the job's depth state stays untouched.
    const QXC::Camera* camera = m_scene.GetViewCamera();
    if (!camera)
        return;
    ::DepthState(job, NGL_DEPTH_EQUAL, 0);
    // The equal test passes only where this bucket's depth is already laid down, so its ordinary
    // draw must come first. The depth state is not restored afterwards.
    RenderMeshList(job, *camera, m_scene.GetVisibleLists().buckets[1], m_scene.m_shader_codes.light_emissive,
                   velocity_parameters);
}

}  // namespace VTRL
