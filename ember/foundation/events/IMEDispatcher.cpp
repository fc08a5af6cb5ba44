#include "ember/foundation/events/IMEDispatcher.h"
