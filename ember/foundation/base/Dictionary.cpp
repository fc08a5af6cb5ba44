#include "ember/foundation/base/Dictionary.h"
