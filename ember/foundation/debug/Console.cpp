#include "ember/foundation/debug/Console.h"
