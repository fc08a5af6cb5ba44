#pragma once

#include "ember/foundation/math/Plane.h"

namespace ember {

// The six clipping planes of a camera. Cameras keep one, but nothing
// computes or consults it yet.
class Frustum {
public:
    Plane planes[6];
    bool clipZ = true;
};

} // namespace ember
