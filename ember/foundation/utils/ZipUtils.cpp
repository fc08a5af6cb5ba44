#include "ember/foundation/utils/ZipUtils.h"
