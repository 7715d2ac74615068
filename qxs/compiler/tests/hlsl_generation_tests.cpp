/*
 * Feeds small shader sources to the HLSL generator, looks for pieces of text that must or must not
 * appear, and then has the judge compile the whole output. Most tests are tables of cases handed
 * to one runner, so a new language form needs only a new row. Texts are matched literally, blanks
 * and line breaks included, so a change in the generator's spacing shows up here as well.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "hlsl_judge.h"
#include "hlsl_test_support.h"

namespace {

struct Case
{
    const char* name;
    int32_t stage;
    const char* source;
    std::vector<const char*> expected;  // texts the HLSL holds
    std::vector<const char*> absent;  // texts it must not hold
    // Last and with a default, so a row can leave it out and still get the SPIR-V check.
    HlslJudgement judgement = HlslJudgement::SpirvValidated;
};

// Groups 1, 2 and 4 lead to cb0, cb1 and cb2, so mvp lands in cb1, far in cb2 and the rest in cb0.
// A uniform that a new case declares needs an entry here to be placed in a group.
const std::vector<NGL_shader_uniform> kGroups =
    UniformGroups({{"m", 1}, {"v", 1}, {"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"n", 1}, {"mvp", 2}, {"far", 4}});

// A case that does not generate ends the table, because ASSERT returns from this function. Missing
// or unwanted texts are only recorded, so one run shows everything that differs in a case, each
// with the full HLSL.
void ExpectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Generated generated = GenerateHlsl(c.source, c.stage, &kGroups);
        ASSERT_TRUE(generated.ok) << generated.log;
        for (const char* text : c.expected)
            EXPECT_NE(generated.code.find(text), std::string::npos) << text << "\n" << generated.code;
        for (const char* text : c.absent)
            EXPECT_EQ(generated.code.find(text), std::string::npos) << text << "\n" << generated.code;
        // The empty braces fill the place of the register offsets, which no case here looks at, to
        // reach the judgement argument.
        const HlslVerdict verdict = JudgeHlsl(generated.code, ProfileOf(c.stage), {}, c.judgement);
        EXPECT_TRUE(verdict.accepted) << verdict.log << "\n" << generated.code;
    }
}

std::string LineOf(const std::string& text, int number)
{
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; i < number && std::getline(lines, line); ++i) {
    }
    return line;
}

}  // namespace

TEST(HlslGeneration, HelpersComeFirstAndSourceLinesFollow)
{
    const Generated generated = GenerateHlsl("const float k = 1.0;\nvoid main() {}", 1, &kGroups);
    ASSERT_TRUE(generated.ok) << generated.log;
    // Searching backwards from position 0 can match only at the very start, so this demands that
    // the two depth helpers open the text.
    EXPECT_EQ(generated.code.rfind("float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)\n{\n"
                                   "   return t.SampleCmp(s, tc.xy, tc.z); \n}\n\n"
                                   "float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)\n{\n"
                                   "   return t.SampleCmp(s, tc.xyz, tc.w); \n}\n\n",
                                   0),
              0u)
        << generated.code;
    EXPECT_EQ(LineOf(generated.code, 11), "static const float k = 1.0;");
}

// Inputs and outputs become members of two records. Direct3D places such members in the order they
// are declared, so sorting them by name lets two stages line up even if their sources list the
// same values differently; pos comes before uv in both of the vertex cases that declare them.
TEST(HlslGeneration, RecordsAndEntryPoints)
{
    // A record is written only if it has members: the fragment stage without inputs and outputs
    // returns void, while the vertex stage without outputs keeps a record for gl_Position. The
    // output record starts as a cast of 0, so members the shader never writes still have a value
    // when it is returned.
    ExpectCases({
        {"fragment records with SV_TARGETn", 1,
         "in float2 uv;\nout float4 res { color(0) };\nout float4 extra { color(1) };\nvoid main() { res = float4(uv, 0.0, 1.0); extra = res; }",
         {"struct qxs_d3d_input_layout_type__\n{\n   float2 uv : uv;\n};", "float4 res : SV_TARGET0;", "float4 extra : SV_TARGET1;",
          "qxs_d3d_output_layout_type__ fragment_main(\n   qxs_d3d_input_layout_type__ _qxs_d3d_input_,\n"
          "   float4 gl_FragCoord : SV_POSITION,\n   bool gl_FrontFacing : SV_IsFrontFace\n)",
          "qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;",
          "_qxs_d3d_output_.res = float4(_qxs_d3d_input_.uv,0.0,1.0);", "return _qxs_d3d_output_;\n}"},
         {}},
        {"vertex without outputs returns the position", 0, "void main() { gl_Position = float4(0.0, 0.0, 0.0, 1.0); }",
         {"struct qxs_d3d_output_layout_type__\n{\n   float4 gl_Position : SV_POSITION;\n};",
          "qxs_d3d_output_layout_type__ vertex_main(\n   uint gl_VertexID : SV_VertexID\n)",
          "_qxs_d3d_output_.gl_Position = float4(0.0,0.0,0.0,1.0);"},
         {"qxs_d3d_input_layout_type__"}},
        {"record members sorted by name, position last", 0,
         "in float4 pos;\nin float2 uv;\nout float2 v_uv;\nvoid main() { v_uv = uv; gl_Position = pos; }",
         {"{\n   float4 pos : pos;\n   float2 uv : uv;\n};", "{\n   float2 v_uv : v_uv;\n   float4 gl_Position : SV_POSITION;\n};",
          "qxs_d3d_input_layout_type__ _qxs_d3d_input_,\n   uint gl_VertexID : SV_VertexID"},
         {}},
        {"declared the other way round, same order", 0,
         "in float2 uv;\nin float4 pos;\nvoid main() { gl_Position = pos + float4(uv, 0.0, 0.0); }",
         {"{\n   float4 pos : pos;\n   float2 uv : uv;\n};"},
         {}},
        {"fragment without inputs and outputs", 1, "void main() { float x = gl_FragCoord.x; }",
         {"void fragment_main(\n   float4 gl_FragCoord : SV_POSITION,"},
         {"struct qxs_d3d", "return _qxs_d3d_output_", "(qxs_d3d_output_layout_type__)0"}},
        {"compute entry point with numthreads", 5, "numthreads(8, 4, 1);\nvoid main() { uint i = gl_LocalInvocationIndex; }",
         {"[numthreads(8, 4, 1)]\nvoid compute_main(\n   uint3 gl_WorkGroupID : SV_GroupID,\n"
          "   uint3 gl_LocalInvocationID : SV_GroupThreadID,\n   uint3 gl_GlobalInvocationID : SV_DispatchThreadID,\n"
          "   uint  gl_LocalInvocationIndex : SV_GroupIndex\n)"},
         {"numthreads(8, 4, 1);", "struct qxs_d3d"}},
    });
}

TEST(HlslGeneration, ConstantBuffersAndDeclarations)
{
    // Registers count up per class in declaration order. In the image case the writable plain and
    // wide take u0 and u1, while the readonly source and tail take t0 and t1. The rgba8 format
    // needs unorm in the element type and rgba16f does not. A buffer declared without brackets is
    // still a structured buffer, so reading single becomes single[0]. Half literals lose their h
    // suffix, but 3u keeps its u.
    ExpectCases({
        {"constant buffers by group index", 0,
         "uniform float4x4 mvp;\nuniform float4 far;\nuniform sampler2D<float> tex;\n"
         "void main() { gl_Position = mvp * far + textureLod(tex, far.xy, 0.0); }",
         {"cbuffer cb1 : register(b1)\n{\n   float4x4 mvp;\n};", "cbuffer cb2 : register(b2)\n{\n   float4 far;\n};",
          "Texture2D tex : register(t0);\nSamplerState tex__qxs_sampler__ : register(s0);"},
         {"cb0"}},
        {"groupshared and constants", 5,
         "shared float4 tmp[64];\nconst float k = 2.0;\nnumthreads(64, 1, 1);\n"
         "void main() { const float j = 1.0; tmp[gl_LocalInvocationIndex] = float4(k, j, 0.0, 0.0); }",
         {"groupshared float4 tmp[64];", "static const float k = 2.0;", "   const float j = 1.0;"},
         {}},
        {"structured buffers and their reads", 5,
         "buffer float4 data[] { ssbo };\nbuffer float4 single { ssbo };\nnumthreads(1, 1, 1);\n"
         "void main() { data[1] = single; }",
         {"RWStructuredBuffer<float4> data : register(u0);", "RWStructuredBuffer<float4> single : register(u1);",
          "data[1] = single[0];"},
         {}},
        {"images by access and format", 5,
         "image2D<float> plain { writeonly, rgba8 };\nimage2D<float> wide { writeonly, rgba16f };\n"
         "image2D<float> source { readonly };\nbuffer float4 tail[] { ssbo, readonly };\nnumthreads(1, 1, 1);\n"
         "void main() { imageStore(plain, int2(0, 0), tail[0]); imageStore(wide, int2(1, 1), tail[0]); }",
         {"RWTexture2D<unorm float4> plain : register(u0);", "RWTexture2D<float4> wide : register(u1);",
          "Texture2D<float4> source : register(t0);", "StructuredBuffer<float4> tail : register(t1);",
          "plain[int2(0,0)] = tail[0];"},
         {}},
        {"reduced precision types", 1,
         "out float4 res { color(0) };\nvoid main() { half2 h = half2(0.5h, 1.0h); lowp l = 0.25; short s = 1; byte b = 2; "
         "ushort u = 3u; res = float4(float(h.x), l, float(s), float(b) + float(u)); }",
         {"min16float2 h = min16float2(0.5,1.0);", "min10float l = 0.25;", "min16int s = 1;", "min12int b = 2;",
          "min16uint u = 3u;"},
         {"0.5h"}},
    });
}

// Matrix constructors in the source take columns and m[1] picks a column, whereas HLSL works by
// rows in both places. That is why float4x4(a, b, c, d) is wrapped in transpose and m[1] becomes
// transpose(m)[1]. Building a matrix from another matrix needs only a cast. Products with a matrix
// turn into mul with the operands in the same order, while v * 2.0 stays a plain product.
TEST(HlslGeneration, ExpressionForms)
{
    // HLSL keeps texture and sampler apart, so a texture parameter brings a second parameter for
    // its sampler, and the call passes both. Lookups on half samplers are cast down, to four
    // components for a colour but to a scalar for a shadow test. Swizzles such as uv.stp become
    // uv.xyz because HLSL knows only xyzw and rgba; tile.s stays, since there s is a struct member
    // and not a swizzle.
    ExpectCases({
        {"matrix products, constructors and subscripts", 0,
         "uniform float4x4 m;\nuniform float4 v;\nuniform float4 a;\nuniform float4 b;\nuniform float4 c;\nuniform float4 d;\n"
         "void main() { float3x3 n = float3x3(a.xyz, b.xyz, c.xyz); float4x4 t = float4x4(a, b, c, d); float3x3 r = float3x3(n); float4 row = m[1]; "
         "float4 w = v * m; gl_Position = m * v + t * w + row + float4(r * v.xyz, 0.0) + v * 2.0; }",
         {"mul(m,v)", "mul(v,m)", "mul(t,w)", "transpose(float4x4(a,b,c,d))", "((float3x3)(n))", "transpose(m)[1]",
          "mul(r,v.xyz)", "v*2.0"},
         {}},
        {"textures with their samplers", 1,
         "in float2 uv;\nin float3 c;\nout float4 res { color(0) };\nuniform sampler2D<half> albedo;\n"
         "uniform sampler2DShadow<float> shadow;\nuniform sampler2D<float> plain;\n"
         "void main() { half4 t = texture(albedo, uv); float s = texture(shadow, c); "
         "float4 g = textureGather(plain, uv) + texelFetch(plain, int2(0, 0), 0) + "
         "textureLodOffset(plain, uv, 1.0, int2(1, 1)); res = float4(t) * s + g; }",
         {"((min16float4)(albedo.Sample(albedo__qxs_sampler__, _qxs_d3d_input_.uv)))",
          "__qxs_sample_2d_depth__(shadow, shadow__qxs_sampler__, _qxs_d3d_input_.c)",
          "plain.Gather(plain__qxs_sampler__, _qxs_d3d_input_.uv)",
          "plain.Load(int3(int2(0,0), 0))", "plain.SampleLevel(plain__qxs_sampler__, _qxs_d3d_input_.uv, 1.0, int2(1,1))",
          "SamplerComparisonState shadow__qxs_sampler__ : register(s1);"},
         {}},
        {"half shadow lookups stay scalar", 1,
         "in float3 c;\nout float4 res { color(0) };\nuniform sampler2DShadow<half> shadow;\n"
         "void main() { half s = texture(shadow, c); res = float4(float(s), 0.0, 0.0, 1.0); }",
         {"min16float s = ((min16float)(__qxs_sample_2d_depth__(shadow, shadow__qxs_sampler__, _qxs_d3d_input_.c)));"},
         {"min16float4"}},
        {"derivatives", 1,
         "in float2 uv;\nout float4 res { color(0) };\nvoid main() { res = float4(dFdx(uv.x), dFdy(uv.y), 0.0, 1.0); }",
         {"ddx(_qxs_d3d_input_.uv.x)", "ddy(_qxs_d3d_input_.uv.y)"},
         {"dFd"}},
        // glslang gives the SPIR-V of GatherCmp a Bias operand that spirv-val refuses.
        {"comparing gather", 1,
         "in float2 uv;\nout float4 res { color(0) };\nuniform sampler2DShadow<float> shadow;\n"
         "void main() { res = textureGather(shadow, uv, 0.5); }",
         {"shadow.GatherCmp(shadow__qxs_sampler__, _qxs_d3d_input_.uv, 0.5)"},
         {},
         HlslJudgement::FrontEndOnly},
        {"texture parameters take their samplers along", 1,
         "out float4 res { color(0) };\nuniform sampler2D<float> tex;\n"
         "float4 fetch(sampler2D<float> t, float2 p) { return texture(t, p); }\n"
         "void main() { res = fetch(tex, float2(0.5, 0.5)); }",
         {"float4 fetch(Texture2D t, SamplerState t__qxs_sampler__, float2 p)", "t.Sample(t__qxs_sampler__, p)",
          "fetch(tex, tex__qxs_sampler__,float2(0.5,0.5))"},
         {}},
        {"built-ins with other names, barriers and loops", 5,
         "shared float s[4];\nnumthreads(4, 1, 1);\n"
         "void main() { float f = fract(1.5) + mix(0.0, 1.0, 0.5); workgroupMemoryBarrierAll(); workgroupMemoryBarrierGlobal(); "
         "workgroupMemoryBarrierShared(); [loop] for (int i = 0; i < 4; i++) { s[i] = f; } }",
         {"frac(1.5)+lerp(0.0,1.0,0.5)", "AllMemoryBarrierWithGroupSync();", "DeviceMemoryBarrierWithGroupSync();",
          "GroupMemoryBarrierWithGroupSync();", "[ loop ]\n   for (int i = 0; i < 4; i++ )"},
         {"fract", "mix"}},
        {"texture-coordinate swizzles written with xyzw", 1,
         "in float4 uv;\nout float4 res { color(0) };\nstruct Tile { float s; float t; };\n"
         "void main() { Tile tile; tile.s = uv.s; tile.t = uv.t; res = float4(uv.stp, uv.q) + uv.rgba + float4(tile.s, tile.t, 0.0, 0.0); }",
         {"tile.s = _qxs_d3d_input_.uv.x;", "tile.t = _qxs_d3d_input_.uv.y;", "_qxs_d3d_input_.uv.xyz,_qxs_d3d_input_.uv.w",
          "_qxs_d3d_input_.uv.rgba", "float4(tile.s,tile.t,0.0,0.0)"},
         {".stp", "uv.q"}},
    });
}

// In the generated HLSL the stage values and records are parameters or locals of the entry point,
// so a helper sees them only if they are passed in. The need spreads up the call chain: outer does
// not read gl_FragCoord itself, but calls where, which does, so both get the parameter.
TEST(HlslGeneration, HelpersReceiveStageValues)
{
    // Added parameters follow the declared ones, and only those a helper needs are added: place
    // gets just the output record. Records go as inout, so what store writes to res reaches the
    // record that the entry point returns. A subpassLoad counts as a use of gl_FragCoord, because
    // its texel is taken from that position.
    ExpectCases({
        {"fragment position passed through calls", 1,
         "out float4 res { color(0) };\nfloat4 where() { return gl_FragCoord; }\nfloat4 outer() { return where(); }\n"
         "void main() { res = outer(); }",
         {"float4 where(\nfloat4 gl_FragCoord)", "float4 outer(\nfloat4 gl_FragCoord)", "return where(gl_FragCoord);",
          "res = outer(gl_FragCoord);"},
         {}},
        {"records passed where used", 1,
         "in float2 uv;\nout float4 res { color(0) };\nvoid store(float k) { res = float4(uv, k, 1.0); }\n"
         "void main() { store(0.5); }",
         {"void store(float k,\ninout qxs_d3d_input_layout_type__ _qxs_d3d_input_, inout qxs_d3d_output_layout_type__ _qxs_d3d_output_)",
          "store(0.5, _qxs_d3d_input_, _qxs_d3d_output_);"},
         {}},
        {"an input attachment read in a helper uses the position", 1,
         "out float4 res { color(0) };\nuniform subpassInput<float> gbuffer { color(1) };\n"
         "float4 read() { return subpassLoad(gbuffer); }\nvoid main() { res = read(); }",
         {"float4 read(\nfloat4 gl_FragCoord)", "gbuffer.Load(int3(gl_FragCoord.xy,0))", "res = read(gl_FragCoord);"},
         {}},
        {"a vertex helper that writes the position", 0,
         "uniform float4 v;\nvoid place() { gl_Position = v; }\nvoid main() { place(); }",
         {"void place(\ninout qxs_d3d_output_layout_type__ _qxs_d3d_output_)", "place(_qxs_d3d_output_);"},
         {}},
        {"compute values", 5,
         "shared float s[4];\nnumthreads(4, 1, 1);\nvoid put(float x) { s[gl_LocalInvocationIndex] = x + float(gl_WorkGroupID.x); }\n"
         "void main() { put(1.0); }",
         {"void put(float x,\nuint gl_LocalInvocationIndex, uint3 gl_WorkGroupID)", "put(1.0, gl_LocalInvocationIndex, gl_WorkGroupID);"},
         {}},
    });
}
