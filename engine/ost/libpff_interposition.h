#pragma once
// What the engine's own definitions of libpff functions share: they take
// precedence over the library's through the dynamic linker, mirror the
// internals of one libpff release and hand everything else to the
// library's definition, which the dynamic linker finds after the program's.

#include <dlfcn.h>

namespace engine {

// Whether the loaded libpff is the release whose internals were checked
// against the definitions (libpff_get_version()).
bool checkedLibpffRelease();

// The library's own definition of a function the program also defines; null
// when no library after the program defines it.
template <typename Function>
Function libraryDefinition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace engine
