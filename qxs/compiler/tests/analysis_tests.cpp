/*
 * Feeds a table of short shader sources through the whole analysis and compares the result and the
 * complete message list with the expected ones. Each row is independent, because the loop builds a
 * fresh Analysed object for it. The rows cover operand types, swizzles, constructors, overloads,
 * interface declarations and control flow, and several put accepted and rejected forms side by
 * side in one source, so that the missing message matters as much as the one given.
 */
#include <gtest/gtest.h>

#include "analysis_helper.h"

namespace {

// The rows below fill these fields by position, so a new field in the middle would shift every
// row.
struct DiagnosticsCase
{
    // Printed when a check fails, as the loop has no other way to tell which row it was on.
    const char* name;
    // The rows use 0 for vertex, 1 for fragment and 5 for compute. The stage can decide the
    // outcome: the same kind of read-write buffer is an error in 1 and accepted in 0.
    int32_t stage;
    const char* source;
    // Not the same as having no errors. A dynamic vector subscript and an array size taken from a
    // constant both record an "E " message while the analysis still returns true.
    bool analysed;
    // Kept in the order the analysis reports them, which is not source order: in the modulo row
    // the precision warning for column 75 comes after the type error for column 98, because it is
    // found later.
    std::vector<std::string> messages;
};

TEST(QXSAnalysis, DiagnosticsCorpus)
{
    // Literals are not converted to fit: 2 * v works for an int3 and 2.0 * v does not, and
    // max(1.0, float2(1.0)) finds no overload. Binary operator errors point at the operator, so v
    // * m in the float4 row gives column 80 and not 78, where v stands. Unused warnings concern
    // interface variables: the uniform tint is reported, the local called unused is not.
    const DiagnosticsCase cases[] = {
        {"vector times matrix", 1,
         "void main() { float3 v = float3(1.0); float3x3 m = float3x3(1.0); float3 r = v * m; float3x3 n = m * m; }", true, {}},
        {"float4 times float3x3", 1, "void main() { float4 v = float4(1.0); float3x3 m = float3x3(1.0); float4 r = v * m; }",
         false, {"E type mismatch for operation: \"*\" <float4>, <float3x3> at (1:80)"}},
        {"int scalar times int3", 1, "void main() { int3 v = int3(1); int3 a = 2 * v; int3 b = v - 1; }", true, {}},
        {"float scalar times int3", 1, "void main() { int3 v = int3(1); int3 b = 2.0 * v; }", false,
         {"E type mismatch for operation: \"*\" <float>, <int3> at (1:46)"}},
        {"int divide", 1, "void main() { int a = 1; int b = 2; int c = a / b; a /= b; }", true,
         {"W integer divides may be slower on some platform, try using uints if possible <int>, <int> at (1:47)"}},
        {"uint divide", 1, "void main() { uint a = 1u; uint b = 2u; uint c = a / b; }", true, {}},
        {"dynamic vector access", 1,
         "uniform float4 lights[4];\nvoid main() { float4 v = float4(1.0); int i = 1; float x = v[i]; float y = v[1]; float4 l = lights[i]; }",
         true, {"E invalid dynamic access for type: <float4> at (2:60)"}},
        {"matrix column is not assignable", 1,
         "void main() { float4x4 m = float4x4(1.0); float4 v = float4(1.0); m[1] = v; m[1].x = 1.0; }", false,
         {"E assign operation left operand is not l-value at (1:74)"}},
        {"swizzles", 1,
         "void main() { float3 p = float3(1.0); float4 c = float4(1.0); float3 d = c.rgb; float2 e = p.zx; float4 q = p.xyzw; }",
         false, {"E invalid selector: \"xyzw\" for type <float3> at (1:109)"}},
        {"five letters", 1, "void main() { float4 c = float4(1.0); float4 q = c.xyzwx; }", false,
         {"E invalid selector: \"xyzwx\" for type <float4> at (1:50)"}},
        {"mixed letter sets", 1, "void main() { float2 c = float2(1.0); float2 q = c.xg; }", false,
         {"E invalid selector: \"xg\" mixes the letter sets xyzw, rgba and stpq for type <float2> at (1:50)"}},
        {"float4 from float3", 1,
         "void main() { float3 p = float3(1.0); float2 h = float2(1.0); float4 a = float4(1.0); float4 b = float4(h, h); float4 c = float4(p); }",
         false, {"E invalid constructor parameters for: float4( <float3> ) at (1:123)"}},
        {"matrix constructors", 1,
         "void main() { float2 h = float2(1.0); float2x2 a = float2x2(h, h); float2x2 b = float2x2(float4(1.0)); }", false,
         {"E invalid constructor parameters for: float2x2( <float4> ) at (1:81)"}},
        {"max of float and float2", 1, "void main() { float a = max(1.0, float2(1.0)); }", false,
         {"E function overload not found: max( <float>, <float2> ) at (1:25)"}},
        {"max of two halves", 1, "void main() { half a = 1.0h; half b = max(a, a); }", true, {}},
        {"float3 uniform", 1, "uniform float3 u;\nvoid main() { float3 x = u; }", false,
         {"E unsupported uniform type (only 1, 2, 4, 16 component allowed) 1:9"}},
        {"read-write buffer in fragment", 1, "buffer float4 data[] { ssbo };\nvoid main() { float4 x = data[0]; }", false,
         {"E Readwrite ssbo in fragment shader not allowed. at 1:8"}},
        {"read-write buffer in vertex", 0, "buffer float4 data[] { ssbo };\nvoid main() { data[0] = float4(1.0); }", true, {}},
        {"uniform array sized by a constant", 1,
         "const int N = 4;\nuniform float4 lights[N];\nvoid main() { float4 x = lights[0]; }", true,
         {"E unable to eval array size: lights defined at 2:9)"}},
        {"unused interface variables", 0, "in float4 pos;\nuniform float4 tint;\nvoid main() { float4 unused = float4(1.0); gl_Position = pos; }",
         true, {"W unused variable: \"uniform float4 tint\" at 2:9"}},
        {"bool vector subscript", 1, "void main() { bool2 b = bool2(true); bool x = b[0]; }", false,
         {"E invalid array access: <int> at (1:47)"}},
        {"struct members", 1, "struct S { float3 n; };\nvoid main() { S s; float3 a = s.n; s.n = a; float3 b = s.m; }", false,
         {"E no member named \"m\" in type <S> at (2:56)"}},
        {"textureGatherOffsets", 1,
         "uniform sampler2D<float> tex;\nvoid main() { float4 g = textureGatherOffsets(tex, float2(0.5), int2(1)); }", false,
         {"E function not supported by any target: textureGatherOffsets at (2:26)"}},
        {"return types", 1, "float f() { return 1; }\nvoid main() { float x = f(); }", false,
         {"E return statement type mismatch: \"int\" expected: \"float\" at 1:13"}},
        {"ternary", 1, "void main() { float a = 1.0; float b = a > 0.0 ? a : 2.0; float c = a ? a : b; }", false,
         {"E Ternary operation conditinal is not bool: <float> ? <float> : <float> at (1:69)"}},
        {"shift assignment and empty for", 1, "void main() { int a = 1; a <<= 2; for (;;) { break; } }", true, {}},
        {"qualifier outside its storage", 1, "in float4 v { color(0) };\nvoid main() { float4 x = v; }", false,
         {"E Invalid attribute qualifier: \"color\" at 1:4"}},
        {"uniform array of float3", 1, "uniform float3 l[4];\nvoid main() { float3 x = l[0]; }", false,
         {"E unsupported uniform array type (only 4 component allowed) 1:9"}},
        {"matrix input", 0, "in float4x4 m;\nvoid main() { gl_Position = m[0]; }", false, {"E unsupported attrib type 1:4"}},
        {"unsized array in a uniform buffer", 0, "buffer float4 data[];\nvoid main() { gl_Position = data[0]; }", false,
         {"E implicitly sized array in ubo not allowed 1:8"}},
        {"modulo and bit operators", 1,
         "void main() { int a = 5; int b = a % 2; float f = 1.0; float g = f % 2.0; short s = 1; int c = a & s; }", false,
         {"E type mismatch for operation: \"%\" <float>, <float> at (1:68)",
          "E type mismatch for operation: \" & \" <int>, <short> at (1:98)",
          "W Init expression precision mismatch: \"int\" expected: \"short\" at 1:75"}},
        {"ternary branches differ", 1, "void main() { bool c = true; float a = c ? 1.0 : 2; }", false,
         {"E Ternary operation branch type mismatch: <bool> ? <float> : <int> at (1:40)"}},
        {"compute stage", 5,
         "numthreads(8, 8, 1);\nbuffer uint counts[] { ssbo };\nvoid main() { counts[gl_GlobalInvocationID.x] = 1u; }", true, {}},
    };
    for (const DiagnosticsCase& c : cases) {
        // The precision severity is left at its default, a warning, which is why precision
        // mismatches in the table start with "W ".
        Analysed a(c.source, c.stage);
        EXPECT_EQ(a.analysed, c.analysed) << c.name;
        // Whole lists are compared, so an extra, missing or reordered message fails the row. The
        // checks are EXPECT, so the remaining rows still run.
        EXPECT_EQ(a.Messages(), c.messages) << c.name;
    }
}

}  // namespace
