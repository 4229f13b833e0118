/*
 * Matrices are stored by columns: a vector with w = 1 gains all of c3, and TransformDirection
 * leaves c3 out.
 */
#pragma once

#include "jobkernels/kernels/Vector.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {

inline Vector4 TransformDirection(const Matrix& matrix, Vector3 direction) {
    return matrix.c0 * direction.x + matrix.c1 * direction.y + matrix.c2 * direction.z;
}

inline Vector4 operator*(const Matrix& matrix, Vector4 vector) {
    return TransformDirection(matrix, Xyz(vector)) + matrix.c3 * vector.w;
}

// Transforms each column of b by a, so the product applies b first.
inline Matrix operator*(const Matrix& a, const Matrix& b) {
    return {a * b.c0, a * b.c1, a * b.c2, a * b.c3};
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
