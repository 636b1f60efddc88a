#include "importserver/freed_memory.h"

#include <malloc.h>

// mimalloc's, where the program is linked with it (not with the
// sanitizers, which bring their own allocator).
extern "C" void mi_collect(bool force) __attribute__((weak));

namespace halvex {

void ReturnFreedMemory()
{
    if (mi_collect)
        mi_collect(true);
    else
        ::malloc_trim(0);
}

}  // namespace halvex
