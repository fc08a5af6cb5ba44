#include "ember/foundation/base/Array.h"
