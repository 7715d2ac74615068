// Pipeline fixed-function state and vertex input planned from renderer keys, without a device.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ngl/ngl_table.h"
#include "vk_pipeline_state.h"

using namespace VULKAN;

namespace {

// Checks that pipeline planning turns the renderer's small integer keys into Vulkan blend, depth,
// raster and topology state, and that shader inputs are matched to vertex buffer attributes by
// name and format. The tests build a key or an input list with the small helpers, call
// BlendAttachment, PlanPipelineState or PlanVertexInput, and compare the plain structures that
// come back. Log lines reach g_log through the callback that the fixture installs before each
// test. They are kept one entry per message, so a test can demand an exact list of messages or
// none.
std::vector<std::string> g_log;
// Takes a printf-style format and arguments, as NGL_log_callback passes them. vsnprintf cuts a
// message at 1023 characters and still terminates it, so a long one is shortened and never
// overruns the buffer.
void CaptureLog(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    g_log.push_back(line);
}

class PipelineStateTest : public ::testing::Test
{
protected:
    // g_log outlives the single test, so without the clear a message logged by one test would fail
    // the next test that expects an empty log.
    void SetUp() override
    {
        g_log.clear();
        NGL_log_callback = CaptureLog;
    }
};

// The colour list holds attachment numbers of the job, in the order of the subpass's outputs. The
// depth attachment takes the number equal to the count of colours: Subpass({0}, true) has colour 0
// and depth 1, and Subpass({}, true) has depth 0. This fits colours numbered from 0 without gaps.
VK_subpass Subpass(std::vector<uint32_t> colours, bool depth)
{
    VK_subpass subpass;
    subpass.m_name = "pass";
    subpass.m_color_attachments = std::move(colours);
    // The count comes from the member because colours has already been moved from.
    if (depth)
        subpass.m_depth_attachments.push_back(uint32_t(subpass.m_color_attachments.size()));
    return subpass;
}

TEST_F(PipelineStateTest, BlendFunctionsGiveTheirFactors)
{
    struct Case
    {
        int32_t func;
        VkBlendFactor colour_source, colour_destination, alpha_source, alpha_destination;
    };
    // Colour and alpha factors are listed apart because they can differ. Functions 3 and 4 use the
    // destination colour for colour but the destination alpha for alpha, and function 7 differs
    // from 6 only in its alpha source, which is zero.
    const Case cases[] = {
        {1, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE},
        {2, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
        {3, VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA},
        {4, VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_ZERO},
        {5, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_ALPHA},
        {6, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
        {7, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        // 0x1F has a fifth bit set above the four colour components. The plan has to drop it, 0x1F
        // & 0xF = 0xF, or the write mask check below fails.
        const VkPipelineColorBlendAttachmentState state = BlendAttachment(c.func, 0x1F);
        EXPECT_EQ(state.blendEnable, VK_TRUE);
        EXPECT_EQ(state.srcColorBlendFactor, c.colour_source);
        EXPECT_EQ(state.dstColorBlendFactor, c.colour_destination);
        EXPECT_EQ(state.srcAlphaBlendFactor, c.alpha_source);
        EXPECT_EQ(state.dstAlphaBlendFactor, c.alpha_destination);
        EXPECT_EQ(state.colorBlendOp, VK_BLEND_OP_ADD);
        EXPECT_EQ(state.alphaBlendOp, VK_BLEND_OP_ADD);
        EXPECT_EQ(state.colorWriteMask, VkColorComponentFlags(0xF));  // the low four bits
    }
    // Zero, the first number past the table and a negative number all have to leave blending off
    // instead of picking some factor.
    for (int32_t off : {0, 8, -1})
        EXPECT_EQ(BlendAttachment(off, 3).blendEnable, VK_FALSE) << off;
    // The write mask applies with blending off too: 3 keeps red and green writable.
    EXPECT_EQ(BlendAttachment(0, 3).colorWriteMask, VkColorComponentFlags(3));
}

// The key's blend and mask arrays are indexed by the job's attachment number, while the planned
// states are in the order of the subpass's colour outputs. The first subpass lists {0, 1}, where
// both orders agree, and the second lists {2, 0}, where they don't.
TEST_F(PipelineStateTest, BlendingFollowsEachColourAttachmentsNumberInTheJob)
{
    NGL_pipeline_state key;
    key.m_blend[1] = NGL_BLEND_SRC_ALPHA;
    key.m_color_mask[0] = 1;
    const VK_pipeline_state state = PlanPipelineState(key, Subpass({0, 1}, false));
    ASSERT_EQ(state.m_blend_attachments.size(), 2u);
    EXPECT_EQ(state.m_blend_attachments[0].blendEnable, VK_FALSE);
    EXPECT_EQ(state.m_blend_attachments[0].colorWriteMask, VkColorComponentFlags(1));
    EXPECT_EQ(state.m_blend_attachments[1].blendEnable, VK_TRUE);
    // The key's mask for attachment 1 was not set here, so 15 shows that a fresh key writes all
    // four components.
    EXPECT_EQ(state.m_blend_attachments[1].colorWriteMask, VkColorComponentFlags(15));

    // A subpass whose colour outputs are attachments 2 and 0 of the job.
    key.m_blend[2] = NGL_BLEND_ONE_ONE;
    // Output 0 has to take m_blend[2], which is one plus one, and output 1 has to take m_blend[0],
    // which is off. Indexing by output position would instead give output 0 no blending and output
    // 1 the source alpha blend of m_blend[1].
    const VK_pipeline_state reordered = PlanPipelineState(key, Subpass({2, 0}, false));
    EXPECT_EQ(reordered.m_blend_attachments[0].srcColorBlendFactor, VK_BLEND_FACTOR_ONE);
    EXPECT_EQ(reordered.m_blend_attachments[1].blendEnable, VK_FALSE);
}

TEST_F(PipelineStateTest, DepthStateNeedsADepthAttachment)
{
    struct Case
    {
        int32_t func;
        bool test;
        VkCompareOp compare;
    };
    // The operator in the row for func 0 is a filler, since the test is off there and the loop
    // does not compare it. Funcs 1 and 6 share an operator, as do 2 and 5.
    const Case cases[] = {{0, false, VK_COMPARE_OP_LESS},          {1, true, VK_COMPARE_OP_LESS},
                          {2, true, VK_COMPARE_OP_LESS_OR_EQUAL}, {3, true, VK_COMPARE_OP_EQUAL},
                          {4, true, VK_COMPARE_OP_GREATER},       {5, true, VK_COMPARE_OP_LESS_OR_EQUAL},
                          {6, true, VK_COMPARE_OP_LESS},          {7, true, VK_COMPARE_OP_ALWAYS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        NGL_pipeline_state key;
        key.m_depth_func = c.func;
        key.m_depth_write = 0;
        const VK_pipeline_state with_depth = PlanPipelineState(key, Subpass({0}, true));
        EXPECT_EQ(with_depth.m_depth_stencil.depthTestEnable, c.test ? VK_TRUE : VK_FALSE);
        if (c.test) {
            EXPECT_EQ(with_depth.m_depth_stencil.depthCompareOp, c.compare);
        }
        EXPECT_EQ(with_depth.m_depth_stencil.depthWriteEnable, VK_FALSE);
        EXPECT_EQ(with_depth.m_depth_stencil.stencilTestEnable, VK_FALSE);
        // A single func turns the depth bias on, with constant 200 and slope 1. For the others
        // both factors must be zero as well as the enable flag.
        const bool bias = c.func == NGL_DEPTH_LESS_WITH_BIAS;
        EXPECT_EQ(with_depth.m_rasterization.depthBiasEnable, bias ? VK_TRUE : VK_FALSE);
        EXPECT_EQ(with_depth.m_rasterization.depthBiasConstantFactor, bias ? 200.0f : 0.0f);
        EXPECT_EQ(with_depth.m_rasterization.depthBiasSlopeFactor, bias ? 1.0f : 0.0f);

        // A key that asks for depth writes gets them only if the subpass has a depth attachment.
        // With one, the write flag is set even for func 0, whose test is off, so it follows
        // m_depth_write and not the func.
        key.m_depth_write = 1;
        const VK_pipeline_state without_depth = PlanPipelineState(key, Subpass({0}, false));
        EXPECT_EQ(without_depth.m_depth_stencil.depthTestEnable, VK_FALSE);
        EXPECT_EQ(without_depth.m_depth_stencil.depthWriteEnable, VK_FALSE);
        EXPECT_EQ(PlanPipelineState(key, Subpass({0}, true)).m_depth_stencil.depthWriteEnable, VK_TRUE);
    }
    // Funcs 0 to 7 must not log, which also makes the exact comparison after the unknown func
    // count just that one message.
    EXPECT_TRUE(g_log.empty());
    NGL_pipeline_state key;
    // 8 is the first number past the known funcs. Planning still returns a state, with the depth
    // test off, and reports the number once.
    key.m_depth_func = 8;
    EXPECT_EQ(PlanPipelineState(key, Subpass({}, true)).m_depth_stencil.depthTestEnable, VK_FALSE);
    EXPECT_EQ(g_log, std::vector<std::string>{"Unknown depth func: 8"});
}

TEST_F(PipelineStateTest, PrimitivesAndCullModes)
{
    const std::pair<int32_t, VkPrimitiveTopology> topologies[] = {
        {0, VK_PRIMITIVE_TOPOLOGY_POINT_LIST}, {1, VK_PRIMITIVE_TOPOLOGY_LINE_LIST}, {2, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},
        {3, VK_PRIMITIVE_TOPOLOGY_PATCH_LIST}, {4, VK_PRIMITIVE_TOPOLOGY_PATCH_LIST}, {5, VK_PRIMITIVE_TOPOLOGY_PATCH_LIST}};
    // Indexed by the primitive number, so its order must match the table above. Primitives 3, 4
    // and 5 share the patch topology and are told apart only by 3, 4 or 16 control points; lists
    // without patches have 0.
    const uint32_t control_points[] = {0, 0, 0, 3, 4, 16};
    for (const auto& [primitive, topology] : topologies) {
        NGL_pipeline_state key;
        key.m_primitive = primitive;
        const VK_pipeline_state state = PlanPipelineState(key, Subpass({0}, false));
        EXPECT_EQ(state.m_topology, topology) << primitive;
        EXPECT_EQ(state.m_patch_control_points, control_points[primitive]) << primitive;
    }
    // Modes 2 and 3 both cull nothing and differ only in which winding counts as the front.
    const std::tuple<int32_t, VkCullModeFlags, VkFrontFace> culls[] = {
        {0, VK_CULL_MODE_BACK_BIT, VK_FRONT_FACE_CLOCKWISE},
        {1, VK_CULL_MODE_FRONT_BIT, VK_FRONT_FACE_CLOCKWISE},
        {2, VK_CULL_MODE_NONE, VK_FRONT_FACE_CLOCKWISE},
        {3, VK_CULL_MODE_NONE, VK_FRONT_FACE_COUNTER_CLOCKWISE}};
    for (const auto& [mode, cull, front] : culls) {
        NGL_pipeline_state key;
        key.m_cull_mode = mode;
        const VK_pipeline_state state = PlanPipelineState(key, Subpass({0}, false));
        EXPECT_EQ(state.m_rasterization.cullMode, cull) << mode;
        EXPECT_EQ(state.m_rasterization.frontFace, front) << mode;
        // Vulkan accepts a line width other than 1.0 only with the wide lines feature, and a zero
        // left in the structure would be invalid.
        EXPECT_EQ(state.m_rasterization.lineWidth, 1.0f);
        EXPECT_EQ(state.m_rasterization.polygonMode, VK_POLYGON_MODE_FILL);
    }
}

// The stride is given by the caller and not computed from the attributes. PlanVertexInput receives
// pointers to these buffers, so a test keeps them in named variables for the call.
NGL_vertex_buffer Buffer(uint32_t stride, std::vector<NGL_vertex_attrib> attribs)
{
    NGL_vertex_buffer buffer;
    buffer.m_stride = stride;
    buffer.m_attribs = std::move(attribs);
    return buffer;
}

// The float formats used here are the component count less one: 0 is one float and 2 is three. The
// location is stored in m_slot, and the set number marks the entry as a stage input and not a
// resource.
VK_reflection Input(const char* name, int32_t format, int32_t location)
{
    VK_reflection input;
    input.m_name = name;
    input.m_format = format;
    input.m_slot = location;
    input.m_set = VK_REFLECT_INPUT_SET;
    return input;
}

TEST_F(PipelineStateTest, VertexInputsFindTheirAttributesInTheDrawsBuffers)
{
    const NGL_vertex_buffer positions = Buffer(12, {{"in_position", NGL_R32_G32_B32_FLOAT, 0}});
    // in_normal is listed twice. The search must not stop at the first entry with the right name,
    // whose two floats don't fit the three the shader reads, but go on to the one at offset 8.
    const NGL_vertex_buffer rest = Buffer(36, {{"in_normal", NGL_R32_G32_FLOAT, 0},  // wrong format: skipped
                                               {"in_weight", NGL_R32_FLOAT, 4},
                                               {"in_normal", NGL_R32_G32_B32_FLOAT, 8},
                                               {"in_colour", NGL_R8_G8_B8_A8_UINT, 20},
                                               {"in_texcoord", NGL_R32_G32_FLOAT, 24}});
    const std::vector<VK_reflection> inputs = {Input("in_position", 2, 0), Input("in_weight", 0, 1),
                                               Input("in_normal", 2, 2), Input("in_colour", 3, 3),
                                               Input("in_texcoord", 1, 4)};
    VK_vertex_input input;
    ASSERT_TRUE(PlanVertexInput(inputs, {&positions, &rest}, "pass", input));
    // in_colour is read by the shader as four floats but stored as four unsigned bytes, so it is
    // planned as UNORM, which delivers each byte as a value from 0 to 1.
    const VkVertexInputAttributeDescription expected[] = {{0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                                          {1, 0, VK_FORMAT_R32_SFLOAT, 4},
                                                          {2, 0, VK_FORMAT_R32G32B32_SFLOAT, 8},
                                                          {3, 0, VK_FORMAT_R8G8B8A8_UNORM, 20},
                                                          {4, 0, VK_FORMAT_R32G32_SFLOAT, 24}};
    ASSERT_EQ(input.m_attributes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(input.m_attributes[i].location, expected[i].location);
        EXPECT_EQ(input.m_attributes[i].binding, 0u);
        EXPECT_EQ(input.m_attributes[i].format, expected[i].format);
        EXPECT_EQ(input.m_attributes[i].offset, expected[i].offset);
    }
    ASSERT_EQ(input.m_bindings.size(), 1u);
    EXPECT_EQ(input.m_bindings[0].binding, 0u);
    EXPECT_EQ(input.m_bindings[0].stride, 36u);
    EXPECT_EQ(input.m_bindings[0].inputRate, VK_VERTEX_INPUT_RATE_VERTEX);

    // The same output object is passed again on purpose: the five attributes and the binding from
    // the first call must be gone. A shader without inputs is a success, not a missing attribute.
    ASSERT_TRUE(PlanVertexInput({}, {&positions}, "pass", input));
    EXPECT_TRUE(input.m_attributes.empty());
    EXPECT_TRUE(input.m_bindings.empty());
    EXPECT_TRUE(g_log.empty());
}

TEST_F(PipelineStateTest, AnInputNoBufferProvidesRefusesThePipeline)
{
    const NGL_vertex_buffer positions = Buffer(16, {{"in_position", NGL_R32_G32_B32_A32_FLOAT, 0}});
    struct Case
    {
        const char* label;
        std::vector<VK_reflection> inputs;
        std::vector<const NGL_vertex_buffer*> buffers;
        const char* missing;
    };
    // In the second case in_position is found before in_normal fails, so the empty attribute list
    // checked below shows that no partial result is left behind. In the third the name matches but
    // two floats are wanted where the buffer has four, and in the fourth an integer input meets a
    // float attribute.
    const Case cases[] = {
        {"no buffers", {Input("in_position", 3, 0)}, {}, "in_position"},
        {"no such name", {Input("in_position", 3, 0), Input("in_normal", 2, 1)}, {&positions}, "in_normal"},
        {"other format", {Input("in_position", 1, 0)}, {&positions}, "in_position"},
        {"integer input", {Input("in_position", VK_REFLECT_INT + 1, 0)}, {&positions}, "in_position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_log.clear();
        VK_vertex_input input;
        EXPECT_FALSE(PlanVertexInput(c.inputs, c.buffers, "shadow pass", input));
        EXPECT_TRUE(input.m_attributes.empty());
        // Comparing the whole list demands exactly one message for a refusal, naming the input and
        // the pass.
        EXPECT_EQ(g_log, std::vector<std::string>{std::string("!!!error: vertex input ") + c.missing +
                                                  " of shadow pass is in none of the draw's vertex buffers; the draw is skipped."});
    }
}

}  // namespace
