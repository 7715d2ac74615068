// The built-in library: type keywords, qualifier words, functions and variables that a
// shader uses without declaring them.
#include "analyzer.h"

namespace {

// One kind spelled in three precisions. A word's position in the row is its precision: in the
// QXS_TYPE_FLOAT3 row "float3" is 0, "half3" is 1 and "lowp3" is 2. Swapping two words would still
// compile but would change the type a shader gets.
struct KeywordRow
{
    int32_t kind;
    const char* words[3];  // precision 0, 1, 2
};

constexpr KeywordRow kPrecisionKeywords[] = {
    {QXS_TYPE_FLOAT, {"float", "half", "lowp"}},
    {QXS_TYPE_FLOAT4, {"float4", "half4", "lowp4"}},
    {QXS_TYPE_FLOAT3, {"float3", "half3", "lowp3"}},
    {QXS_TYPE_FLOAT2, {"float2", "half2", "lowp2"}},
    {QXS_TYPE_FLOAT4X4, {"float4x4", "half4x4", "lowp4x4"}},
    {QXS_TYPE_FLOAT3X3, {"float3x3", "half3x3", "lowp3x3"}},
    {QXS_TYPE_FLOAT2X2, {"float2x2", "half2x2", "lowp2x2"}},
    {QXS_TYPE_INT, {"int", "short", "byte"}},
    {QXS_TYPE_UINT, {"uint", "ushort", "ubyte"}},
    {QXS_TYPE_INT4, {"int4", "short4", "byte4"}},
    {QXS_TYPE_INT3, {"int3", "short3", "byte3"}},
    {QXS_TYPE_INT2, {"int2", "short2", "byte2"}},
    {QXS_TYPE_UINT4, {"uint4", "ushort4", "ubyte4"}},
    {QXS_TYPE_UINT3, {"uint3", "ushort3", "ubyte3"}},
    {QXS_TYPE_UINT2, {"uint2", "ushort2", "ubyte2"}},
};

// Kinds with a single spelling. They have no precision to choose, so InitTypeNames stores them
// with QXS_PRECISION_NONE.
struct PlainKeyword
{
    int32_t kind;
    const char* word;
};

constexpr PlainKeyword kPlainKeywords[] = {
    {QXS_TYPE_VOID, "void"},
    {QXS_TYPE_BOOL, "bool"},
    {QXS_TYPE_BOOL2, "bool2"},
    {QXS_TYPE_BOOL3, "bool3"},
    {QXS_TYPE_BOOL4, "bool4"},
    {QXS_TYPE_SAMPLER2D, "sampler2D"},
    {QXS_TYPE_SAMPLER2DARRAY, "sampler2DArray"},
    {QXS_TYPE_SAMPLERCUBE, "samplerCube"},
    {QXS_TYPE_SAMPLERCUBEARRAY, "samplerCubeArray"},
    {QXS_TYPE_SAMPLER2DSHADOW, "sampler2DShadow"},
    {QXS_TYPE_SAMPLER2DARRAYSHADOW, "sampler2DArrayShadow"},
    {QXS_TYPE_SAMPLERCUBESHADOW, "samplerCubeShadow"},
    {QXS_TYPE_SUBPASSINPUT, "subpassInput"},
};

// Kinds without a precision. AddBuiltinOverloads applies one precision to the result and all
// parameters alike, so a signature that mixes precisions does not fit here and is registered by
// hand, as imageStore is.
struct Signature
{
    int32_t returnKind;
    std::vector<int32_t> parameters;
};

// An empty signature list is a marker, not a function without overloads: RegisterBuiltinFunctions
// turns such a row into a single bool function with one float argument.
struct BuiltinRow
{
    const char* name;
    std::vector<Signature> signatures;  // each appended in three precision copies
};

// These aliases keep the tables below narrow. They are plain kind values, so InitMultiplyTable can
// also use them as indices.
constexpr int32_t F = QXS_TYPE_FLOAT;
constexpr int32_t F2 = QXS_TYPE_FLOAT2;
constexpr int32_t F3 = QXS_TYPE_FLOAT3;
constexpr int32_t F4 = QXS_TYPE_FLOAT4;
constexpr int32_t I = QXS_TYPE_INT;
constexpr int32_t I2 = QXS_TYPE_INT2;

// Rows of every stage, in table order; "isinf" and "isnan" are handled apart (one record).
const std::vector<BuiltinRow>& GeneralRows()
{
    // Filled on the first call and then shared, since rows that hold vectors cannot be a constexpr
    // table like the keywords. In a signature the return kind comes first: {F, {F3, F3}} under
    // "dot" takes two three-component vectors and returns a scalar.
    static const std::vector<BuiltinRow> rows = {
        {"abs", {{F, {F}}, {F2, {F2}}, {F3, {F3}}}},
        {"ceil", {{F, {F}}}},
        {"clamp", {{F, {F, F, F}}, {F3, {F3, F, F}}, {F4, {F4, F, F}}, {F3, {F3, F3, F3}}, {F4, {F4, F4, F4}}, {I, {I, I, I}}}},
        {"cos", {{F, {F}}}},
        {"cross", {{F3, {F3, F3}}}},
        {"dFdx", {{F, {F}}, {F2, {F2}}, {F3, {F3}}}},
        {"dFdy", {{F, {F}}, {F2, {F2}}, {F3, {F3}}}},
        {"dot", {{F, {F2, F2}}, {F, {F3, F3}}, {F, {F4, F4}}}},
        {"exp", {{F, {F}}}},
        {"exp2", {{F, {F}}}},
        {"floor", {{F, {F}}, {F2, {F2}}}},
        {"fract", {{F, {F}}, {F2, {F2}}, {F3, {F3}}, {F4, {F4}}}},
        {"isinf", {}},
        {"isnan", {}},
        {"length", {{F, {F2}}, {F, {F3}}, {F, {F4}}}},
        {"log", {{F, {F}}}},
        {"log2", {{F, {F}}}},
        {"max", {{F, {F, F}}, {F2, {F2, F2}}, {F3, {F3, F3}}}},
        {"min", {{F, {F, F}}, {F2, {F2, F2}}, {F3, {F3, F3}}}},
        {"mix", {{F, {F, F, F}}, {F3, {F3, F3, F}}, {F4, {F4, F4, F}}}},
        {"normalize", {{F3, {F3}}, {F4, {F4}}}},
        {"pow", {{F, {F, F}}, {F2, {F2, F2}}, {F3, {F3, F3}}, {F4, {F4, F4}}}},
        {"smoothstep", {{F, {F, F, F}}, {F4, {F4, F4, F4}}}},
        {"sin", {{F, {F}}}},
        {"sqrt", {{F, {F}}}},
        {"reflect", {{F3, {F3, F3}}}},
        {"round", {{F, {F}}}},
        {"trunc", {{F, {F}}, {F2, {F2}}, {F3, {F3}}, {F4, {F4}}}},
    };
    return rows;
}

// Texture functions have their own row type because their precision rule differs: it follows the
// sampler, while the other parameters stay at full precision. A row is one overload, so a name
// such as "texture" appears several times.
struct TextureRow
{
    const char* name;
    int32_t returnKind;
    std::vector<int32_t> parameters;  // the first is the sampler
    bool fragmentOnly;
};

const std::vector<TextureRow>& TextureRows()
{
    static const std::vector<TextureRow> rows = {
        {"texelFetch", F4, {QXS_TYPE_SAMPLER2D, I2, I}, false},
        {"texelFetchOffset", F4, {QXS_TYPE_SAMPLER2D, I2, I, I2}, false},
        {"texture", F4, {QXS_TYPE_SAMPLER2D, F2}, true},
        {"texture", F4, {QXS_TYPE_SAMPLER2D, F2, F}, true},
        {"texture", F4, {QXS_TYPE_SAMPLER2DARRAY, F3}, true},
        {"texture", F4, {QXS_TYPE_SAMPLER2DARRAY, F3, F}, true},
        {"texture", F4, {QXS_TYPE_SAMPLERCUBE, F3}, true},
        {"texture", F4, {QXS_TYPE_SAMPLERCUBE, F3, F}, true},
        {"textureGather", F4, {QXS_TYPE_SAMPLER2D, F2}, false},
        {"textureGatherOffset", F4, {QXS_TYPE_SAMPLER2D, F2, I2}, false},
        {"textureGatherOffsets", F4, {QXS_TYPE_SAMPLER2D, F2, I2}, false},
        {"textureLod", F4, {QXS_TYPE_SAMPLER2D, F2, F}, false},
        {"textureLod", F4, {QXS_TYPE_SAMPLERCUBE, F3, F}, false},
        {"textureLodOffset", F4, {QXS_TYPE_SAMPLER2D, F2, F, I2}, false},
    };
    return rows;
}

// Kept apart from TextureRows because these rows are registered for precisions 0 and 1, not for
// all three. "texture" on a shadow sampler returns a scalar; "textureGather" still returns four
// components.
const std::vector<TextureRow>& ShadowRows()
{
    static const std::vector<TextureRow> rows = {
        {"texture", F, {QXS_TYPE_SAMPLER2DSHADOW, F3}, true},
        {"texture", F, {QXS_TYPE_SAMPLER2DARRAYSHADOW, F4}, true},
        {"texture", F, {QXS_TYPE_SAMPLERCUBESHADOW, F4}, true},
        {"textureGather", F4, {QXS_TYPE_SAMPLER2DSHADOW, F2, F}, false},
    };
    return rows;
}

// Sets parameter_types directly, for parameter lists whose length is known only at run time. The
// fixed built-ins pass their parameter types to the QXSFunction constructor instead.
QXSFunction MakeFunction(const std::string& name, const QXSType& returnType, const std::vector<QXSType>& parameters)
{
    QXSFunction function(name, returnType);
    function.parameter_types = parameters;
    return function;
}

}  // namespace

