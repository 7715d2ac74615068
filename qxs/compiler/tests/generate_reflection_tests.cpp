/*
 * Checks the reflection record that lists a shader's vertex inputs, uniforms, samplers, buffers
 * and images. Two tests call QXSReflect on an analysed program, and the last goes through
 * QXSCompiler, where reflection follows compilation, linking and generation. Describe turns a list
 * into one string, so names, formats, sizes, groups and order are compared at once.
 */
#include <gtest/gtest.h>

#include "ngl/ngl_descriptors.h"
#include "analysis_helper.h"
#include "qxs/compiler.h"
#include "reflection.h"

namespace {

// An entry reads name:format, x size, g group and a blank. A uniform array of three with format 1
// in group 1 becomes "lights:1x3g1 ", and the trailing blank belongs to the expected strings too.
std::string Describe(const std::vector<NGL_shader_uniform>& entries)
{
    std::string text;
    for (const NGL_shader_uniform& entry : entries)
        text += entry.m_name + ":" + std::to_string(entry.m_format) + "x" + std::to_string(entry.m_size) + "g" +
                std::to_string(entry.m_group) + " ";
    return text;
}

}  // namespace

TEST(Reflection, VertexInputsAndUniforms)
{
    Analysed parsed("in float3 position;\nin half2 uv;\nin int4 bones;\nuniform float4x4 mvp;\nuniform float4 lights[3];\n"
                  "uniform sampler2D<float> albedo;\nuniform float2x2 m;\nvoid main() {}",
                  0);
    ASSERT_TRUE(parsed.analysed) << testing::PrintToString(parsed.Messages());
    NGL_shader_source record;
    // Capture has to start before the reflection call, because the complaint about an unknown type
    // goes to standard output and not to the message list.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(QXSReflect(&parsed.program, record));
    // The exact text means a single complaint for the whole shader. Reflection still returns true,
    // and the uniform m is still listed below, with format 14.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shader reflection: unknown uniform type\n");

    ASSERT_EQ(record.m_vertex_inputs.size(), 3u);
    // The formats depend on component count and type: half2 is reported as two 32-bit floats, like
    // float2 would be, while the integer vector has no format.
    const int32_t expectedFormats[] = {NGL_R32_G32_B32_FLOAT, NGL_R32_G32_FLOAT, NGL_NO_FORMAT};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record.m_vertex_inputs[i].m_format, expectedFormats[i]) << i;
        EXPECT_EQ(record.m_vertex_inputs[i].m_reserved, 0);
    }
    EXPECT_EQ(record.m_vertex_inputs[0].m_name, "position");
    // The sampler albedo is declared between lights and m but is missing here, since samplers go
    // to a list of their own. The array length 3 becomes the size, and single uniforms have size
    // 1.
    EXPECT_EQ(Describe(record.m_uniforms), "mvp:0x1g1 lights:1x3g1 m:14x1g1 ");
    EXPECT_EQ(Describe(record.m_samplers), "albedo:2x1g1 ");
}

TEST(Reflection, BuffersImagesAndSkippedSubpassInputs)
{
    Analysed compute("buffer float4 particles[] { ssbo };\nbuffer float4 source[] { ssbo, readonly };\n"
                   "image2D<float> heat { readonly, rgba8 };\nimage2D<float> out_image { writeonly, rgba8 };\n"
                   "numthreads(1, 1, 1);\nvoid main() {}",
                   5);
    ASSERT_TRUE(compute.analysed);
    NGL_shader_source record;
    ASSERT_TRUE(QXSReflect(&compute.program, record));
    EXPECT_TRUE(record.m_vertex_inputs.empty());
    // Unsized arrays are reported with size 1.
    EXPECT_EQ(Describe(record.m_buffers), "particles:12x1g1 source:12x1g1 ") << "a read-only buffer is in both lists";
    EXPECT_EQ(Describe(record.m_readonly_buffers), "source:12x1g1 ");
    // The write-only image must not turn up in the read-only list.
    EXPECT_EQ(Describe(record.m_readonly_images), "heat:2x1g1 ");

    Analysed fragment("in float2 v_uv;\nuniform subpassInput<float> gbuffer { color(1) };\nvoid main() {}", 1);
    ASSERT_TRUE(fragment.analysed);
    NGL_shader_source fragmentRecord;
    ASSERT_TRUE(QXSReflect(&fragment.program, fragmentRecord));
    EXPECT_TRUE(fragmentRecord.m_vertex_inputs.empty()) << "inputs are reflected for the vertex stage only";
    // The subpass input is the one uniform declared, so both this list and the sampler list must
    // stay empty.
    EXPECT_TRUE(fragmentRecord.m_uniforms.empty());
    EXPECT_TRUE(fragmentRecord.m_samplers.empty());

    // A null program is refused with false and not dereferenced.
    EXPECT_FALSE(QXSReflect(nullptr, fragmentRecord));
}

