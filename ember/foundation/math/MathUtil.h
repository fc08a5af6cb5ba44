#pragma once

namespace ember {

// The float kernels under the matrix and vector operations. Matrices are 16
// floats, column-major. Every destination may alias an input.
class MathUtil {
public:
    // dst[i] = m[i] * scalar.
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 * m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // dst[0..2] = first three rows of m * (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // dst[0..3] = m * v[0..3].
    static void transformVec4(const float* m, const float* v, float* dst);
    // dst = v1 x v2 (right-handed), three floats each.
    static void crossVec3(const float* v1, const float* v2, float* dst);
};

} // namespace ember