// Maps each type keyword to its kind and precision: 15 rows of three words plus 13 plain words
// make 58 entries, for example "half4" to QXS_TYPE_FLOAT4 with precision 1. The analyser gets a
// pointer to the shared static map, so it must not free it.
void QXSAnalyzer::InitTypeNames()
{
    // The table is the same for every analyser: built once, then only read.
    static const std::map<std::string, QXSType> kTypeNames = [] {
        std::map<std::string, QXSType> names;
        for (const KeywordRow& row : kPrecisionKeywords) {
            for (int32_t precision = 0; precision < 3; ++precision)
                names[row.words[precision]] = QXSType(row.kind, precision);
        }
        for (const PlainKeyword& keyword : kPlainKeywords)
            names[keyword.word] = QXSType(keyword.kind, QXS_PRECISION_NONE);
        return names;
    }();
    type_names = &kTypeNames;
}

void QXSAnalyzer::InitQualifierNames()
{
    qualifier_names = {
        {"color", QXS_QUALIFIER_COLOR}, {"depth", QXS_QUALIFIER_DEPTH},     {"ssbo", QXS_QUALIFIER_SSBO},
        {"rgba8", QXS_QUALIFIER_RGBA8}, {"rgba16f", QXS_QUALIFIER_RGBA16F},
    };
}

