// D3DX math: the published formulas in row-vector, left-handed conventions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

namespace {

// Each element may differ by this much, since the expected values are float formulas computed
// separately from the library's own arithmetic.
constexpr float kTolerance = 1e-5f;

// Fills a matrix in reading order: value i goes to row i / 4, column i % 4, so a literal of
// sixteen numbers reads like the printed rows. Every call in this file passes exactly sixteen
// values.
D3DXMATRIX Rows(std::initializer_list<float> values)
{
    D3DXMATRIX r;
    int i = 0;
    for (float v : values) {
        r.m[i / 4][i % 4] = v;
        ++i;
    }
    return r;
}

// Compares all sixteen elements and names the failing one, such as "rotation x at [1][2]", so a
// single wrong term is easy to find.
void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, const std::string& what,
                      float tolerance = kTolerance)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], tolerance) << what << " at [" << i << "][" << j << "]";
        }
    }
}

void ExpectVectorNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, kTolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, kTolerance) << what;
}

// Sends v through D3DXVec3TransformCoord, which treats it as the row vector (x, y, z, 1) times m
// and divides by the resulting w; the tests below depend on that divide.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

}  // namespace

TEST(D3DXMath, matrices_have_the_published_rows)
{
    const float a = 0.3f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // yScale is the cotangent of half of the pi/4 field of view; the x scale is yScale divided by
    // the 800/600 aspect, which is yScale * 600 / 800 in the expected rows.
    const float yScale = 1.0f / std::tan(D3DX_PI / 8.0f);
    struct Case {
        std::string name;
        std::function<void(D3DXMATRIX*)> build;
        D3DXMATRIX expected;
    };
    // Row-vector convention: rotation about x puts (c, s) in row 1 and (-s, c) in row 2. For the
    // perspective case with near 1 and far 5000, the depth terms are far / (far - near) =
    // 5000/4999 and -near * far / (far - near) = -5000/4999.
    const std::vector<Case> cases = {
        {"identity", [](D3DXMATRIX* m) { D3DXMatrixIdentity(m); },
         Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"rotation x", [&](D3DXMATRIX* m) { D3DXMatrixRotationX(m, a); },
         Rows({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1})},
        {"rotation y", [&](D3DXMATRIX* m) { D3DXMatrixRotationY(m, a); },
         Rows({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1})},
        {"rotation z", [&](D3DXMATRIX* m) { D3DXMatrixRotationZ(m, a); },
         Rows({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"translation", [](D3DXMATRIX* m) { D3DXMatrixTranslation(m, 1, 2, 3); },
         Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
        {"scaling", [](D3DXMATRIX* m) { D3DXMatrixScaling(m, 2, 3, 4); },
         Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"perspective 800x600",
         [](D3DXMATRIX* m) { D3DXMatrixPerspectiveFovLH(m, D3DX_PI / 4.0f, 800.0f / 600.0f, 1.0f, 5000.0f); },
         Rows({yScale * 600.0f / 800.0f, 0, 0, 0, 0, yScale, 0, 0, 0, 0, 5000.0f / 4999.0f, 1, 0, 0, -5000.0f / 4999.0f,
               0})},
    };
    for (const Case& test : cases) {
        // Starting from all 9s shows that each builder writes all sixteen elements, zeros
        // included, rather than only the nonzero ones.
        D3DXMATRIX m = Rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        test.build(&m);
        ExpectMatrixNear(test.expected, m, test.name);
    }
}

TEST(D3DXMath, rotation_axis_matches_the_published_rows_and_turn_directions)
{
    // An arbitrary unit axis against the formula, element by element.
    const D3DXVECTOR3 n(2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f);
    // The axis (2, 3, 6) / 7 has length 1 because 4 + 9 + 36 = 49; the formula in the expected
    // rows holds only for a unit axis.
    const float a = 0.7f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float t = 1.0f - c;
    const float x = n.x;
    const float y = n.y;
    const float z = n.z;
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &n, a);
    // Row i, column j is t * n_i * n_j + c on the diagonal, with the sine terms added or
    // subtracted off it, written for row vectors.
    ExpectMatrixNear(Rows({t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
                           t * y * z + s * x, 0, t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0, 0, 0, 0, 1}),
                     m, "axis");

    // Positive turns: about +Y carries +Z toward +X; about +X carries +Z toward -Y; about +Z carries +X to +Y.
    struct Turn {
        D3DXVECTOR3 axis;
        D3DXVECTOR3 from;
        D3DXVECTOR3 to;
    };
    const Turn turns[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Turn& turn : turns) {
        // At pi/2 cosine is nearly 0 and sine is 1, so the result is a basis vector up to float
        // rounding, well inside the tolerance.
        D3DXMatrixRotationAxis(&m, &turn.axis, D3DX_PI / 2.0f);
        ExpectVectorNear(turn.to, Transform(turn.from, m), "quarter turn");
    }
    // Each axis turn agrees with the matching single-axis rotation.
    D3DXMATRIX single;
    const D3DXVECTOR3 yAxis(0, 1, 0);
    D3DXMatrixRotationAxis(&m, &yAxis, a);
    D3DXMatrixRotationY(&single, a);
    ExpectMatrixNear(single, m, "axis y against rotation y");
}

TEST(D3DXMath, yaw_pitch_roll_is_roll_then_pitch_then_yaw)
{
    const float yaw = 0.4f;
    const float pitch = -1.1f;
    const float roll = 2.3f;
    D3DXMATRIX rz;
    D3DXMATRIX rx;
    D3DXMATRIX ry;
    D3DXMATRIX expected;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    // With row vectors, v * Rz * Rx * Ry applies roll first, then pitch, then yaw; the expected
    // matrix is built in exactly that order.
    D3DXMatrixMultiply(&expected, &rz, &rx);
    D3DXMatrixMultiply(&expected, &expected, &ry);
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
    ExpectMatrixNear(expected, m, "yaw pitch roll");

    // The model transform of the scene: scale 1, rotation (-pi/2, pi, 0), translation (0, 0, 0)
    // maps (x, y, z) to (-x, z, y).
    D3DXMatrixRotationYawPitchRoll(&m, 3.1415927f, -1.5707964f, 0.0f);
    // Trace of (1, 2, 3): roll 0 leaves it; pitch -pi/2 gives 1 * (1,0,0) + 2 * (0,0,-1) + 3 *
    // (0,1,0) = (1, 3, -2); yaw pi negates x and z, giving (-1, 3, 2).
    ExpectVectorNear(D3DXVECTOR3(-1, 3, 2), Transform(D3DXVECTOR3(1, 2, 3), m), "scene model rotation");
}

TEST(D3DXMath, multiply_applies_the_first_matrix_first_and_may_alias)
{
    D3DXMATRIX scale;
    D3DXMATRIX move;
    D3DXMATRIX m;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixTranslation(&move, 10, 0, 0);
    // Scale then move sends (1, 0, 0) to 2 + 10 = 12; move then scale, two lines below, gives (1 +
    // 10) * 2 = 22.
    D3DXMatrixMultiply(&m, &scale, &move);
    ExpectVectorNear(D3DXVECTOR3(12, 0, 0), Transform(D3DXVECTOR3(1, 0, 0), m), "scale then move");
    D3DXMatrixMultiply(&m, &move, &scale);
    ExpectVectorNear(D3DXVECTOR3(22, 0, 0), Transform(D3DXVECTOR3(1, 0, 0), m), "move then scale");

    // Output aliasing either input.
    D3DXMATRIX a = scale;
    // The aliased result must equal the same product written to a separate matrix on the next
    // line.
    D3DXMatrixMultiply(&a, &a, &move);
    D3DXMatrixMultiply(&m, &scale, &move);
    ExpectMatrixNear(m, a, "out aliases first");
    D3DXMATRIX b = move;
    D3DXMatrixMultiply(&b, &scale, &b);
    ExpectMatrixNear(m, b, "out aliases second");
    D3DXMATRIX sq = Rows({1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // [[1,2],[3,4]] squared is [[7,10],[15,22]]; with the output aliasing both inputs, this result
    // comes out only if every element is computed from the unmodified input.
    D3DXMatrixMultiply(&sq, &sq, &sq);
    ExpectMatrixNear(Rows({7, 10, 0, 0, 15, 22, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), sq, "out aliases both");
}

TEST(D3DXMath, inverse_undoes_the_matrix_and_refuses_singular_ones)
{
    D3DXMATRIX r;
    D3DXMATRIX t;
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, 0.5f, -0.8f);
    D3DXMatrixTranslation(&t, 4, -5, 6);
    D3DXMatrixMultiply(&m, &r, &t);
    m._14 = 0.1f;  // a non-affine column too
    D3DXMATRIX inverse;
    float determinant = 0.0f;
    // On success the call returns the output pointer it was given.
    ASSERT_EQ(&inverse, D3DXMatrixInverse(&inverse, &determinant, &m));
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &m, &inverse);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ExpectMatrixNear(identity, product, "M * inverse(M)");

    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 3, 4);
    ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, &determinant, &scale));
    // The determinant of diag(2, 3, 4, 1) is 2 * 3 * 4 = 24.
    EXPECT_FLOAT_EQ(24.0f, determinant);
    EXPECT_NE(nullptr, D3DXMatrixInverse(&inverse, nullptr, &scale));  // determinant is optional
    // In place.
    D3DXMatrixInverse(&scale, nullptr, &scale);
    // The inverse of a scaling is the reciprocal scaling: 1/2 and 1/4 on the diagonal, written
    // back into the matrix that was read.
    EXPECT_FLOAT_EQ(0.5f, scale._11);
    EXPECT_FLOAT_EQ(0.25f, scale._33);

    // Row 1 is twice row 0, so the determinant is 0.
    const D3DXMATRIX singular = Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    D3DXMATRIX untouched = Rows({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    // A singular input yields nullptr, a reported determinant of 0 and an output still filled with
    // 5s.
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &determinant, &singular));
    EXPECT_EQ(0.0f, determinant);
    ExpectMatrixNear(Rows({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}), untouched, "left unchanged");
}

