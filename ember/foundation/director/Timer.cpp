#include "ember/foundation/director/Timer.h"
