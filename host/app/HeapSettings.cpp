#include "host/app/HeapSettings.h"

#include <malloc.h>

namespace host {

void keepFreedHeapForReuse() {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

} // namespace host
