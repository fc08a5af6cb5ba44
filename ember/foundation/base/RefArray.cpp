#include "ember/foundation/base/RefArray.h"
