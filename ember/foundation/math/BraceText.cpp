#include "ember/foundation/math/BraceText.h"
