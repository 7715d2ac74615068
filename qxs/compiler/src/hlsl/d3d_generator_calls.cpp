// Expressions of the HLSL generator: matrix arithmetic, record members, casts, swizzles,
// the texture functions with their paired samplers, and calls that pass stage values.
#include <map>

#include "hlsl/d3d_generator.h"
#include "hlsl/d3d_translator.h"

namespace {

// Built-ins whose HLSL name differs.
std::string HlslFunctionName(const std::string& name)
{
    // Built once, on the first call. A name that is not in the table comes back unchanged, which
    // is how user functions and built-ins with the same spelling pass through.
    static const std::map<std::string, std::string> kNames = {
        {"fract", "frac"}, {"mix", "lerp"}, {"dFdx", "ddx"}, {"dFdy", "ddy"}};
    const auto found = kNames.find(name);
    return found == kNames.end() ? name : found->second;
}

bool IsMatrixOrVector(const QXSType& type)
{
    return type.IsMatrix() || type.IsVector();
}

}  // namespace

// The star operator works component by component on HLSL matrices, so a linear algebra product has
// to become mul. Operand order is kept: m * v gives mul(m,v). A matrix times a scalar and a vector
// times a vector mean the same in both languages and stay with the base class.
bool QXSD3DGenerator::EmitBinary(QXSBinaryExpressionNode* node)
{
    const QXSType& left = node->left->type;
    const QXSType& right = node->right->type;
    const bool matrixProduct = node->op == QXS_OP_MUL && ((left.IsMatrix() && IsMatrixOrVector(right)) ||
                                                          (left.IsVector() && right.IsMatrix()));
    if (!matrixProduct)
        return QXSGeneratorBase::EmitBinary(node);
    out << "mul(";
    EmitExpression(node->left.get());
    out << ",";
    EmitExpression(node->right.get());
    out << ")";
    return true;
}

// Stage inputs and outputs are fields of records, so they get the record name in front. That name
// must be in scope, which EmitFunction ensures for helpers by adding the records as parameters.
bool QXSD3DGenerator::EmitVariable(QXSVariableExpressionNode* node)
{
    const QXSVariable& variable = VariableOf(node->variable);
    switch (variable.storage) {
    case QXS_STORAGE_IN: out << kQXSInputName << "."; break;
    case QXS_STORAGE_OUT: out << kQXSOutputName << "."; break;
    case QXS_STORAGE_NONE:
    case QXS_STORAGE_UNIFORM:
    case QXS_STORAGE_CONST:
    case QXS_STORAGE_BUFFER:
    case QXS_STORAGE_SHARED: break;
    default: return false;
    }
    QXSGeneratorBase::EmitVariable(node);
    // EmitStructuredBuffer declares a buffer that is not an array as a structured buffer of one
    // element, so each use has to pick that element.
    if (variable.storage == QXS_STORAGE_BUFFER && !variable.type.IsArray())
        out << "[0]";
    return true;
}

bool QXSD3DGenerator::EmitLiteral(QXSLiteralExpressionNode* node)
{
    if (node->type.kind == QXS_TYPE_FLOAT) {
        EmitFloatLiteral(node, true);
        return true;
    }
    return QXSGeneratorBase::EmitLiteral(node);
}

bool QXSD3DGenerator::EmitConstructor(QXSConstructorExpressionNode* node)
{
    // HLSL has no constructor that spreads one scalar over a vector, but a cast does: vec3(a)
    // becomes ((float3)(a)). The outer parentheses let a swizzle or operator that follows apply to
    // the result of the cast and not to its operand.
    if (node->arguments.size() == 1) {
        out << "((" << TypeText(node->constructed_type) << ")(";
        EmitExpression(node->arguments.front().get());
        out << "))";
        return true;
    }
    if (!node->constructed_type.IsMatrix())
        return QXSGeneratorBase::EmitConstructor(node);
    // GLSL fills a matrix by columns, HLSL by rows. For mat2(1, 2, 3, 4) HLSL builds the rows 1 2
    // and 3 4; transposing makes these the columns, as GLSL has them.
    out << "transpose(";
    QXSGeneratorBase::EmitConstructor(node);
    out << ")";
    return true;
}