TEST(D3DXMath, vector_operations)
{
    const D3DXVECTOR3 a(1, 2, 3);
    const D3DXVECTOR3 b(-4, 5, 0.5f);
    // 1 * -4 + 2 * 5 + 3 * 0.5 = 7.5.
    EXPECT_FLOAT_EQ(1 * -4 + 2 * 5 + 3 * 0.5f, D3DXVec3Dot(&a, &b));
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &a, &b);
    // Components are (ay*bz - az*by, az*bx - ax*bz, ax*by - ay*bx), here (-14, -12.5, 13).
    ExpectVectorNear(D3DXVECTOR3(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4), cross, "cross");
    // Left-handed frame: look x right = up, up x look = right.
    const D3DXVECTOR3 right(1, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    const D3DXVECTOR3 look(0, 0, 1);
    D3DXVec3Cross(&cross, &look, &right);
    ExpectVectorNear(up, cross, "look x right");
    D3DXVECTOR3 aliased = a;
    // Writing into the first input must still give the product of the original values.
    D3DXVec3Cross(&aliased, &aliased, &b);
    D3DXVec3Cross(&cross, &a, &b);
    ExpectVectorNear(cross, aliased, "cross in place");

    const D3DXVECTOR3 v(3, 0, 4);
    // A 3-4-5 triangle: sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(5.0f, D3DXVec3Length(&v));
    D3DXVECTOR3 n = v;
    D3DXVec3Normalize(&n, &n);
    ExpectVectorNear(D3DXVECTOR3(0.6f, 0, 0.8f), n, "normalize in place");
    const D3DXVECTOR3 zero(0, 0, 0);
    n = D3DXVECTOR3(7, 7, 7);
    // A zero vector normalizes to exact zeros rather than NaN; the 7s prefilled into n show that
    // the output is really written.
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(0.0f, n.y);
    EXPECT_EQ(0.0f, n.z);
}

