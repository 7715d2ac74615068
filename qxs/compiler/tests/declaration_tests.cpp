/*
 * Runs short shaders through the analyzer and checks the diagnostics, syntax tree nodes and
 * program records that their declarations produce. Nodes refer to variables and functions by index
 * into the program's lists, and many tests follow such an index to compare both sides. Built-ins
 * fill the start of those lists, so user declarations are found through a node's index or from the
 * end. No define lines are put in front here, so positions are those of the shader text itself.
 */
#include <gtest/gtest.h>

#include "parse_helper.h"

TEST(QXSDeclarations, DiagnosticsAtTheirPositions)
{
    struct Case
    {
        const char* name;
        const char* source;
        int32_t stage;
        // The complete expected list in order; an empty one means that the source has to analyse
        // successfully.
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"two interface variables", "uniform float4 a, b;", 1,
         {"only one interface variable allowed per variable defintionot! 1:9"}},
        {"global without storage", "float g;", 1, {"only const global variables allowed! 1:1"}},
        {"const without initialiser", "const float c;", 1, {"const variable must be initialized at (c) at 1:13"}},
        {"local unsized array", "void main() {\n  float a[];\n}", 1, {"unsized array must be initialized at (a) at 2:9"}},
        {"unsized buffer array", "buffer float data[] { ssbo };", 1, {}},
        {"sized const array", "const float k[2] = { 1.0, 2.0 };", 1, {}},
        {"redefined parameter", "void f(float a, float a) { }", 1, {"variable redefinition \"a\" at 1:23"}},
        {"local hides parameter", "void f(float a) { float a = 1.0; }", 1, {}},
        {"global hides built-in", "out float4 gl_FragCoord;", 1, {}},
        {"redefined local", "void main() { int i = 0; int i = 1; }", 1, {"variable redefinition \"i\" at 1:30"}},
        {"inner block hides", "void main() { int i = 0; { int i = 1; } }", 1, {}},
        {"unknown interface type", "uniform foo x;", 1, {"unknown type (foo) at 1:9"}},
        {"unknown local type reads as a variable", "void main() { foo x; }", 1, {"undeclared identifier \"foo\" at 1:15"}},
        {"unknown return type", "foo main() { }", 1, {"unknown type (foo) at 1:1"}},
        {"unknown sampler argument", "uniform sampler2D<foo> s;", 1, {"unknown type (foo) at 1:19"}},
        {"image without access", "image2D<float> img;", 5, {"image access type must be specified at (;) at 1:19"}},
        {"undeclared variable", "void main() { x = 1.0; }", 1, {"undeclared identifier \"x\" at 1:15"}},
        {"gl_Position outside vertex", "void main() { gl_Position = float4(1.0); }", 1,
         {"undeclared identifier \"gl_Position\" at 1:15"}},
        {"trailing comma in parameters", "float f(float a, ) { return a; }", 1, {}},
        {"empty parameter brackets", "float f(float a[]) { }", 1, {"parse error at: 1:17; maybe compiler error?"}},
        {"texture in vertex", "uniform sampler2D<float> s;\nvoid main() { float4 c = texture(s, float2(0.0)); }", 0,
         {"undeclared identifier \"texture\" at 2:26"}},
        {"textureLod in vertex", "uniform sampler2D<float> s;\nvoid main() { float4 c = textureLod(s, float2(0.0), 0.0); }", 0, {}},
        {"force_highp keeps neighbours", "float g;\nforce_highp;\nfloat h;", 1,
         {"only const global variables allowed! 1:1", "only const global variables allowed! 3:1"}},
        {"bad token in call falls back to a variable", "void main() { abs(1.0 2.0); }", 1, {"undeclared identifier \"abs\" at 1:15"}},
        {"bad token in qualifier list", "out float4 res { color(0) depth };", 1, {"Unexpected token at: 1:27"}},
        {"no alternative starts", "void main() { } ;", 1, {"parse error at: 1:17; maybe compiler error?"}},
        {"statement no alternative starts", "void main() {\n  ) ;\n}", 1, {"parse error at: 2:3; maybe compiler error?"}},
        {"unclosed parenthesis", "float f(float x) { return (x; }", 1, {"Unexpected token at: 1:29"}},
        {"unclosed parenthesis in an initialiser", "void main() { float y = (1.0 + 2.0; }", 1, {"Unexpected token at: 1:35"}},
        {"unclosed calls read as variables", "float f(float x) { return abs((abs((x; }", 1, {"Unexpected token at: 1:38"}},
        {"missing operand", "float f(float x) { return x +; }", 1, {"parse error at: 1:30; maybe compiler error?"}},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.source, c.stage);
        EXPECT_EQ(parsed.Texts(), c.messages) << c.name;
        for (const QXSMessage& message : parsed.analyzer.Messages()) {
            EXPECT_EQ(message.phase, QXS_PHASE_ANALYSE) << c.name;
            EXPECT_EQ(message.severity, QXS_ERROR) << c.name;
            // A diagnostic marks a single point, so its first and last positions are equal.
            EXPECT_EQ(message.first_line, message.last_line) << c.name;
            EXPECT_EQ(message.first_column, message.last_column) << c.name;
        }
        // Since each message here is an error, analysis succeeds exactly when there is none.
        EXPECT_EQ(parsed.analysed, c.messages.empty()) << c.name;
    }
}

