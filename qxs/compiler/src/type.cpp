/*
 * Answers questions about a shading-language type from its kind number. Class, component count and
 * uniform size come from a table indexed by kind, while range tests rely on the order of the
 * kinds. An array owns its element type, so copies are deep, and comparison and text follow the
 * element chain down to the innermost type.
 */
#include "type.h"

namespace {

// One row per kind. The rows must keep the order of QXSTypeKind, as nothing but the position ties
// a row to its kind.
struct KindInfo
{
    int32_t typeClass;
    int32_t components;
    // A three-component vector takes the room of four, so float3 is 16 bytes and float3x3 is 48,
    // three columns of 16.
    int32_t uniformBytes;
};

// Indexed by kind 0-30.
constexpr KindInfo kKinds[] = {
    {QXS_CLASS_NONE, 0, 0},      {QXS_CLASS_VOID, 0, 0},      {QXS_CLASS_FLOAT, 1, 4},
    {QXS_CLASS_FLOAT, 4, 16},    {QXS_CLASS_FLOAT, 3, 16},    {QXS_CLASS_FLOAT, 2, 8},
    {QXS_CLASS_FLOAT, 16, 64},   {QXS_CLASS_FLOAT, 9, 48},    {QXS_CLASS_FLOAT, 4, 16},
    {QXS_CLASS_INT, 1, 4},       {QXS_CLASS_UINT, 1, 4},      {QXS_CLASS_INT, 4, 16},
    {QXS_CLASS_INT, 3, 16},      {QXS_CLASS_INT, 2, 8},       {QXS_CLASS_UINT, 4, 16},
    {QXS_CLASS_UINT, 3, 16},     {QXS_CLASS_UINT, 2, 8},      {QXS_CLASS_BOOL, 1, 1},
    {QXS_CLASS_BOOL, 2, 2},      {QXS_CLASS_BOOL, 3, 4},      {QXS_CLASS_BOOL, 4, 4},
    {QXS_CLASS_SAMPLER, 0, 0},   {QXS_CLASS_SAMPLER, 0, 0},   {QXS_CLASS_SAMPLER, 0, 0},
    {QXS_CLASS_SAMPLER, 0, 0},   {QXS_CLASS_SAMPLER, 0, 0},   {QXS_CLASS_SAMPLER, 0, 0},
    {QXS_CLASS_SAMPLER, 0, 0},   {QXS_CLASS_IMAGE, 0, 0},     {QXS_CLASS_SUBPASS, 0, 0},
    {QXS_CLASS_ARRAY, 0, 0},
};

// Last kind with a row in the table. Anything higher is a struct and must not be used as an index.
constexpr int32_t kLastBuiltinKind = QXS_TYPE_ARRAY;

}  // namespace

// Copying the element runs this constructor again, so an array of arrays is duplicated to its end
// and the two types share no element.
QXSType::QXSType(const QXSType& other)
    : kind(other.kind),
      precision(other.precision),
      element(other.element ? std::make_unique<QXSType>(*other.element) : nullptr)
{
}

QXSType& QXSType::operator=(const QXSType& other)
{
    if (this != &other) {
        kind = other.kind;
        precision = other.precision;
        // The new copy is complete before the old element is freed, so a type can be assigned from
        // its own element.
        element = other.element ? std::make_unique<QXSType>(*other.element) : nullptr;
    }
    return *this;
}

bool QXSType::operator==(const QXSType& other) const
{
    const QXSType* left = this;
    const QXSType* right = &other;
    while (left && right) {
        if (left->kind != right->kind)
            return false;
        left = left->element.get();
        right = right->element.get();
    }
    // Both chains must end together. An array without an element therefore differs from float4[],
    // although the first kinds match.
    return left == nullptr && right == nullptr;
}

void QXSType::SetElement(const QXSType& type)
{
    element = std::make_unique<QXSType>(type);
}

// Lookup lists are needed because the kinds run scalar, 4, 3, 2 rather than by count. Float with
// count 3 reads kFloat[2], which is float3. A count outside 1-4 or another family gives the
// default type, whose kind is none.
QXSType QXSType::MakeVector(int32_t family, int32_t count)
{
    static constexpr int32_t kFloat[] = {QXS_TYPE_FLOAT, QXS_TYPE_FLOAT2, QXS_TYPE_FLOAT3, QXS_TYPE_FLOAT4};
    static constexpr int32_t kInt[] = {QXS_TYPE_INT, QXS_TYPE_INT2, QXS_TYPE_INT3, QXS_TYPE_INT4};
    static constexpr int32_t kUint[] = {QXS_TYPE_UINT, QXS_TYPE_UINT2, QXS_TYPE_UINT3, QXS_TYPE_UINT4};
    if (count < 1 || count > 4)
        return QXSType();
    switch (family) {
    case QXS_CLASS_FLOAT: return QXSType(kFloat[count - 1], QXS_PRECISION_UNSET);
    case QXS_CLASS_INT: return QXSType(kInt[count - 1], QXS_PRECISION_UNSET);
    case QXS_CLASS_UINT: return QXSType(kUint[count - 1], QXS_PRECISION_UNSET);
    default: return QXSType();
    }
}

