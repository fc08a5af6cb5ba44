#include "ember/foundation/math/Vec4.h"