TEST(QXSDeclarations, MessagePositionMatchesItsText)
{
    Parsed parsed("void main() {\n  foo x;\n}");
    ASSERT_EQ(parsed.analyzer.Messages().size(), 1u);
    const QXSMessage& message = parsed.analyzer.Messages()[0];
    // The position fields have to agree with the 2:3 written in the message text, both counted
    // from 1. The log sorts by these fields, not by the text.
    EXPECT_EQ(message.first_line, 2u);
    EXPECT_EQ(message.first_column, 3u);
}

TEST(QXSDeclarations, StorageQualifiersByStage)
{
    struct Case
    {
        const char* source;
        int32_t stage;
        bool parses;
        int32_t storage;
    };
    // The same words are accepted or refused by stage: "in" works for vertex but not for compute,
    // and "shared" works for compute but not for fragment. The storage value of a refused row is a
    // filler and is not compared.
    const Case cases[] = {
        {"uniform float4 a;", 1, true, QXS_STORAGE_UNIFORM},
        {"in float4 a;", 0, true, QXS_STORAGE_IN},
        {"out float4 a;", 1, true, QXS_STORAGE_OUT},
        {"in float4 a;", 5, false, 0},
        {"buffer float4 a[] { ssbo };", 5, true, QXS_STORAGE_BUFFER},
        {"shared float a[64];", 5, true, QXS_STORAGE_SHARED},
        {"shared float a[64];", 1, false, 0},
        {"const float a = 1.0;", 1, true, QXS_STORAGE_CONST},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.source, c.stage);
        EXPECT_EQ(parsed.analysed, c.parses) << c.source << " stage " << c.stage;
        // The tree is read only after a successful analysis, because a refused source need not
        // leave a first declaration to look at.
        if (!c.parses || !parsed.analysed)
            continue;
        // The cast is unchecked and relies on every accepted source in the table being a variable
        // definition.
        const auto* node = static_cast<const QXSVariableDefinitionsNode*>(parsed.program.root->declarations[0].get());
        EXPECT_EQ(node->storage, c.storage) << c.source;
        // Storage is kept twice, in the node and in the variable record, and both must agree. The
        // declarator's index leads to the record, which in a vertex, fragment or compute shader
        // comes after the built-in variables.
        EXPECT_EQ(parsed.program.variables[node->declarators[0].variable].storage, c.storage) << c.source;
    }
}

TEST(QXSDeclarations, QualifierListsFillSetAndArguments)
{
    Parsed output("out float4 res { color(0) };");
    ASSERT_TRUE(output.analysed);
    const auto* node = static_cast<const QXSVariableDefinitionsNode*>(output.program.root->declarations[0].get());
    EXPECT_TRUE(node->qualifiers.empty());
    // A qualifier with an argument goes into the map only, as number to argument: color(0) is
    // stored as 1 to 0 and the set stays empty.
    EXPECT_EQ(node->qualifier_arguments, (std::map<int32_t, int32_t>{{1, 0}}));

    Parsed buffer("buffer float4 data[] { ssbo, readonly };");
    ASSERT_TRUE(buffer.analysed);
    const auto* bufferNode = static_cast<const QXSVariableDefinitionsNode*>(buffer.program.root->declarations[0].get());
    // Qualifiers without arguments go into the set, so the order in which the shader writes them
    // is not kept.
    EXPECT_EQ(bufferNode->qualifiers, (std::set<int32_t>{QXS_QUALIFIER_SSBO, QXS_QUALIFIER_READONLY}));
}

TEST(QXSDeclarations, ImageDefinitions)
{
    Parsed image("image2D<half> img { writeonly, rgba16f };", 5);
    ASSERT_TRUE(image.analysed);
    const auto* node = static_cast<const QXSImageDefinitionNode*>(image.program.root->declarations[0].get());
    // Checked after the cast but before the image members are read; an ASSERT stops the test here
    // if the node is of another kind.
    ASSERT_EQ(node->kind, QXS_NODE_IMAGE_DEFINITION);
    const QXSVariable& variable = image.program.variables[node->variable];
    EXPECT_EQ(variable.type.kind, QXS_TYPE_IMAGE2D);
    EXPECT_EQ(variable.type.precision, QXS_PRECISION_HALF);
    // The access qualifier is turned into the variable's access and also stays in the node's set
    // next to the format, so a change to one must keep the other in step.
    EXPECT_EQ(variable.access, QXS_ACCESS_WRITE);
    EXPECT_EQ(node->qualifiers, (std::set<int32_t>{QXS_QUALIFIER_WRITEONLY, QXS_QUALIFIER_RGBA16F}));

    Parsed readonly("image2D<float> src { readonly };", 5);
    ASSERT_TRUE(readonly.analysed);
    EXPECT_EQ(readonly.program.variables.back().access, QXS_ACCESS_READ);

    Parsed integer("image2D<int> img;", 5);
    EXPECT_FALSE(integer.analysed);
}

