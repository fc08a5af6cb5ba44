#include "ember/foundation/base/BoxedValue.h"