bool QXSD3DGenerator::EmitSelector(QXSSelectorExpressionNode* node)
{
    const QXSType& object = node->base->type;
    // Indexing a matrix gives a column in GLSL but a row in HLSL, so the matrix is transposed
    // before the index is applied.
    if (node->kind == QXS_NODE_SUBSCRIPT && object.IsMatrix()) {
        out << "transpose(";
        EmitExpression(node->base.get());
        out << ")[";
        EmitExpression(node->index.get());
        out << "]";
        return true;
    }
    // Type kinds from QXS_TYPE_STRUCT upward are left to the base class, so a struct field named
    // st keeps its name. This relies on the order of the type enum.
    if (node->kind != QXS_NODE_MEMBER || object.kind >= QXS_TYPE_STRUCT)
        return QXSGeneratorBase::EmitSelector(node);
    // HLSL knows the xyzw and rgba swizzles only.
    EmitExpression(node->base.get());
    out << ".";
    // Each letter is mapped on its own, so stp becomes xyz, while letters of the other two sets
    // pass unchanged.
    for (const char letter : node->member) {
        switch (letter) {
        case 's': out << 'x'; break;
        case 't': out << 'y'; break;
        case 'p': out << 'z'; break;
        case 'q': out << 'w'; break;
        default: out << letter; break;
        }
    }
    return true;
}

// Works on names alone: the suffix is appended to the written expression, so that expression must
// end in the name of a texture or texture parameter that was declared together with its sampler.
void QXSD3DGenerator::EmitSampler(QXSExpressionNode* texture)
{
    EmitExpression(texture);
    out << kQXSSamplerSuffix;
}

bool QXSD3DGenerator::EmitFunctionCall(QXSFunctionCallExpressionNode* node)
{
    const std::string& name = node->name;
    // Gives null for an argument that is not there, so optional arguments can be tested before
    // use.
    const auto argument = [node](size_t i) { return i < node->arguments.size() ? node->arguments[i].get() : nullptr; };
    if (name == "texture" || name == "textureGather" || name == "texelFetch" || name == "textureLod" ||
        name == "textureLodOffset" || name == "texelFetchOffset" || name == "textureGatherOffset" ||
        name == "textureGatherOffsets")
        return EmitTextureCall(node);
    // A subpass input is read at the pixel being shaded. The int3 conversion drops the half-pixel
    // part, so 10.5 becomes 10, and the last component selects mip level 0.
    if (name == "subpassLoad") {
        EmitExpression(argument(0));
        out << ".Load(int3(gl_FragCoord.xy,0))";
        return true;
    }
    // The three barriers differ in the memory they cover: everything, device memory, or
    // groupshared memory. The GroupSync forms also make the threads of the group wait for each
    // other.
    if (name == "workgroupMemoryBarrierAll") {
        out << "AllMemoryBarrierWithGroupSync()";
        return true;
    }
    if (name == "workgroupMemoryBarrierGlobal") {
        out << "DeviceMemoryBarrierWithGroupSync()";
        return true;
    }
    if (name == "workgroupMemoryBarrierShared") {
        out << "GroupMemoryBarrierWithGroupSync()";
        return true;
    }
    // HLSL writes to an image by assigning to an indexed element, so the call turns into an
    // assignment. With another number of arguments it is written as an ordinary call.
    if (name == "imageStore" && node->arguments.size() == 3) {
        EmitExpression(argument(0));
        out << "[";
        EmitExpression(argument(1));
        out << "] = ";
        EmitExpression(argument(2));
        return true;
    }
    // Usage is looked up by the source name, not the HLSL name, to match the lookup in
    // EmitFunction.
    out << HlslFunctionName(name);
    EmitCallArguments(node, UsageOf(name));
    return true;
}

// Must mirror the parameter list of EmitFunction: source arguments with their samplers, input
// record, output record, built-ins. A call f(t, uv) to a function that uses inputs passes t, its
// sampler, uv and the input record.
void QXSD3DGenerator::EmitCallArguments(QXSFunctionCallExpressionNode* node, const QXSGlobalUsage& usage)
{
    out << "(";
    bool listed = false;
    auto item = [&](const std::string& text) {
        if (listed)
            out << ", ";
        out << text;
        listed = true;
    };
    for (size_t i = 0; i < node->arguments.size(); ++i) {
        QXSExpressionNode* argument = node->arguments[i].get();
        if (i)
            out << ",";
        EmitExpression(argument);
        // Tells item that a comma is due. In a call without source arguments it stays false, so
        // the first record follows the parenthesis directly.
        listed = true;
        if (argument->kind == QXS_NODE_VARIABLE && argument->type.IsSampler()) {
            out << ", ";
            EmitSampler(argument);
        }
    }
    if (usage.uses_inputs)
        item(kQXSInputName);
    if (usage.uses_outputs)
        item(kQXSOutputName);
    for (const int32_t index : usage.builtin_variables)
        item(VariableOf(index).generated_name);
    out << ")";
}