TEST(QXSDeclarations, VariableRecords)
{
    Parsed parsed("const float k = 1.0;\nuniform sampler2D<lowp> tex;\nuniform float4 lights[8];\n");
    ASSERT_TRUE(parsed.analysed);
    const auto& variables = parsed.program.variables;
    // The three declarations are appended in source order after the built-ins, so counting back
    // from the end finds k, tex and lights whatever number of built-ins the stage has.
    const QXSVariable& k = variables[variables.size() - 3];
    EXPECT_EQ(k.name, "k");
    EXPECT_EQ(k.generated_name, "k");
    // Being const makes the record read-only, while the uniform sampler below keeps read-write
    // access. Access therefore does not tell whether a shader may assign to a uniform.
    EXPECT_EQ(k.access, QXS_ACCESS_READ);
    const QXSVariable& tex = variables[variables.size() - 2];
    EXPECT_EQ(tex.type.kind, QXS_TYPE_SAMPLER2D);
    EXPECT_EQ(tex.type.precision, QXS_PRECISION_LOW);
    EXPECT_EQ(tex.access, QXS_ACCESS_READ_WRITE);
    const QXSVariable& lights = variables.back();
    EXPECT_EQ(lights.type.kind, QXS_TYPE_ARRAY);
    // An array type carries no precision or shape of its own; code that needs them has to go
    // through Element(), which gives float4 for lights.
    EXPECT_EQ(lights.type.precision, QXS_PRECISION_NONE);
    ASSERT_NE(lights.type.Element(), nullptr);
    EXPECT_EQ(lights.type.Element()->kind, QXS_TYPE_FLOAT4);
}

TEST(QXSDeclarations, FunctionRecords)
{
    Parsed parsed("float4 shade(in float a, out float2 b, inout float3 c[2]) { return float4(a); }\n");
    ASSERT_TRUE(parsed.analysed);
    const QXSFunction& function = parsed.program.functions.back();
    EXPECT_EQ(function.name, "shade");
    EXPECT_EQ(function.return_type.kind, QXS_TYPE_FLOAT4);
    // The numbers follow the keywords: in is 0, out is 1 and inout is 2, one entry per parameter
    // in order.
    EXPECT_EQ(function.parameter_directions, (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(function.parameter_types.size(), 3u);
    // The type text shows only that c is an array. Its length of 2 is not part of that text; the
    // size expression is held by the parameter in the node, as checked below.
    EXPECT_EQ(function.parameter_types[2].Text(), "float3[]");
    const auto* node = static_cast<const QXSFunctionNode*>(parsed.program.root->declarations[0].get());
    // User functions are appended after the built-in records, so the only one here has the last
    // index and not 0.
    EXPECT_EQ(node->function, static_cast<int32_t>(parsed.program.functions.size() - 1));
    ASSERT_EQ(node->parameters.size(), 3u);
    EXPECT_NE(node->parameters[2].size, nullptr);

    Parsed unknown("foo main() { }");
    // A function with an unknown return type still gets its record, with the type kind set to
    // none, so code that walks the functions has to cope with that kind.
    EXPECT_EQ(unknown.program.functions.back().return_type.kind, QXS_TYPE_NONE);
}

TEST(QXSDeclarations, StructDefinitions)
{
    // A struct without members is accepted and still takes a place in the list, hence two records.
    Parsed parsed("struct Light { float4 color; float range; };\nstruct Empty { };\n"
                  "void main() { Light l; }\n");
    ASSERT_TRUE(parsed.analysed);
    ASSERT_EQ(parsed.program.structs.size(), 2u);
    EXPECT_EQ(parsed.program.structs[0]->name, "Light");
    EXPECT_EQ(parsed.program.structs[0]->members.size(), 2u);
    // A struct type finds its name through the program's records; the value 3 in the type leads to
    // the first one, Light.
    EXPECT_EQ(parsed.program.TypeText(QXSType(QXS_TYPE_STRUCT, 3)), "Light");
    // Because Light is a known struct, "Light l;" is read as a variable definition. With an
    // unknown name the same form is taken for an expression and reported as an undeclared
    // identifier.
    const auto* local = static_cast<const QXSVariableDefinitionsNode*>(parsed.FirstBody()->statements[0].get());
    EXPECT_EQ(local->type.kind, QXS_TYPE_STRUCT);
}
