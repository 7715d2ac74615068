/*
 * Checks the wording, position, phase and severity of analyzer messages, and which messages
 * survive when a parser tries several readings of the same source. The first test builds syntax
 * nodes by hand and calls the report methods directly, then compares the message list with a table
 * in the same order. The other two cover the alternative handling, once by driving the analyzer's
 * mark, begin and accept calls and once through whole sources given to Parsed.
 */
#include <gtest/gtest.h>

#include "parse_helper.h"

namespace {

// Makes a node that carries just a source position. The tests give their nodes different line and
// column pairs, so a message that takes its position from the wrong node shows up in the text
// comparison.
template <typename Node>
std::unique_ptr<Node> At(int32_t line, int32_t column)
{
    auto node = std::make_unique<Node>();
    node->line = line;
    node->column = column;
    return node;
}

// A literal stands in for an operand of the wanted type. Its text and value stay unset, which is
// enough because the messages print the type: FLOAT3 with precision 1 appears as <half3>, with 0
// as <float3>, and FLOAT2 with 2 as <lowp2>.
QXSExpressionPtr Typed(int32_t kind, int32_t precision)
{
    auto node = std::make_unique<QXSLiteralExpressionNode>();
    node->type = QXSType(kind, precision);
    return node;
}

}  // namespace

TEST(QXSDiagnostics, ReportTexts)
{
    // The struct is needed for its name: the constructor node below has a struct type, and its
    // message must print Light.
    Parsed parsed("struct Light { float4 color; };\n", 1);
    ASSERT_TRUE(parsed.analysed);
    QXSAnalyzer& analyzer = parsed.analyzer;
    // Must come before the precision reports, since message 19 is expected to carry this value as
    // its severity.
    analyzer.SetPrecisionSeverity(1);

    auto binary = At<QXSBinaryExpressionNode>(3, 7);
    binary->op = QXS_OP_ADD;
    binary->left = Typed(QXS_TYPE_FLOAT3, 1);
    binary->right = Typed(QXS_TYPE_FLOAT3, 0);
    auto call = At<QXSFunctionCallExpressionNode>(4, 2);
    call->name = "max";
    call->arguments.push_back(Typed(QXS_TYPE_FLOAT, 0));
    call->arguments.push_back(Typed(QXS_TYPE_FLOAT2, 0));
    // Covers the empty argument list, which prints as f() without the inner blanks seen in max(
    // <float>, <float2> ).
    auto noArguments = At<QXSFunctionCallExpressionNode>(5, 1);
    noArguments->name = "f";
    auto constructor = At<QXSConstructorExpressionNode>(6, 9);
    constructor->constructed_type = QXSType(QXS_TYPE_STRUCT, 3);
    constructor->arguments.push_back(Typed(QXS_TYPE_INT, 0));
    // One selector node serves three reports that read different parts of it: the array access
    // message prints the index type, the dynamic access message the base type, and the selector
    // message the member with the base type.
    auto selector = At<QXSSelectorExpressionNode>(7, 3);
    selector->base = Typed(QXS_TYPE_FLOAT2, 0);
    selector->index = Typed(QXS_TYPE_FLOAT, 0);
    selector->member = "xyzwx";
    auto ternary = At<QXSTernaryConditionalExpressionNode>(8, 4);
    ternary->condition = Typed(QXS_TYPE_INT, 0);
    ternary->if_true = Typed(QXS_TYPE_FLOAT, 0);
    ternary->if_false = Typed(QXS_TYPE_FLOAT2, 2);
    auto ret = At<QXSReturnStatementNode>(9, 5);
    ret->value = Typed(QXS_TYPE_FLOAT2, 0);
    auto definition = At<QXSVariableDefinitionsNode>(10, 1);
    definition->type = QXSType(QXS_TYPE_FLOAT4, 0);
    definition->storage = QXS_STORAGE_UNIFORM;
    // The unused variable message joins two sources: storage and type come from the definition,
    // the name from this variable, giving "uniform float4 tint".
    QXSVariable variable;
    variable.name = "tint";

    // The report methods format what they are given and do not test whether the complaint is true.
    // That is why the same float addition can be reported as a bad assignment and later as an
    // integer divide. The order of calls must match the expected table, because messages are
    // compared by index.
    analyzer.ReportNotLValue(binary.get());
    analyzer.ReportTypeMismatch(binary.get());
    analyzer.ReportOverloadNotFound(call.get());
    analyzer.ReportOverloadNotFound(noArguments.get());
    analyzer.ReportInvalidConstructor(constructor.get());
    analyzer.ReportInvalidArrayAccess(selector.get());
    analyzer.ReportInvalidDynamicAccess(selector.get());
    analyzer.ReportInvalidSelector(selector.get());
    analyzer.ReportTernaryConditionNotBool(ternary.get());
    analyzer.ReportTernaryBranchMismatch(ternary.get());
    // The type argument is the expected one here, and the actual type comes from the returned
    // value: "float2" expected: "half3".
    analyzer.ReportReturnTypeMismatch(ret.get(), QXSType(QXS_TYPE_FLOAT3, 1));
    // The roles are the other way round from the return report: the argument is the initializer's
    // actual type and the definition supplies the expected one, giving "int" expected: "float4".
    analyzer.ReportInitTypeMismatch(definition.get(), QXSType(QXS_TYPE_INT, 0));
    analyzer.ReportInvalidQualifier(definition.get(), QXS_QUALIFIER_RGBA8);
    analyzer.ReportImplicitArrayInUbo(definition.get());
    analyzer.ReportReadWriteSsboInFragment(definition.get());
    analyzer.ReportUnsupportedUniformType(definition.get());
    analyzer.ReportUnsupportedUniformArrayType(definition.get());
    analyzer.ReportUnsupportedAttribType(definition.get());
    // Takes a byte count and no node, so this message has no source position.
    analyzer.ReportTooManyUniforms(5000);
    analyzer.ReportOperationPrecisionMismatch(binary.get());
    analyzer.ReportConstructorPrecisionMismatch(constructor.get());
    analyzer.ReportOverloadPrecisionMismatch(call.get());
    analyzer.ReportInitPrecisionMismatch(definition.get(), QXSType(QXS_TYPE_FLOAT4, 1));
    analyzer.ReportReturnPrecisionMismatch(ret.get(), QXSType(QXS_TYPE_FLOAT2, 1));
    analyzer.ReportIntegerDivide(binary.get());
    analyzer.ReportUnusedVariable(definition.get(), variable);
    analyzer.ReportArraySizeNotConstant(definition.get(), "lights");

    const std::vector<std::string> expected = {
        "assign operation left operand is not l-value at (3:7)",
        "type mismatch for operation: \"+\" <half3>, <float3> at (3:7)",
        "function overload not found: max( <float>, <float2> ) at (4:2)",
        "function overload not found: f() at (5:1)",
        "invalid constructor parameters for: Light( <int> ) at (6:9)",
        "invalid array access: <float> at (7:3)",
        "invalid dynamic access for type: <float2> at (7:3)",
        "invalid selector: \"xyzwx\" for type <float2> at (7:3)",
        "Ternary operation conditinal is not bool: <int> ? <float> : <lowp2> at (8:4)",
        "Ternary operation branch type mismatch: <int> ? <float> : <lowp2> at (8:4)",
        "return statement type mismatch: \"float2\" expected: \"half3\" at 9:5",
        "Init expression type mismatch: \"int\" expected: \"float4\" at 10:1",
        "Invalid attribute qualifier: \"rgba8\" at 10:1",
        "implicitly sized array in ubo not allowed 10:1",
        "Readwrite ssbo in fragment shader not allowed. at 10:1",
        "unsupported uniform type (only 1, 2, 4, 16 component allowed) 10:1",
        "unsupported uniform array type (only 4 component allowed) 10:1",
        "unsupported attrib type 10:1",
        "Too many uniforms in stage: 5000 bytes. (4096 bytes allowed).",
        "type precision mismatch for operation (result precision undefined): \"+\" <half3>, <float3> at (3:7)",
        "constructor parameters precision mismatch for: Light( <int> ) at (6:9)",
        "function overload precision mismatch (result precision undefined): max( <float>, <float2> ) at (4:2)",
        "Init expression precision mismatch: \"half4\" expected: \"float4\" at 10:1",
        "return statement precision mismatch: \"float2\" expected: \"half2\" at 9:5",
        "integer divides may be slower on some platform, try using uints if possible <half3>, <float3> at (3:7)",
        "unused variable: \"uniform float4 tint\" at 10:1",
        "unable to eval array size: lights defined at 10:1)",
    };
    const QXSMessageList& messages = analyzer.Messages();
    // Has to be fatal: the loop and the fixed indexes below would read past the end of a shorter
    // list.
    ASSERT_EQ(messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].text, expected[i]);
        EXPECT_EQ(messages[i].phase, QXS_PHASE_ANALYSE);
    }
    // Index 18 is the uniform size message, which was reported without a node, so its position
    // stays at zero.
    EXPECT_EQ(messages[18].first_line, 0u);
    EXPECT_EQ(messages[18].first_column, 0u);
    EXPECT_EQ(messages[0].first_line, 3u);
    EXPECT_EQ(messages[0].last_column, 7u);
    EXPECT_EQ(messages[19].severity, 1);  // precision severity chosen by the driver
    // Indexes 24 and 25 are the integer divide and the unused variable. They stay warnings
    // whatever severity was set for precision messages.
    EXPECT_EQ(messages[24].severity, QXS_WARNING);
    EXPECT_EQ(messages[25].severity, QXS_WARNING);
}