TEST(D3DXMath, transform_coord_divides_by_w_and_normal_ignores_translation)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 10, 20, 30);
    // Setting _44 to 2 makes w = 2 for every point, so (2+10, 4+20, 6+30) = (12, 24, 36) is halved
    // to (6, 12, 18).
    m._44 = 2.0f;
    const D3DXVECTOR3 p(2, 4, 6);
    ExpectVectorNear(D3DXVECTOR3(6, 12, 18), Transform(p, m), "coord with w = 2");
    D3DXVECTOR3 n;
    // Only the upper 3x3 applies to a normal, and here it is the identity, so p comes back with no
    // translation and no divide.
    D3DXVec3TransformNormal(&n, &p, &m);
    ExpectVectorNear(p, n, "normal skips the translation");

    // Projection: a point on the near plane lands at depth 0, on the far plane at depth 1.
    D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 4.0f, 1.0f, 1.0f, 5000.0f);
    // Near plane z = 1: z' = 5000/4999 - 5000/4999 = 0 with w = 1. Far plane z = 5000: z' = 5000 *
    // 5000/4999 - 5000/4999 = 5000 with w = 5000, giving depth 1.
    EXPECT_NEAR(0.0f, Transform(D3DXVECTOR3(0, 0, 1), m).z, kTolerance);
    EXPECT_NEAR(1.0f, Transform(D3DXVECTOR3(0, 0, 5000), m).z, kTolerance);
    // Parallel: the corners of a 400 x 300 volume land on the picture's corners at any depth.
    D3DXMatrixOrthoLH(&m, 400.0f, 300.0f, 10.0f, 1010.0f);
    // With width 400, x is scaled by 2/400, so 200 maps to 1; depth is (z - 10) / 1000, so 10 maps
    // to 0 and 1010 maps to 1.
    ExpectVectorNear(D3DXVECTOR3(1, 1, 0), Transform(D3DXVECTOR3(200, 150, 10), m), "ortho near corner");
    ExpectVectorNear(D3DXVECTOR3(-1, -1, 1), Transform(D3DXVECTOR3(-200, -150, 1010), m), "ortho far corner");

    D3DXMatrixRotationZ(&m, D3DX_PI / 2.0f);
    D3DXVECTOR3 inPlace(1, 0, 0);
    // The quarter turn about z carries +X to +Y; the in-place calls check that the input is read
    // before the output is written.
    D3DXVec3TransformNormal(&inPlace, &inPlace, &m);
    ExpectVectorNear(D3DXVECTOR3(0, 1, 0), inPlace, "normal in place");
    inPlace = D3DXVECTOR3(1, 0, 0);
    D3DXVec3TransformCoord(&inPlace, &inPlace, &m);
    ExpectVectorNear(D3DXVECTOR3(0, 1, 0), inPlace, "coord in place");
}
