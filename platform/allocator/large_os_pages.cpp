// mimalloc on 2 MiB pages in the programs that convert. A conversion touches
// fresh memory all the time (libpff's many small allocations, the store
// file's read windows, the PST writer's blocks), and with the allocator's
// default 4 KiB pages every page touched first costs a page fault: on a real
// OST half the faults of the run. On 2 MiB pages (transparent huge pages,
// where the system gives them) a few hundred faults remain.
//
// mimalloc reads its options when it starts, from the environment, before
// main and before any constructor of the program; an option set later no
// longer reaches the memory it has already laid out. The executable's
// pre-initialisation functions run before every library's initialisation, so
// the option is set here, unless the environment names it (the user's choice
// stands). Compiled only into the programs linked with mimalloc.

#include <mimalloc.h>

#include <cstring>

namespace {

constexpr char kOptionVariable[] = "MIMALLOC_LARGE_OS_PAGES=";

// Before the C library's own start-up: `envp` is all there is (getenv may not
// see the environment yet), and nothing may allocate.
void preferLargeOsPages(int /*argc*/, char** /*argv*/, char** envp)
{
    for (char** variable = envp; variable && *variable; ++variable)
        if (std::strncmp(*variable, kOptionVariable, sizeof(kOptionVariable) - 1) == 0)
            return;
    mi_option_set(mi_option_large_os_pages, 1);
}

[[gnu::section(".preinit_array"), gnu::used]] void (*const preferLargeOsPagesAtStart)(int, char**,
                                                                                      char**) = preferLargeOsPages;

}  // namespace
