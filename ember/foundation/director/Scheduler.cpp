#include "ember/foundation/director/Scheduler.h"