// Appends three functions per call, one for each precision, with result and parameters at the same
// precision. The "clamp" row with its six signatures therefore yields 18 functions, in the order
// signature first, precision second.
void QXSAnalyzer::AddBuiltinOverloads(const std::string& name, int32_t returnKind, std::vector<int32_t> parameterKinds)
{
    for (int32_t precision = 0; precision < 3; ++precision) {
        std::vector<QXSType> parameters;
        for (int32_t kind : parameterKinds)
            parameters.emplace_back(kind, precision);
        program->functions.push_back(MakeFunction(name, QXSType(returnKind, precision), parameters));
    }
}

// Fills program->functions according to the stage, so stage must be set before the call. It
// appends without clearing: a second call on the same program would add every built-in again.
void QXSAnalyzer::RegisterBuiltinFunctions()
{
    for (const BuiltinRow& row : GeneralRows()) {
        if (row.signatures.empty()) {
            // isinf and isnan: one record, full-precision argument, bool result.
            program->functions.push_back(
                QXSFunction(row.name, QXSType(QXS_TYPE_BOOL, QXS_PRECISION_NONE), QXSType(F, QXS_PRECISION_FULL)));
            // There are no signatures to expand, and the one function of this row has just been
            // added.
            continue;
        }
        for (const Signature& signature : row.signatures)
            AddBuiltinOverloads(row.name, signature.returnKind, signature.parameters);
    }

    // Stage 1 is the fragment stage, which also owns gl_FragCoord below; stage 5 is the compute
    // stage with the invocation variables. The functions in these branches do not exist for other
    // stages, so a call to them there finds no built-in overload.
    if (stage == 1) {
        AddBuiltinOverloads("subpassLoad", F4, {QXS_TYPE_SUBPASSINPUT});
    } else if (stage == 5) {
        // Written out because the precisions are mixed: the image and the stored value share the
        // loop's precision, while the integer coordinates stay at full precision and the result is
        // void.
        for (int32_t precision = 0; precision < 3; ++precision) {
            program->functions.push_back(QXSFunction("imageStore", QXSType(QXS_TYPE_VOID, QXS_PRECISION_NONE),
                                                     QXSType(QXS_TYPE_IMAGE2D, precision),
                                                     QXSType(I2, QXS_PRECISION_FULL), QXSType(F4, precision)));
        }
        for (const char* barrier : {"workgroupMemoryBarrierAll", "workgroupMemoryBarrierGlobal", "workgroupMemoryBarrierShared"})
            program->functions.push_back(QXSFunction(barrier, QXSType(QXS_TYPE_VOID, QXS_PRECISION_NONE)));
    }

    RegisterTextureFunctions();
}