bool QXSD3DGenerator::EmitTextureCall(QXSFunctionCallExpressionNode* node)
{
    const std::string& name = node->name;
    // The forms below read the texture and the coordinates without further checks, so both must be
    // present.
    if (node->arguments.size() < 2)
        return Unsupported(node, name + " without coordinates");
    QXSExpressionNode* texture = node->arguments[0].get();
    const auto argument = [node](size_t i) { return i < node->arguments.size() ? node->arguments[i].get() : nullptr; };
    const int32_t sampler = texture->type.kind;
    const std::string construct = name + " on " + program->TypeText(texture->type);

    const bool isArray = sampler == QXS_TYPE_SAMPLER2DARRAY || sampler == QXS_TYPE_SAMPLER2DARRAYSHADOW;
    // Lists the pairs of function and sampler type that can be written. Other pairs are refused
    // here, before any text goes out, so a refused call leaves no half-written expression.
    const bool hasForm = (name == "texture" && !isArray) ||
                         (name == "textureGather" && (sampler == QXS_TYPE_SAMPLER2D || sampler == QXS_TYPE_SAMPLER2DSHADOW)) ||
                         ((name == "texelFetch" || name == "textureLodOffset") && sampler == QXS_TYPE_SAMPLER2D) ||
                         (name == "textureLod" && (sampler == QXS_TYPE_SAMPLER2D || sampler == QXS_TYPE_SAMPLERCUBE));
    if (!hasForm)
        return Unsupported(node, construct);

    const int32_t precision = node->type.precision;
    // These lookups give full-precision values, so a half or low result is cast explicitly, as in
    // ((min16float4)(t.Sample(...))). Gather and fetch results are written without the cast.
    const bool narrow = (precision == QXS_PRECISION_HALF || precision == QXS_PRECISION_LOW) &&
                        (name == "texture" || name == "textureLod" || name == "textureLodOffset");
    if (narrow)
        out << "((" << TypeText(node->type) << ")(";

    if (name == "texture") {
        EmitTextureSample(node);
    } else if (name == "textureGather") {
        EmitExpression(texture);
        out << (sampler == QXS_TYPE_SAMPLER2DSHADOW ? ".GatherCmp(" : ".Gather(");
        EmitSampler(texture);
        out << ", ";
        EmitExpression(argument(1));
        // For a shadow gather the reference depth is an argument of its own in both languages, so
        // no helper is needed to unpack it.
        if (sampler == QXS_TYPE_SAMPLER2DSHADOW && argument(2)) {
            out << ", ";
            EmitExpression(argument(2));
        }
        out << ")";
    } else if (name == "texelFetch") {
        EmitExpression(texture);
        // Load takes the mip level as the third component of its location, so texelFetch(t, p, 0)
        // becomes t.Load(int3(p, 0)).
        out << ".Load(int3(";
        EmitExpression(argument(1));
        out << ", ";
        EmitExpression(argument(2));
        out << "))";
    } else {
        EmitExpression(texture);
        out << ".SampleLevel(";
        EmitSampler(texture);
        // Only textureLod and textureLodOffset get here. SampleLevel expects location, level and
        // offset in the GLSL order, so the arguments can be copied one after another.
        for (size_t i = 1; i < node->arguments.size(); ++i) {
            out << ", ";
            EmitExpression(argument(i));
        }
        out << ")";
    }

    if (narrow)
        out << "))";
    return true;
}

void QXSD3DGenerator::EmitTextureSample(QXSFunctionCallExpressionNode* node)
{
    QXSExpressionNode* texture = node->arguments[0].get();
    QXSExpressionNode* coordinate = node->arguments[1].get();
    const int32_t sampler = texture->type.kind;
    // The packed coordinate goes whole to a helper written by EmitHelperFunctions, which separates
    // the reference depth. The sampler passed along is a comparison state, as SamplerTypeText
    // declares it for shadow types.
    if (sampler == QXS_TYPE_SAMPLER2DSHADOW || sampler == QXS_TYPE_SAMPLERCUBESHADOW) {
        out << (sampler == QXS_TYPE_SAMPLER2DSHADOW ? kQXSSample2DDepth : kQXSSampleCubeDepth) << "(";
        EmitExpression(texture);
        out << ", ";
        EmitSampler(texture);
        out << ", ";
        EmitExpression(coordinate);
        out << ")";
        return;
    }
    EmitExpression(texture);
    out << ".Sample(";
    EmitSampler(texture);
    out << ", ";
    EmitExpression(coordinate);
    out << ")";
}
