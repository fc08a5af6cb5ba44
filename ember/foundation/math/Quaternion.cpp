/*
 * Delegates extracting a matrix's rotation quaternion to Mat4::getRotation.
 */
#include "ember/foundation/math/Quaternion.h"

#include "ember/foundation/math/Mat4.h"

namespace ember {

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

} // namespace ember
