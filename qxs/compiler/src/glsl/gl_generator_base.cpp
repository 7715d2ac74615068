/*
 * Writes global declarations, literals, constructors and barrier calls as GLSL text appended to
 * out. TypeText puts the precision in front of TypeNameText, and places where GLSL allows no
 * precision call TypeNameText directly. Layouts go through EmitLayout, which asks the virtual
 * AttributeText for the words, so a subclass can add its own. Emitting a buffer block changes the
 * qualifiers of its node, so such a node can be emitted only once. A false return may leave
 * unfinished text in out.
 */
#include "glsl/gl_generator_base.h"

#include "glsl/gl_translator.h"

// The words end in a space so that they can stand directly before a type name. No precision gives
// an empty string, while an unknown code gives a word that GLSL does not know.
std::string QXSGLGeneratorBase::PrecisionText(int32_t precision)
{
    switch (precision) {
    case QXS_PRECISION_FULL: return "highp ";
    case QXS_PRECISION_HALF: return "mediump ";
    case QXS_PRECISION_LOW: return "lowp ";
    case QXS_PRECISION_NONE: return "";
    default: return "error_prec ";
    }
}

// The table is indexed by type.kind, so its order has to follow the type enumeration: kind 3 gives
// "vec4". Null entries and kinds outside the table go to the base class.
std::string QXSGLGeneratorBase::TypeNameText(const QXSType& type)
{
    static const char* const kNames[] = {
        nullptr, "void", "float", "vec4", "vec3", "vec2", "mat4", "mat3", "mat2", "int", "uint",
        "ivec4", "ivec3", "ivec2", "uvec4", "uvec3", "uvec2", "bool", "bvec2", "bvec3", "bvec4",
        "sampler2D", "sampler2DArray", "samplerCube", "samplerCubeArray", "sampler2DShadow",
        "sampler2DArrayShadow", "samplerCubeShadow", nullptr, "sampler2D",
    };
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]));
    if (type.kind > 0 && type.kind < kCount && kNames[type.kind])
        return kNames[type.kind];
    return QXSGeneratorBase::TypeText(type);
}

std::string QXSGLGeneratorBase::TypeText(const QXSType& type)
{
    return PrecisionText(type.precision) + TypeNameText(type);
}

std::string QXSGLGeneratorBase::AttributeText(int32_t code)
{
    switch (code) {
    case QXS_QUALIFIER_COLOR: return "location";
    case QXS_QUALIFIER_BINDING: return "binding";
    case QXS_QUALIFIER_STD140: return "std140";
    case QXS_QUALIFIER_STD430: return "std430";
    default: return QXSImageQualifierText(code);
    }
}

// Qualifiers without a value come first, then the pairs, with one separator running through both
// loops: std140 with binding 0 gives "layout( std140, binding = 0 ) ". Empty parentheses are
// avoided by the early return.
void QXSGLGeneratorBase::EmitLayout(const std::set<int32_t>& qualifiers, const std::map<int32_t, int32_t>& arguments)
{
    if (qualifiers.empty() && arguments.empty())
        return;
    out << "layout( ";
    const char* separator = "";
    for (const int32_t code : qualifiers) {
        out << separator << AttributeText(code);
        separator = ", ";
    }
    for (const auto& [code, value] : arguments) {
        out << separator << AttributeText(code) << " = " << value;
        separator = ", ";
    }
    out << " ) ";
}

// Writes the type once and the declarators after it, separated by commas. An array without a
// written size takes the number of its initializers, and fails if it has none. A float array w
// with initializers a and b, no size and no precision becomes "float w[2] = float[2](a, b);".
bool QXSGLGeneratorBase::EmitVariableDefinitions(QXSVariableDefinitionsNode* node)
{
    AlignToSource(node);
    if (node->storage == QXS_STORAGE_BUFFER)
        return EmitBufferBlock(node);
    EmitLayout(node->qualifiers, node->qualifier_arguments);
    out << StorageQualifierText(node->storage) << TypeText(node->type) << " ";
    for (size_t i = 0; i < node->declarators.size(); ++i) {
        QXSDeclarator& declarator = node->declarators[i];
        if (i)
            out << ", ";
        const QXSVariable& variable = VariableOf(declarator.variable);
        out << variable.generated_name;
        const bool isArray = variable.type.IsArray();
        if (isArray) {
            out << "[";
            if (declarator.size)
                EmitExpression(declarator.size.get());
            else if (declarator.initializers.empty())
                return false;
            else
                out << declarator.initializers.size();
            out << "]";
        }
        if (declarator.initializers.empty())
            continue;
        out << " = ";
        if (isArray) {
            out << TypeNameText(node->type) << "[" << declarator.initializers.size() << "](";
            for (size_t j = 0; j < declarator.initializers.size(); ++j) {
                if (j)
                    out << ", ";
                EmitExpression(declarator.initializers[j].get());
            }
            out << ")";
        } else {
            EmitExpression(declarator.initializers.front().get());
        }
    }
    out << ";";
    return true;
}