// Adds the texture overloads that the current stage may use. The fragment stage gets all 14 plain
// rows in three precisions and 4 shadow rows in two, 50 functions; another stage gets 8 and 1 of
// them, 26 functions.
void QXSAnalyzer::RegisterTextureFunctions()
{
    auto addGroup = [this](const std::vector<TextureRow>& rows, int32_t precision) {
        for (const TextureRow& row : rows) {
            // Leaves out the "texture" rows outside the fragment stage; the fetch, gather and
            // explicit-level functions remain.
            if (row.fragmentOnly && stage != 1)
                continue;
            std::vector<QXSType> parameters;
            // Parameter 0 is the sampler and carries the precision that the result also gets;
            // coordinates, levels and offsets are full precision. With precision 1, "textureLod"
            // on a sampler2D takes float2 and float coordinates and returns half4.
            for (size_t i = 0; i < row.parameters.size(); ++i)
                parameters.emplace_back(row.parameters[i], i == 0 ? precision : QXS_PRECISION_FULL);
            program->functions.push_back(MakeFunction(row.name, QXSType(row.returnKind, precision), parameters));
        }
    };
    for (int32_t precision = 0; precision < 3; ++precision)
        addGroup(TextureRows(), precision);
    for (int32_t precision = 0; precision < 2; ++precision)
        addGroup(ShadowRows(), precision);
}

