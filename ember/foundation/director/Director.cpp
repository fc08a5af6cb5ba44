#include "ember/foundation/director/Director.h"
