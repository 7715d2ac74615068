// The compiler's one representation of a shading-language type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum QXSTypeKind : int32_t
{
    QXS_TYPE_NONE = 0,
    QXS_TYPE_VOID = 1,
    QXS_TYPE_FLOAT = 2,
    QXS_TYPE_FLOAT4 = 3,
    QXS_TYPE_FLOAT3 = 4,
    QXS_TYPE_FLOAT2 = 5,
    QXS_TYPE_FLOAT4X4 = 6,
    QXS_TYPE_FLOAT3X3 = 7,
    QXS_TYPE_FLOAT2X2 = 8,
    QXS_TYPE_INT = 9,
    QXS_TYPE_UINT = 10,
    QXS_TYPE_INT4 = 11,
    QXS_TYPE_INT3 = 12,
    QXS_TYPE_INT2 = 13,
    QXS_TYPE_UINT4 = 14,
    QXS_TYPE_UINT3 = 15,
    QXS_TYPE_UINT2 = 16,
    QXS_TYPE_BOOL = 17,
    QXS_TYPE_BOOL2 = 18,
    QXS_TYPE_BOOL3 = 19,
    QXS_TYPE_BOOL4 = 20,
    QXS_TYPE_SAMPLER2D = 21,
    QXS_TYPE_SAMPLER2DARRAY = 22,
    QXS_TYPE_SAMPLERCUBE = 23,
    QXS_TYPE_SAMPLERCUBEARRAY = 24,
    QXS_TYPE_SAMPLER2DSHADOW = 25,
    QXS_TYPE_SAMPLER2DARRAYSHADOW = 26,
    QXS_TYPE_SAMPLERCUBESHADOW = 27,
    QXS_TYPE_IMAGE2D = 28,
    QXS_TYPE_SUBPASSINPUT = 29,
    QXS_TYPE_ARRAY = 30,
    QXS_TYPE_STRUCT = 31,  // struct number n is kind 31 + n
};

enum QXSPrecision : int32_t
{
    QXS_PRECISION_FULL = 0,
    QXS_PRECISION_HALF = 1,
    QXS_PRECISION_LOW = 2,
    QXS_PRECISION_NONE = 3,  // the type carries no precision of its own
    QXS_PRECISION_UNSET = 4,
};

// Single bits, so that a set of classes is tested with one mask.
enum QXSTypeClass : int32_t
{
    QXS_CLASS_NONE = 0,
    QXS_CLASS_VOID = 1,
    QXS_CLASS_FLOAT = 2,
    QXS_CLASS_INT = 4,
    QXS_CLASS_UINT = 8,
    QXS_CLASS_NUMERIC = 14,
    QXS_CLASS_BOOL = 16,
    QXS_CLASS_SAMPLER = 32,
    QXS_CLASS_SUBPASS = 64,
    QXS_CLASS_IMAGE = 128,
    QXS_CLASS_ARRAY = 256,
    QXS_CLASS_STRUCT = 512,
};

class QXSType
{
public:
    QXSType() = default;
    QXSType(int32_t kind, int32_t precision) : kind(kind), precision(precision) {}
    QXSType(const QXSType& other);
    QXSType& operator=(const QXSType& other);
    QXSType(QXSType&&) noexcept = default;
    QXSType& operator=(QXSType&&) noexcept = default;
    ~QXSType() = default;

    // Kinds along both element chains; precision is not compared.
    bool operator==(const QXSType& other) const;
    bool operator!=(const QXSType& other) const { return !(*this == other); }

    void SetElement(const QXSType& type);
    const QXSType* Element() const { return element.get(); }
    QXSType* Element() { return element.get(); }

    // family: QXS_CLASS_FLOAT, QXS_CLASS_INT or QXS_CLASS_UINT; count 1-4. Precision unset.
    static QXSType MakeVector(int32_t family, int32_t count);

    int32_t Class() const;
    int32_t ComponentCount() const;
    int32_t UniformSize() const;  // bytes as a uniform; 0 where the type has no uniform size
    // Raises the type to full precision where it carries one, through array elements.
    static void ForceHighp(QXSType& type);

    bool IsArray() const { return Class() == QXS_CLASS_ARRAY; }
    bool IsBool() const { return Class() == QXS_CLASS_BOOL; }
    bool IsInteger() const { return kind >= QXS_TYPE_INT && kind <= QXS_TYPE_UINT2; }
    bool IsMatrix() const { return kind >= QXS_TYPE_FLOAT4X4 && kind <= QXS_TYPE_FLOAT2X2; }
    bool IsNumeric() const { return (Class() & QXS_CLASS_NUMERIC) != 0; }
    bool IsSampler() const { return Class() == QXS_CLASS_SAMPLER; }
    bool IsSubpassInput() const { return Class() == QXS_CLASS_SUBPASS; }
    bool IsVector() const;

    // The type as the shading language writes it; structs give "invalid_type" here.
    std::string Text() const;

    int32_t kind = QXS_TYPE_NONE;
    int32_t precision = QXS_PRECISION_UNSET;

private:
    std::unique_ptr<QXSType> element;  // arrays only
};
