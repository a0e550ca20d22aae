#include "kqPlatformMemory.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's version

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kqPlatform {

void returnFreedMemory() {
#if defined(__GLIBC__)
    // Every arena's whole free pages, not only those at the heap's top.
    malloc_trim(0);
#endif
}

}  // namespace kqPlatform
