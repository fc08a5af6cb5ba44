#include "ember/foundation/base/Data.h"
