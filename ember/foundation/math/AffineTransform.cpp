#include "ember/foundation/math/AffineTransform.h"