// Accepts exactly one declarator without initializers. The SSBO mark chooses between a std430
// buffer and a std140 uniform block and is then erased, as it is no layout word; readonly is
// erased too because GLSL wants it outside the parentheses.
bool QXSGLGeneratorBase::EmitBufferBlock(QXSVariableDefinitionsNode* node)
{
    if (node->declarators.size() != 1 || !node->declarators.front().initializers.empty())
        return false;
    const bool isSsbo = node->qualifiers.erase(QXS_QUALIFIER_SSBO) > 0;
    const bool isReadonly = node->qualifiers.erase(QXS_QUALIFIER_READONLY) > 0;
    node->qualifiers.insert(isSsbo ? QXS_QUALIFIER_STD430 : QXS_QUALIFIER_STD140);
    EmitLayout(node->qualifiers, node->qualifier_arguments);
    if (isReadonly)
        out << "readonly ";
    out << (isSsbo ? "buffer " : "uniform ");

    QXSDeclarator& declarator = node->declarators.front();
    const QXSVariable& variable = VariableOf(declarator.variable);
    out << variable.name;
    NewLine();
    out << "{";
    ++depth;
    NewLine();
    out << TypeText(node->type) << " " << variable.generated_name;
    // An array without a size keeps empty brackets, which GLSL allows for the last member of a
    // buffer block.
    if (variable.type.IsArray()) {
        out << "[";
        if (declarator.size)
            EmitExpression(declarator.size.get());
        out << "]";
    }
    out << ";";
    --depth;
    NewLine();
    out << "};";
    NewLine();
    return true;
}

bool QXSGLGeneratorBase::EmitImageDefinition(QXSImageDefinitionNode* node)
{
    AlignToSource(node);
    // GLSL does not accept the access words inside layout(), so they are removed here and written
    // after "uniform" according to image.access; an image with any other access gets neither word.
    node->qualifiers.erase(QXS_QUALIFIER_READONLY);
    node->qualifiers.erase(QXS_QUALIFIER_WRITEONLY);
    EmitLayout(node->qualifiers, node->qualifier_arguments);
    out << " uniform ";
    const QXSVariable& image = VariableOf(node->variable);
    if (image.access == QXS_ACCESS_READ)
        out << "readonly ";
    else if (image.access == QXS_ACCESS_WRITE)
        out << "writeonly ";
    // The range test keeps PrecisionText from writing its error word for an unknown code.
    if (image.type.precision >= QXS_PRECISION_FULL && image.type.precision <= QXS_PRECISION_LOW)
        out << PrecisionText(image.type.precision);
    out << "image2D " << image.generated_name << ";";
    return true;
}

bool QXSGLGeneratorBase::EmitNumThreads(QXSNumThreadNode* node)
{
    AlignToSource(node);
    out << "layout(local_size_x = " << node->x << ", local_size_y = " << node->y << ", local_size_z = " << node->z << ") in;";
    NewLine();
    return true;
}

bool QXSGLGeneratorBase::EmitLiteral(QXSLiteralExpressionNode* node)
{
    if (node->type.kind == QXS_TYPE_FLOAT) {
        EmitFloatLiteral(node, true);
        return true;
    }
    return QXSGeneratorBase::EmitLiteral(node);
}

bool QXSGLGeneratorBase::EmitConstructor(QXSConstructorExpressionNode* node)
{
    // A GLSL constructor call takes no precision qualifier, hence TypeNameText.
    out << TypeNameText(node->constructed_type);
    EmitArguments(node->arguments);
    return true;
}

// One barrier call becomes two statements. The last has no semicolon, as for an ordinary call, so
// these names work only as a statement of their own and not inside a larger expression.
bool QXSGLGeneratorBase::EmitFunctionCall(QXSFunctionCallExpressionNode* node)
{
    if (node->name == "workgroupMemoryBarrierAll" || node->name == "workgroupMemoryBarrierGlobal") {
        out << "groupMemoryBarrier();";
        NewLine();
        out << "barrier()";
        return true;
    }
    if (node->name == "workgroupMemoryBarrierShared") {
        out << "memoryBarrierShared();";
        NewLine();
        out << "barrier()";
        return true;
    }
    return QXSGeneratorBase::EmitFunctionCall(node);
}
