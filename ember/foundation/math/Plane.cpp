#include "ember/foundation/math/Plane.h"

// Plane is header-only; this unit keeps the header compiling on its own.