// Records which vector and matrix kinds can be multiplied and what kind results. Both operand
// orders are entered separately, and the sizes must agree: float4x4 with float4 gives float4,
// while float4x4 with float3 stays 0. Matrix times matrix is not in this table either. Precision
// plays no part here.
void QXSAnalyzer::InitMultiplyTable()
{
    for (auto& row : multiply_table)
        for (int32_t& entry : row)
            entry = 0;
    multiply_table[F4][QXS_TYPE_FLOAT4X4] = F4;
    multiply_table[F3][QXS_TYPE_FLOAT3X3] = F3;
    multiply_table[F2][QXS_TYPE_FLOAT2X2] = F2;
    multiply_table[QXS_TYPE_FLOAT4X4][F4] = F4;
    multiply_table[QXS_TYPE_FLOAT3X3][F3] = F3;
    multiply_table[QXS_TYPE_FLOAT2X2][F2] = F2;
}

// Returns 0 when the pair has no entry in the table and also when a kind lies outside 0 to 30. The
// range check has to come before the lookup, because the kinds are used directly as array indices.
int32_t QXSAnalyzer::MultiplyResult(int32_t leftKind, int32_t rightKind) const
{
    if (leftKind < 0 || leftKind > 30 || rightKind < 0 || rightKind > 30)
        return 0;
    return multiply_table[leftKind][rightKind];
}

// Returns the variable's index in program->variables. Scopes and builtin_slots keep this index
// rather than an address, so it stays valid when the vector grows and moves its elements; removing
// or reordering variables would break it.
int32_t QXSAnalyzer::AddVariable(const QXSVariable& variable)
{
    program->variables.push_back(variable);
    return static_cast<int32_t>(program->variables.size() - 1);
}

// Adds the gl_ variables of the current stage and makes them visible to name lookup. The stage
// must be set and program attached first. For stage 0 this gives gl_Position and gl_VertexID, for
// stage 1 gl_FragCoord and gl_FrontFacing.
void QXSAnalyzer::RegisterBuiltinVariables()
{
    struct BuiltinVariable
    {
        int32_t stage;
        int32_t slot;
        const char* name;
        int32_t kind;
        int32_t precision;
    };
    static constexpr BuiltinVariable kVariables[] = {
        {0, QXS_BUILTIN_POSITION, "gl_Position", F4, 0},
        {0, QXS_BUILTIN_VERTEX_ID, "gl_VertexID", I, 0},
        {5, QXS_BUILTIN_GLOBAL_INVOCATION_ID, "gl_GlobalInvocationID", QXS_TYPE_UINT3, 0},
        {5, QXS_BUILTIN_LOCAL_INVOCATION_INDEX, "gl_LocalInvocationIndex", QXS_TYPE_UINT, 0},
        {5, QXS_BUILTIN_LOCAL_INVOCATION_ID, "gl_LocalInvocationID", QXS_TYPE_UINT3, 0},
        {5, QXS_BUILTIN_WORK_GROUP_ID, "gl_WorkGroupID", QXS_TYPE_UINT3, 0},
        {1, QXS_BUILTIN_FRAG_COORD, "gl_FragCoord", F4, 0},
        {1, QXS_BUILTIN_FRONT_FACING, "gl_FrontFacing", QXS_TYPE_BOOL, QXS_PRECISION_NONE},
    };
    for (const BuiltinVariable& builtin : kVariables) {
        if (builtin.stage != stage)
            continue;
        QXSVariable variable;
        variable.type = QXSType(builtin.kind, builtin.precision);
        variable.name = builtin.name;
        variable.generated_name = builtin.name;
        // Remembers the index under a fixed slot, so that a built-in can be found later without
        // searching by name.
        program->builtin_slots[builtin.slot] = AddVariable(variable);
    }
    // Declares everything in program->variables, not just what the loop above added, so each name
    // in scope resolves to its position in the vector.
    for (size_t i = 0; i < program->variables.size(); ++i)
        scopes.Declare(program->variables[i].name, static_cast<int32_t>(i));
}
