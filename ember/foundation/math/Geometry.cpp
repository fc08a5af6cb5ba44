#include "ember/foundation/math/Geometry.h"