int32_t QXSType::Class() const
{
    // This test has to come before the table lookup: struct number 2 has kind 33, past the last
    // row.
    if (kind > kLastBuiltinKind)
        return QXS_CLASS_STRUCT;
    if (kind < 0)
        return QXS_CLASS_NONE;
    return kKinds[kind].typeClass;
}

int32_t QXSType::ComponentCount() const
{
    // Matrices lie inside this range and count all their cells, 16 for float4x4. Samplers, arrays
    // and structs give 0.
    if (kind < QXS_TYPE_FLOAT || kind > QXS_TYPE_BOOL4)
        return 0;
    return kKinds[kind].components;
}

// Bools have a size at any precision, but numeric types need full precision: float4 gives 16 and
// half4 gives 0.
int32_t QXSType::UniformSize() const
{
    if (kind >= QXS_TYPE_BOOL && kind <= QXS_TYPE_BOOL4)
        return kKinds[kind].uniformBytes;
    if (kind >= QXS_TYPE_FLOAT && kind <= QXS_TYPE_UINT2 && precision == QXS_PRECISION_FULL)
        return kKinds[kind].uniformBytes;
    return 0;
}

bool QXSType::IsVector() const
{
    // The ranges leave out the scalars and matrices that stand between them; the middle one covers
    // both int and uint vectors.
    return (kind >= QXS_TYPE_FLOAT4 && kind <= QXS_TYPE_FLOAT2) ||
           (kind >= QXS_TYPE_INT4 && kind <= QXS_TYPE_UINT2) ||
           (kind >= QXS_TYPE_BOOL2 && kind <= QXS_TYPE_BOOL4);
}

std::string QXSType::Text() const
{
    // The suffix is added after the element's text, so nested arrays of float4 read "float4[][]".
    if (IsArray())
        return (element ? element->Text() : std::string("invalid_type")) + "[]";

    // Both words stay empty for an unset precision, which leaves just the suffix: such a float4
    // gives "4".
    std::string floatWord;
    std::string intWord;
    switch (precision) {
    case QXS_PRECISION_FULL: floatWord = "float"; intWord = "int"; break;
    case QXS_PRECISION_HALF: floatWord = "half"; intWord = "short"; break;
    case QXS_PRECISION_LOW: floatWord = "lowp"; intWord = "byte"; break;
    case QXS_PRECISION_NONE: floatWord = "float_noprec"; intWord = "int_noprec"; break;
    default: break;
    }

    // Unsigned types put "u" before the integer word, so a uint3 at half precision reads
    // "ushort3".
    switch (kind) {
    case QXS_TYPE_VOID: return "void";
    case QXS_TYPE_FLOAT: return floatWord;
    case QXS_TYPE_FLOAT4: return floatWord + "4";
    case QXS_TYPE_FLOAT3: return floatWord + "3";
    case QXS_TYPE_FLOAT2: return floatWord + "2";
    case QXS_TYPE_FLOAT4X4: return floatWord + "4x4";
    case QXS_TYPE_FLOAT3X3: return floatWord + "3x3";
    case QXS_TYPE_FLOAT2X2: return floatWord + "2x2";
    case QXS_TYPE_INT: return intWord;
    case QXS_TYPE_UINT: return "u" + intWord;
    case QXS_TYPE_INT4: return intWord + "4";
    case QXS_TYPE_INT3: return intWord + "3";
    case QXS_TYPE_INT2: return intWord + "2";
    case QXS_TYPE_UINT4: return "u" + intWord + "4";
    case QXS_TYPE_UINT3: return "u" + intWord + "3";
    case QXS_TYPE_UINT2: return "u" + intWord + "2";
    case QXS_TYPE_BOOL: return "bool";
    case QXS_TYPE_BOOL2: return "bool2";
    case QXS_TYPE_BOOL3: return "bool3";
    case QXS_TYPE_BOOL4: return "bool4";
    case QXS_TYPE_SAMPLER2D: return "sampler2D<" + floatWord + ">";
    case QXS_TYPE_SAMPLER2DARRAY: return "sampler2DArray<" + floatWord + ">";
    case QXS_TYPE_SAMPLERCUBE: return "samplerCube<" + floatWord + ">";
    case QXS_TYPE_SAMPLERCUBEARRAY: return "samplerCubeArray<" + floatWord + ">";
    case QXS_TYPE_SAMPLER2DSHADOW: return "sampler2DShadow<" + floatWord + ">";
    case QXS_TYPE_SAMPLER2DARRAYSHADOW: return "sampler2DArrayShadow<" + floatWord + ">";
    case QXS_TYPE_SAMPLERCUBESHADOW: return "samplerCubeShadow<" + floatWord + ">";
    case QXS_TYPE_IMAGE2D: return "image2D<" + floatWord + ">";
    case QXS_TYPE_SUBPASSINPUT: return "subpassInput<" + floatWord + ">";
    default: return "invalid_type";
    }
}