TEST(Reflection, ThroughTheDriverAfterGeneration)
{
    NGL_shader_source record;
    QXSCompiler idle;
    // Reflect needs a program, and this compiler has not been given a source. The same record is
    // used again below and must then hold exactly the three inputs of the vertex shader.
    EXPECT_FALSE(idle.Reflect(record)) << "nothing analysed yet";

    QXSCompiler vertex;
    vertex.SetSource("in float3 pos;\nin half2 uv;\nin int id;\nuniform float4x4 mvp;\nuniform float4 lights[2 * 4];\n"
                     "uniform sampler2D<half> tex;\n"
                     "void main() { gl_Position = mvp * float4(pos + float3(uv, float(id)), 1.0) + lights[0] "
                     "+ float4(textureLod(tex, float2(uv), 0.0)); }");
    vertex.SetStage(0);
    ASSERT_TRUE(vertex.CompileAndGenerate()) << vertex.GetLog();
    ASSERT_TRUE(vertex.Reflect(record));
    ASSERT_EQ(record.m_vertex_inputs.size(), 3u);
    const std::pair<const char*, int32_t> expectedInputs[] = {
        {"pos", NGL_R32_G32_B32_FLOAT}, {"uv", NGL_R32_G32_FLOAT}, {"id", NGL_NO_FORMAT}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record.m_vertex_inputs[i].m_name, expectedInputs[i].first);
        EXPECT_EQ(record.m_vertex_inputs[i].m_format, expectedInputs[i].second) << expectedInputs[i].first;
    }
    // The size 8 comes from evaluating the array length 2 * 4, so constant expressions are folded
    // before reflection.
    EXPECT_EQ(Describe(record.m_uniforms), "mvp:0x1g1 lights:1x8g1 ");
    EXPECT_EQ(Describe(record.m_samplers), "tex:2x1g1 ");

    // The Vulkan translation moves plain uniforms into blocks; reflection still lists them.
    const std::vector<NGL_shader_uniform> groups = [] {
        std::vector<NGL_shader_uniform> list(2);
        list[0].m_name = "gbuffer";
        list[1].m_name = "tint";
        for (NGL_shader_uniform& entry : list)
            entry.m_group = 1;
        return list;
    }();
    QXSCompiler fragment;
    fragment.SetSource("in float2 v_uv;\nout float4 res { color(0) };\nuniform subpassInput<float> gbuffer { color(1) };\n"
                       "uniform half4 tint;\nvoid main() { res = subpassLoad(gbuffer) * float4(tint) + float4(v_uv, 0.0, 0.0); }");
    fragment.SetStage(1);
    fragment.SetTargetApi(6);
    fragment.SetUniformGroups(&groups);
    // Supplies the v_uv output that the fragment shader reads. It takes part in linking but is
    // never generated itself.
    QXSCompiler feeder;
    feeder.SetSource("out float2 v_uv;\nvoid main() { v_uv = float2(0.0, 0.0); gl_Position = float4(0.0, 0.0, 0.0, 1.0); }");
    feeder.SetStage(0);
    feeder.SetTargetApi(6);
    feeder.SetUniformGroups(&groups);
    // Both stages must be compiled before they are linked, and linking comes before the fragment
    // stage is generated.
    ASSERT_TRUE(fragment.Compile()) << fragment.GetLog();
    ASSERT_TRUE(feeder.Compile()) << feeder.GetLog();
    // The six slots are indexed by stage number, here 0 and 1, with null for the stages not in
    // use.
    QXSCompiler::LinkStages({&feeder, &fragment, nullptr, nullptr, nullptr, nullptr});
    ASSERT_TRUE(fragment.Generate()) << fragment.GetLog();
    // Proves that tint really was moved into a block. Without this check the reflection test below
    // could pass on a translation that left the uniform alone.
    ASSERT_NE(fragment.GetGeneratedCode().find("uniformObject1_0"), std::string::npos) << fragment.GetGeneratedCode();
    NGL_shader_source fragmentRecord;
    ASSERT_TRUE(fragment.Reflect(fragmentRecord));
    EXPECT_TRUE(fragmentRecord.m_vertex_inputs.empty());
    // half4 is reported with format 1, the same as float4 in the earlier lists, and the entry
    // keeps its own name and not that of the block.
    EXPECT_EQ(Describe(fragmentRecord.m_uniforms), "tint:1x1g1 ") << "the subpass input has no entry";
    EXPECT_TRUE(fragmentRecord.m_samplers.empty());
}
