#include "ember/foundation/math/Mat4.h"
