/*
 * Implements the float kernels on raw 16-float column-major arrays. The matrix product and the
 * transpose build their result in a local array and copy it out at the end, so the destination may
 * be one of the inputs. The cross product also computes every component before writing any.
 */
#include "ember/foundation/math/MathUtil.h"

namespace ember {

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] * scalar;
}

// Element (row, col) is row `row` of m1, whose entries sit 4 floats apart, dotted with column
// `col` of m2. For example, with m1 the identity, product equals m2.
void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst) {
    // Built in a temporary because dst may be m1 or m2.
    float product[16];
    for (int col = 0; col < 4; ++col) {
        const float* b = m2 + col * 4;
        for (int row = 0; row < 4; ++row) {
            product[col * 4 + row] =
                m1[row] * b[0] + m1[4 + row] * b[1] + m1[8 + row] * b[2] + m1[12 + row] * b[3];
        }
    }
    for (int i = 0; i < 16; ++i)
        dst[i] = product[i];
}

// The entry at column col, row row of m moves to column row, row col. For example, m[12], the
// translation x, lands in t[3].
void MathUtil::transposeMatrix(const float* m, float* dst) {
    float t[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            t[row * 4 + col] = m[col * 4 + row];
    }
    for (int i = 0; i < 16; ++i)
        dst[i] = t[i];
}

// Only three rows are computed, so w only scales the translation column: w = 1 moves a point, and
// w = 0 leaves a direction untranslated.
void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
}

// The components are read into locals first, so dst may be v.
void MathUtil::transformVec4(const float* m, const float* v, float* dst) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[3] = x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

// For example, (1,0,0) x (0,1,0) gives (0,0,1).
void MathUtil::crossVec3(const float* v1, const float* v2, float* dst) {
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace ember
