// D3DX matrix and vector arithmetic: row vectors, left-handed, angles in radians.
// Every function computes into a local first, so the output may alias an input.
#include <cmath>

#include "platform/d3dx9/d3dx9.h"

namespace {

// The sixteen arguments are the entries in row-major order, _11 through _44, so each call below
// reads as four rows of four; with row vectors (v * M) the fourth row carries the translation.
D3DXMATRIX MakeMatrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
                      float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    D3DXMATRIX r;
    r._11 = m11;
    r._12 = m12;
    r._13 = m13;
    r._14 = m14;
    r._21 = m21;
    r._22 = m22;
    r._23 = m23;
    r._24 = m24;
    r._31 = m31;
    r._32 = m32;
    r._33 = m33;
    r._34 = m34;
    r._41 = m41;
    r._42 = m42;
    r._43 = m43;
    r._44 = m44;
    return r;
}

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    *pOut = MakeMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

// With row vectors, a turn of 90 degrees (c = 0, s = 1) takes (0, 1, 0) through the second row to
// (0, 0, 1), so Y goes to Z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle)
{
    const float c = std::cos(Angle);
    const float s = std::sin(Angle);
    *pOut = MakeMatrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return pOut;
}

// At 90 degrees, (0, 0, 1) picks the third row (s, 0, c) and becomes (1, 0, 0), while (1, 0, 0)
// becomes (0, 0, -1).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle)
{
    const float c = std::cos(Angle);
    const float s = std::sin(Angle);
    *pOut = MakeMatrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}

// At 90 degrees, (1, 0, 0) picks the first row (c, s, 0) and becomes (0, 1, 0), so X goes to Y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle)
{
    const float c = std::cos(Angle);
    const float s = std::sin(Angle);
    *pOut = MakeMatrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

// The axis is normalised first, as D3DX does; callers pass unit axes anyway.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT Angle)
{
    D3DXVECTOR3 n;
    // A zero-length axis normalises to (0, 0, 0); every off-diagonal term then vanishes and the
    // result is a uniform scale by cos(Angle), not a rotation.
    D3DXVec3Normalize(&n, pV);
    const float c = std::cos(Angle);
    const float s = std::sin(Angle);
    // t weights the axis outer product in the Rodrigues form; at Angle 0, t and s are both 0 and
    // the matrix is the identity.
    const float t = 1.0f - c;
    const float x = n.x;
    const float y = n.y;
    const float z = n.z;
    *pOut = MakeMatrix(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
                       t * y * z + s * x, 0, t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0, 0, 0, 0, 1);
    return pOut;
}

// Roll about Z first, then pitch about X, then yaw about Y: Rz * Rx * Ry.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll)
{
    D3DXMATRIX rz;
    D3DXMATRIX rx;
    D3DXMATRIX ry;
    D3DXMatrixRotationZ(&rz, Roll);
    D3DXMatrixRotationX(&rx, Pitch);
    D3DXMatrixRotationY(&ry, Yaw);
    D3DXMatrixMultiply(pOut, &rz, &rx);
    // pOut is both the output and the first input here; this works only because D3DXMatrixMultiply
    // builds its result in a local before storing it.
    D3DXMatrixMultiply(pOut, pOut, &ry);
    return pOut;
}

// A point (px, py, pz, 1) picks up the fourth row and moves by (x, y, z); a direction with w = 0
// is left unchanged.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z)
{
    *pOut = MakeMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz)
{
    *pOut = MakeMatrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return pOut;
}

// Entry (i, j) is row i of M1 dotted with column j of M2, so v * M1 * M2 applies M1 first; the
// local r keeps the result right when pOut is pM1 or pM2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = pM1->m[i][0] * pM2->m[0][j] + pM1->m[i][1] * pM2->m[1][j] + pM1->m[i][2] * pM2->m[2][j] +
                        pM1->m[i][3] * pM2->m[3][j];
        }
    }
    *pOut = r;
    return pOut;
}

// Inverse by cofactors; null for a singular matrix, leaving the output unchanged.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM)
{
    // a is a reference into the input and is read until the end, which is why the result goes to a
    // local r; pOut may equal pM.
    const float(&a)[4][4] = pM->m;
    // 2x2 minors of the top two rows and of the bottom two rows.
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Laplace expansion over the two row pairs: each top-row minor times its complementary
    // bottom-row minor, with alternating signs; for the identity only s0 and c5 are 1, so det = 1.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The determinant is reported even for a singular matrix, before the early return.
    if (pDeterminant != nullptr) {
        *pDeterminant = det;
    }
    // Only an exact zero is refused; a nearly singular matrix still inverts, with very large
    // entries.
    if (det == 0.0f) {
        return nullptr;
    }
    const float k = 1.0f / det;
    D3DXMATRIX r;
    // Each entry is the cofactor of the transposed position, taken from one row's entries and the
    // opposite row pair's minors, then scaled by 1 / det.
    r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    *pOut = r;
    return pOut;
}

// yScale = cot(fovy / 2), xScale = yScale / Aspect; depth maps zn..zf to 0..1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf)
{
    const float yScale = 1.0f / std::tan(fovy / 2.0f);
    // The 1 in _34 copies view z into w, so the divide by w gives perspective; with zn = 1, zf =
    // 101, z = 1 gives depth 0 and z = 101 gives 101 / 101 = 1.
    const float xScale = yScale / Aspect;
    *pOut = MakeMatrix(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return pOut;
}

// A view volume w by h around the view axis; depth maps zn..zf to 0..1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    *pOut = MakeMatrix(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    // For the orthographic matrix, depth is z / (zf - zn) + zn / (zn - zf); with zn = 1, zf = 11
    // that is z / 10 - 0.1, so z = 1 gives 0 and z = 11 gives 1.
    return pOut;
}

FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

// (1, 0, 0) x (0, 1, 0) gives (0, 0, 1); the result is built in r first, so pOut may alias either
// input.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    const D3DXVECTOR3 r(pV1->y * pV2->z - pV1->z * pV2->y, pV1->z * pV2->x - pV1->x * pV2->z,
                        pV1->x * pV2->y - pV1->y * pV2->x);
    *pOut = r;
    return pOut;
}

FLOAT D3DXVec3Length(const D3DXVECTOR3* pV) { return std::sqrt(D3DXVec3Dot(pV, pV)); }

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    const float length = D3DXVec3Length(pV);
    // Only an exact zero length takes this path, avoiding a division by zero; otherwise (3, 0, 4)
    // has length 5 and becomes (0.6, 0, 0.8).
    if (length == 0.0f) {
        *pOut = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return pOut;
    }
    const D3DXVECTOR3 r(pV->x / length, pV->y / length, pV->z / length);
    *pOut = r;
    return pOut;
}
