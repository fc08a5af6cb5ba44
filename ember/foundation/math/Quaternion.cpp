#include "ember/foundation/math/Quaternion.h"
