#include "ember/foundation/utils/Base64.h"
