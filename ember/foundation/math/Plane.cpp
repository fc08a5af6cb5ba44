#include "ember/foundation/math/Plane.h"
