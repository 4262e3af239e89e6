#include "platform/MemoryRelease.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quill {

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void mapLargeBlocksApart()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
    // What the heap keeps free at its top before it is handed back, as the allocator itself
    // keeps it beside the bound it raised.
    mallopt(M_TRIM_THRESHOLD, 2 * largeBlockBytes);
#endif
}

} // namespace quill
