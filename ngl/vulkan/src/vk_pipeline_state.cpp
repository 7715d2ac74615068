// Pipeline fixed-function state and vertex input from renderer keys.
#include "vk_pipeline_state.h"

#include "ngl/ngl_table.h"

namespace VULKAN {

namespace {

// The four factors of one blend mode; BlendAttachment combines them with an add for both colour
// and alpha.
struct BlendFactors
{
    VkBlendFactor colour_source, colour_destination, alpha_source, alpha_destination;
};

// Returns false for a code without factors and leaves the output unset, so callers must test the
// result before reading it.
bool Factors(int32_t func, BlendFactors& factors)
{
    switch (func) {
    case NGL_BLEND_ONE_ONE: factors = {VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE}; return true;
    // Ordinary transparency: source 0.8 with alpha 0.25 over destination 0.4 gives 0.8 * 0.25 +
    // 0.4 * 0.75 = 0.5. Alpha is weighted the same way, so the stored alpha is not simply the
    // source's.
    case NGL_BLEND_SRC_ALPHA:
        factors = {VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA,
                   VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA};
        return true;
    // Both terms are source times destination, so the sum is twice the product: a source of 0.5
    // leaves the destination as it was, darker values darken and brighter ones brighten.
    case NGL_BLEND_DST_COLOR_SRC_COLOR:
        factors = {VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA};
        return true;
    case NGL_BLEND_MULTIPLY:
        factors = {VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_ZERO};
        return true;
    // Here source alpha is the share of the destination that stays: alpha 0 replaces it, alpha 1
    // adds to it.
    case NGL_BLEND_ONE_SRC_ALPHA:
        factors = {VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_ALPHA};
        return true;
    // Expects colour already multiplied by its alpha, since the source is added unscaled.
    case NGL_BLEND_ONE_INV_SRC_ALPHA:
        factors = {VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                   VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA};
        return true;
    // Colour blends as in the previous mode, but the source adds nothing to alpha, which is only
    // scaled down. Starting from 1, two draws of alpha 0.25 leave 0.75 and then 0.5625, the share
    // of the background still visible.
    case NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA:
        factors = {VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ZERO,
                   VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA};
        return true;
    default: return false;
    }
}

// False means no depth test, and compare then keeps the value the caller put there. Only codes
// above NGL_DEPTH_ALWAYS are logged; other unmatched codes turn the test off silently.
bool DepthCompare(int32_t func, VkCompareOp& compare)
{
    switch (func) {
    case NGL_DEPTH_LESS:
    // The bias itself is not part of the comparison; PlanPipelineState sets it in the
    // rasterization state.
    case NGL_DEPTH_LESS_WITH_BIAS: compare = VK_COMPARE_OP_LESS; return true;
    case NGL_DEPTH_LEQUAL:
    case NGL_DEPTH_TO_FAR: compare = VK_COMPARE_OP_LESS_OR_EQUAL; return true;
    case NGL_DEPTH_EQUAL: compare = VK_COMPARE_OP_EQUAL; return true;
    case NGL_DEPTH_GREATER: compare = VK_COMPARE_OP_GREATER; return true;
    case NGL_DEPTH_ALWAYS: compare = VK_COMPARE_OP_ALWAYS; return true;
    default:
        if (func > NGL_DEPTH_ALWAYS)
            NGL_log_callback("Unknown depth func: %d", func);
        return false;
    }
}

// The attribute format of a float input with 1 to 4 components (reflection codes 0 to 3).
VkFormat InputFormat(int32_t code)
{
    switch (code) {
    case 0: return VK_FORMAT_R32_SFLOAT;
    case 1: return VK_FORMAT_R32G32_SFLOAT;
    case 2: return VK_FORMAT_R32G32B32_SFLOAT;
    case 3: return VK_FORMAT_R32G32B32A32_SFLOAT;
    default: return VK_FORMAT_UNDEFINED;
    }
}

// Whether a buffer attribute of the NGL format feeds a float input of the code; the format the
// attribute is then read with.
bool Feeds(int32_t code, NGL_format format, VkFormat& attribute_format)
{
    // Set before the match is known, so the format means something only when the result is true.
    attribute_format = InputFormat(code);
    switch (code) {
    case 0: return format == NGL_R32_FLOAT;
    case 1: return format == NGL_R32_G32_FLOAT;
    case 2: return format == NGL_R32_G32_B32_FLOAT;
    case 3:
        // Four bytes per vertex, read as normalised values rather than past the attribute.
        if (format == NGL_R8_G8_B8_A8_UINT)
            attribute_format = VK_FORMAT_R8G8B8A8_UNORM;
        return format == NGL_R32_G32_B32_A32_FLOAT || format == NGL_R8_G8_B8_A8_UINT;
    default: return false;
    }
}

}  // namespace

// Returned by value with blending off unless Factors knows the code.
VkPipelineColorBlendAttachmentState BlendAttachment(int32_t func, int32_t color_mask)
{
    VkPipelineColorBlendAttachmentState state = {};
    // Set before the early return because the mask applies without blending too; a zero mask would
    // drop the colour output. Bits 1, 2, 4 and 8 are red, green, blue and alpha, so 7 writes
    // colour and keeps the stored alpha.
    state.colorWriteMask = VkColorComponentFlags(color_mask & 0xF);
    BlendFactors factors;
    if (!Factors(func, factors))
        return state;
    state.blendEnable = VK_TRUE;
    state.srcColorBlendFactor = factors.colour_source;
    state.dstColorBlendFactor = factors.colour_destination;
    state.colorBlendOp = VK_BLEND_OP_ADD;
    state.srcAlphaBlendFactor = factors.alpha_source;
    state.dstAlphaBlendFactor = factors.alpha_destination;
    state.alphaBlendOp = VK_BLEND_OP_ADD;
    return state;
}

// Pure planning from the key and the subpass record that PlanRenderPass built; no device call is
// made. Unknown primitive codes fall back to triangle lists.
VK_pipeline_state PlanPipelineState(const NGL_pipeline_state& key, const VK_subpass& subpass)
{
    VK_pipeline_state state;
    switch (key.m_primitive) {
    case NGL_POINTS: state.m_topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
    case NGL_LINES: state.m_topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case NGL_PATCH3: state.m_patch_control_points = 3; break;
    case NGL_PATCH4: state.m_patch_control_points = 4; break;
    case NGL_PATCH16: state.m_patch_control_points = 16; break;
    default: state.m_topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    }
    // Patch sizes need tessellation stages in the pipeline, as Vulkan allows the patch list
    // topology only with them.
    if (state.m_patch_control_points)
        state.m_topology = VK_PRIMITIVE_TOPOLOGY_PATCH_LIST;

    VkPipelineRasterizationStateCreateInfo& raster = state.m_rasterization;
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.lineWidth = 1.0f;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    switch (key.m_cull_mode) {
    case NGL_CULL_BACK: raster.cullMode = VK_CULL_MODE_BACK_BIT; break;
    case NGL_CULL_FRONT: raster.cullMode = VK_CULL_MODE_FRONT_BIT; break;
    case NGL_CULL_NONE: raster.cullMode = VK_CULL_MODE_NONE; break;
    // Other codes also cull nothing, but they flip the front face. The winding still matters then,
    // because it decides gl_FrontFacing in the fragment shader.
    default:
        raster.cullMode = VK_CULL_MODE_NONE;
        raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
        break;
    }
    // Positive factors push fragments towards larger depth values. The constant one counts in the
    // smallest steps the depth format resolves, the slope one scales with the polygon's depth
    // slope.
    if (key.m_depth_func == NGL_DEPTH_LESS_WITH_BIAS) {
        raster.depthBiasEnable = VK_TRUE;
        raster.depthBiasConstantFactor = 200.0f;
        raster.depthBiasSlopeFactor = 1.0f;
    }

    VkPipelineDepthStencilStateCreateInfo& depth = state.m_depth_stencil;
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    // Stays in place when there is no depth attachment or the key's function is not a comparison.
    depth.depthCompareOp = VK_COMPARE_OP_LESS;
    depth.maxDepthBounds = 1.0f;
    if (!subpass.m_depth_attachments.empty()) {
        depth.depthWriteEnable = key.m_depth_write ? VK_TRUE : VK_FALSE;
        // Vulkan writes no depth while the test is off, so a key that wants writes without a
        // comparison needs NGL_DEPTH_ALWAYS.
        depth.depthTestEnable = DepthCompare(key.m_depth_func, depth.depthCompareOp) ? VK_TRUE : VK_FALSE;
    }

    // Key entries are picked by attachment number, not by position: colours {1, 3} give two states
    // built from entries 1 and 3. Vulkan matches the states to the subpass's colour references by
    // position, so this order must stay that of m_color_attachments.
    for (uint32_t attachment : subpass.m_color_attachments) {
        // Numbers from 8 up are not looked up in the key; they get blending off and all four
        // channels written.
        const bool known = attachment < 8;
        state.m_blend_attachments.push_back(
            BlendAttachment(known ? key.m_blend[attachment] : NGL_BLEND_DISABLED, known ? key.m_color_mask[attachment] : 15));
    }
    return state;
}

// The buffer pointers are dereferenced unchecked, so none may be null. An empty input list
// succeeds with no attributes and no binding.
bool PlanVertexInput(const std::vector<VK_reflection>& inputs, const std::vector<const NGL_vertex_buffer*>& buffers,
                     const std::string& pass_name, VK_vertex_input& input)
{
    input = VK_vertex_input();
    uint32_t stride = 0;
    for (const VK_reflection& reflected : inputs) {
        bool found = false;
        for (const NGL_vertex_buffer* buffer : buffers) {
            for (const NGL_vertex_attrib& attrib : buffer->m_attribs) {
                VkFormat format = VK_FORMAT_UNDEFINED;
                // A matching name with an unsuitable format does not end the search; a later
                // attribute or buffer can still supply the input.
                if (attrib.m_semantic != reflected.m_name || !Feeds(reflected.m_format, attrib.m_format, format))
                    continue;
                // The shader location comes from reflection and the offset from the buffer, so the
                // order of attributes in the buffer need not follow the shader's.
                input.m_attributes.push_back({uint32_t(reflected.m_slot), 0, format, attrib.m_offset});
                stride = buffer->m_stride;
                found = true;
                break;
            }
            if (found)
                break;
        }
        if (!found) {
            NGL_log_callback("!!!error: vertex input %s of %s is in none of the draw's vertex buffers; the draw is skipped.",
                             reflected.m_name.c_str(), pass_name.c_str());
            // Drops the attributes gathered so far, so a failed plan is empty rather than partial.
            input = VK_vertex_input();
            return false;
        }
    }
    if (!inputs.empty())
        input.m_bindings.push_back({0, stride, VK_VERTEX_INPUT_RATE_VERTEX});
    return true;
}

}  // namespace VULKAN
