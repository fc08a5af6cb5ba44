#include "ember/foundation/base/Version.h"