TEST(QXSDiagnostics, AlternativesKeepAcceptedAndFurthestMessages)
{
    Parsed parsed("");
    QXSAnalyzer& analyzer = parsed.analyzer;
    // The token's position is left at its default, which the message prints as 1:1.
    QXSToken token;
    token.text = "t";

    // Accepted alternative: its messages pass to the marked one; abandoned ones vanish.
    analyzer.MarkAlternatives();
    // There is no call that marks an alternative as failed. Beginning the next one gives up the
    // current one, so the unknown type message must be missing from the result once the second
    // alternative is accepted.
    analyzer.BeginAlternative();
    analyzer.ReportUnknownType(token);
    analyzer.BeginAlternative();
    analyzer.ReportUndeclaredIdentifier(token);
    analyzer.AcceptAlternative();
    EXPECT_EQ(parsed.Texts(), std::vector<std::string>{"undeclared identifier \"t\" at 1:1"});
}

TEST(QXSDiagnostics, FurthestFailedAlternativeWins)
{
    // A global whose interface type names nothing: the definition got furthest and its
    // message is reported instead of a generic parse error.
    Parsed unknown("uniform Missing m;");
    // Column 9 is where Missing starts, after the eight characters of "uniform " with its blank.
    EXPECT_EQ(unknown.Texts(), std::vector<std::string>{"unknown type (Missing) at 1:9"});

    // Abandoned alternatives leave nothing: a local assignment first tried as a definition.
    Parsed accepted("void main() { float a; a = 1.0; }");
    // The statement a = 1.0 starts with an identifier that could be a type name. A message left
    // over from that first reading would make this list non-empty even though the source is valid.
    EXPECT_TRUE(accepted.Texts().empty());
    EXPECT_TRUE(accepted.analysed);
}
