#include "ember/foundation/math/Vec4.h"

// Vec4 is header-only; this unit keeps the header compiling on its own.
