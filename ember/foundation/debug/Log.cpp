#include "ember/foundation/debug/Log.h"
