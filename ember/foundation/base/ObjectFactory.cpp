#include "ember/foundation/base/ObjectFactory.h"
