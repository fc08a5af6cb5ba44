#include "ember/foundation/utils/NumberUtils.h"
