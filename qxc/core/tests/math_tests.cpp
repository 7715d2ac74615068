/*
 * Pins the vector, matrix, quaternion, bounding-box and number helpers to values worked out by
 * hand. Matrices are column-major with the translation in elements 12 to 14, points are multiplied
 * as columns on the right, and the tests rely on a new matrix being the identity. Projection tests
 * run for both depth ranges, -1 to 1 and 0 to 1, through a process-wide switch that their fixture
 * turns off again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qxc/math.h"

namespace {

using QXC::Matrix4x4;
using QXC::Vector3;
using QXC::Vector4;

constexpr float kEps = 1e-5f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float eps = kEps) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
    }
}

// Fills the elements in storage order, column by column. At most 16 values may be passed; with
// fewer, the rest keep the identity.
Matrix4x4 FromElements(std::initializer_list<float> elements) {
    Matrix4x4 r;
    int i = 0;
    for (float e : elements) {
        r[i++] = e;
    }
    return r;
}

// Resets the process-wide depth switch after each test.
class QxcDepthFlag : public ::testing::Test {
protected:
    void TearDown() override { QXC::SetZeroToOneDepth(false); }
};

TEST(QxcVector3, NormalizeLeavesTinyVectorsAndScalesOthers) {
    struct Case { const char* name; Vector3 in; Vector3 expected; };
    const Case cases[] = {
        {"tiny vector unchanged", {1e-8f, 0, 0}, {1e-8f, 0, 0}},
        {"zero vector unchanged", {0, 0, 0}, {0, 0, 0}},
        {"axis", {0, 5, 0}, {0, 1, 0}},
        {"diagonal", {3, 0, 4}, {0.6f, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 v = c.in;
        v.Normalize();
        // The tolerance lies below the tiny vector's 1e-8, so a result cleared to zero would fail.
        ExpectNear(v, c.expected, 1e-9f);
    }
}

TEST(QxcVector3, ConstructionFromVector4DividesByW) {
    // The w of 2 halves each component. A Vector4 made from a Vector3 gets w = 1, so converting
    // back would change nothing.
    ExpectNear(Vector3(Vector4(2, 4, 6, 2)), {1, 2, 3});
    EXPECT_EQ(Vector4(), Vector4(0, 0, 0, 1));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 1));
}

TEST(QxcVector3, LerpAndPlaneThroughPoints) {
    ExpectNear(Vector3::lerp({0, 0, 0}, {2, 4, 8}, 0.25f), {0.5f, 1, 2});
    // Line along x through (0,0,0) and (1,0,0), parallel to y: the plane z = 0.
    const Vector4 p = Vector3::PlaneThroughPoints({0, 1, 0}, true, {1, 0, 5}, {0, 0, 5});
    // The unit difference of the points is (1, 0, 0). With the flag set, y cross x gives the
    // normal (0, 0, -1), and w = -(-1 * 5) = 5.
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_NEAR(p.y, 0, kEps);
    EXPECT_NEAR(p.z, -1, kEps);
    EXPECT_NEAR(p.w, 5, kEps);
    const Vector4 q = Vector3::PlaneThroughPoints({0, 1, 0}, false, {1, 0, 5}, {0, 0, 5});
    // Without the flag the cross product is taken the other way round, so the same plane comes out
    // with normal and offset negated.
    EXPECT_NEAR(q.z, 1, kEps);
    EXPECT_NEAR(q.w, -5, kEps);
}

TEST(QxcMatrix4x4, MultiplyPutsTheSecondOperandOnTheLeft) {
    Matrix4x4 translate;
    translate[12] = 5;
    Matrix4x4 scale;
    scale.Scale({2, 2, 2});
    Matrix4x4 out;
    Matrix4x4::Multiply(out, translate, scale);  // scale · translate
    // The shift comes first: (1 + 5) * 2 = 12.
    ExpectNear(out.TransformPoint({1, 0, 0}), {12, 0, 0});
    Matrix4x4::Multiply(out, scale, translate);  // translate · scale
    // The scale comes first: 1 * 2 + 5 = 7.
    ExpectNear(out.TransformPoint({1, 0, 0}), {7, 0, 0});
}

TEST(QxcMatrix4x4, InPlaceProductIsMultiplyOfTheOldValues) {
    Matrix4x4 translate;
    translate[12] = 5;
    Matrix4x4 scale;
    scale.Scale({2, 3, 4});
    scale[1] = 0.5f;  // not symmetric, so an element read after being written would show

    Matrix4x4 expected;
    Matrix4x4::Multiply(expected, translate, scale);
    Matrix4x4 m = translate;
    EXPECT_EQ(&(m *= scale), &m);
    EXPECT_EQ(m, expected);
    // The shift gives x = 6, which the scale doubles to 12, while element 1 adds 0.5 * 6 = 3 to y.
    ExpectNear(m.TransformPoint({1, 0, 0}), {12, 3.0f, 0});

    const Matrix4x4 identity;
    Matrix4x4 same = scale;
    same *= identity;
    EXPECT_EQ(same, scale);
    Matrix4x4 fromIdentity;
    fromIdentity *= scale;
    EXPECT_EQ(fromIdentity, scale);

    Matrix4x4 squared;
    Matrix4x4::Multiply(squared, scale, scale);
    Matrix4x4 self = scale;
    // Operand and target are the same object, so reading elements that were already overwritten
    // would spoil the product.
    self *= self;
    EXPECT_EQ(self, squared);
}

TEST(QxcMatrix4x4, TranslatePostMultipliesIncludingTheLastRow) {
    Matrix4x4 m;
    m.Scale({2, 3, 4});
    m.Translate({1, 1, 1});
    // The shift is applied before the scale and is therefore scaled itself: (1, 1, 1) becomes (2,
    // 3, 4).
    ExpectNear(m.TransformPoint({0, 0, 0}), {2, 3, 4});
    // A projective last row takes part as well: element 15 += x·m3 + y·m7 + z·m11.
    Matrix4x4 p;
    p[3] = 1;
    p[7] = 2;
    p[11] = 3;
    p.Translate({1, 1, 1});
    // Starting from the identity's 1, the sum is 1 + 1 + 2 + 3 = 7.
    EXPECT_EQ(p[15], 7.0f);
    EXPECT_EQ(p[12], 1.0f);
}

TEST(QxcMatrix4x4, EqualityAndInPlaceSumOfItself) {
    Matrix4x4 a;
    a += a;
    EXPECT_EQ(a[0], 2.0f);
    EXPECT_EQ(a[15], 2.0f);
    EXPECT_EQ(a[1], 0.0f);
    Matrix4x4 nan;
    nan[5] = std::numeric_limits<float>::quiet_NaN();
    // Elements are compared as floats, and NaN differs from itself, so a matrix holding one is
    // unequal even to itself.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(Matrix4x4() == Matrix4x4());
}

TEST(QxcMatrix4x4, InvertRefusesSingularMatricesWithoutWriting) {
    struct Case { const char* name; Matrix4x4 m; };
    Matrix4x4 zeroColumn;
    // Elements 4 to 7 are the second column.
    zeroColumn[4] = zeroColumn[5] = zeroColumn[6] = zeroColumn[7] = 0;
    Matrix4x4 zero;
    zero.Zero();
    // The values are stored by columns, so the first two rows both read 1, 2, 3, 0.
    Matrix4x4 equalRows = FromElements({1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 1, 0, 0, 0, 0, 1});
    const Case cases[] = {{"zero column", zeroColumn}, {"all zero", zero}, {"two equal rows", equalRows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4x4 out;
        // A marker value, which shows that a failed inversion leaves the output as it was.
        out[3] = 42;
        EXPECT_FALSE(c.m.Invert(out));
        EXPECT_EQ(out[3], 42.0f);
    }
}

TEST(QxcMatrix4x4, InvertAndAffineInverseUndoTheMatrix) {
    Matrix4x4 m;
    m.Rotate(30, {1, 2, 3}, true);
    // With an uneven scale the inverse is more than the transposed rotation, so both routines have
    // to undo the scale as well.
    m.Scale({2, 3, 0.5f});
    m[12] = 4;
    m[13] = -2;
    m[14] = 7;
    Matrix4x4 inv;
    ASSERT_TRUE(m.Invert(inv));
    Matrix4x4 product;
    Matrix4x4::Multiply(product, m, inv);
    ExpectNear(product, Matrix4x4());

    Matrix4x4 affine = m;
    // This works in place and relies on the last row being 0, 0, 0, 1, which holds for m.
    affine.AffineInverse();
    ExpectNear(affine, inv);
}

TEST(QxcMatrix4x4, TransposeRotationNegateTranslation) {
    const Matrix4x4 m = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4x4 out;
    m.TransposeRotationNegateTranslation(out);
    // The upper 3 by 3 block is transposed, while elements 3, 7 and 11, here 4, 8 and 12, keep
    // their places and are negated. The source's 13, 14 and 15 are not carried over, and the last
    // column becomes 0, 0, 0, 1.
    const Matrix4x4 expected = FromElements({1, 5, 9, -4, 2, 6, 10, -8, 3, 7, 11, -12, 0, 0, 0, 1});
    EXPECT_TRUE(out == expected);
    Matrix4x4 t = m;
    t.Transpose();
    EXPECT_EQ(t[1], 5.0f);
    EXPECT_EQ(t[12], 4.0f);
}

TEST(QxcMatrix4x4, RotateScalesOnlyWithoutNormalisation) {
    Matrix4x4 pure;
    pure.Rotate(90, {0, 0, 2}, true);
    // The axis has length 2, but it is normalised first, so x turns onto y without growing.
    ExpectNear(pure.TransformPoint({1, 0, 0}), {0, 1, 0});

    Matrix4x4 scaled;
    scaled.Rotate(90, {0, 0, 2}, false);
    // cos 90 = 0: x maps to (0, z·s, 0) = (0, 2, 0); the z axis grows by z² = 4.
    ExpectNear(scaled.TransformPoint({1, 0, 0}), {0, 2, 0});
    ExpectNear(scaled.TransformPoint({0, 0, 1}), {0, 0, 4});

    Matrix4x4 untouched;
    untouched[12] = 3;
    // So small an angle leaves the matrix as it is, which the exact comparison below confirms.
    untouched.Rotate(1e-8f, {0, 0, 1}, true);
    EXPECT_TRUE(untouched == FromElements({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1}));
}

TEST(QxcMatrix4x4, LookAtBuildsAnOrthonormalViewMatrix) {
    const Matrix4x4 v = Matrix4x4::LookAt({1, 2, 3}, {1, 2, 10}, {0, 3, 0});
    // Looking along +z: the eye maps to the origin, the center onto -z.
    ExpectNear(v.TransformPoint({1, 2, 3}), {0, 0, 0});
    ExpectNear(v.TransformPoint({1, 2, 10}), {0, 0, -7});
    // The up vector has length 3, yet one unit up still maps to y = 1, because the axes are
    // normalised.
    ExpectNear(v.TransformPoint({1, 3, 3}), {0, 1, 0});
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[15], 1.0f);
}

TEST_F(QxcDepthFlag, PerspectiveFollowsTheDepthRange) {
    struct Case { bool zeroToOne; float m10; float m14; };
    // With near 1 and far 3, the -1 to 1 range gives -(3 + 1) / 2 = -2 and -2 * 3 * 1 / 2 = -3.
    // The 0 to 1 range gives -3 / 2 = -1.5 for both.
    const Case cases[] = {{false, -2.0f, -3.0f}, {true, -1.5f, -1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeroToOne);
        QXC::SetZeroToOneDepth(c.zeroToOne);
        const Matrix4x4 p = Matrix4x4::Perspective(90, 1, 1, 3);
        EXPECT_NEAR(p[0], 1, kEps);
        EXPECT_NEAR(p[5], 1, kEps);
        EXPECT_EQ(p[11], -1.0f);
        EXPECT_EQ(p[15], 0.0f);
        EXPECT_NEAR(p[10], c.m10, kEps);
        EXPECT_NEAR(p[14], c.m14, kEps);
        // This builder does not follow the switch, so its values are the same in both cases.
        const Matrix4x4 legacy = Matrix4x4::PerspectiveNegativeOneToOne(90, 1, 1, 3);
        EXPECT_NEAR(legacy[10], -2.0f, kEps);
        EXPECT_NEAR(legacy[14], -3.0f, kEps);
    }
}

TEST_F(QxcDepthFlag, MultiplyPerspectiveMultipliesTheMatrixByTheProjection) {
    struct Case { bool zeroToOne; float m10; float m14; };
    const Case cases[] = {{false, -2.0f, -3.0f}, {true, -1.5f, -1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeroToOne);
        QXC::SetZeroToOneDepth(c.zeroToOne);
        Matrix4x4 p;
        // The call returns the matrix itself, so it can be chained. On an identity the result is
        // the plain projection.
        EXPECT_EQ(&p.MultiplyPerspective(90, 1, 1, 3), &p);
        EXPECT_NEAR(p[0], 1, kEps);
        EXPECT_NEAR(p[5], 1, kEps);
        EXPECT_EQ(p[11], -1.0f);
        EXPECT_EQ(p[15], 0.0f);
        EXPECT_NEAR(p[10], c.m10, kEps);
        EXPECT_NEAR(p[14], c.m14, kEps);
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_EQ(p[12], 0.0f);

        // On a translation T the result is T · P: the projected origin is P applied to T's offset.
        Matrix4x4 translate;
        translate[12] = 2;
        translate[14] = -2;
        Matrix4x4 expected;
        // The second operand goes on the left, so this is the translation times the projection: a
        // point is projected first and shifted afterwards.
        Matrix4x4::Multiply(expected, Matrix4x4::Perspective(60, 2, 0.5f, 50), translate);
        translate.MultiplyPerspective(60, 2, 0.5f, 50);
        ExpectNear(translate, expected);
    }
}

TEST(QxcVector4, CopyTakesAllFourComponents) {
    Vector4 destination;
    Vector4::Copy(destination, Vector4(1, -2, 3, -4));
    EXPECT_EQ(destination, Vector4(1, -2, 3, -4));
}

// Depth of the near and far planes after projection and division, for each builder and range.
TEST_F(QxcDepthFlag, OrthoMapsNearAndFarToTheDepthRange) {
    for (bool zeroToOne : {false, true}) {
        SCOPED_TRACE(zeroToOne);
        QXC::SetZeroToOneDepth(zeroToOne);
        const float nearDepth = zeroToOne ? 0.0f : -1.0f;
        const Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 1, 5);
        // Ortho takes near and far as distances along -z, so near 1 is the point at z = -1.
        ExpectNear(o.TransformPoint({-2, -1, -1}), {-1, -1, nearDepth});
        ExpectNear(o.TransformPoint({2, 1, -5}), {1, 1, 1});
        const Matrix4x4 box = Matrix4x4::OrthoBox({-2, -1, 1}, {2, 1, 5});
        // OrthoBox takes z without a change of sign: z = 1 is near and z = 5 is far.
        ExpectNear(box.TransformPoint({-2, -1, 1}), {-1, -1, nearDepth});
        ExpectNear(box.TransformPoint({2, 1, 5}), {1, 1, 1});
    }
}

TEST_F(QxcDepthFlag, ObliqueNearPlaneMovesTheNearPlane) {
    for (bool zeroToOne : {false, true}) {
        SCOPED_TRACE(zeroToOne);
        QXC::SetZeroToOneDepth(zeroToOne);
        Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.1f, 100);
        // Clip plane y = -1 in view space, normal pointing up: (0, 1, 0, 1).
        const Vector4 plane(0, 1, 0, 1);
        p.SetObliqueNearPlane(plane);
        // A point on the plane lands on the near depth of the range.
        const Vector4 clip = p * Vector4(0.3f, -1, -5, 1);
        // The point gives 1 * -1 + 1 = 0 against the plane. Its x and z do not enter, since the
        // plane has zeros there.
        EXPECT_NEAR(clip.z / clip.w, zeroToOne ? 0.0f : -1.0f, 1e-4f);
    }
}

TEST(QxcQuaternion, MatrixAndAxisAngle) {
    // Starts at -1, so the 0 expected below must have been written by the call.
    float angle = -1;
    Vector3 axis;
    QXC::Quaternion().ToAxisAngle(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    // Without a rotation there is no axis to recover, so the y axis is given.
    ExpectNear(axis, {0, 1, 0});

    // The first constructor argument is w. The root of 0.5 is both cos 45 and sin 45, and a
    // quaternion holds half the angle, so this is 90 degrees about z.
    const float h = std::sqrt(0.5f);
    QXC::Quaternion(h, 0, 0, h).ToAxisAngle(angle, axis);
    EXPECT_NEAR(angle, 90.0f, 1e-3f);
    ExpectNear(axis, {0, 0, 1});

    Matrix4x4 m;
    m[3] = 9;
    QXC::Quaternion(h, 0, 0, h).ToMatrix(m);
    EXPECT_NEAR(m[0], 0, kEps);
    // Element 1 is the y that the x axis maps to, so as a column-major matrix this takes x to -y,
    // whereas Rotate by 90 about z takes it to +y.
    EXPECT_NEAR(m[1], -1, kEps);
    EXPECT_NEAR(m[4], 1, kEps);
    EXPECT_NEAR(m[10], 1, kEps);
    // ToMatrix leaves element 3 alone, so the caller has to set it beforehand.
    EXPECT_EQ(m[3], 9.0f);
}

TEST(QxcMathUtils, MipmapCounts) {
    struct Case { unsigned w, h, expected; };
    // The count follows the longer side, halved and rounded down until it is 1: 256 takes 8
    // halvings, so 9 levels, and 1023 takes 9, so 10. A zero on either side gives 0.
    const Case cases[] = {{256, 64, 9}, {1, 1, 1}, {0, 16, 0}, {16, 0, 0}, {3, 1, 2}, {1, 1024, 11}, {1023, 5, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(QXC::GetMipmapCount(c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
}

TEST(QxcMathUtils, TableRandomIsReproducible) {
    int seed = 0;
    // The seed is advanced first and then picks the table entry, so seed 0 reads entry 1.
    EXPECT_EQ(QXC::TableRandom(seed), 5383.0f / 65536.0f);
    EXPECT_EQ(seed, 1);
    EXPECT_EQ(QXC::TableRandom(seed), 31395.0f / 65536.0f);
    // 999 advances to 1000, which wraps round to entry 0.
    int wrapped = 999;
    EXPECT_EQ(QXC::TableRandom(wrapped), 26775.0f / 65536.0f);
    int negative = -1000;
    EXPECT_EQ(QXC::TableRandom(negative), 5383.0f / 65536.0f);  // index of -999 is 1
    // The largest int has no successor, so advancing must not rely on one. The test asks only for
    // a result within 0 to 1.
    int top = std::numeric_limits<int>::max();
    const float v = QXC::TableRandom(top);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
}

TEST(QxcMathUtils, CubeFaceVectors) {
    struct Case { int face; Vector3 dir; Vector3 up; };
    // The faces run +x, -x, +y, -y, +z, -z. A number outside 0 to 5, such as 9, gives the same
    // vectors as face 5.
    const Case cases[] = {
        {0, {1, 0, 0}, {0, -1, 0}}, {1, {-1, 0, 0}, {0, -1, 0}}, {2, {0, 1, 0}, {0, 0, 1}},
        {3, {0, -1, 0}, {0, 0, -1}}, {4, {0, 0, 1}, {0, -1, 0}}, {5, {0, 0, -1}, {0, -1, 0}},
        {9, {0, 0, -1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Vector3 dir, up;
        QXC::GetCubeFaceVectors(c.face, dir, up);
        EXPECT_EQ(dir, c.dir) << c.face;
        EXPECT_EQ(up, c.up) << c.face;
    }
}

TEST(QxcAABB, FirstMergedPointBecomesTheBox) {
    QXC::AABB box;
    // A new box takes over the first point whole. Had it started as a point at the origin, min
    // would have stayed at 0.
    box.Merge(Vector3(1, 2, 3));
    EXPECT_EQ(box.min, Vector3(1, 2, 3));
    EXPECT_EQ(box.max, Vector3(1, 2, 3));
    box.Merge(QXC::AABB({-1, 5, 0}, {0, 6, 1}));
    // Each axis is merged on its own: the lower of 1 and -1, of 2 and 5, and of 3 and 0 gives (-1,
    // 2, 0).
    EXPECT_EQ(box.min, Vector3(-1, 2, 0));
    EXPECT_EQ(box.max, Vector3(1, 6, 3));
    ExpectNear(box.GetCenter(), {0, 4, 1.5f});
}

} // namespace
