#include "ember/foundation/math/BlendFunc.h"

// BlendFunc is header-only; this unit keeps the header compiling on its own.
