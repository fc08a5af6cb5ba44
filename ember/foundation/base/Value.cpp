#include "ember/foundation/base/Value.h"
