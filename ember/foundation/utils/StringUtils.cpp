#include "ember/foundation/utils/StringUtils.h"
