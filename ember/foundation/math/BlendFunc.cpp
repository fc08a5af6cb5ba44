#include "ember/foundation/math/BlendFunc.h"
