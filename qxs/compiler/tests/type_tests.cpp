/*
 * Checks the type value class on its own, without parsing: its text, equality, copying, sizes and
 * the building of vectors. A type is a kind with a precision, and an array links to its element
 * type, so nested arrays form a chain that the text, equality and copy checks follow. Equality
 * ignores precision, so checks that care about it compare the text or the field instead.
 */
#include <gtest/gtest.h>

#include "type.h"

namespace {

// The array itself carries no precision; that of the element shows in the text. Calls nest for
// arrays of arrays.
QXSType ArrayOf(const QXSType& element)
{
    QXSType array(QXS_TYPE_ARRAY, QXS_PRECISION_NONE);
    array.SetElement(element);
    return array;
}

}  // namespace

TEST(QXSType, TextByKindAndPrecision)
{
    struct Case
    {
        const char* name;
        QXSType type;
        const char* text;
    };
    // The precision picks the word and the kind adds the size, so float3 at precision 1 reads
    // half3. An unset precision has no word, which leaves just "4" of float4. Samplers, images and
    // subpass inputs show it in angle brackets, while bool and void ignore it. A struct kind has
    // no text of its own here.
    const Case cases[] = {
        {"default is invalid", QXSType(), "invalid_type"},
        {"half3", QXSType(QXS_TYPE_FLOAT3, 1), "half3"},
        {"ubyte2", QXSType(QXS_TYPE_UINT2, 2), "ubyte2"},
        {"int without precision", QXSType(QXS_TYPE_INT, 3), "int_noprec"},
        {"half sampler", QXSType(QXS_TYPE_SAMPLER2D, 1), "sampler2D<half>"},
        {"array of float4", ArrayOf(QXSType(QXS_TYPE_FLOAT4, 0)), "float4[]"},
        {"array of arrays", ArrayOf(ArrayOf(QXSType(QXS_TYPE_FLOAT, 0))), "float[][]"},
        {"unset precision", QXSType(QXS_TYPE_FLOAT4, 4), "4"},
        {"short matrix word", QXSType(QXS_TYPE_FLOAT2X2, 1), "half2x2"},
        {"uint at full", QXSType(QXS_TYPE_UINT, 0), "uint"},
        {"bool ignores precision", QXSType(QXS_TYPE_BOOL3, 1), "bool3"},
        {"image", QXSType(QXS_TYPE_IMAGE2D, 2), "image2D<lowp>"},
        {"subpass", QXSType(QXS_TYPE_SUBPASSINPUT, 0), "subpassInput<float>"},
        {"struct kind", QXSType(QXS_TYPE_STRUCT + 2, 3), "invalid_type"},
        {"void", QXSType(QXS_TYPE_VOID, 3), "void"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type.Text(), c.text) << c.name;
}

TEST(QXSType, EqualityComparesKindsDownTheChainButNotPrecision)
{
    EXPECT_EQ(QXSType(QXS_TYPE_FLOAT, 0), QXSType(QXS_TYPE_FLOAT, 1));
    EXPECT_EQ(ArrayOf(QXSType(QXS_TYPE_FLOAT, 0)), ArrayOf(QXSType(QXS_TYPE_FLOAT, 2)));
    // Depth counts as well as the innermost kind: an array never equals its element.
    EXPECT_NE(ArrayOf(QXSType(QXS_TYPE_FLOAT, 0)), QXSType(QXS_TYPE_FLOAT, 0));
    EXPECT_NE(ArrayOf(ArrayOf(QXSType(QXS_TYPE_FLOAT, 0))), ArrayOf(QXSType(QXS_TYPE_FLOAT, 0)));
    EXPECT_NE(ArrayOf(QXSType(QXS_TYPE_FLOAT, 0)), ArrayOf(QXSType(QXS_TYPE_INT, 0)));
}

TEST(QXSType, CopyIsDeep)
{
    auto source = std::make_unique<QXSType>(ArrayOf(ArrayOf(QXSType(QXS_TYPE_FLOAT4, 1))));
    QXSType copy = *source;
    QXSType assigned;
    assigned = *source;
    // Destroys the original before the copies are read, so a copy that shared its elements would
    // be left with dangling pointers.
    source.reset();
    EXPECT_EQ(copy.Text(), "half4[][]");
    EXPECT_EQ(assigned.Text(), "half4[][]");
    ASSERT_NE(copy.Element(), nullptr);
    // The two copies must not share an element with each other either.
    EXPECT_NE(copy.Element(), assigned.Element());
}

TEST(QXSType, SizesCountsAndClasses)
{
    // Sixteen floats of four bytes make 64. The same matrix at precision 1 reports 0, so a zero
    // size does not mean that the type has no components.
    EXPECT_EQ(QXSType(QXS_TYPE_FLOAT4X4, 0).UniformSize(), 64);
    EXPECT_EQ(QXSType(QXS_TYPE_FLOAT4X4, 1).UniformSize(), 0);
    // A float3 takes the room of four floats, 16 bytes and not 12.
    EXPECT_EQ(QXSType(QXS_TYPE_FLOAT3, 0).UniformSize(), 16);
    for (int32_t precision = 0; precision < 5; ++precision) {
        EXPECT_EQ(QXSType(QXS_TYPE_BOOL3, precision).UniformSize(), 4);
        EXPECT_EQ(QXSType(QXS_TYPE_BOOL, precision).UniformSize(), 1);
    }
    EXPECT_EQ(QXSType(QXS_TYPE_SAMPLER2D, 0).UniformSize(), 0);
    EXPECT_EQ(QXSType(QXS_TYPE_FLOAT2X2, 0).ComponentCount(), 4);
    EXPECT_EQ(QXSType(QXS_TYPE_FLOAT3X3, 0).ComponentCount(), 9);
    EXPECT_EQ(QXSType(QXS_TYPE_SAMPLER2D, 0).ComponentCount(), 0);
    // Any kind from QXS_TYPE_STRUCT upward can stand for a struct; the offset tells structs apart.
    EXPECT_EQ(QXSType(QXS_TYPE_STRUCT + 5, 3).Class(), QXS_CLASS_STRUCT);
    EXPECT_EQ(QXSType(QXS_TYPE_UINT3, 0).Class(), QXS_CLASS_UINT);
    EXPECT_TRUE(QXSType(QXS_TYPE_INT2, 0).IsNumeric());
    EXPECT_FALSE(QXSType(QXS_TYPE_BOOL2, 0).IsNumeric());
}

TEST(QXSType, VectorPredicateAndMakeVector)
{
    EXPECT_FALSE(QXSType(QXS_TYPE_FLOAT, 0).IsVector());
    // Scalars and matrices are not vectors, although a float2x2 has as many components as a
    // float4.
    EXPECT_FALSE(QXSType(QXS_TYPE_FLOAT2X2, 0).IsVector());
    EXPECT_FALSE(QXSType(QXS_TYPE_BOOL, 3).IsVector());
    EXPECT_TRUE(QXSType(QXS_TYPE_BOOL2, 3).IsVector());
    EXPECT_TRUE(QXSType(QXS_TYPE_UINT2, 0).IsVector());

    const QXSType uint3 = QXSType::MakeVector(QXS_CLASS_UINT, 3);
    EXPECT_EQ(uint3.kind, QXS_TYPE_UINT3);
    // The caller has to set the precision afterwards, since the class and size do not determine
    // it.
    EXPECT_EQ(uint3.precision, QXS_PRECISION_UNSET);
    EXPECT_EQ(QXSType::MakeVector(QXS_CLASS_FLOAT, 1).kind, QXS_TYPE_FLOAT);
    EXPECT_EQ(QXSType::MakeVector(QXS_CLASS_INT, 4).kind, QXS_TYPE_INT4);
    // A class or size that cannot be built gives QXS_TYPE_NONE, so the result's kind needs a check
    // before use. A size of 1 is valid and gives the scalar.
    EXPECT_EQ(QXSType::MakeVector(QXS_CLASS_BOOL, 2).kind, QXS_TYPE_NONE);
    EXPECT_EQ(QXSType::MakeVector(QXS_CLASS_FLOAT, 5).kind, QXS_TYPE_NONE);
}
