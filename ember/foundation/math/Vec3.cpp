#include "ember/foundation/math/Vec3.h"
