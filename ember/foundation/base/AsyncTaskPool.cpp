#include "ember/foundation/base/AsyncTaskPool.h"
