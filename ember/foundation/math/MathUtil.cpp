#include "ember/foundation/math/MathUtil.h"
