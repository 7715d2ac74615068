// The fixed-function state and vertex input of a graphics pipeline, planned from a renderer key,
// the subpass it draws in and the draw's vertex buffers, without the device.
#pragma once

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

#include "ngl/ngl_objects.h"
#include "vk_render_pass.h"
#include "vk_spirv.h"

namespace VULKAN {

// Blend factors of an NGL_blend_func with the write mask's low four bits; blending off for 0 and
// for codes outside 1 to 7.
VkPipelineColorBlendAttachmentState BlendAttachment(int32_t func, int32_t color_mask);

struct VK_pipeline_state
{
    VkPrimitiveTopology m_topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    uint32_t m_patch_control_points = 0;  // 0 unless a patch list
    VkPipelineRasterizationStateCreateInfo m_rasterization = {};
    VkPipelineDepthStencilStateCreateInfo m_depth_stencil = {};
    std::vector<VkPipelineColorBlendAttachmentState> m_blend_attachments;  // in the subpass's colour order
};

// The state the key asks for in the subpass: topology, culling and front face, depth bias for
// depth function 6, depth test and write only when the subpass has a depth attachment, one blend
// state per colour attachment by its attachment number in the job.
VK_pipeline_state PlanPipelineState(const NGL_pipeline_state& key, const VK_subpass& subpass);

struct VK_vertex_input
{
    std::vector<VkVertexInputAttributeDescription> m_attributes;
    std::vector<VkVertexInputBindingDescription> m_bindings;  // binding 0, or none without inputs
};

// Every float input of the vertex stage finds its offset in the first of the buffers that has an
// attribute of the same name and a matching format; binding 0 takes the stride of the last buffer
// that gave one. False, after a log line naming the input and the pass, when an input has no
// float type or no buffer provides it (also when there are no buffers).
bool PlanVertexInput(const std::vector<VK_reflection>& inputs, const std::vector<const NGL_vertex_buffer*>& buffers,
                     const std::string& pass_name, VK_vertex_input& input);

}  // namespace VULKAN
