#include "ember/foundation/math/Vec2.h"
