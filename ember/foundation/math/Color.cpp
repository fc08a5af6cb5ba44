#include "ember/foundation/math/Color.h"
